/*
 * Draws a strip of items from a table and turns mouse input on them into posted messages for
 * another window. Owners drive it mostly through message(), which changes items_ and repaints.
 * layOut converts each item's design rectangle from the parent's coordinates to the panel's, and
 * painting, hit testing and the hint area take positions only from that result, so a layout has to
 * follow each change of items, place or height. A press records an item index in tracking_, and
 * move and release work on that item until its mouse buttons are up.
 */
#include "tool_panel.h"

#include "platform/gui/gdi_helpers.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvel::editor {

namespace {

const QColor kFace(192, 192, 192);
const QColor kShadow(128, 128, 128);

// The checked look of a button: the dither of white and face grey the tool bar has always used
// for a latched button.
const QBrush &checkedBrush() {
    static const QBrush brush = [] {
        QImage pattern(2, 2, QImage::Format_RGB32);
        pattern.setPixel(0, 0, qRgb(255, 255, 255));
        pattern.setPixel(1, 1, qRgb(255, 255, 255));
        pattern.setPixel(1, 0, kFace.rgb());
        pattern.setPixel(0, 1, kFace.rgb());
        return QBrush(pattern);
    }();
    return brush;
}

void line(QPainter &p, const QColor &c, int x1, int y1, int x2, int y2) {
    p.setPen(c);
    p.drawLine(x1, y1, x2, y2);
}

// A two-pixel 3-D box: raised has white top and left, black and grey bottom and right.
void box3d(QPainter &p, const QRect &r, bool sunken) {
    const QColor topLeft = sunken ? kShadow : Qt::white;
    const QColor bottomRight = sunken ? Qt::white : QColor(Qt::black);
    line(p, topLeft, r.left(), r.top(), r.right() - 1, r.top());
    line(p, topLeft, r.left(), r.top(), r.left(), r.bottom() - 1);
    line(p, bottomRight, r.left(), r.bottom(), r.right(), r.bottom());
    line(p, bottomRight, r.right(), r.top(), r.right(), r.bottom());
    if (!sunken) {
        line(p, kShadow, r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        line(p, kShadow, r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    } else {
        line(p, Qt::black, r.left() + 1, r.top() + 1, r.right() - 2, r.top() + 1);
        line(p, Qt::black, r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 2);
    }
}

} // namespace

ToolPanel::ToolPanel(QWidget *parent, QWidget *notify) : QWidget(parent), notify_(notify) {
    setObjectName(QString::fromLatin1(kToolPanelClass));
    setProperty("windowClass", QString::fromLatin1(kToolPanelClass));
    // Qt erases nothing before paintEvent with this attribute, so paintEvent must cover the whole
    // panel itself; its first fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The fields are sized for the small interface font ("44100 Hz" in 60 pixels).
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
}

// Finds the first item with this id. The pointer leads into items_ and is invalid once
// PWM_SETITEMS replaces the table.
const PanelItem *ToolPanel::item(int id) const {
    auto it = std::find_if(items_.begin(), items_.end(), [id](const PanelItem &i) { return i.id == id; });
    return it == items_.end() ? nullptr : &*it;
}

PanelItem *ToolPanel::findItem(int id) { return const_cast<PanelItem *>(item(id)); }

QString ToolPanel::fieldText(int id) const {
    const PanelItem *i = item(id);
    return i ? QString::fromStdString(i->text) : QString();
}

// Depends on the laid-out rectangles, and hidden items do not count. With the leftmost visible
// right-anchored item at x 400 the area ends at 395; if items reach too far left, the maximum
// keeps it one pixel wide instead of inverted.
QRect ToolPanel::hintRect() const {
    int right = width() - 5;
    for (const PanelItem &i : items_)
        if ((i.placement & PlaceRight) && !(i.visibility & VisibilityHidden))
            right = std::min(right, i.rect.left() - 5);
    return QRect(QPoint(5, 2), QPoint(std::max(5, right), height() - 3));
}

void ToolPanel::setFieldWidest(int id, const QString &widest) {
    PanelItem *i = findItem(id);
    if (!i || i->widest == widest)
        return;
    i->widest = widest;
    layOut();
}

// The pixels a text field needs beyond its design width for its widest text, in this font at
// this screen's scale.
int ToolPanel::growth(const PanelItem &i) const {
    if (i.kind != ItemText || i.widest.isEmpty())
        return 0;
    const QFontMetricsF metrics(font(), this);
    qreal digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    qreal needed = 0;
    for (QChar c : i.widest)
        needed += c.isDigit() ? digit : metrics.horizontalAdvance(c);
    // The text sits 3 pixels inside the left edge and 2 inside the right; one more for rounding.
    const int designWidth = std::abs(i.design.right() - i.design.left()) + 1;
    // Right-anchored designs have left greater than right, hence the absolute value above. Design
    // left 120 and right 61 give 60 pixels; text needing 58.3 rounds up to 59, plus 6 is 65, so
    // the field grows by 5. Text that already fits gives 0.
    return std::max(0, static_cast<int>(std::ceil(needed)) + 6 - designWidth);
}

void ToolPanel::layOut() {
    QWidget *parent = parentWidget();
    const int w = parent ? parent->width() : width();
    const int h = parent ? parent->height() : height();
    const int x = docked_ ? 0 : x_;
    // All growths come first, because a right-anchored item depends on the growth of others
    // wherever they stand in the table, hidden ones included.
    std::vector<int> grown(items_.size());
    for (size_t k = 0; k < items_.size(); ++k)
        grown[k] = growth(items_[k]);
    for (size_t k = 0; k < items_.size(); ++k) {
        PanelItem &i = items_[k];
        QRect r = i.design;
        if (i.placement & PlaceRight) {
            // Fields nearer the right edge that grew push this one to the left.
            int shift = 0;
            for (size_t j = 0; j < items_.size(); ++j)
                if (j != k && (items_[j].placement & PlaceRight) && items_[j].design.right() < i.design.right())
                    shift += grown[j];
            // In a parent 800 wide, design left 120 and right 61 with growth 5 and no shift give x
            // 675 to 739: the right edge stays and the left moves out. Right-anchored items
            // further left are shifted by those 5 pixels.
            r = QRect(QPoint(w - i.design.left() - shift - grown[k], i.design.top()),
                      QPoint(w - i.design.right() - shift, i.design.bottom()));
        } else {
            r.setRight(r.right() + grown[k]);
        }
        // Taking off the panel's own x makes the rectangle local: an item at parent x 100 in a
        // panel placed at 40 lands at 60.
        i.rect = r.translated(-x, 0);
    }
    if (docked_)
        setGeometry(0, h - height_, w, height_);
    else
        setGeometry(x_, y_, w, height_);
    update();
}

LResult ToolPanel::message(uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case WM_COMMAND:
        // A panel's own commands belong to the frame.
        if (notify_)
            postMessage(notify_, WM_COMMAND, wParam, lParam);
        return 0;
    case PWM_SETBORDER:
        border_ = static_cast<int>(wParam);
        if (lParam)
            update();
        return 0;
    case PWM_SETITEMS: {
        items_.clear();
        // The items are copied, texts included, so the table need only live until this returns. It
        // must end with an ItemEnd entry, as nothing else stops the loop; a null table leaves the
        // panel empty.
        if (const auto *table = reinterpret_cast<const PanelItem *>(lParam))
            for (const PanelItem *i = table; i->kind != ItemEnd; ++i)
                items_.push_back(*i);
        // The index referred to the old table, and a later move or release would otherwise act on
        // the wrong item or past the end.
        tracking_ = -1;
        layOut();
        if (wParam)
            update();
        return 0;
    }
    case PWM_ENABLEINPUT:
        inputEnabled_ = wParam != 0;
        return 0;
    case PWM_CHECKITEM:
    case PWM_DISABLEITEM: {
        PanelItem *i = findItem(static_cast<int>(wParam));
        if (!i)
            return 0;
        const uint8_t bit = msg == PWM_CHECKITEM ? StateChecked : StateDisabled;
        const uint8_t state = lParam ? (i->state | bit) : (i->state & ~bit);
        if (state != i->state) {
            i->state = state;
            update(i->rect);
        }
        return 0;
    }
    case PWM_PLACE:
        docked_ = wParam == 1;
        // Here x is in the high word, the reverse of packPoint. The 16-bit casts keep the sign:
        // 0x0028001B means x 40 and y 27, and a word of 0xFFF6 is read as -10. A docked panel uses
        // neither.
        x_ = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
        y_ = static_cast<int16_t>(lParam & 0xFFFF);
        postMessage(this, PWM_LAYOUT);
        return 0;
    case PWM_SETTEXT: {
        PanelItem *i = findItem(static_cast<int>(wParam));
        if (!i)
            return 0;
        const char *text = reinterpret_cast<const char *>(lParam);
        std::string value = text ? text : "";
        if (value != i->text) {
            i->text = std::move(value);
            update(i->rect);
        }
        return 0;
    }
    case PWM_SETHINT: {
        const char *text = reinterpret_cast<const char *>(lParam);
        QString value = text ? QString::fromUtf8(text).left(79) : QString();
        if (value != hint_) {
            hint_ = value;
            update(hintRect());
        }
        return 0;
    }
    case PWM_SETHEIGHT:
        height_ = static_cast<int>(wParam);
        postMessage(this, PWM_LAYOUT);
        return 0;
    // Range and value are held in 16 bits, so larger numbers wrap: 70000 is stored as 4464. A
    // sender with bigger counts has to scale both down first.
    case PWM_SETRANGE:
    case PWM_SETVALUE: {
        PanelItem *i = findItem(static_cast<int>(wParam));
        if (!i)
            return 0;
        (msg == PWM_SETRANGE ? i->range : i->value) = static_cast<uint16_t>(lParam);
        update(i->rect);
        return 0;
    }
    case PWM_SHOWITEM: {
        PanelItem *i = findItem(static_cast<int>(wParam));
        if (!i)
            return 0;
        i->visibility = lParam ? (i->visibility & ~VisibilityHidden) : (i->visibility | VisibilityHidden);
        // Repaints the whole panel because the hint area depends on which right-anchored items are
        // visible.
        update();
        return 0;
    }
    case PWM_LAYOUT:
        layOut();
        return 0;
    default:
        return 0;
    }
}

// Gives an index into items_, not an id, and -1 for no hit. Disabled buttons count as hits, so
// their presses and releases are still reported; separators, boxes and bars do not.
int ToolPanel::itemAt(const QPoint &p) const {
    for (size_t k = 0; k < items_.size(); ++k) {
        const PanelItem &i = items_[k];
        if (!(i.visibility & VisibilityHidden) && (i.kind == ItemButton || i.kind == ItemText) && i.rect.contains(p))
            return static_cast<int>(k);
    }
    return -1;
}

void ToolPanel::press(QMouseEvent *e, bool doubleClick) {
    if (!inputEnabled_)
        return;
    const int k = itemAt(e->position().toPoint());
    if (k < 0)
        return;
    PanelItem &i = items_[static_cast<size_t>(k)];
    const QPoint at = (i.placement & PlacePopupCorner) ? mapToGlobal(i.rect.bottomLeft()) : e->globalPosition().toPoint();
    if (e->button() == Qt::LeftButton) {
        // The first press of a double click has already been reported and released, so the second
        // sends the command alone and starts no tracking. On a button, a double click counts as
        // another plain press.
        if (i.kind == ItemText && doubleClick) {
            postCommand(notify_, i.id);
            return;
        }
        // A field is tracked too, so that its release takes back the hint its press showed.
        tracking_ = k;
        i.state |= StateLeftTracking;
        if (i.kind == ItemButton) {
            // Without StatePressed the release finds no click, which is how a disabled button
            // reports its press but sends no command.
            if (!(i.state & StateDisabled))
                i.state |= StatePressed;
            update(i.rect);
        }
        postMessage(notify_, FWM_PANELLEFTPRESS, i.id, packPoint(at));
    } else if (e->button() == Qt::RightButton) {
        tracking_ = k;
        i.state |= StateRightTracking;
        postMessage(notify_, FWM_PANELRIGHTPRESS, i.id, packPoint(at));
    }
}

void ToolPanel::mousePressEvent(QMouseEvent *e) { press(e, false); }
void ToolPanel::mouseDoubleClickEvent(QMouseEvent *e) { press(e, true); }

void ToolPanel::mouseMoveEvent(QMouseEvent *e) {
    if (tracking_ < 0)
        return;
    PanelItem &i = items_[static_cast<size_t>(tracking_)];
    if (i.kind != ItemButton || !(i.state & StateLeftTracking) || (i.state & StateDisabled))
        return;
    // Qt keeps sending moves while a mouse button is held, even from outside the widget, so the
    // item pops up when the pointer leaves it and goes down again on return.
    const bool over = i.rect.contains(e->position().toPoint());
    const uint8_t state = over ? (i.state | StatePressed) : (i.state & ~StatePressed);
    if (state != i.state) {
        i.state = state;
        update(i.rect);
    }
}

void ToolPanel::mouseReleaseEvent(QMouseEvent *e) {
    if (tracking_ < 0)
        return;
    PanelItem &i = items_[static_cast<size_t>(tracking_)];
    if (e->button() == Qt::LeftButton && (i.state & StateLeftTracking)) {
        // Must be read before the next line clears the bits. StatePressed is set only on enabled
        // buttons, so releasing over a text field sends no command.
        const bool click = i.rect.contains(e->position().toPoint()) && (i.state & StatePressed);
        i.state &= ~(StateLeftTracking | StatePressed);
        tracking_ = (i.state & StateRightTracking) ? tracking_ : -1;
        postMessage(notify_, FWM_PANELLEFTRELEASE, i.id);
        if (click)
            postCommand(notify_, i.id);
        update(i.rect);
    } else if (e->button() == Qt::RightButton && (i.state & StateRightTracking)) {
        i.state &= ~StateRightTracking;
        tracking_ = (i.state & StateLeftTracking) ? tracking_ : -1;
        postMessage(notify_, FWM_PANELRIGHTRELEASE, i.id);
    }
}

const QPixmap &ToolPanel::sheet() {
    const qreal dpr = devicePixelRatioF();
    // Drawn on first use and again when the pixel ratio changes, for example on a move to another
    // screen. Without a painter the sheet stays null and drawItem leaves the image out.
    if (sheetPainter_ && (sheet_.isNull() || sheet_.devicePixelRatio() != dpr))
        sheet_ = sheetPainter_(dpr);
    return sheet_;
}

void ToolPanel::drawBorder(QPainter &p) {
    const QRect r = rect();
    const int w = r.width(), h = r.height();
    switch (border_) {
    case 1:
        box3d(p, r, false);
        box3d(p, r.adjusted(2, 2, -2, -2), false);
        break;
    case 2:
        line(p, Qt::white, 0, 0, w - 1, 0);
        break;
    case 3:
        line(p, Qt::black, 0, h - 1, w - 1, h - 1);
        break;
    case 4:
        p.setPen(kShadow);
        p.setBrush(Qt::NoBrush);
        // An outline from drawRect reaches one pixel past the given width and height. In a panel
        // 27 high it covers rows 0 to 25 and leaves row 26 to the black line.
        p.drawRect(r.adjusted(0, 0, -1, -2));
        line(p, Qt::black, 0, h - 1, w - 1, h - 1);
        break;
    case 5:
        p.setPen(kShadow);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    default:
        drawBevel(p, r, false);
        drawBevel(p, r.adjusted(1, 1, -1, -1), false);
        break;
    }
}

void ToolPanel::drawItem(QPainter &p, const PanelItem &i) {
    const QRect &r = i.rect;
    switch (i.kind) {
    case ItemSeparator:
        line(p, kShadow, r.left(), r.top(), r.left(), r.bottom());
        line(p, Qt::white, r.left() + 1, r.top(), r.left() + 1, r.bottom());
        break;
    case ItemSunkenBox:
        drawBevel(p, r, true);
        break;
    case ItemButton: {
        const bool pressed = i.state & StatePressed;
        const bool checked = i.state & StateChecked;
        const bool disabled = i.state & StateDisabled;
        if (checked && !pressed)
            p.fillRect(r.adjusted(1, 1, -1, -1), checkedBrush());
        else
            p.fillRect(r, kFace);
        box3d(p, r, pressed || checked);
        const QRect source = disabled ? i.images[2] : checked ? i.images[1] : i.images[0];
        const QPixmap &images = sheet();
        if (!images.isNull() && source.isValid()) {
            QRect target(QPoint(0, 0), source.size());
            target.moveCenter(r.center());
            const int shift = pressed ? 2 : checked ? 1 : 0;
            const qreal dpr = images.devicePixelRatio();
            // Keeps the shifted image off the two-pixel box edge. The clip is lifted again below,
            // or it would cut the notch's neighbours and the items drawn later.
            p.setClipRect(r.adjusted(2, 2, -2, -2));
            // Source rectangles are in logical pixels, while the pixmap is addressed in device
            // pixels: at a ratio of 1.5 a left of 16 becomes 24.
            p.drawPixmap(QRectF(target.translated(shift, shift)), images,
                         QRectF(source.left() * dpr, source.top() * dpr, source.width() * dpr, source.height() * dpr));
            p.setClipping(false);
        }
        if (i.placement & PlaceNotch) {
            p.setPen(Qt::black);
            p.setBrush(Qt::black);
            p.drawPolygon(QPolygon({r.bottomRight() - QPoint(5, 2), r.bottomRight() - QPoint(2, 2), r.bottomRight() - QPoint(2, 5)}));
        }
        break;
    }
    case ItemText: {
        p.fillRect(r, kFace);
        drawBevel(p, r, true);
        p.setPen(Qt::black);
        p.setFont(font());
        // The margins of 3 and 2 pixels are part of the 6 that growth() adds, so change them
        // together.
        const QRect inner = r.adjusted(3, 1, -2, -1);
        p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(QString::fromStdString(i.text), Qt::ElideRight, inner.width()));
        break;
    }
    case ItemPicture:
        break;
    case ItemBar: {
        p.fillRect(r, Qt::white);
        drawBevel(p, r, true);
        const QRect inner = r.adjusted(1, 1, -1, -1);
        // Taking the smaller of value and range keeps the fill inside the box. Inner width 98,
        // value 30 and range 120 give 24 filled pixels and 25 percent. A range of 0 counts as
        // complete, which also avoids dividing by zero.
        const int filled = i.range ? static_cast<int>(static_cast<int64_t>(inner.width()) * std::min(i.value, i.range) / i.range)
                                   : inner.width();
        p.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), QColor(255, 0, 0));
        const int percent = i.range ? static_cast<int>(static_cast<int64_t>(i.value) * 100 / i.range) : 100;
        p.setPen(Qt::black);
        p.drawText(inner, Qt::AlignCenter, QStringLiteral("%1 %").arg(percent));
        break;
    }
    default:
        break;
    }
}

void ToolPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), kFace);
    drawBorder(p);
    for (const PanelItem &i : items_)
        if (!(i.visibility & VisibilityHidden))
            drawItem(p, i);
    if (!hint_.isEmpty()) {
        const QRect r = hintRect();
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(hint_, Qt::ElideRight, r.width()));
    }
}

} // namespace orvel::editor
