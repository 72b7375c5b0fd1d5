/*
 * Draws the button pictures as strokes and fills through QPainter. drawIconCell goes through the
 * layers of a look, clips to the cell, shifts, and calls drawIcon, which saves the painter, clears
 * pen and brush and runs the function that kPictures holds at the icon's enum value. The picture
 * functions use fixed logical coordinates and change pens and brushes freely, since drawIcon
 * restores them. Arrows, pages and sine lines are shared parts, and the pen or brush they leave
 * behind matters to the steps after them. blankIconSheet stands apart and gives callers an empty
 * pixmap to draw on.
 */
#include "tool_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <iterator>

namespace orvel::icons {

namespace {

using C = IconColours;

// Round caps carry a stroke half its width past each end, so a picture must leave that room at the
// cell's edge: a line of width 2.4 that ends at 14 reaches 15.2.
QPen pen(const QColor &c, qreal w = 1.0) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// ---- Parts that several pictures share ----

// A filled arrow head pointing along angle (radians) from at; spread is half its opening, and
// overshoot moves its tip on beyond at.
void arrowHead(QPainter &p, const QColor &c, QPointF at, qreal angle, qreal spread = 0.6, qreal overshoot = 0) {
    const qreal s = 3.2;
    // The two back corners lie 3.2 behind at, turned by spread to either side. For angle 0 and
    // spread 0.6 they are about 2.6 to the left and 1.8 above and below.
    const QPointF a = at - QPointF(std::cos(angle - spread) * s, std::sin(angle - spread) * s);
    const QPointF b = at - QPointF(std::cos(angle + spread) * s, std::sin(angle + spread) * s);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({at + QPointF(std::cos(angle), std::sin(angle)) * overshoot, a, b}));
    // Pen and brush are both off from here, so a caller that strokes something next must set its
    // pen again.
    p.setBrush(Qt::NoBrush);
}

// A straight arrow from from to to.
void arrow(QPainter &p, const QColor &c, QPointF from, QPointF to) {
    p.setPen(pen(c, 1.4));
    p.drawLine(from, to);
    // y grows downwards, so an arrow from (13, 2) to (13, 14.5) has the angle pi / 2 and its tip
    // lands at y 15.3. The overshoot of 0.8 takes the tip past the line's round cap, which reaches
    // 0.7.
    arrowHead(p, c, to, std::atan2(to.y() - from.y(), to.x() - from.x()), 0.55, 0.8);
}

// A sine line of steps segments from x0 to x1 around y: its amplitude runs from a0 to a1 (up
// first when positive) and its phase from phase over sweep radians.
struct Sine {
    qreal x0, x1, y, a0, a1, phase, sweep;
    int steps;
};

void sine(QPainter &p, const QPen &stroke, const Sine &s) {
    QPainterPath path;
    // The loop includes steps itself, which gives steps + 1 points and lets the last one reach x1.
    // steps must be above 0, as t divides by it.
    for (int i = 0; i <= s.steps; ++i) {
        const qreal t = qreal(i) / s.steps;
        // Subtracting from y makes a positive value go up on screen. The amplitude changes evenly
        // with t: from 6 to 0.5 it is 3.25 halfway.
        const QPointF pt(s.x0 + (s.x1 - s.x0) * t, s.y - (s.a0 + (s.a1 - s.a0) * t) * std::sin(s.phase + t * s.sweep));
        i == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    p.setPen(stroke);
    // drawPath fills even an open path with the current brush, so the brush has to be off for a
    // bare line.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Whole cycles of a sine across [x0, x1], as the effects draw their sounds.
void cycles(QPainter &p, const QColor &c, qreal x0, qreal x1, qreal y, qreal a0, qreal a1, qreal n) {
    sine(p, pen(c, 1.2), {x0, x1, y, a0, a1, 0, n * 2 * M_PI, 40});
}

// A line from start rightwards to x 10 that bends round, reaching out to x bend, and comes back
// leftwards to end.
void turn(QPainter &p, const QPen &stroke, QPointF start, qreal bend, QPointF end) {
    QPainterPath path;
    path.moveTo(start);
    path.lineTo(10, start.y());
    // Both control points sit at x bend, and such a curve turns back three quarters of the way
    // from 10 to bend: with bend 15 it reaches x 13.75.
    path.cubicTo(bend, start.y(), bend, end.y(), 10, end.y());
    path.lineTo(end);
    // The brush is not touched here, so the caller must have none set, or the inside of the bend
    // would be filled.
    p.setPen(stroke);
    p.drawPath(path);
}

// A sheet of paper with its top right corner folded.
void page(QPainter &p, const C &c, QRectF r) {
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(pen(c.ink));
    p.setBrush(c.paper);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - 3, r.top()), QPointF(r.right() - 3, r.top() + 3));
    p.drawLine(QPointF(r.right() - 3, r.top() + 3), QPointF(r.right(), r.top() + 3));
}

void magnifier(QPainter &p, const C &c, bool plus) {
    p.setPen(pen(c.ink, 1.6));
    p.setBrush(c.paper);
    p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
    p.setPen(pen(c.ink, 2.4));
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    p.setPen(pen(c.blue, 1.4));
    p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
    if (plus)
        p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
}

void speaker(QPainter &p, const C &c, qreal x) {
    p.setPen(pen(c.ink, 1.0));
    p.setBrush(c.ink);
    p.drawPolygon(QPolygonF({QPointF(x, 6), QPointF(x + 2.5, 6), QPointF(x + 6, 2.5), QPointF(x + 6, 13.5),
                             QPointF(x + 2.5, 10), QPointF(x, 10)}));
    p.setBrush(Qt::NoBrush);
}

// Samples as dots on their stems over one cycle: more of them for a higher rate.
void sampleStems(QPainter &p, const C &c, int count) {
    p.setPen(pen(c.ink, 0.8));
    p.drawLine(QPointF(1, 9), QPointF(10, 9));
    for (int k = 0; k < count; ++k) {
        // The dots spread over 8 units whatever the count, so count must be at least 2. Seven dots
        // stand 1.33 apart and four 2.67, both from 1.5 to 9.5.
        const qreal x = 1.5 + k * (8.0 / (count - 1));
        const qreal y = 9 - 5 * std::sin(k * 2 * M_PI / (count - 1));
        p.setPen(pen(c.ink, 0.8));
        p.drawLine(QPointF(x, 9), QPointF(x, y));
        p.setPen(Qt::NoPen);
        p.setBrush(c.blue);
        p.drawEllipse(QPointF(x, y), 1.2, 1.2);
        p.setBrush(Qt::NoBrush);
    }
}

// A sound moving from one speaker to the other.
void pan(QPainter &p, const C &c, bool toRight) {
    p.setPen(pen(c.ink, 1.0));
    p.setBrush(c.ink);
    p.drawRect(QRectF(0.5, 10.5, 3, 4));
    p.drawRect(QRectF(12.5, 10.5, 3, 4));
    p.setBrush(Qt::NoBrush);
    arrow(p, c.blue, QPointF(toRight ? 2 : 14, 5), QPointF(toRight ? 14 : 2, 5));
}

// A sound dying away (out) or swelling (in), inside the lines of its loudness.
void fade(QPainter &p, const C &c, bool out) {
    // loud is the x where the two boundary lines stand 13 apart and quiet the x where they meet,
    // so swapping 1 and 15 mirrors the wedge.
    const qreal loud = out ? 1 : 15, quiet = out ? 15 : 1;
    p.setPen(pen(c.ink, 0.8));
    p.drawPolyline(QPolygonF({QPointF(loud, 1.5), QPointF(quiet, 8), QPointF(loud, 14.5)}));
    cycles(p, c.blue, 1, 15, 8, out ? 6 : 0.5, out ? 0.5 : 6, 2.5);
}

// ---- The tool bar ----

void newFile(QPainter &p, const C &c) {
    page(p, c, QRectF(3.5, 1.5, 9, 13));
    p.setPen(pen(c.yellow, 1.4));
    p.drawLine(QPointF(11.5, 9), QPointF(11.5, 14));
    p.drawLine(QPointF(9, 11.5), QPointF(14, 11.5));
}

void openFile(QPainter &p, const C &c) {
    QPainterPath back;
    back.moveTo(1.5, 13.5);
    back.lineTo(1.5, 3.5);
    back.lineTo(5.5, 3.5);
    back.lineTo(7, 5);
    back.lineTo(12.5, 5);
    back.lineTo(12.5, 13.5);
    back.closeSubpath();
    p.setPen(pen(c.ink));
    p.setBrush(c.yellow.darker(115));
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(1.5, 13.5);
    front.lineTo(4, 7.5);
    front.lineTo(14.5, 7.5);
    front.lineTo(12.5, 13.5);
    front.closeSubpath();
    p.setBrush(c.yellow);
    p.drawPath(front);
}

// Down into the tray.
void saveFile(QPainter &p, const C &c) {
    p.setPen(pen(c.ink, 1.4));
    QPainterPath tray;
    tray.moveTo(2, 10);
    tray.lineTo(2, 14);
    tray.lineTo(14, 14);
    tray.lineTo(14, 10);
    p.drawPath(tray);
    p.setPen(pen(c.blue, 2.0));
    p.drawLine(QPointF(8, 1.5), QPointF(8, 8.5));
    arrowHead(p, c.blue, QPointF(8, 12), M_PI / 2);
}

void cut(QPainter &p, const C &c) {
    p.setPen(pen(c.ink, 1.4));
    p.drawLine(QPointF(5, 1.5), QPointF(10.5, 10));
    p.drawLine(QPointF(11, 1.5), QPointF(5.5, 10));
    p.setPen(pen(c.red, 1.4));
    p.drawEllipse(QPointF(4.5, 12), 2.3, 2.3);
    p.drawEllipse(QPointF(11.5, 12), 2.3, 2.3);
}

void copy(QPainter &p, const C &c) {
    page(p, c, QRectF(1.5, 1.5, 8, 10));
    page(p, c, QRectF(6.5, 4.5, 8, 10));
}

void paste(QPainter &p, const C &c) {
    p.setPen(pen(c.ink));
    p.setBrush(c.yellow.darker(125));
    p.drawRoundedRect(QRectF(2.5, 2.5, 10, 12), 1.5, 1.5);
    p.setBrush(c.paper);
    p.drawRect(QRectF(4.5, 4.5, 6, 8));
    p.setBrush(c.ink);
    p.drawRoundedRect(QRectF(5.5, 1.5, 4, 2.5), 1, 1);
}

// Two sounds laid over each other.
void mix(QPainter &p, const C &c) {
    sine(p, pen(c.blue, 1.4), {1.5, 15.5, 8, -4.5, -4.5, 0, 14, 28});
    sine(p, pen(c.red, 1.4), {1.5, 15.5, 8, -3, -3, 1.7, 14, 28});
}

void crop(QPainter &p, const C &c) {
    p.setPen(pen(c.ink, 1.6));
    p.drawPolyline(QPolygonF({QPointF(4, 1), QPointF(4, 12), QPointF(15, 12)}));
    p.drawPolyline(QPolygonF({QPointF(1, 4), QPointF(12, 4), QPointF(12, 15)}));
    p.fillRect(QRectF(5, 5, 6, 6), c.blue.lighter(150));
}

void undo(QPainter &p, const C &c) {
    turn(p, pen(c.ink, 1.6), {4, 6}, 15, {6, 14});
    arrowHead(p, c.ink, QPointF(1, 6), M_PI);
}

void loopSample(QPainter &p, const C &c) {
    p.setPen(pen(c.green, 1.6));
    const QRectF ring(2.5, 2.5, 11, 11);
    // Angles count in sixteenths of a degree, anticlockwise from three o'clock. The arcs cover 20
    // to 160 and 200 to 340 degrees, leaving gaps of 40 on the left and right for the heads, which
    // both point anticlockwise.
    p.drawArc(ring, 20 * 16, 140 * 16);
    p.drawArc(ring, 200 * 16, 140 * 16);
    arrowHead(p, c.green, QPointF(2.6, 9.8), M_PI / 2 + 0.25);
    arrowHead(p, c.green, QPointF(13.4, 6.2), -M_PI / 2 + 0.25);
}

// Single samples on their stems.
void samples(QPainter &p, const C &c) {
    p.setPen(pen(c.ink, 1.2));
    p.setBrush(c.blue);
    for (int k = 0; k < 4; ++k) {
        const qreal x = 2.5 + k * 3.6, y = k % 2 ? 10.5 : 4 + k;
        p.drawLine(QPointF(x, 14.5), QPointF(x, y));
        p.drawEllipse(QPointF(x, y), 1.5, 1.5);
    }
}

void time(QPainter &p, const C &c) {
    p.setPen(pen(c.ink, 1.3));
    p.setBrush(c.paper);
    p.drawEllipse(QPointF(8, 8), 6.3, 6.3);
    p.setPen(pen(c.blue, 1.5));
    p.drawLine(QPointF(8, 8), QPointF(8, 3.8));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
}

// A strip of film.
void frames(QPainter &p, const C &c) {
    p.setPen(pen(c.ink));
    p.setBrush(c.ink);
    p.drawRect(QRectF(3.5, 0.5, 9, 15));
    p.setBrush(c.paper);
    p.drawRect(QRectF(5.5, 2.5, 5, 4.5));
    p.drawRect(QRectF(5.5, 9, 5, 4.5));
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 4; ++k) {
        p.drawRect(QRectF(4, 1.5 + k * 3.7, 0.9, 1.6));
        p.drawRect(QRectF(11.1, 1.5 + k * 3.7, 0.9, 1.6));
    }
}

// The slate that starts a take.
void smpte(QPainter &p, const C &c) {
    p.setPen(pen(c.ink));
    p.setBrush(c.ink);
    p.drawRect(QRectF(1.5, 6.5, 13, 8));
    // The turn is confined to this save and restore, as the stripes below are placed in unturned
    // coordinates. A negative angle lifts the right end of the bar.
    p.save();
    p.translate(1.5, 6.5);
    p.rotate(-18);
    p.drawRect(QRectF(0, -3.5, 13, 3));
    p.restore();
    p.setPen(pen(c.paper, 1.2));
    // Each stripe is 4 further right and 1.3 higher, which follows the bar's slope: 4 x tan 18
    // degrees is 1.3.
    for (int k = 0; k < 3; ++k)
        p.drawLine(QPointF(3.5 + 4 * k, 5.8 - 1.3 * k), QPointF(5 + 4 * k, 3 - 1.3 * k));
    p.setPen(pen(c.yellow, 1.2));
    p.drawLine(QPointF(3.5, 10.5), QPointF(12.5, 10.5));
}

// A pair of quavers.
void beats(QPainter &p, const C &c) {
    p.setPen(pen(c.ink, 1.3));
    p.setBrush(c.ink);
    p.drawEllipse(QPointF(4.2, 12.5), 2.4, 1.8);
    p.drawEllipse(QPointF(11.7, 11), 2.4, 1.8);
    p.drawLine(QPointF(6.3, 12.2), QPointF(6.3, 3.5));
    p.drawLine(QPointF(13.8, 10.7), QPointF(13.8, 2));
    p.setPen(pen(c.ink, 2.2));
    p.drawLine(QPointF(6.3, 3.5), QPointF(13.8, 2));
}

void zoomSelection(QPainter &p, const C &c) { magnifier(p, c, true); }
void zoomOut(QPainter &p, const C &c) { magnifier(p, c, false); }

// ---- The transport buttons ----

void play(QPainter &p, const C &c) {
    // This and the other transport pictures set only a brush: drawIcon has turned the pen off, so
    // the shapes have no outline.
    p.setBrush(c.green);
    p.drawPolygon(QPolygonF({QPointF(3, 1.5), QPointF(12, 6.5), QPointF(3, 11.5)}));
}

void record(QPainter &p, const C &c) {
    p.setBrush(c.red);
    p.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
}

void stop(QPainter &p, const C &c) {
    p.setBrush(c.ink);
    p.drawRoundedRect(QRectF(2, 2, 9, 9), 1.2, 1.2);
}

void rewind(QPainter &p, const C &c) {
    p.setBrush(c.ink);
    p.drawRect(QRectF(1, 2, 1.6, 9));
    p.drawPolygon(QPolygonF({QPointF(7, 2), QPointF(7, 11), QPointF(2.6, 6.5)}));
    p.drawPolygon(QPolygonF({QPointF(12, 2), QPointF(12, 11), QPointF(7.6, 6.5)}));
}

void fastForward(QPainter &p, const C &c) {
    p.setBrush(c.ink);
    // Mirrors rewind: each x there becomes 13 - x here, so the bar from 1 to 2.6 lands on 10.4 to
    // 12.
    p.drawRect(QRectF(10.4, 2, 1.6, 9));
    p.drawPolygon(QPolygonF({QPointF(1, 2), QPointF(1, 11), QPointF(5.4, 6.5)}));
    p.drawPolygon(QPolygonF({QPointF(6, 2), QPointF(6, 11), QPointF(10.4, 6.5)}));
}

// ---- The effects ----

// A speaker, crossed out.
void mute(QPainter &p, const C &c) {
    speaker(p, c, 1);
    p.setPen(pen(c.red, 1.6));
    p.drawLine(QPointF(9.5, 5), QPointF(14.5, 11));
    p.drawLine(QPointF(14.5, 5), QPointF(9.5, 11));
}

// A wave stretched up to the limits.
void normalize(QPainter &p, const C &c) {
    p.setPen(pen(c.ink, 1.0));
    p.drawLine(QPointF(1, 1.5), QPointF(15, 1.5));
    p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
    cycles(p, c.blue, 1, 15, 8, 5.5, 5.5, 2);
}

// A speaker and its sound.
void volume(QPainter &p, const C &c) {
    speaker(p, c, 1);
    p.setPen(pen(c.blue, 1.2));
    p.drawArc(QRectF(5, 4.5, 6, 7), -50 * 16, 100 * 16);
    p.drawArc(QRectF(5, 1.5, 10, 13), -50 * 16, 100 * 16);
}

void fadeOut(QPainter &p, const C &c) { fade(p, c, true); }
void fadeIn(QPainter &p, const C &c) { fade(p, c, false); }
void panLeftToRight(QPainter &p, const C &c) { pan(p, c, true); }
void panRightToLeft(QPainter &p, const C &c) { pan(p, c, false); }

// The sound turned round.
void reverse(QPainter &p, const C &c) {
    turn(p, pen(c.blue, 1.5), {2, 4.5}, 15.5, {5, 12});
    arrow(p, c.blue, QPointF(5.5, 12), QPointF(1.5, 12));
}

// A flat stretch opened in a sound.
void insertSilence(QPainter &p, const C &c) {
    // One whole cycle starts and ends on y 10, so each wave meets the flat line at x 5 and x 11.
    cycles(p, c.ink, 0.5, 5, 10, 3.5, 3.5, 1);
    cycles(p, c.ink, 11, 15.5, 10, 3.5, 3.5, 1);
    p.setPen(pen(c.blue, 1.6));
    p.drawLine(QPointF(5, 10), QPointF(11, 10));
    arrow(p, c.blue, QPointF(8, 0.5), QPointF(8, 6));
}

// A click and its echoes.
void delayEcho(QPainter &p, const C &c) {
    p.setPen(pen(c.ink, 0.8));
    p.drawLine(QPointF(0.5, 14.5), QPointF(15.5, 14.5));
    for (int k = 0; k < 4; ++k) {
        p.setPen(pen(k == 0 ? c.ink : c.blue, 1.8));
        p.drawLine(QPointF(2 + k * 4, 14.5), QPointF(2 + k * 4, 2 + k * 3));
    }
}

void resampleUp(QPainter &p, const C &c) {
    sampleStems(p, c, 7);
    arrow(p, c.red, QPointF(13, 14.5), QPointF(13, 2));
}

void resampleDown(QPainter &p, const C &c) {
    sampleStems(p, c, 4);
    arrow(p, c.red, QPointF(13, 2), QPointF(13, 14.5));
}

// icon serves only the check in inEnumOrder; drawIcon finds draw by position.
struct Picture {
    ToolIcon icon;
    void (*draw)(QPainter &, const C &);
};

// A new icon needs its row at the same place as in the enum. kToolIconCount is counted from
// ResampleDown, so that must stay the enum's last value or be replaced there by the new last one.
constexpr Picture kPictures[] = {
    {ToolIcon::New, newFile},
    {ToolIcon::Open, openFile},
    {ToolIcon::Save, saveFile},
    {ToolIcon::Cut, cut},
    {ToolIcon::Copy, copy},
    {ToolIcon::Paste, paste},
    {ToolIcon::Mix, mix},
    {ToolIcon::Crop, crop},
    {ToolIcon::Undo, undo},
    {ToolIcon::LoopSample, loopSample},
    {ToolIcon::Samples, samples},
    {ToolIcon::Time, time},
    {ToolIcon::Frames, frames},
    {ToolIcon::Smpte, smpte},
    {ToolIcon::Beats, beats},
    {ToolIcon::ZoomSelection, zoomSelection},
    {ToolIcon::ZoomOut, zoomOut},
    {ToolIcon::Play, play},
    {ToolIcon::Record, record},
    {ToolIcon::Stop, stop},
    {ToolIcon::Rewind, rewind},
    {ToolIcon::FastForward, fastForward},
    {ToolIcon::Mute, mute},
    {ToolIcon::Normalize, normalize},
    {ToolIcon::Volume, volume},
    {ToolIcon::FadeOut, fadeOut},
    {ToolIcon::FadeIn, fadeIn},
    {ToolIcon::PanLeftToRight, panLeftToRight},
    {ToolIcon::PanRightToLeft, panRightToLeft},
    {ToolIcon::Reverse, reverse},
    {ToolIcon::InsertSilence, insertSilence},
    {ToolIcon::DelayEcho, delayEcho},
    {ToolIcon::ResampleUp, resampleUp},
    {ToolIcon::ResampleDown, resampleDown},
};

// The table is looked up by the enum's value, so it must hold every icon in the enum's order.
constexpr bool inEnumOrder() {
    for (int i = 0; i < kToolIconCount; ++i)
        if (kPictures[i].icon != static_cast<ToolIcon>(i))
            return false;
    return true;
}
// The size is tested first, so inEnumOrder does not run over a table that is too short. Either
// mismatch stops the build.
static_assert(std::size(kPictures) == kToolIconCount && inEnumOrder());

} // namespace

void drawIcon(QPainter &p, ToolIcon icon, const IconColours &colours) {
    const int i = static_cast<int>(icon);
    // A number cast to ToolIcon can lie outside the enum; it draws nothing instead of reading past
    // the table.
    if (i < 0 || i >= kToolIconCount)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The caller's pen and brush must not leak in: the transport pictures count on no pen and the
    // open paths on no brush. Its transform and clip stay in force, which is how drawIconCell
    // places a picture.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::NoBrush);
    kPictures[i].draw(p, colours);
    p.restore();
}

// size only clips and does not scale: a cell larger than the icon's grid leaves a margin, a
// smaller one cuts the picture. An empty look draws nothing.
void drawIconCell(QPainter &p, QPoint at, int size, ToolIcon icon, const IconLook &look) {
    for (const IconLayer &layer : look) {
        p.save();
        p.translate(at);
        // The clip is set before the layer's shift, so it stays on the cell while the picture
        // moves. For a cell at (16, 0) of size 16 and a shift of (1, 1), the picture starts at
        // (17, 1) but is cut at x 32 and y 16. This clip also replaces the caller's own until
        // restore.
        p.setClipRect(0, 0, size, size);
        p.translate(layer.shift);
        drawIcon(p, icon, layer.colours);
        p.restore();
    }
}

QPixmap blankIconSheet(int width, int height, qreal dpr) {
    // Rounding up keeps the last partial pixel: 39 x 13 at 1.5 is 58.5 x 19.5, so the sheet is 59
    // x 20.
    QPixmap sheet(static_cast<int>(std::ceil(width * dpr)), static_cast<int>(std::ceil(height * dpr)));
    sheet.setDevicePixelRatio(dpr);
    sheet.fill(Qt::transparent);
    return sheet;
}

} // namespace orvel::icons
