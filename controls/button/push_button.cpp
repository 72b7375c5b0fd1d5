/*
 * Turns mouse, keyboard and focus events into bits of state_, from which painting and the parent's
 * notifications follow. A press sets one tracking bit, and the matching release, a loss of focus
 * or disabling clears it again. The parent is notified directly at each press and release, while a
 * click is posted for later. message() lets other code change the type, bitmap, text and options
 * or query the state. layOut() keeps the rectangles that hit testing and painting share, and must
 * run again whenever the size, font or type changes.
 */
#include "push_button.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace orvel {

namespace {

const QColor faceColour(192, 192, 192);
const QColor shadowColour(128, 128, 128);

// The library's own bitmap: a 24 x 16 arrow, normal at (0,0) and disabled at (24,0).
QPixmap defaultBitmap() {
    QPixmap pm(48, 16);
    pm.fill(faceColour);
    QPainter p(&pm);
    const QPolygon arrow({QPoint(8, 3), QPoint(16, 8), QPoint(8, 13)});
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawPolygon(arrow);
    // The disabled image is the embossed outline the platform uses for gray text.
    p.setBrush(Qt::white);
    p.setPen(Qt::white);
    // The white copy goes one pixel right and down, and the grey one is drawn over it, so white
    // remains only as a thin edge at the lower right.
    p.drawPolygon(arrow.translated(25, 1));
    p.setBrush(shadowColour);
    p.setPen(shadowColour);
    p.drawPolygon(arrow.translated(24, 0));
    return pm;
}

// PUSHIMAGERECT excludes its right and bottom edges while QRect's corner points are included. {0,
// 0, 24, 16} becomes (0,0)-(23,15), which is 24 x 16. An all-zero rectangle becomes an invalid
// QRect, which drawContent() skips.
QRect fromImageRect(const PUSHIMAGERECT &r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

} // namespace

PushButton::PushButton(QWidget *parent, uint32_t style, int id, const QString &text)
    : QWidget(parent), type_(style & PUSH_STYLE_TYPE_MASK), style_(static_cast<uint16_t>(style)),
      bitmap_(std::make_unique<QPixmap>(defaultBitmap())),
      images_{QRect(0, 0, 24, 16), QRect(24, 0, 24, 16), QRect()} {
    // The control id lives in the object name, and notify() and postClick() convert it back to a
    // number. Renaming the object would change the id the parent receives.
    setObjectName(QString::number(id));
    setWindowTitle(text);
    // Keyboard focus comes by Tab; a click takes it explicitly unless option 0x8000 says not to.
    setFocusPolicy((style & CTL_WS_TABSTOP) ? Qt::TabFocus : Qt::NoFocus);
    // Qt no longer clears the background, so paintEvent() has to cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Disabling raises EnabledChange, so changeEvent() also sets InputIgnored.
    if (style & CTL_WS_DISABLED)
        setEnabled(false);
    layOut();
}

void PushButton::layOut() {
    hitRect_ = rect();
    textRect_ = imageRect_ = rect().adjusted(6, 6, -6, -6);
    // The text takes a band one font height tall at the bottom and the image gets the rest. With a
    // height of 60 and a 16-pixel font, the inset area covers rows 6 to 53, the text 38 to 53 and
    // the image 6 to 37. The + 1 is there because QRect::bottom() is the last row inside.
    if (type_ == PUSH_TYPE_TEXT_BITMAP) {
        const int band = fontMetrics().height();
        textRect_.setTop(textRect_.bottom() + 1 - band);
        imageRect_.setBottom(textRect_.top() - 1);
    }
    focusRect_ = textRect_.adjusted(-1, -1, 1, 1);
}

void PushButton::notify(uint32_t code) {
    sendMessage(parentWidget(), code, static_cast<WParam>(objectName().toInt()), 0);
}

void PushButton::postClick() {
    // Posted, so that a parent that starts a long modal operation does not run it inside this
    // button's input handler.
    postCommand(parentWidget(), static_cast<uint16_t>(objectName().toInt()), 0, this);
}

// Changes only how the button is drawn, not which press is being tracked. The early return avoids
// a repaint for every mouse move.
void PushButton::setPressed(bool pressed) {
    const bool was = state_ & DrawnPressed;
    if (was == pressed)
        return;
    state_ = pressed ? (state_ | DrawnPressed) : (state_ & ~DrawnPressed);
    update();
}

LResult PushButton::message(uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case PUSH_GETSTATE:
        // The two bits add up: a pressed button with the focus returns 12.
        return ((state_ & DrawnPressed) ? 4 : 0) + ((state_ & HasFocus) ? 8 : 0);
    case PUSH_SETTYPE:
        // A request for the default-text type leaves the type as it is. The low word of lParam
        // still decides whether to repaint.
        if (wParam != PUSH_TYPE_DEFAULT_TEXT) {
            type_ = wParam & PUSH_STYLE_TYPE_MASK;
            style_ = static_cast<uint16_t>((style_ & ~PUSH_STYLE_TYPE_MASK) | type_);
            layOut();
        }
        if (lParam & 0xFFFF)
            update();
        return 0;
    case PUSH_SETBITMAP:
        // The button takes ownership of the pixmap and deletes the previous one, so the caller
        // must pass one made with new and not delete it. Null is allowed and draws no image.
        bitmap_.reset(reinterpret_cast<QPixmap *>(wParam));
        [[fallthrough]];
    case PUSH_SETIMAGES:
        // Null keeps the current rectangles; otherwise the pointer must lead to three of them, one
        // for each entry of images_.
        if (const auto *rects = reinterpret_cast<const PUSHIMAGERECT *>(lParam)) {
            for (size_t i = 0; i < images_.size(); ++i)
                images_[i] = fromImageRect(rects[i]);
        }
        update();
        return 0;
    case PUSH_SETNOFOCUSRECT:
    case PUSH_SETNOFOCUS: {
        const uint16_t bit = msg == PUSH_SETNOFOCUSRECT ? PUSH_OPT_NO_FOCUS_RECT : PUSH_OPT_NO_FOCUS;
        // The sense is inverted: wParam 0 sets the "no" option, and any other value clears it.
        options_ = wParam == 0 ? (options_ | bit) : (options_ & ~bit);
        update();
        return 0;
    }
    case PUSH_WM_SETTEXT:
        // The title change reaches changeEvent(), which repaints.
        setWindowTitle(lParam ? QString::fromUtf8(reinterpret_cast<const char *>(lParam)) : QString());
        return 1;
    case PUSH_WM_GETDLGCODE:
        if (type_ == PUSH_TYPE_TEXT)
            return PUSH_DLGC_BUTTON | PUSH_DLGC_UNDEFPUSHBUTTON;
        if (type_ == PUSH_TYPE_DEFAULT_TEXT)
            return PUSH_DLGC_BUTTON | PUSH_DLGC_DEFPUSHBUTTON;
        return 0;
    default:
        return 0;
    }
}

void PushButton::resizeEvent(QResizeEvent *) { layOut(); }

void PushButton::changeEvent(QEvent *e) {
    switch (e->type()) {
    case QEvent::FontChange:
        layOut();
        update();
        break;
    case QEvent::WindowTitleChange:
        update();
        break;
    case QEvent::EnabledChange:
        // A disabled window gets no more input, so a press in progress would never see its
        // release: end it now, as a release outside, and draw the disabled image.
        if (!isEnabled()) {
            // Set before the presses are ended, so that input arriving while the parent handles
            // those notifications is already ignored.
            state_ |= InputIgnored;
            if (state_ & SpaceTracking)
                endSpaceTracking();
            endLeftTrackingOutside();
            state_ &= ~RightTracking;
        } else {
            state_ &= ~InputIgnored;
        }
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(e);
}

void PushButton::leftPress() {
    if (!(state_ & HasFocus) && !(options_ & PUSH_OPT_NO_FOCUS))
        setFocus(Qt::MouseFocusReason);
    // A left press replaces any other press in progress. The flags are set before the parent is
    // notified, so a PUSH_GETSTATE from its handler already reports the button as pressed.
    state_ &= ~(LeftTracking | RightTracking | SpaceTracking);
    state_ |= DrawnPressed | LeftTracking;
    notify(PUSH_LEFT_DOWN);
    update();
}

void PushButton::mousePressEvent(QMouseEvent *e) {
    if ((state_ & InputIgnored) || !hitRect_.contains(e->position().toPoint()))
        return;
    if (e->button() == Qt::LeftButton) {
        leftPress();
    } else if (e->button() == Qt::RightButton) {
        // The right button only produces notifications: it takes no focus, does not draw the
        // button pressed and posts no click.
        state_ |= RightTracking;
        notify(PUSH_RIGHT_DOWN);
    }
}

// Qt delivers the second press of a double click as this event, so without forwarding it, every
// other fast click would be lost.
void PushButton::mouseDoubleClickEvent(QMouseEvent *e) { mousePressEvent(e); }

void PushButton::mouseMoveEvent(QMouseEvent *e) {
    if ((state_ & InputIgnored) || !(state_ & LeftTracking))
        return;
    // Leaving the button draws it released but keeps LeftTracking, so coming back draws it pressed
    // again.
    setPressed(hitRect_.contains(e->position().toPoint()));
}

void PushButton::mouseReleaseEvent(QMouseEvent *e) {
    if (state_ & InputIgnored)
        return;
    if (e->button() == Qt::LeftButton && (state_ & LeftTracking)) {
        // Cleared before the parent is notified: if its handler moves the focus, focusOutEvent()
        // finds no left press and does not send PUSH_LEFT_UP a second time.
        state_ &= ~LeftTracking;
        notify(PUSH_LEFT_UP);
        setPressed(false);
        if (hitRect_.contains(e->position().toPoint()))
            postClick();
    } else if (e->button() == Qt::RightButton && (state_ & RightTracking)) {
        state_ &= ~RightTracking;
        notify(PUSH_RIGHT_UP);
    }
}

// Ends a space press with a click, whichever event ended it. The flag goes first, so that a nested
// focus change cannot end the same press twice.
void PushButton::endSpaceTracking() {
    state_ &= ~SpaceTracking;
    setPressed(false);
    notify(PUSH_SPACE_UP);
    postClick();
}

// Ends a left press without a click. It does nothing when none is in progress, so callers need not
// check.
void PushButton::endLeftTrackingOutside() {
    if (!(state_ & LeftTracking))
        return;
    state_ &= ~LeftTracking;
    notify(PUSH_LEFT_UP);
    setPressed(false);
}

void PushButton::keyPressEvent(QKeyEvent *e) {
    if (state_ & InputIgnored)
        return;
    if (e->key() == Qt::Key_Space) {
        // Key repeat and a space during another press are swallowed, so one hold gives one
        // PUSH_SPACE_DOWN.
        if (!e->isAutoRepeat() && !(state_ & (LeftTracking | RightTracking | SpaceTracking))) {
            state_ |= DrawnPressed | SpaceTracking;
            notify(PUSH_SPACE_DOWN);
            update();
        }
        return;
    }
    // On a plain Tab, Qt tries to move the focus first, and focusOutEvent() then ends the press.
    // The key arrives here when the focus did not move.
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && (state_ & SpaceTracking))
        endSpaceTracking();
    QWidget::keyPressEvent(e);
}

void PushButton::keyReleaseEvent(QKeyEvent *e) {
    if (state_ & InputIgnored)
        return;
    // Qt reports key repeat as release/press pairs; only the real release ends the press.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        if (state_ & SpaceTracking)
            endSpaceTracking();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void PushButton::focusInEvent(QFocusEvent *) {
    state_ |= HasFocus;
    update();
}

void PushButton::focusOutEvent(QFocusEvent *) {
    state_ &= ~HasFocus;
    if (state_ & SpaceTracking)
        endSpaceTracking();
    endLeftTrackingOutside();
    update();
}

void PushButton::paintEvent(QPaintEvent *) {
    const int w = width(), h = height();
    QPainter p(this);
    const QWidget *parent = parentWidget();
    // The parent's colour shows through at the four corner pixels that the frame leaves open.
    p.fillRect(rect(), parent ? parent->palette().color(parent->backgroundRole()) : QColor(Qt::white));
    // Black frame with the corners left open, the light-grey face inside it.
    p.setPen(Qt::black);
    p.drawLine(1, 0, w - 2, 0);
    p.drawLine(1, h - 1, w - 2, h - 1);
    p.drawLine(0, 1, 0, h - 2);
    p.drawLine(w - 1, 1, w - 1, h - 2);
    p.fillRect(1, 1, w - 2, h - 2, faceColour);

    const bool pressed = state_ & DrawnPressed;
    if (pressed) {
        p.setPen(shadowColour);
        p.drawLine(1, 1, w - 2, 1);
        p.drawLine(1, 1, 1, h - 2);
    } else {
        // A bevel two pixels wide. The white lines get shorter as the shadow lines move inward,
        // which gives mitred corners: at width 40, row 1 is white up to x = 37 with shadow at 38,
        // and row 2 is white up to 36 with shadow at 37 and 38.
        for (int i = 0; i < 2; ++i) {
            p.setPen(Qt::white);
            p.drawLine(1, 1 + i, w - 3 - i, 1 + i);
            p.drawLine(1 + i, 1, 1 + i, h - 3 - i);
            p.setPen(shadowColour);
            p.drawLine(1 + i, h - 2 - i, w - 2, h - 2 - i);
            p.drawLine(w - 2 - i, 1 + i, w - 2 - i, h - 2);
        }
    }
    drawContent(p, pressed);

    if ((state_ & HasFocus) && !(options_ & (PUSH_OPT_NO_FOCUS_RECT | PUSH_OPT_NO_FOCUS))) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // drawRect() with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, hence the -1.
        p.drawRect(focusRect_.adjusted(0, 0, -1, -1));
    }
}

void PushButton::drawContent(QPainter &p, bool pressed) const {
    const QPoint shift = pressed ? QPoint(1, 1) : QPoint(0, 0);
    const bool drawImage = type_ == PUSH_TYPE_BITMAP || type_ == PUSH_TYPE_TEXT_BITMAP;
    const bool drawText = type_ == PUSH_TYPE_TEXT || type_ == PUSH_TYPE_DEFAULT_TEXT || type_ == PUSH_TYPE_TEXT_BITMAP;

    if (drawImage && bitmap_ && !bitmap_->isNull()) {
        const QRect source = images_[isEnabled() ? 0 : 1];
        // An empty rectangle for the current state draws no image; the disabled state does not
        // fall back to the normal one.
        if (source.isValid()) {
            QRect target(QPoint(0, 0), source.size());
            target.moveCenter(imageRect_.center());
            // Image rectangles are in logical pixels; a bitmap drawn for a scaled desktop holds
            // more device pixels per logical one.
            const qreal dpr = bitmap_->devicePixelRatio();
            // The image keeps its own size and is centred, not stretched. At a ratio of 2, the
            // source (24,0) 24 x 16 reads device pixels (48,0) 48 x 32 into a 24 x 16 logical
            // target.
            p.drawPixmap(QRectF(target.translated(shift)), *bitmap_,
                         QRectF(source.x() * dpr, source.y() * dpr, source.width() * dpr, source.height() * dpr));
        }
    }
    if (drawText) {
        p.setFont(font());
        p.setPen(isEnabled() ? QColor(Qt::black) : shadowColour);
        const QRect r = textRect_.translated(shift);
        p.drawText(r, Qt::AlignCenter, windowTitle());
        // Drawing the text again one pixel to the right makes it look bold without changing the
        // font or the layout.
        if (type_ == PUSH_TYPE_DEFAULT_TEXT)
            p.drawText(r.translated(1, 0), Qt::AlignCenter, windowTitle());
    }
}

} // namespace orvel
