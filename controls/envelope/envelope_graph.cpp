/*
 * Keeps an editable polyline in a fixed array of points and draws it by inverting pixels over a
 * grid. Mouse, keyboard and window messages all work on the same points, of which the first count_
 * are in use, ordered by rising x. Edits change a point's y or insert and remove points between
 * the two ends, so that order holds, and finding a column's neighbours depends on it. The line
 * tracer serves both drawing and insertion, which puts a new point on the line as it is shown.
 * Until the window is first shown, a change of size starts the figure afresh; afterwards the
 * points stay put.
 */
#include "envelope_graph.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include "platform/endian.h"

namespace orvel {

// An integer error term decides at each pixel whether to step in x, in y or in both. From (0, 0)
// to (4, 2) it starts at 4 - 2 = 2 and plots (0, 0), (1, 1), (2, 1) and (3, 2). Equal end points
// plot nothing.
void lineDDA(int x0, int y0, int x1, int y1, LinePlot plot, intptr_t data) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        plot(static_cast<int16_t>(x0), static_cast<int16_t>(y0), data);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

namespace {

void collectPixel(int16_t x, int16_t y, intptr_t data) { reinterpret_cast<QPolygon *>(data)->append(QPoint(x, y)); }

// The top and bottom rows take the corners and the side columns leave them out, giving 16
// different pixels. A pixel listed twice would be inverted twice and vanish.
void appendSquare(QPolygon &pixels, QPoint c) {
    for (int d = -2; d <= 2; ++d) {
        pixels.append(c + QPoint(d, -2));
        pixels.append(c + QPoint(d, 2));
    }
    for (int d = -1; d <= 1; ++d) {
        pixels.append(c + QPoint(-2, d));
        pixels.append(c + QPoint(2, d));
    }
}

const QColor gridColour(255, 0, 0);

} // namespace

EnvelopeGraph::EnvelopeGraph(QWidget *parent, int id) : QWidget(parent) {
    setObjectName(QString::number(id));
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    reset();
}

// Puts back the flat two-point line at half height and drops any drag. It doesn't request a
// repaint; a caller with a visible window must do that.
void EnvelopeGraph::reset() {
    client_ = QRect(0, 0, width(), height());
    highestY_ = client_.bottom();
    dragging_ = false;
    dragIndex_ = 0;
    const int w = width(), h = height();
    count_ = 2;
    current_ = 0;
    // Points are drawn as squares reaching 2 pixels to each side, so 3 pixels from the edges both
    // squares fit inside the width.
    points_[0] = QPoint(3, h / 2);
    points_[1] = QPoint(w - 3, h / 2);
}

// A window gets its real size after it is made (dialogs size their controls then); until it is
// first shown, a new size counts as the size it was created with.
void EnvelopeGraph::adoptCreationSize() {
    // The size comparison keeps edits made before the first show from being thrown away when the
    // size hasn't changed.
    if (!shown_ && client_ != QRect(0, 0, width(), height()))
        reset();
}

std::array<uint8_t, ENVELOPE_RECORD_SIZE> EnvelopeGraph::record() const {
    // Starting from zeros leaves the slots after the last used point zero instead of exposing
    // stale points.
    std::array<uint8_t, ENVELOPE_RECORD_SIZE> r{};
    auto put = [&r](int offset, int value) { putLE16(&r[offset], static_cast<uint16_t>(static_cast<int16_t>(value))); };
    put(ENVELOPE_OFS_LEFT, client_.left());
    put(ENVELOPE_OFS_TOP, client_.top());
    // QRect::right() is left + width - 1, but the record wants the exclusive edge: a width of 100
    // is stored as 100, not 99.
    put(ENVELOPE_OFS_RIGHT, client_.left() + client_.width());
    put(ENVELOPE_OFS_BOTTOM, client_.top() + client_.height());
    put(ENVELOPE_OFS_DRAGGING, dragging_ ? 1 : 0);
    put(ENVELOPE_OFS_DRAGINDEX, dragIndex_);
    put(ENVELOPE_OFS_LOWESTY, 0);
    put(ENVELOPE_OFS_HIGHESTY, highestY_);
    put(ENVELOPE_OFS_COUNT, count_);
    for (int i = 0; i < count_; ++i) {
        put(ENVELOPE_OFS_POINTS + 4 * i, points_[i].x());
        put(ENVELOPE_OFS_POINTS + 4 * i + 2, points_[i].y());
    }
    return r;
}

LResult EnvelopeGraph::message(uint32_t msg, WParam wParam, LParam lParam) {
    // A message can arrive before the window is shown, and the record must already match its
    // present size.
    adoptCreationSize();
    switch (msg) {
    case ENVELOPE_GETRECORD:
        if (auto *buffer = reinterpret_cast<uint8_t *>(lParam)) {
            const auto r = record();
            // wParam is the buffer's capacity; a smaller one receives only the beginning of the
            // record. A null buffer is skipped.
            std::memcpy(buffer, r.data(), std::min<size_t>(wParam, r.size()));
        }
        return 0;
    case ENVELOPE_RESET:
        reset();
        update();
        return 1;
    default:
        return 0;
    }
}

void EnvelopeGraph::resizeEvent(QResizeEvent *) {
    if (!shown_) {
        adoptCreationSize();
        return;
    }
    // The points keep their pixels; only the area and the lowest allowed position follow.
    client_ = QRect(0, 0, width(), height());
    highestY_ = client_.bottom();
}

void EnvelopeGraph::showEvent(QShowEvent *) {
    adoptCreationSize();
    shown_ = true;
}

// The tolerance of 2 pixels matches the drawn 5 x 5 square. Where squares overlap, the lower index
// wins; a miss gives -1.
int EnvelopeGraph::hitTest(QPoint pos) const {
    for (int i = 0; i < count_; ++i)
        if (std::abs(pos.x() - points_[i].x()) <= 2 && std::abs(pos.y() - points_[i].y()) <= 2)
            return i;
    return -1;
}

// The squares of the point and its neighbours and the two lines joining them.
QRect EnvelopeGraph::figureAround(int index) const {
    QRect r;
    // Moving a point also moves the lines to its neighbours, so they belong to the area; at either
    // end there is only one neighbour.
    for (int i = std::max(0, index - 1); i <= std::min(count_ - 1, index + 1); ++i)
        r |= QRect(points_[i] - QPoint(2, 2), QSize(5, 5));
    return r;
}

void EnvelopeGraph::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton)
        return;
    const int hit = hitTest(e->position().toPoint());
    if (hit < 0)
        return;
    dragging_ = true;
    dragIndex_ = hit;
    current_ = hit;
}

void EnvelopeGraph::mouseMoveEvent(QMouseEvent *e) {
    if (!dragging_)
        return;
    int y = e->position().toPoint().y();
    // Positions above the window are ignored, leaving the point at its last height, while those
    // below it are clamped by movePoint.
    if (y < 0)
        return;
    movePoint(dragIndex_, y);
}

// Only y changes, so the order by x can't be broken. The repaint covers the figure both before and
// after the move, which erases the old lines as well.
void EnvelopeGraph::movePoint(int index, int y) {
    y = std::clamp(y, 0, highestY_);
    const QRect before = figureAround(index);
    points_[index].setY(y);
    update(before | figureAround(index));
}

void EnvelopeGraph::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton)
        dragging_ = false;
}

void EnvelopeGraph::mouseDoubleClickEvent(QMouseEvent *e) {
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        // Inserting at or before the current index shifts that point up by one; following it keeps
        // the same point chosen. With point 2 current, an insertion at 1 makes it 3.
        if (const int added = insertPoint(pos.x()); added >= 0 && added <= current_)
            ++current_;
    } else if (e->button() == Qt::RightButton) {
        const int hit = hitTest(pos);
        // The two end points can't be removed, so at least two points always remain.
        if (hit > 0 && hit < count_ - 1) {
            removePoint(hit);
            if (hit <= current_)
                current_ = std::max(0, current_ - 1);
        }
    }
}

void EnvelopeGraph::keyPressEvent(QKeyEvent *e) {
    // Heights below 10 would give a page of 0 and make the page keys do nothing.
    const int page = std::max(1, height() / 10);
    const int y = points_[current_].y();
    switch (e->key()) {
    case Qt::Key_Left: current_ = std::max(0, current_ - 1); break;
    case Qt::Key_Right: current_ = std::min(count_ - 1, current_ + 1); break;
    case Qt::Key_Home: current_ = 0; break;
    case Qt::Key_End: current_ = count_ - 1; break;
    case Qt::Key_Up: movePoint(current_, y - 1); break;
    case Qt::Key_Down: movePoint(current_, y + 1); break;
    case Qt::Key_PageUp: movePoint(current_, y - page); break;
    case Qt::Key_PageDown: movePoint(current_, y + page); break;
    case Qt::Key_Insert: {
        const int next = std::min(count_ - 1, current_ + 1);
        // On the last point, next is the point itself, so the midpoint is its own column and
        // insertPoint refuses it. Neighbours one pixel apart are refused the same way.
        if (const int added = insertPoint((points_[current_].x() + points_[next].x()) / 2); added >= 0)
            current_ = added;
        break;
    }
    case Qt::Key_Delete:
        // The postfix decrement removes the chosen point and then selects the one before it.
        if (current_ > 0 && current_ < count_ - 1)
            removePoint(current_--);
        break;
    // Unhandled keys go to the base class, which lets them travel on to the parent, and skip the
    // repaint below.
    default: QWidget::keyPressEvent(e); return;
    }
    update();
}

// The filled square depends on the focus, so gaining or losing it needs a repaint.
void EnvelopeGraph::focusInEvent(QFocusEvent *) { update(); }
void EnvelopeGraph::focusOutEvent(QFocusEvent *) { update(); }

int EnvelopeGraph::insertPoint(int x) {
    // Only between the ends, never on an existing column, and never beyond the record's room.
    if (count_ >= ENVELOPE_MAX_POINTS || x <= points_[0].x() || x >= points_[count_ - 1].x())
        return -1;
    // Finds the last point left of x. The checks above guarantee that x lies before the final
    // point, so after + 1 is a valid index.
    int after = 0;
    for (int i = 0; i < count_; ++i) {
        if (points_[i].x() == x)
            return -1;
        if (points_[i].x() < x)
            after = i;
    }
    // The new point sits on the line as drawn: trace it pixel by pixel to the click's column.
    ENVELOPETRACE trace{static_cast<int16_t>(x), 0, 0};
    const QPoint a = points_[after], b = points_[after + 1];
    lineDDA(a.x(), a.y(), b.x(), b.y(), MYCALLBACK, reinterpret_cast<intptr_t>(&trace));
    if (!trace.found)
        return -1;
    // The ranges overlap and move up, so the copy must run from the back. With three points and
    // after = 0, points 1 and 2 move to slots 2 and 3 and slot 1 takes the new one. The limit
    // check above ensures the extra slot exists.
    std::copy_backward(points_.begin() + after + 1, points_.begin() + count_, points_.begin() + count_ + 1);
    points_[after + 1] = QPoint(x, trace.y);
    ++count_;
    update();
    return after + 1;
}

// Closes the gap by moving the later points down one slot. Callers must pass an inner index, since
// nothing is checked here.
void EnvelopeGraph::removePoint(int index) {
    std::copy(points_.begin() + index + 1, points_.begin() + count_, points_.begin() + index);
    --count_;
    update();
}

QPolygon EnvelopeGraph::figurePixels() const {
    QPolygon pixels;
    for (int i = 0; i < count_; ++i) {
        appendSquare(pixels, points_[i]);
        // The point the keys move is filled while the window has the focus.
        if (i == current_ && hasFocus())
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    pixels.append(points_[i] + QPoint(dx, dy));
        // Each line leaves out its end pixel, which the next line plots as its start, so a joint
        // isn't inverted twice by the lines.
        if (i + 1 < count_)
            lineDDA(points_[i].x(), points_[i].y(), points_[i + 1].x(), points_[i + 1].y(), collectPixel,
                    reinterpret_cast<intptr_t>(&pixels));
    }
    return pixels;
}

void EnvelopeGraph::paintEvent(QPaintEvent *) {
    const int w = width(), h = height();
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(gridColour);
    for (int y : {0, h / 4, h / 2, 3 * h / 4, h - 1})
        p.drawLine(0, y, w - 1, y);
    for (int x : {0, w / 4, w / 2, 3 * w / 4, w - 1})
        p.drawLine(x, 0, x, h - 1);
    // Inverting every pixel of the figure once keeps it visible on the grid and on any
    // background, and lets overlapping parts cancel as the inverting pen always has.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setPen(Qt::black);
    p.drawPoints(figurePixels());
}

} // namespace orvel
