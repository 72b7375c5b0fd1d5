#include "panel_images.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvel::editor {

namespace {

// Colours of a look: strokes, paper, and the accents of the symbols.
struct Look {
    QColor ink, paper, blue, red, green, yellow;
};

const Look kNormal{QColor(0x2e, 0x34, 0x36), QColor(0xff, 0xff, 0xff), QColor(0x1c, 0x71, 0xd8),
                   QColor(0xc0, 0x1c, 0x28), QColor(0x26, 0xa2, 0x69), QColor(0xe5, 0xa5, 0x0a)};
const Look kDisabled{QColor(0x8a, 0x8a, 0x8a), QColor(0xd6, 0xd6, 0xd6), QColor(0x9a, 0x9a, 0x9a),
                     QColor(0x9a, 0x9a, 0x9a), QColor(0x9a, 0x9a, 0x9a), QColor(0xb0, 0xb0, 0xb0)};

QPen pen(const QColor &c, qreal w = 1.0) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void page(QPainter &p, const Look &l, QRectF r) {
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(pen(l.ink));
    p.setBrush(l.paper);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - 3, r.top()), QPointF(r.right() - 3, r.top() + 3));
    p.drawLine(QPointF(r.right() - 3, r.top() + 3), QPointF(r.right(), r.top() + 3));
}

void magnifier(QPainter &p, const Look &l, bool plus) {
    p.setPen(pen(l.ink, 1.6));
    p.setBrush(l.paper);
    p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
    p.setPen(pen(l.ink, 2.4));
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    p.setPen(pen(l.blue, 1.4));
    p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
    if (plus)
        p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
}

void arrowHead(QPainter &p, const QColor &c, QPointF tip, qreal angle) {
    // A filled triangle pointing along angle (radians) with its tip at tip.
    const qreal s = 3.2;
    QPointF a = tip - QPointF(std::cos(angle - 0.6) * s, std::sin(angle - 0.6) * s);
    QPointF b = tip - QPointF(std::cos(angle + 0.6) * s, std::sin(angle + 0.6) * s);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({tip, a, b}));
}

void wave(QPainter &p, const QColor &c, qreal phase, qreal amplitude) {
    QPainterPath path;
    for (int i = 0; i <= 28; ++i) {
        const qreal x = 1.5 + i * 0.5;
        const qreal y = 8 + amplitude * std::sin(phase + i * 0.5);
        i == 0 ? path.moveTo(x, y) : path.lineTo(x, y);
    }
    p.setPen(pen(c, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void drawToolImage(QPainter &p, int index, const Look &l) {
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0: // New
        page(p, l, QRectF(3.5, 1.5, 9, 13));
        p.setPen(pen(l.yellow, 1.4));
        p.drawLine(QPointF(11.5, 9), QPointF(11.5, 14));
        p.drawLine(QPointF(9, 11.5), QPointF(14, 11.5));
        break;
    case 1: { // Open
        QPainterPath back;
        back.moveTo(1.5, 13.5);
        back.lineTo(1.5, 3.5);
        back.lineTo(5.5, 3.5);
        back.lineTo(7, 5);
        back.lineTo(12.5, 5);
        back.lineTo(12.5, 13.5);
        back.closeSubpath();
        p.setPen(pen(l.ink));
        p.setBrush(l.yellow.darker(115));
        p.drawPath(back);
        QPainterPath front;
        front.moveTo(1.5, 13.5);
        front.lineTo(4, 7.5);
        front.lineTo(14.5, 7.5);
        front.lineTo(12.5, 13.5);
        front.closeSubpath();
        p.setBrush(l.yellow);
        p.drawPath(front);
        break;
    }
    case 2: { // Save: down into the tray
        p.setPen(pen(l.ink, 1.4));
        p.setBrush(Qt::NoBrush);
        QPainterPath tray;
        tray.moveTo(2, 10);
        tray.lineTo(2, 14);
        tray.lineTo(14, 14);
        tray.lineTo(14, 10);
        p.drawPath(tray);
        p.setPen(pen(l.blue, 2.0));
        p.drawLine(QPointF(8, 1.5), QPointF(8, 8.5));
        arrowHead(p, l.blue, QPointF(8, 12), M_PI / 2);
        break;
    }
    case 3: // Cut
        p.setPen(pen(l.ink, 1.4));
        p.drawLine(QPointF(5, 1.5), QPointF(10.5, 10));
        p.drawLine(QPointF(11, 1.5), QPointF(5.5, 10));
        p.setPen(pen(l.red, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12), 2.3, 2.3);
        p.drawEllipse(QPointF(11.5, 12), 2.3, 2.3);
        break;
    case 4: // Copy
        page(p, l, QRectF(1.5, 1.5, 8, 10));
        page(p, l, QRectF(6.5, 4.5, 8, 10));
        break;
    case 5: // Paste
        p.setPen(pen(l.ink));
        p.setBrush(l.yellow.darker(125));
        p.drawRoundedRect(QRectF(2.5, 2.5, 10, 12), 1.5, 1.5);
        p.setBrush(l.paper);
        p.drawRect(QRectF(4.5, 4.5, 6, 8));
        p.setBrush(l.ink);
        p.drawRoundedRect(QRectF(5.5, 1.5, 4, 2.5), 1, 1);
        break;
    case 6: // Mix: two sounds laid over each other
        wave(p, l.blue, 0, 4.5);
        wave(p, l.red, 1.7, 3);
        break;
    case 7: // Crop
        p.setPen(pen(l.ink, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(4, 1), QPointF(4, 12), QPointF(15, 12)}));
        p.drawPolyline(QPolygonF({QPointF(1, 4), QPointF(12, 4), QPointF(12, 15)}));
        p.fillRect(QRectF(5, 5, 6, 6), l.blue.lighter(150));
        break;
    case 8: { // Undo
        QPainterPath path;
        path.moveTo(4, 6);
        path.lineTo(10, 6);
        path.cubicTo(15, 6, 15, 14, 10, 14);
        path.lineTo(6, 14);
        p.setPen(pen(l.ink, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        arrowHead(p, l.ink, QPointF(1, 6), M_PI);
        break;
    }
    case 9: { // Loop Sample
        p.setPen(pen(l.green, 1.6));
        p.setBrush(Qt::NoBrush);
        const QRectF ring(2.5, 2.5, 11, 11);
        p.drawArc(ring, 20 * 16, 140 * 16);
        p.drawArc(ring, 200 * 16, 140 * 16);
        arrowHead(p, l.green, QPointF(2.6, 9.8), M_PI / 2 + 0.25);
        arrowHead(p, l.green, QPointF(13.4, 6.2), -M_PI / 2 + 0.25);
        break;
    }
    case 10: // Samples: single samples on their stems
        p.setPen(pen(l.ink, 1.2));
        for (int k = 0; k < 4; ++k) {
            const qreal x = 2.5 + k * 3.6, y = k % 2 ? 10.5 : 4 + k;
            p.drawLine(QPointF(x, 14.5), QPointF(x, y));
            p.setBrush(l.blue);
            p.drawEllipse(QPointF(x, y), 1.5, 1.5);
        }
        break;
    case 11: // Time
        p.setPen(pen(l.ink, 1.3));
        p.setBrush(l.paper);
        p.drawEllipse(QPointF(8, 8), 6.3, 6.3);
        p.setPen(pen(l.blue, 1.5));
        p.drawLine(QPointF(8, 8), QPointF(8, 3.8));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        break;
    case 12: // Frames: a strip of film
        p.setPen(pen(l.ink));
        p.setBrush(l.ink);
        p.drawRect(QRectF(3.5, 0.5, 9, 15));
        p.setBrush(l.paper);
        p.drawRect(QRectF(5.5, 2.5, 5, 4.5));
        p.drawRect(QRectF(5.5, 9, 5, 4.5));
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 4; ++k) {
            p.drawRect(QRectF(4, 1.5 + k * 3.7, 0.9, 1.6));
            p.drawRect(QRectF(11.1, 1.5 + k * 3.7, 0.9, 1.6));
        }
        break;
    case 13: { // SMPTE: the slate that starts a take
        p.setPen(pen(l.ink));
        p.setBrush(l.ink);
        p.drawRect(QRectF(1.5, 6.5, 13, 8));
        p.save();
        p.translate(1.5, 6.5);
        p.rotate(-18);
        p.drawRect(QRectF(0, -3.5, 13, 3));
        p.restore();
        p.setPen(pen(l.paper, 1.2));
        for (int k = 0; k < 3; ++k)
            p.drawLine(QPointF(3.5 + 4 * k, 5.8 - 1.3 * k), QPointF(5 + 4 * k, 3 - 1.3 * k));
        p.setPen(pen(l.yellow, 1.2));
        p.drawLine(QPointF(3.5, 10.5), QPointF(12.5, 10.5));
        break;
    }
    case 14: { // Beats: a pair of quavers
        p.setPen(pen(l.ink, 1.3));
        p.setBrush(l.ink);
        p.drawEllipse(QPointF(4.2, 12.5), 2.4, 1.8);
        p.drawEllipse(QPointF(11.7, 11), 2.4, 1.8);
        p.drawLine(QPointF(6.3, 12.2), QPointF(6.3, 3.5));
        p.drawLine(QPointF(13.8, 10.7), QPointF(13.8, 2));
        p.setPen(pen(l.ink, 2.2));
        p.drawLine(QPointF(6.3, 3.5), QPointF(13.8, 2));
        break;
    }
    case 15: // Zoom Selection
        magnifier(p, l, true);
        break;
    case 16: // Zoom Out
        magnifier(p, l, false);
        break;
    default:
        break;
    }
}

void drawTransportImage(QPainter &p, int index, const Look &l) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    switch (index) {
    case 0: // Play
        p.setBrush(l.green);
        p.drawPolygon(QPolygonF({QPointF(3, 1.5), QPointF(12, 6.5), QPointF(3, 11.5)}));
        break;
    case 1: // Record
        p.setBrush(l.red);
        p.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
        break;
    case 2: // Stop
        p.setBrush(l.ink);
        p.drawRoundedRect(QRectF(2, 2, 9, 9), 1.2, 1.2);
        break;
    case 3: // Rewind
        p.setBrush(l.ink);
        p.drawRect(QRectF(1, 2, 1.6, 9));
        p.drawPolygon(QPolygonF({QPointF(7, 2), QPointF(7, 11), QPointF(2.6, 6.5)}));
        p.drawPolygon(QPolygonF({QPointF(12, 2), QPointF(12, 11), QPointF(7.6, 6.5)}));
        break;
    case 4: // Fast Forward
        p.setBrush(l.ink);
        p.drawRect(QRectF(10.4, 2, 1.6, 9));
        p.drawPolygon(QPolygonF({QPointF(1, 2), QPointF(1, 11), QPointF(5.4, 6.5)}));
        p.drawPolygon(QPolygonF({QPointF(6, 2), QPointF(6, 11), QPointF(10.4, 6.5)}));
        break;
    default:
        break;
    }
}

QPixmap blank(int w, int h, qreal dpr) {
    QPixmap pm(static_cast<int>(std::ceil(w * dpr)), static_cast<int>(std::ceil(h * dpr)));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    return pm;
}

} // namespace

QPixmap toolBarImages(qreal dpr) {
    QPixmap sheet = blank(16 * kToolBarImageCount, 48, dpr);
    QPainter p(&sheet);
    for (int i = 0; i < kToolBarImageCount; ++i)
        for (int row = 0; row < 3; ++row) {
            p.save();
            p.translate(16 * i, 16 * row);
            p.setClipRect(0, 0, 16, 16);
            drawToolImage(p, i, row == 1 ? kDisabled : kNormal);
            p.restore();
        }
    return sheet;
}

QPixmap transportImages(int index, qreal dpr) {
    QPixmap images = blank(39, 13, dpr);
    QPainter p(&images);
    for (int look = 0; look < 3; ++look) {
        p.save();
        p.translate(13 * look, 0);
        p.setClipRect(0, 0, 13, 13);
        drawTransportImage(p, index, look == 2 ? kDisabled : kNormal);
        p.restore();
    }
    return images;
}

} // namespace orvel::editor
