// The "OrvelEnvelope" window: a polyline of up to 128 points over a red grid, edited with the
// mouse or the keyboard and drawn with an inverting pen, so that the figure stays visible over
// the grid. From the keyboard: Left and Right (Home, End) choose a point, shown filled while the
// window has the focus; Up and Down move it a pixel, Page Up and Page Down a tenth of the height;
// Insert adds a point halfway to the next one and Delete removes the chosen one (not the ends).
#pragma once

#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>

#include "shapectl.h"
#include "platform/gui/window_message.h"

namespace orvel {

// Calls plot for every pixel of the line from (x0, y0) up to, not including, (x1, y1), as the
// platform's line routine does, so that joined lines never touch a pixel twice.
using LinePlot = void (*)(int16_t x, int16_t y, intptr_t data);
void lineDDA(int x0, int y0, int x1, int y1, LinePlot plot, intptr_t data);

class EnvelopeGraph : public QWidget, public MessageWindow {
public:
    EnvelopeGraph(QWidget *parent, int id);

    LResult message(uint32_t msg, WParam wParam, LParam lParam) override;

    // The record in its published byte layout.
    std::array<uint8_t, ENVELOPE_RECORD_SIZE> record() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    void reset();
    void adoptCreationSize();
    int hitTest(QPoint pos) const;
    int insertPoint(int x); // the new point's index, or -1
    void removePoint(int index);
    void movePoint(int index, int y);
    QRect figureAround(int index) const;
    QPolygon figurePixels() const;

    QRect client_; // left, top, right, bottom as the record keeps them (right and bottom exclusive)
    bool dragging_ = false;
    int dragIndex_ = 0;
    int highestY_ = 0;
    int count_ = 0;
    std::array<QPoint, ENVELOPE_MAX_POINTS> points_{};
    bool shown_ = false;
    int current_ = 0; // the point the keys move
};

} // namespace orvel
