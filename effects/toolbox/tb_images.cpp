/*
 * Draws the button pictures into one pixmap, a column per button and a row per look. A second
 * pixmap holds the checkerboard for latched buttons. Both are painted in logical pixels, so
 * whoever copies a cell out must scale its position by the pixel ratio.
 */
#include "tb_images.h"

#include "controls/tool_icons/tool_icons.h"

#include <QPainter>

namespace orvel::tb {

namespace {

using icons::IconColours;
using icons::IconLook;
using icons::ToolIcon;

const QColor kWhite(255, 255, 255), kGrey(128, 128, 128);
const IconColours kNormal{QColor(0x20, 0x20, 0x20), kWhite, QColor(0x00, 0x40, 0xc0), QColor(0xc0, 0x10, 0x10),
                          QColor(0x00, 0x80, 0x00), QColor(0xc0, 0xc0, 0x00)};
const IconColours kLatched{QColor(0x00, 0x00, 0x80), kWhite, QColor(0x00, 0x00, 0x80), QColor(0x80, 0x00, 0x00),
                           QColor(0x00, 0x00, 0x80), QColor(0x00, 0x00, 0x80)};

// In button order.
constexpr ToolIcon kButtonIcons[kImageCount] = {
    ToolIcon::Mute,           ToolIcon::Normalize,      ToolIcon::Volume,  ToolIcon::FadeOut,
    ToolIcon::FadeIn,         ToolIcon::PanLeftToRight, ToolIcon::PanRightToLeft, ToolIcon::Reverse,
    ToolIcon::InsertSilence,  ToolIcon::DelayEcho,      ToolIcon::ResampleUp, ToolIcon::ResampleDown};

} // namespace

QPixmap imageStrip(qreal dpr) {
    // The row number picks the look, so the entries stand in the order of ImageRow, whose values
    // the assertion below fixes.
    const IconLook looks[] = {
        {{kNormal, {}}},
        // Disabled: etched, a white copy under a grey one.
        {{IconColours::single(kWhite), QPointF(1, 1)}, {IconColours::single(kGrey), {}}},
        {{kLatched, {}}},
    };
    static_assert(ImageNormal == 0 && ImageDisabled == 1 && ImageLatched == 2);
    QPixmap strip = icons::blankIconSheet(kImageCount * kImageCell, 3 * kImageCell, dpr);
    QPainter p(&strip);
    for (int i = 0; i < kImageCount; ++i)
        for (int row : {ImageNormal, ImageDisabled, ImageLatched})
            icons::drawIconCell(p, QPoint(i * kImageCell, row * kImageCell), kImageCell, kButtonIcons[i], looks[row]);
    return strip;
}

QPixmap latchPattern(qreal dpr) {
    QPixmap pm = icons::blankIconSheet(8, 8, dpr);
    QPainter p(&pm);
    // Cells with an even x + y are white, so (0, 0) is white and (1, 0) grey; the even size lets
    // copies tile without a seam.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            p.fillRect(QRectF(x, y, 1, 1), (x + y) % 2 ? QColor(192, 192, 192) : QColor(255, 255, 255));
    return pm;
}

} // namespace orvel::tb
