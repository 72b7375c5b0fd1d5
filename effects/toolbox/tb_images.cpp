#include "tb_images.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvel::tb {

namespace {

struct Look {
    QColor ink, accent, warn;
};

const Look kNormal{QColor(0x20, 0x20, 0x20), QColor(0x00, 0x40, 0xc0), QColor(0xc0, 0x10, 0x10)};
const Look kLatched{QColor(0x00, 0x00, 0x80), QColor(0x00, 0x00, 0x80), QColor(0x80, 0x00, 0x00)};

QPen pen(const QColor &c, qreal w = 1.2) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void arrow(QPainter &p, const QColor &c, QPointF from, QPointF to) {
    p.setPen(pen(c, 1.4));
    p.drawLine(from, to);
    const qreal angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    const qreal s = 3.2;
    const QPointF a = to - QPointF(std::cos(angle - 0.55) * s, std::sin(angle - 0.55) * s);
    const QPointF b = to - QPointF(std::cos(angle + 0.55) * s, std::sin(angle + 0.55) * s);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({to + QPointF(std::cos(angle), std::sin(angle)) * 0.8, a, b}));
    p.setBrush(Qt::NoBrush);
}

// A sine between x0 and x1 around y, its amplitude running from a0 to a1.
void wave(QPainter &p, const QColor &c, qreal x0, qreal x1, qreal y, qreal a0, qreal a1, qreal cycles) {
    QPainterPath path;
    const int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        const qreal t = qreal(i) / steps;
        const QPointF pt(x0 + (x1 - x0) * t, y - (a0 + (a1 - a0) * t) * std::sin(t * cycles * 2 * M_PI));
        i == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    p.setPen(pen(c));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void speaker(QPainter &p, const Look &l, qreal x) {
    p.setPen(pen(l.ink, 1.0));
    p.setBrush(l.ink);
    p.drawPolygon(QPolygonF({QPointF(x, 6), QPointF(x + 2.5, 6), QPointF(x + 6, 2.5), QPointF(x + 6, 13.5),
                             QPointF(x + 2.5, 10), QPointF(x, 10)}));
    p.setBrush(Qt::NoBrush);
}

// Samples as dots on their stems: more of them for a higher rate.
void samples(QPainter &p, const Look &l, int count) {
    p.setPen(pen(l.ink, 0.8));
    p.drawLine(QPointF(1, 9), QPointF(10, 9));
    for (int k = 0; k < count; ++k) {
        const qreal x = 1.5 + k * (8.0 / (count - 1));
        const qreal y = 9 - 5 * std::sin(k * 2 * M_PI / (count - 1));
        p.setPen(pen(l.ink, 0.8));
        p.drawLine(QPointF(x, 9), QPointF(x, y));
        p.setPen(Qt::NoPen);
        p.setBrush(l.accent);
        p.drawEllipse(QPointF(x, y), 1.2, 1.2);
        p.setBrush(Qt::NoBrush);
    }
}

void drawImage(QPainter &p, int index, const Look &l) {
    switch (index) {
    case 0: // Mute: a speaker, crossed out
        speaker(p, l, 1);
        p.setPen(pen(l.warn, 1.6));
        p.drawLine(QPointF(9.5, 5), QPointF(14.5, 11));
        p.drawLine(QPointF(14.5, 5), QPointF(9.5, 11));
        break;
    case 1: // Normalize: a wave stretched up to the limits
        p.setPen(pen(l.ink, 1.0));
        p.drawLine(QPointF(1, 1.5), QPointF(15, 1.5));
        p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
        wave(p, l.accent, 1, 15, 8, 5.5, 5.5, 2);
        break;
    case 2: // Volume: a speaker and its sound
        speaker(p, l, 1);
        p.setPen(pen(l.accent, 1.2));
        p.drawArc(QRectF(5, 4.5, 6, 7), -50 * 16, 100 * 16);
        p.drawArc(QRectF(5, 1.5, 10, 13), -50 * 16, 100 * 16);
        break;
    case 3: // Fade out: a sound dying away
        p.setPen(pen(l.ink, 0.8));
        p.drawPolyline(QPolygonF({QPointF(1, 1.5), QPointF(15, 8), QPointF(1, 14.5)}));
        wave(p, l.accent, 1, 15, 8, 6, 0.5, 2.5);
        break;
    case 4: // Fade in: a sound swelling
        p.setPen(pen(l.ink, 0.8));
        p.drawPolyline(QPolygonF({QPointF(15, 1.5), QPointF(1, 8), QPointF(15, 14.5)}));
        wave(p, l.accent, 1, 15, 8, 0.5, 6, 2.5);
        break;
    case 5: // Pan left to right
    case 6: { // Pan right to left
        p.setPen(pen(l.ink, 1.0));
        p.setBrush(l.ink);
        p.drawRect(QRectF(0.5, 10.5, 3, 4));
        p.drawRect(QRectF(12.5, 10.5, 3, 4));
        p.setBrush(Qt::NoBrush);
        const bool right = index == 5;
        arrow(p, l.accent, QPointF(right ? 2 : 14, 5), QPointF(right ? 14 : 2, 5));
        break;
    }
    case 7: { // Reverse: the sound turned round
        QPainterPath path;
        path.moveTo(2, 4.5);
        path.lineTo(10, 4.5);
        path.cubicTo(15.5, 4.5, 15.5, 12, 10, 12);
        path.lineTo(5, 12);
        p.setPen(pen(l.accent, 1.5));
        p.drawPath(path);
        arrow(p, l.accent, QPointF(5.5, 12), QPointF(1.5, 12));
        break;
    }
    case 8: // Insert silence: a flat stretch opened in a sound
        wave(p, l.ink, 0.5, 5, 10, 3.5, 3.5, 1);
        wave(p, l.ink, 11, 15.5, 10, 3.5, 3.5, 1);
        p.setPen(pen(l.accent, 1.6));
        p.drawLine(QPointF(5, 10), QPointF(11, 10));
        arrow(p, l.accent, QPointF(8, 0.5), QPointF(8, 6));
        break;
    case 9: // Delay/echo: a click and its echoes
        p.setPen(pen(l.ink, 0.8));
        p.drawLine(QPointF(0.5, 14.5), QPointF(15.5, 14.5));
        for (int k = 0; k < 4; ++k) {
            p.setPen(pen(k == 0 ? l.ink : l.accent, 1.8));
            p.drawLine(QPointF(2 + k * 4, 14.5), QPointF(2 + k * 4, 2 + k * 3));
        }
        break;
    case 10: // Resample up
        samples(p, l, 7);
        arrow(p, l.warn, QPointF(13, 14.5), QPointF(13, 2));
        break;
    case 11: // Resample down
        samples(p, l, 4);
        arrow(p, l.warn, QPointF(13, 2), QPointF(13, 14.5));
        break;
    default: break;
    }
}

QPixmap blank(int w, int h, qreal dpr) {
    QPixmap pm(QSize(qRound(w * dpr), qRound(h * dpr)));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    return pm;
}

} // namespace

QPixmap imageStrip(qreal dpr) {
    QPixmap strip = blank(kImageCount * kImageCell, 3 * kImageCell, dpr);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < kImageCount; ++i) {
        auto cell = [&](int row, const Look &look, QPointF shift) {
            p.save();
            p.setClipRect(QRectF(i * kImageCell, row * kImageCell, kImageCell, kImageCell));
            p.translate(QPointF(i * kImageCell, row * kImageCell) + shift);
            drawImage(p, i, look);
            p.restore();
        };
        cell(ImageNormal, kNormal, {});
        // Disabled: etched, a white copy under a grey one.
        const QColor white(255, 255, 255), grey(128, 128, 128);
        cell(ImageDisabled, Look{white, white, white}, QPointF(1, 1));
        cell(ImageDisabled, Look{grey, grey, grey}, {});
        cell(ImageLatched, kLatched, {});
    }
    return strip;
}

QPixmap latchPattern(qreal dpr) {
    QPixmap pm = blank(8, 8, dpr);
    QPainter p(&pm);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            p.fillRect(QRectF(x, y, 1, 1), (x + y) % 2 ? QColor(192, 192, 192) : QColor(255, 255, 255));
    return pm;
}

} // namespace orvel::tb
