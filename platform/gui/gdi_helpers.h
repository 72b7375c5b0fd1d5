// Drawing and arithmetic helpers the controls share.
#pragma once

#include <QColor>
#include <QRect>

#include <cstdint>

#include "orvel_export.h"

class QPainter;

namespace orvel {

// a × b ÷ c with a 64-bit product, rounded to the nearest integer, halves away from zero;
// -1 when c is 0 or the result does not fit in 32 bits.
ORVEL_EXPORT int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// The light-grey 3-D look: a one-pixel outline, white at the top and left and grey (128,128,128)
// at the bottom and right when raised, the other way round when sunken.
ORVEL_EXPORT void drawBevel(QPainter &p, const QRect &r, bool sunken);

constexpr QColor lightGrey() { return QColor(192, 192, 192); }
constexpr QColor darkGrey() { return QColor(128, 128, 128); }

} // namespace orvel
