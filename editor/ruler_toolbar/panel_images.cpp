/*
 * Draws the button pictures into pixmaps at the given device pixel ratio. Both functions start
 * from a blank sheet and fill it cell by cell from an icon table, so the order of a table fixes
 * where each picture lands. The looks differ by colour set alone, not by shape.
 */
#include "panel_images.h"

#include "controls/tool_icons/tool_icons.h"

#include <QPainter>

#include <iterator>

namespace orvel::editor {

namespace {

using icons::IconColours;
using icons::IconLook;
using icons::ToolIcon;

const IconColours kNormal{QColor(0x2e, 0x34, 0x36), QColor(0xff, 0xff, 0xff), QColor(0x1c, 0x71, 0xd8),
                          QColor(0xc0, 0x1c, 0x28), QColor(0x26, 0xa2, 0x69), QColor(0xe5, 0xa5, 0x0a)};
const IconColours kDisabled{QColor(0x8a, 0x8a, 0x8a), QColor(0xd6, 0xd6, 0xd6), QColor(0x9a, 0x9a, 0x9a),
                            QColor(0x9a, 0x9a, 0x9a), QColor(0x9a, 0x9a, 0x9a), QColor(0xb0, 0xb0, 0xb0)};

// In the order of the tool bar's buttons.
constexpr ToolIcon kToolBarIcons[kToolBarImageCount] = {
    ToolIcon::New,    ToolIcon::Open,  ToolIcon::Save,       ToolIcon::Cut,        ToolIcon::Copy,
    ToolIcon::Paste,  ToolIcon::Mix,   ToolIcon::Crop,       ToolIcon::Undo,       ToolIcon::LoopSample,
    ToolIcon::Samples, ToolIcon::Time, ToolIcon::Frames,     ToolIcon::Smpte,      ToolIcon::Beats,
    ToolIcon::ZoomSelection, ToolIcon::ZoomOut};

constexpr ToolIcon kTransportIcons[] = {ToolIcon::Play, ToolIcon::Record, ToolIcon::Stop, ToolIcon::Rewind,
                                        ToolIcon::FastForward};

} // namespace

QPixmap toolBarImages(qreal dpr) {
    const IconLook normal{{kNormal, {}}}, disabled{{kDisabled, {}}};
    QPixmap sheet = icons::blankIconSheet(16 * kToolBarImageCount, 48, dpr);
    QPainter p(&sheet);
    // Button 3, Cut, lands at x 48: normal at y 0, disabled at y 16, and at y 32 the checked look,
    // which takes the normal colours.
    for (int i = 0; i < kToolBarImageCount; ++i)
        for (int row = 0; row < 3; ++row)
            icons::drawIconCell(p, QPoint(16 * i, 16 * row), 16, kToolBarIcons[i], row == 1 ? disabled : normal);
    return sheet;
}

QPixmap transportImages(int index, qreal dpr) {
    const IconLook normal{{kNormal, {}}}, disabled{{kDisabled, {}}};
    QPixmap images = icons::blankIconSheet(39, 13, dpr);
    // An index outside the table gets the blank sheet back, before a painter is opened on it.
    if (index < 0 || index >= static_cast<int>(std::size(kTransportIcons)))
        return images;
    QPainter p(&images);
    // Normal and pressed get the same picture; the cell at x 26 is the greyed one.
    for (int look = 0; look < 3; ++look)
        icons::drawIconCell(p, QPoint(13 * look, 0), 13, kTransportIcons[index], look == 2 ? disabled : normal);
    return images;
}

} // namespace orvel::editor
