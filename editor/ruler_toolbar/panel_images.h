// The images of the tool bar's 17 buttons and of the five transport buttons, in the looks the
// buttons take; the pictures themselves come from controls/tool_icons.
#pragma once

#include <QPixmap>

namespace orvel::editor {

// The tool bar's sheet: 17 images of 16 x 16 side by side, the normal look in rows 0-16, the
// disabled look in rows 16-32 and the checked look in rows 32-48 (logical pixels).
QPixmap toolBarImages(qreal devicePixelRatio);
inline constexpr int kToolBarImageCount = 17;

// A transport button's images, 13 x 13 each: normal at x 0, pressed at 13, disabled at 26.
// index 0 Play, 1 Record, 2 Stop, 3 Rewind, 4 Fast Forward.
QPixmap transportImages(int index, qreal devicePixelRatio);

} // namespace orvel::editor
