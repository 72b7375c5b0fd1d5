/*
 * Keeps the state of a segmented meter, changes it by message and paints it. A message stores its
 * value and at most asks for a repaint; the drawing is left to paintEvent. Element positions come
 * from layOut, which works them out from the current size, count and direction, so it has to run
 * before elementRect or elementsRect is used. Both the paint path and the partial level update do
 * that.
 */
#include "level_meter.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace orvel {

namespace {

// Red is in the low byte, so 0x000000FF is pure red; the top byte is ignored.
QColor fromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Copies all 32 entries whatever the element count is, so the table must be full length. A null
// table leaves the colours as they are.
void readColours(std::array<QColor, GAUGE_MAX_ELEMENTS> &to, LParam table) {
    if (const auto *refs = reinterpret_cast<const uint32_t *>(table))
        for (size_t i = 0; i < to.size(); ++i)
            to[i] = fromColorRef(refs[i]);
}

const QColor shadowColour(128, 128, 128);

} // namespace

// The style has 5 bits for the count and so gives at most 31 elements; 32 can be reached only with
// GAUGE_SETCOUNT.
LevelMeter::LevelMeter(QWidget *parent, uint32_t style, int id)
    : QWidget(parent), count_(style & GAUGE_STYLE_COUNT_MASK),
      colourSwitch_((style & GAUGE_STYLE_SWITCH_MASK) >> GAUGE_STYLE_SWITCH_SHIFT),
      vertical_(style & GAUGE_STYLE_VERTICAL), indented_(style & GAUGE_STYLE_INDENTED),
      square_(style & GAUGE_STYLE_SQUARE) {
    setObjectName(QString::number(id));
    // Qt no longer clears the widget before painting, so paintEvent must cover every pixel itself,
    // which its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setDefaultColours();
}

// Green up to half the switch point, yellow up to it, red above.
void LevelMeter::setDefaultColours() {
    for (int i = 0; i < GAUGE_MAX_ELEMENTS; ++i) {
        // The halving drops the remainder: with the switch at 5, elements 0 and 1 are green, 2 to
        // 4 yellow and the rest red.
        if (i < colourSwitch_ / 2) {
            lit_[i] = QColor(0, 255, 0);
            unlit_[i] = QColor(0, 128, 0);
        } else if (i < colourSwitch_) {
            lit_[i] = QColor(255, 255, 0);
            unlit_[i] = QColor(128, 128, 0);
        } else {
            lit_[i] = QColor(255, 0, 0);
            unlit_[i] = QColor(128, 0, 0);
        }
    }
}

void LevelMeter::layOut() {
    // Guards the divisions below. The old geometry stays, so callers must not draw elements when
    // the count is zero.
    if (count_ == 0)
        return;
    const int W = width(), H = height();
    // Each direction resets the other's origin, so switching direction never keeps an origin
    // that was centred for the other one.
    if (vertical_) {
        // Each element takes its own size plus a gap of 2: a height of 114 with 15 elements gives
        // 110 / 15 - 2 = 5. In a small window the result can be zero or negative, which the
        // callers check.
        elementHeight_ = (H - 4) / count_ - 2;
        elementWidth_ = (square_ && W >= elementHeight_ + 4) ? elementHeight_ : W - 4;
        originX_ = (W - elementWidth_) / 2;
        originY_ = 2;
    } else {
        elementWidth_ = (W - 4) / count_ - 2;
        // Square is honoured only if 2 pixels remain on both sides. In 124 x 40 with 10 elements
        // the width is 10, so the height becomes 10 and the row starts at y = 15.
        elementHeight_ = (square_ && H >= elementWidth_ + 4) ? elementWidth_ : H - 4;
        originY_ = (H - elementHeight_) / 2;
        originX_ = 2;
    }
}

// In a column, element 0 is at the bottom and the highest index at originY_. A row starts 2 pixels
// right of originX_, so element 0 is at x = 4.
QRect LevelMeter::elementRect(int i) const {
    if (vertical_)
        return QRect(originX_, originY_ + (count_ - 1 - i) * (elementHeight_ + 2), elementWidth_, elementHeight_);
    return QRect(originX_ + i * (elementWidth_ + 2) + 2, originY_, elementWidth_, elementHeight_);
}

// The bounding rectangle of elements first to end - 1, gaps included; empty when first is not
// below end.
QRect LevelMeter::elementsRect(int first, int end) const {
    QRect r;
    for (int i = first; i < end; ++i)
        r |= elementRect(i);
    return r;
}

LResult LevelMeter::message(uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case GAUGE_SETCOUNT:
        // The limit is applied before the cast, so a huge wParam cannot turn into a negative
        // count.
        count_ = static_cast<int>(std::min<WParam>(wParam, GAUGE_MAX_ELEMENTS));
        break;
    case GAUGE_SETLEVEL: {
        const int old = level_;
        // The level is kept as sent, even above the count; painting and the range below cut it
        // off.
        level_ = static_cast<uint16_t>(wParam);
        if (lParam != 0) {
            update();
        } else {
            // The widget may have been resized or switched since the last paint, so the rectangles
            // are worked out afresh.
            layOut();
            // With 10 elements, going from 4 to 25 gives first 4 and end 10, so elements 4 to 9
            // are redrawn. Going from 10 to 25 gives 10 and 10, and nothing is.
            const int first = std::min({old, level_, count_}), end = std::min(std::max(old, level_), count_);
            if (first < end && elementWidth_ > 0 && elementHeight_ > 0)
                update(elementsRect(first, end));
        }
        return 0;
    }
    case GAUGE_SETSWITCH:
        colourSwitch_ = static_cast<int>(wParam);
        break;
    case GAUGE_SETINDENTED:
        indented_ = wParam != 0;
        break;
    case GAUGE_SETVERTICAL:
        vertical_ = wParam != 0;
        break;
    case GAUGE_SETSQUARE:
        square_ = wParam != 0;
        break;
    case GAUGE_SETLITCOLOURS:
    case GAUGE_SETUNLITCOLOURS:
        // Here lParam carries the table's address, so wParam is the repaint flag and the shared
        // check at the end is bypassed.
        readColours(msg == GAUGE_SETLITCOLOURS ? lit_ : unlit_, lParam);
        if (wParam != 0)
            update();
        return 0;
    default:
        return 0;
    }
    // Reached by the cases that break. Without the flag the new value is stored and shows at the
    // next paint.
    if (lParam != 0)
        update();
    return 0;
}

void LevelMeter::drawElement(QPainter &p, int i) const {
    const QRect r = elementRect(i);
    p.fillRect(r, i < level_ ? lit_[i] : unlit_[i]);
    p.setPen(frameColour_);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, so it is shrunk by
    // one to keep the outline inside the element.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QColor topLeft = indented_ ? shadowColour : QColor(Qt::white);
    const QColor bottomRight = indented_ ? QColor(Qt::white) : shadowColour;
    const QRect in = r.adjusted(1, 1, -1, -1);
    p.setPen(topLeft);
    p.drawLine(in.topLeft(), in.topRight());
    p.drawLine(in.topLeft(), in.bottomLeft());
    // Drawn second, so the two corners shared with the first pair of lines take this colour.
    p.setPen(bottomRight);
    p.drawLine(in.bottomLeft(), in.bottomRight());
    p.drawLine(in.topRight(), in.bottomRight());
}

void LevelMeter::paintEvent(QPaintEvent *e) {
    QPainter p(this);
    p.fillRect(rect(), backgroundColour_);
    p.setPen(frameColour_);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (count_ == 0)
        return;
    layOut();
    if (elementWidth_ <= 0 || elementHeight_ <= 0)
        return;
    // Elements outside the bounding rectangle of the damaged area are skipped, which keeps a small
    // level change cheap.
    for (int i = 0; i < count_; ++i)
        if (e->rect().intersects(elementRect(i)))
            drawElement(p, i);
}

} // namespace orvel
