// The message box icons, drawn rather than shipped, so they look the same everywhere.
#include <QPainter>
#include <QPainterPath>

#include "message_box.h"

namespace orvel {

namespace {

// Paints the message box icons with QPainter on a transparent square of this many pixels. The
// lookup at the end finds a drawing function by icon name, prepares the pixmap and an antialiasing
// painter, and hands the painter over. The drawing functions use fixed coordinates from 0 to 32,
// so a change of size alone would not scale them. They share no state but the painter, and each
// sets the pens and brushes it needs.
constexpr int kIconSize = 32;

// The size is given in pixels, not points, so the glyph keeps its proportion to the icon at any
// screen resolution. The font and pen stay changed in the painter afterwards.
void drawGlyph(QPainter &p, const QString &glyph, const QColor &colour, int pixelSize, const QRectF &area) {
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(pixelSize);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(area, Qt::AlignCenter, glyph);
}

void drawHand(QPainter &p) {
    // A red stop disc with a white bar across it.
    p.setPen(QPen(QColor(96, 0, 0), 1.5));
    p.setBrush(QColor(224, 0, 0));
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        // Starting at 22.5 degrees puts flat sides at the top, bottom, left and right. The first
        // corner falls at about (29.4, 21.5).
        const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
        octagon << QPointF(16 + 14.5 * std::cos(a), 16 + 14.5 * std::sin(a));
    }
    p.drawPolygon(octagon);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(7, 13, 18, 6), 1.5, 1.5);
}

void drawQuestion(QPainter &p) {
    p.setPen(QPen(QColor(0, 0, 96), 1.5));
    p.setBrush(Qt::white);
    QPainterPath balloon;
    balloon.addEllipse(QRectF(2, 2, 28, 23));
    QPolygonF tail;
    tail << QPointF(9, 20) << QPointF(6, 30) << QPointF(16, 23);
    balloon.addPolygon(tail);
    // Merging the two shapes leaves one outline. Unmerged, the outlines would cross inside the
    // balloon, and the path's odd-even fill would leave their overlap empty.
    p.drawPath(balloon.simplified());
    drawGlyph(p, "?", QColor(0, 0, 160), 20, QRectF(2, 1, 28, 24));
}

void drawExclamation(QPainter &p) {
    p.setPen(QPen(QColor(96, 80, 0), 1.5));
    p.setBrush(QColor(255, 224, 0));
    QPolygonF triangle;
    triangle << QPointF(16, 2) << QPointF(30.5, 29.5) << QPointF(1.5, 29.5);
    p.drawPolygon(triangle);
    // The area starts at row 8, which moves the mark down into the wide part of the triangle.
    drawGlyph(p, "!", Qt::black, 20, QRectF(2, 8, 28, 22));
}

void drawAsterisk(QPainter &p) {
    p.setPen(QPen(QColor(0, 0, 96), 1.5));
    p.setBrush(QColor(0, 64, 224));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    drawGlyph(p, "i", Qt::white, 20, QRectF(2, 2, 28, 28));
}

void drawBomb(QPainter &p) {
    // A round black bomb with a shine, a short fuse and its spark.
    QRadialGradient body(QPointF(11, 15), 16);
    // The gradient is centred at (11,15), up and left of the ball's middle at (13.5,19.5), which
    // makes the light spot look like a reflection.
    body.setColorAt(0, QColor(110, 110, 110));
    body.setColorAt(0.35, QColor(30, 30, 30));
    body.setColorAt(1, Qt::black);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(QRectF(2, 8, 23, 23));
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(16, 6, 6, 5));
    p.setPen(QPen(QColor(150, 100, 40), 2, Qt::SolidLine, Qt::RoundCap));
    // Without this the open fuse curve would be filled with the grey of the cap.
    p.setBrush(Qt::NoBrush);
    QPainterPath fuse;
    fuse.moveTo(19, 6);
    fuse.quadTo(21, 1, 26, 3);
    p.drawPath(fuse);
    p.setPen(QPen(QColor(255, 140, 0), 1.5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
        // Eight rays, 45 degrees apart, run from 1.5 to 4.5 units around (27,3), just beyond the
        // fuse's end at (26,3).
        const double a = i * M_PI / 4;
        p.drawLine(QPointF(27 + 1.5 * std::cos(a), 3 + 1.5 * std::sin(a)), QPointF(27 + 4.5 * std::cos(a), 3 + 4.5 * std::sin(a)));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 80));
    p.drawEllipse(QPointF(27, 3), 1.6, 1.6);
}

} // namespace

// The name is matched without regard to case; an unknown one gives a null pixmap.
QPixmap messageBoxIcon(const QString &name) {
    using Painter = void (*)(QPainter &);
    static const struct {
        const char *name;
        Painter draw;
    } icons[] = {
        {"ICONHAND", drawHand},         {"ICONQUESTION", drawQuestion}, {"ICONEXCLAMATION", drawExclamation},
        {"ICONASTERISK", drawAsterisk}, {"ICONBOMB", drawBomb},
    };
    for (const auto &icon : icons) {
        if (name.compare(icon.name, Qt::CaseInsensitive) != 0)
            continue;
        QPixmap pm(kIconSize, kIconSize);
        // A new pixmap has undefined contents, so it must be cleared before a drawing that leaves
        // parts uncovered.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        icon.draw(p);
        return pm;
    }
    return {};
}

} // namespace orvel
