/*
 * Implements a floating palette as one Qt widget that is driven by numbered messages and paints
 * its own outline, caption and buttons. A layout message fills items_, whose state bits then hold
 * what is pressed, latched or disabled; the mouse handlers change the bits and painting reads
 * them. A click travels from press through release to a WM_COMMAND sent to the palette itself, and
 * buttonCommand posts the item's own command to the frame. Tips, latches and disabling work only
 * on items already loaded, so the layout must come first.
 */
#include "tb_palette.h"

#include "tb_images.h"

#include "platform/gui/gdi_helpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace orvel::tb {

namespace {

// The size fits the grid made by toolboxLayout: 3 x 25 plus 4 on both sides is 83, and 4 x 22 plus
// 4 above and below is 96; the outline adds 2 each way.
constexpr int kWidth = 85;
constexpr int kClientHeight = 98;
constexpr int kMessageMax = 79;
const QColor kLightGrey = lightGrey();
const QColor kDarkGrey = darkGrey();

// Lines as one-pixel rectangles, so that they stay whole pixels at any desktop scale.
void edgeTop(QPainter &p, const QRect &r, const QColor &c) { p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c); }
void edgeLeft(QPainter &p, const QRect &r, const QColor &c) { p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c); }
void edgeBottom(QPainter &p, const QRect &r, const QColor &c) { p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c); }
void edgeRight(QPainter &p, const QRect &r, const QColor &c) { p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c); }
void outline(QPainter &p, const QRect &r, const QColor &c) {
    edgeTop(p, r, c);
    edgeLeft(p, r, c);
    edgeBottom(p, r, c);
    edgeRight(p, r, c);
}
// White at the top and left, grey at the bottom and right; the other way round when sunken.
void bevel(QPainter &p, const QRect &r, bool sunken) {
    const QColor light = sunken ? kDarkGrey : QColor(Qt::white), dark = sunken ? QColor(Qt::white) : kDarkGrey;
    edgeBottom(p, r, dark);
    edgeRight(p, r, dark);
    edgeTop(p, r, light);
    edgeLeft(p, r, light);
}

// Reads a message parameter as a pointer to local 8-bit text; null gives an empty string. The
// limit counts decoded characters, not bytes, and a negative one means no cut.
QString textAt(LParam l, int max = -1) {
    const char *s = reinterpret_cast<const char *>(l);
    QString t = s ? QString::fromLocal8Bit(s) : QString();
    return max >= 0 ? t.left(max) : t;
}

} // namespace

// The grid runs row by row: r = 2 and c = 1 give k = 7, placed at (29, 48) in client coordinates
// with image 7 and commands[7].
std::vector<TbItem> toolboxLayout(const uint16_t (&commands)[12]) {
    std::vector<TbItem> items;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            const int k = 3 * r + c;
            items.push_back({TbButton, static_cast<uint16_t>(kFirstButton + k), static_cast<int16_t>(4 + 25 * c),
                             static_cast<int16_t>(4 + 22 * r), 25, 22, static_cast<int16_t>(k), 0, commands[k]});
        }
    // The layout message carries no length, so its reader stops at this item.
    items.push_back({TbEnd, 0, 0, 0, 0, 0, -1, 0, 0});
    return items;
}

TbPalette::TbPalette(QWidget *frame) : QWidget(frame, Qt::Tool | Qt::FramelessWindowHint), frame_(frame) {
    setObjectName(QStringLiteral("OrvelTBClass"));
    setProperty("windowClass", QStringLiteral("OrvelTBClass"));
    setCursor(Qt::ArrowCursor);
    // The keyboard stays where the user works; the palette only takes clicks.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // So the buttons' tips show although the palette is never the active window.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFocusPolicy(Qt::ClickFocus);
    // Half a normal caption, plus one pixel.
    caption_ = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) / 2 + 1;
    setProperty("ibSize", caption_);
    // ibFlag is true while the system box looks held: from the first click on it until a double
    // click or the hiding of the menu clears it.
    setProperty("ibFlag", false);

    systemMenu_ = new QMenu(this);
    systemMenu_->setObjectName(QStringLiteral("systemMenu"));
    systemMenu_->addAction(QStringLiteral("&Close\tAlt+F4"), this, [this] { closeFromSystem(); });
    connect(systemMenu_, &QMenu::aboutToHide, this, [this] {
        setProperty("ibFlag", false);
        update(systemBoxRect());
    });
    // A command gives the focus back to the window the user worked in before the palette.
    focusBefore_ = QApplication::focusWidget();
    // Focus moves inside the palette, and the null reported when no widget has the focus, leave
    // focusBefore_ as it is, so it still names the last widget outside.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now->window() != this)
            focusBefore_ = now;
    });
    resize(kWidth, kClientHeight + caption_);
}

TbPalette::~TbPalette() = default;

// Items are placed relative to this rectangle's top left. Mouse positions therefore have that
// corner subtracted before a hit test, and repaint areas have it added.
QRect TbPalette::clientRect() const { return QRect(1, 1 + caption_, width() - 2, height() - 2 - caption_); }
QRect TbPalette::systemBoxRect() const { return QRect(1, 1, caption_, caption_); }

void TbPalette::placeBesideFrame() {
    resize(kWidth, kClientHeight + caption_);
    if (!frame_)
        return;
    const QRect f = frame_->frameGeometry();
    // With a width of 85, starting 90 left of the frame's right edge leaves 5 pixels inside it.
    // The palette is centred vertically but starts at least 20 below the frame's top: at a height
    // of 111, a frame 120 high gives 20, not 4.
    move(f.x() + f.width() - 90, f.y() + std::max(20, (f.height() - height()) / 2));
}

// Returns the first item with this id, or null. The pointer leads into items_, so a new layout
// makes it invalid.
const TbRecord *TbPalette::record(int id) const {
    for (const TbRecord &r : items_)
        if (r.item.id == id)
            return &r;
    return nullptr;
}
TbRecord *TbPalette::findRecord(int id) { return const_cast<TbRecord *>(record(id)); }

TbRecord *TbPalette::recordAt(QPoint p) {
    for (TbRecord &r : items_)
        if (r.item.kind == TbButton && r.rect().contains(p))
            return &r;
    return nullptr;
}

void TbPalette::setButtonTip(int id, const QString &tip) {
    if (TbRecord *r = findRecord(id))
        r->tip = tip;
}

bool TbPalette::event(QEvent *e) {
    if (e->type() != QEvent::ToolTip)
        return QWidget::event(e);
    // The images alone do not say which effect a button runs.
    auto *help = static_cast<QHelpEvent *>(e);
    const QPoint at = help->pos() - clientRect().topLeft();
    const TbRecord *r = recordAt(at);
    if (r && !r->tip.isEmpty()) {
        QToolTip::showText(help->globalPos(), r->tip, this, r->rect().translated(clientRect().topLeft()));
    } else {
        QToolTip::hideText();
        e->ignore();
    }
    return true;
}

// While redraw_ is off, state changes are kept but not shown; message 1028 with both parameters
// nonzero turns it on and repaints the whole palette.
void TbPalette::repaintItem(const TbRecord &r) {
    if (redraw_)
        update(r.rect().translated(clientRect().topLeft()));
}

LResult TbPalette::message(uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case WM_COMMAND:
        buttonCommand(commandId(wParam));
        return 0;
    case 1028: // redraw option
        redraw_ = wParam != 0;
        if (redraw_ && lParam)
            update();
        return 0;
    // The items are copied up to TbEnd, so the sender's array need not outlive the call, and a
    // null pointer empties the palette. States start at 0 and tips are empty again, so latches,
    // disabling and tips have to be set after this.
    case 1029: { // new layout
        items_.clear();
        for (auto *it = reinterpret_cast<const TbItem *>(lParam); it && it->kind != TbEnd; ++it)
            items_.push_back(TbRecord{*it, 0, {}});
        if (wParam == 1)
            update();
        return 1;
    }
    case 1030: // buttons react or not
        active_ = wParam != 0;
        return 0;
    case 1031: { // latch
        TbRecord *r = findRecord(static_cast<int>(wParam));
        if (!r || r->item.kind != TbButton)
            return 0;
        // Latching needs latchAllowed, while releasing the latch does not; a refused latch changes
        // nothing but still returns 1.
        if (lParam && r->item.latchAllowed)
            r->state |= TbLatched;
        else if (!lParam)
            r->state &= ~TbLatched;
        repaintItem(*r);
        return 1;
    }
    case 1033: { // text field
        TbRecord *r = findRecord(static_cast<int>(wParam));
        if (!r || r->item.kind != TbTextField)
            return 0;
        r->text = textAt(lParam);
        repaintItem(*r);
        return 1;
    }
    case 1034: // message text
        message_ = textAt(lParam, kMessageMax);
        for (const TbRecord &r : items_)
            if (r.item.kind == TbMessageField)
                repaintItem(r);
        return 1;
    case 1036: { // disable or enable
        TbRecord *r = findRecord(static_cast<int>(wParam));
        if (!r || r->item.kind != TbButton)
            return 0;
        // Disabling also drops a press under way, so the later mouse release finds no tracking bit
        // and runs no command.
        if (lParam)
            r->state = static_cast<uint16_t>((r->state & ~(TbShownPressed | TbTrackLeft | TbTrackRight)) | TbDisabled);
        else
            r->state &= ~TbDisabled;
        repaintItem(*r);
        return 1;
    }
    default: return 0;
    }
}

// Turns the palette's button id into the item's command number. An id outside the button range or
// not in the layout, a command of 0 or the busy state ends the click here without effect. The
// command goes to the frame, not to the widget that gets the focus back.
void TbPalette::buttonCommand(int id) {
    const TbRecord *r = record(id);
    if (id < kFirstButton || id > kLastButton || !r || busy_ || r->item.command == 0)
        return;
    // The command works on the window the user was in, as when it comes from the menu.
    if (QWidget *w = focusBefore_.data()) {
        w->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
    } else if (frame_) {
        frame_->activateWindow();
    }
    postMessage(frame_, WM_COMMAND, makeCommandWParam(r->item.command, 0), 0);
}

// ---- Mouse and keyboard -------------------------------------------------------------------------

void TbPalette::pressButton(QMouseEvent *e) {
    TbRecord *r = recordAt(e->position().toPoint() - clientRect().topLeft());
    if (!r)
        return;
    if (e->button() == Qt::RightButton) {
        r->state |= TbTrackRight; // held, but it does nothing
        return;
    }
    if (e->button() != Qt::LeftButton || !active_ || (r->state & TbDisabled))
        return;
    // TbTrackLeft ties the press to this button until release, while TbShownPressed only says how
    // it looks and changes as the pointer slides off and back.
    r->state |= TbShownPressed | TbTrackLeft;
    repaintItem(*r);
    sendMessage(frame_, SMOD_FWM_HELPPRESS, r->item.command, 0);
}

void TbPalette::mousePressEvent(QMouseEvent *e) {
    const QPoint p = e->position().toPoint();
    if (clientRect().contains(p)) {
        pressButton(e);
        return;
    }
    if (e->button() != Qt::LeftButton || p.y() > caption_)
        return;
    if (systemBoxRect().contains(p)) {
        // One click opens the system menu, two close the palette: wait for a second click first.
        setProperty("ibFlag", true);
        update(systemBoxRect());
        // systemMenu_ is the timer's context object, so the pending call is dropped when the
        // palette and its menu are destroyed. A double click clears ibFlag in the meantime, and
        // the call then opens nothing.
        QTimer::singleShot(QApplication::doubleClickInterval(), systemMenu_, [this] {
            if (property("ibFlag").toBool() && !systemMenu_->isVisible())
                openSystemMenu();
        });
        return;
    }
    dragging_ = true;
    // Where the pointer sits in the window: pressed at (420, 206) with the window at (400, 200)
    // gives (20, 6), and a move to (450, 226) puts the window at (430, 220).
    dragOffset_ = e->globalPosition().toPoint() - pos();
}

// Qt reports the second press of a quick pair here instead of as a press, so buttons need
// pressButton again or fast repeated clicks would be lost.
void TbPalette::mouseDoubleClickEvent(QMouseEvent *e) {
    const QPoint p = e->position().toPoint();
    if (clientRect().contains(p)) {
        pressButton(e);
        return;
    }
    if (e->button() == Qt::LeftButton && systemBoxRect().contains(p)) {
        setProperty("ibFlag", false);
        closeFromSystem();
    }
}

void TbPalette::mouseMoveEvent(QMouseEvent *e) {
    if (dragging_) {
        move(e->globalPosition().toPoint() - dragOffset_);
        return;
    }
    const QPoint p = e->position().toPoint() - clientRect().topLeft();
    for (TbRecord &r : items_) {
        if (!(r.state & TbTrackLeft))
            continue;
        const bool inside = r.rect().contains(p);
        if (inside != bool(r.state & TbShownPressed)) {
            r.state ^= TbShownPressed;
            repaintItem(r);
        }
    }
}

void TbPalette::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        return;
    }
    const QPoint p = e->position().toPoint() - clientRect().topLeft();
    const uint16_t track = e->button() == Qt::LeftButton ? TbTrackLeft : e->button() == Qt::RightButton ? TbTrackRight : 0;
    for (TbRecord &r : items_) {
        if (!track || !(r.state & track))
            continue;
        r.state &= ~(track | (track == TbTrackLeft ? TbShownPressed : 0));
        if (track != TbTrackLeft)
            continue;
        // The help release goes out wherever the mouse button is let go, to pair with the press,
        // but the command follows only when the pointer is still over the item.
        const int id = r.item.id;
        const bool inside = r.rect().contains(p);
        sendMessage(frame_, SMOD_FWM_HELPRELEASE, r.item.command, 0);
        repaintItem(r);
        if (inside)
            sendMessage(this, WM_COMMAND, makeCommandWParam(static_cast<uint16_t>(id), 0), 0);
        return; // the command may have changed the layout
    }
}

void TbPalette::keyPressEvent(QKeyEvent *e) {
    if (e->modifiers() == Qt::AltModifier && e->key() == Qt::Key_Space)
        openSystemMenu();
    else if (e->modifiers() == Qt::AltModifier && e->key() == Qt::Key_F4)
        closeFromSystem();
    else
        QWidget::keyPressEvent(e);
}

void TbPalette::changeEvent(QEvent *e) {
    // Only the caption's colour depends on activation, so the rest is left out of the repaint.
    if (e->type() == QEvent::ActivationChange)
        update(QRect(0, 0, width(), caption_ + 1));
    QWidget::changeEvent(e);
}

// Closed by the window manager (Alt+F4): as with the close box.
void TbPalette::closeEvent(QCloseEvent *e) {
    e->accept();
    if (closeHandler_)
        closeHandler_();
}

void TbPalette::openSystemMenu() {
    setProperty("ibFlag", true);
    update(systemBoxRect());
    systemMenu_->popup(mapToGlobal(systemBoxRect().bottomLeft() + QPoint(0, 1)));
}

// Runs within the palette's own events or its menu's action, so without a handler the widget is
// deleted later, not at once.
void TbPalette::closeFromSystem() {
    if (closeHandler_)
        closeHandler_(); // the owner unchecks its item and destroys us
    else
        deleteLater();
}

// ---- Painting ----------------------------------------------------------------------------------

void TbPalette::loadImages() {
    const qreal ratio = devicePixelRatioF();
    if (ratio == imagesRatio_)
        return;
    images_ = imageStrip(ratio);
    latch_ = latchPattern(ratio);
    imagesRatio_ = ratio;
}

void TbPalette::paintEvent(QPaintEvent *) {
    loadImages();
    QPainter p(this);
    outline(p, rect(), Qt::black);
    paintCaption(p);
    paintClient(p);
}

void TbPalette::paintCaption(QPainter &p) {
    const QRect bar(1, 1, width() - 2, caption_);
    p.fillRect(bar, isActiveWindow() ? palette().color(QPalette::Active, QPalette::Highlight) : kDarkGrey);
    // The system-menu box: a grey square with a bar, dark while it is held.
    const QRect box = systemBoxRect();
    const bool held = property("ibFlag").toBool();
    p.fillRect(box, held ? kDarkGrey : kLightGrey);
    edgeRight(p, box.adjusted(0, 0, 1, 0), Qt::black);
    const int barW = std::max(3, box.width() - 6), barH = std::max(2, box.height() / 5);
    // For a box of 13 the mark is 7 x 2 at offset (3, 5); its shade, one pixel down and right, is
    // filled first so that the white stays whole.
    const QRect mark(box.x() + (box.width() - barW) / 2, box.y() + (box.height() - barH) / 2, barW, barH);
    p.fillRect(mark.translated(1, 1), held ? kLightGrey : kDarkGrey);
    p.fillRect(mark, Qt::white);
}

void TbPalette::paintClient(QPainter &p) {
    const QRect c = clientRect();
    p.save();
    // Until the restore, items draw in their own coordinates. The outline and two bevels take 3
    // pixels on each side, which leaves one grey pixel before the first button at 4.
    p.translate(c.topLeft());
    const QRect area(0, 0, c.width(), c.height());
    p.fillRect(area, kLightGrey);
    outline(p, area, Qt::black);
    bevel(p, area.adjusted(1, 1, -1, -1), false);
    bevel(p, area.adjusted(2, 2, -2, -2), false);
    QFont small = font();
    small.setPixelSize(11);
    p.setFont(small);
    for (const TbRecord &r : items_) {
        switch (r.item.kind) {
        case TbButton: paintButton(p, r); break;
        case TbTextField:
            p.fillRect(r.rect(), Qt::white);
            outline(p, r.rect(), kDarkGrey);
            p.setPen(Qt::black);
            p.drawText(r.rect().adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, r.text);
            break;
        case TbMessageField:
            p.setPen(Qt::black);
            p.drawText(r.rect(), Qt::AlignVCenter | Qt::AlignLeft, message_);
            break;
        default: break;
        }
    }
    p.restore();
}

void TbPalette::paintButton(QPainter &p, const TbRecord &r) {
    const QRect b = r.rect();
    const bool pressed = r.state & TbShownPressed;
    const bool latched = r.state & TbLatched;
    const bool disabled = r.state & TbDisabled;
    if (latched && !pressed)
        p.fillRect(b, QBrush(latch_));
    else
        p.fillRect(b, kLightGrey);
    outline(p, b, kDarkGrey);
    const QRect in = b.adjusted(1, 1, -1, -1);
    if (pressed || latched) {
        // Sunken: a second dark line at the top and left.
        edgeTop(p, in, kDarkGrey);
        edgeLeft(p, in, kDarkGrey);
    } else {
        bevel(p, in, false);
    }
    if (r.item.image < 0 || r.item.image >= kImageCount)
        return;
    // Disabled wins over latched, so a button with both bits shows the etched image on a sunken
    // face.
    const int row = disabled ? ImageDisabled : latched ? ImageLatched : ImageNormal;
    // Raised the image sits one pixel up and left of the middle, pressed one down and right.
    QPoint at = b.topLeft() + QPoint((b.width() - kImageCell) / 2 - 1, (b.height() - kImageCell) / 2 - 1);
    // A 25 x 22 button has its image at (3, 2) when raised and at (5, 4) when sunken.
    if (pressed || latched)
        at += QPoint(2, 2);
    // The target is in logical pixels but the source rectangle is in the pixmap's device pixels:
    // at ratio 1.5, image 2 in the disabled row is read from (48, 24), 24 x 24 in size.
    const qreal ratio = images_.devicePixelRatio();
    p.drawPixmap(QRectF(at, QSizeF(kImageCell, kImageCell)), images_,
                 QRectF(r.item.image * kImageCell * ratio, row * kImageCell * ratio, kImageCell * ratio, kImageCell * ratio));
}

} // namespace orvel::tb
