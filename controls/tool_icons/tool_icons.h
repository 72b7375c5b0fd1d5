// The pictures of every tool button: the editor's tool bar and transport buttons and the Tool Box
// palette's effect buttons, drawn in code so that they stay sharp at any desktop scale. A static
// library, so that the editor and the toolbox module (which never links the editor) draw the same.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QPointF>

#include <vector>

class QPainter;

namespace orvel::icons {

enum class ToolIcon {
    // The tool bar's, drawn in 16 x 16.
    New, Open, Save, Cut, Copy, Paste, Mix, Crop, Undo, LoopSample, Samples, Time, Frames, Smpte, Beats,
    ZoomSelection, ZoomOut,
    // The transport buttons', drawn in 13 x 13.
    Play, Record, Stop, Rewind, FastForward,
    // The effects', drawn in 16 x 16.
    Mute, Normalize, Volume, FadeOut, FadeIn, PanLeftToRight, PanRightToLeft, Reverse, InsertSilence, DelayEcho,
    ResampleUp, ResampleDown,
};
inline constexpr int kToolIconCount = static_cast<int>(ToolIcon::ResampleDown) + 1;

// The colours a picture is drawn in: its strokes, its paper and its four accents. A look that
// greys a picture out gives its own colours for each.
struct IconColours {
    QColor ink, paper, blue, red, green, yellow;

    // Every part in the one colour, as for an etched picture.
    static IconColours single(const QColor &c) { return {c, c, c, c, c, c}; }
};

// One pass of a look: the colours, and how far the picture is moved within its cell.
struct IconLayer {
    IconColours colours;
    QPointF shift;
};

// A look of a button, its layers drawn in order (an etched look is a white copy one pixel down
// and right under a grey one).
using IconLook = std::vector<IconLayer>;

// Draws icon at the painter's origin, antialiased; the painter's state is kept.
void drawIcon(QPainter &p, ToolIcon icon, const IconColours &colours);

// Draws icon in look into the size x size cell whose top left is at, nothing outside the cell.
void drawIconCell(QPainter &p, QPoint at, int size, ToolIcon icon, const IconLook &look);

// A transparent sheet of width x height logical pixels, whole device pixels covering all of it.
QPixmap blankIconSheet(int width, int height, qreal devicePixelRatio);

} // namespace orvel::icons
