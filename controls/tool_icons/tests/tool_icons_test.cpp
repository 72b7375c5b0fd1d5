#include "controls/tool_icons/tool_icons.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <tuple>

using namespace orvel::icons;

namespace {

const IconColours kColours{Qt::black, Qt::white, Qt::blue, Qt::red, Qt::green, Qt::yellow};

QImage cells(int count) {
    QImage image(16 * count, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

bool blankIn(const QImage &image, QRect r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace

// A row missing from the table or two rows sharing a picture would show here, and a picture that
// leaves a pen or a shift behind would spoil whatever the caller draws next.
TEST(ToolIcons, EveryIconDrawsAPictureOfItsOwnAndKeepsThePainter) {
    std::vector<QImage> pictures;
    for (int i = 0; i < kToolIconCount; ++i) {
        QImage image = cells(1);
        QPainter p(&image);
        const QPen before(Qt::magenta, 3);
        p.setPen(before);
        p.setBrush(Qt::cyan);
        p.translate(0.25, 0);
        drawIcon(p, static_cast<ToolIcon>(i), kColours);
        EXPECT_EQ(p.pen(), before) << i;
        EXPECT_EQ(p.brush().color(), QColor(Qt::cyan)) << i;
        EXPECT_EQ(p.transform(), QTransform::fromTranslate(0.25, 0)) << i;
        p.end();
        EXPECT_FALSE(blankIn(image, image.rect())) << i;
        for (std::size_t k = 0; k < pictures.size(); ++k)
            EXPECT_NE(image, pictures[k]) << i << " draws the picture of " << k;
        pictures.push_back(image);
    }
}

// An etched look: a white copy moved down and right under a grey one. The moved copy must stay
// inside its own cell, not spill into the next button's.
TEST(ToolIcons, AShiftedLayerStaysInsideItsCell) {
    const IconLook etched{{IconColours::single(Qt::white), QPointF(1, 1)}, {IconColours::single(Qt::gray), {}}};
    for (ToolIcon icon : {ToolIcon::Frames, ToolIcon::DelayEcho, ToolIcon::Crop}) {
        QImage image = cells(3);
        QImage plain = cells(3);
        {
            QPainter p(&image);
            drawIconCell(p, QPoint(16, 0), 16, icon, etched);
            QPainter q(&plain);
            drawIconCell(q, QPoint(16, 0), 16, icon, IconLook{etched[1]});
        }
        EXPECT_TRUE(blankIn(image, QRect(0, 0, 16, 16))) << static_cast<int>(icon);
        EXPECT_TRUE(blankIn(image, QRect(32, 0, 16, 16))) << static_cast<int>(icon);
        EXPECT_NE(image, plain) << "the white copy is missing from " << static_cast<int>(icon);
    }
}

TEST(ToolIcons, ASheetCoversItsLogicalSizeInWholeDevicePixels) {
    for (auto [w, h, dpr, dw, dh] : {std::tuple{16, 16, 1.0, 16, 16}, std::tuple{39, 13, 1.5, 59, 20},
                                     std::tuple{192, 48, 1.1, 212, 53}, std::tuple{272, 48, 2.0, 544, 96}}) {
        const QPixmap sheet = blankIconSheet(w, h, dpr);
        EXPECT_EQ(sheet.size(), QSize(dw, dh)) << w << "x" << h << " at " << dpr;
        EXPECT_EQ(sheet.devicePixelRatio(), dpr);
        EXPECT_TRUE(blankIn(sheet.toImage(), QRect(0, 0, dw, dh)));
    }
}
