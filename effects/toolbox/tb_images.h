// The toolbox's button images, drawn in code so that they stay sharp at any desktop scale.
#pragma once

#include <QPixmap>

namespace orvel::tb {

inline constexpr int kImageCell = 16;
inline constexpr int kImageCount = 12;
enum ImageRow { ImageNormal = 0, ImageDisabled = 1, ImageLatched = 2 };

// The strip: 12 cells of 16 x 16 side by side, one per button in button order, the normal look
// in the first row, the disabled look in the second and the latched look in the third (logical
// pixels; the pixmap carries devicePixelRatio).
QPixmap imageStrip(qreal devicePixelRatio);

// The face of a latched button: an 8 x 8 white and light grey checkerboard.
QPixmap latchPattern(qreal devicePixelRatio);

} // namespace orvel::tb
