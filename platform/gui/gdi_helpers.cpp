/*
 * Scales 32-bit integers with rounding and draws one-pixel 3-D outlines on a painter handed in by
 * the caller; the two functions share no state.
 */
#include "gdi_helpers.h"

#include <QPainter>

#include <limits>

namespace orvel {

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0)
        return -1;
    int64_t product = static_cast<int64_t>(a) * b;
    int64_t divisor = c;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    // Half the divisor is added away from zero before the truncating division: 10 / 4 becomes (10
    // + 2) / 4 = 3, and -10 / 4 becomes (-10 - 2) / 4 = -3.
    const int64_t half = divisor / 2;
    const int64_t result = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
    if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>(result);
}

void drawBevel(QPainter &p, const QRect &r, bool sunken) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const QColor topLeft = sunken ? darkGrey() : QColor(Qt::white);
    const QColor bottomRight = sunken ? QColor(Qt::white) : darkGrey();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    // Starting one pixel in leaves the bottom-left corner in the top-left colour; the right edge
    // does the same for the top-right corner.
    p.drawLine(r.left() + 1, r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top() + 1, r.right(), r.bottom());
    p.restore();
}

} // namespace orvel
