// The "GaugeCtl" window: a segmented level meter. A level change repaints only the elements
// between the old and the new level, so meters fed at the audio buffer rate stay cheap.
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

#include <array>

#include "gaugectl.h"
#include "platform/gui/window_message.h"

namespace orvel {

class LevelMeter : public QWidget, public MessageWindow {
public:
    LevelMeter(QWidget *parent, uint32_t style, int id);

    LResult message(uint32_t msg, WParam wParam, LParam lParam) override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void layOut();
    QRect elementRect(int i) const;
    QRect elementsRect(int first, int end) const;
    void drawElement(QPainter &p, int i) const;
    void setDefaultColours();

    int count_;
    int level_ = 0;
    int originX_ = 2, originY_ = 2;
    int elementWidth_ = 0, elementHeight_ = 0;
    QColor frameColour_{192, 192, 192};
    QColor backgroundColour_{192, 192, 192};
    std::array<QColor, GAUGE_MAX_ELEMENTS> lit_, unlit_;
    int colourSwitch_;
    bool vertical_, indented_, square_;
};

} // namespace orvel
