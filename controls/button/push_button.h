// The "PushCtl" window: a 3-D push button that draws text, an image from its bitmap, or both, and
// tells its parent about presses (sent notifications) and clicks (posted WM_COMMAND).
#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <array>
#include <memory>

#include "pushctl.h"
#include "platform/gui/window_message.h"

namespace orvel {

class PushButton : public QWidget, public MessageWindow {
public:
    PushButton(QWidget *parent, uint32_t style, int id, const QString &text);

    LResult message(uint32_t msg, WParam wParam, LParam lParam) override;

    // State flags.
    static constexpr uint16_t DrawnPressed = 0x0001;
    static constexpr uint16_t LeftTracking = 0x0004;
    static constexpr uint16_t RightTracking = 0x0008;
    static constexpr uint16_t SpaceTracking = 0x0010;
    static constexpr uint16_t InputIgnored = 0x0020;
    static constexpr uint16_t HasFocus = 0x0040;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void keyReleaseEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    void layOut();
    void notify(uint32_t code);
    void postClick();
    void setPressed(bool pressed);
    void endSpaceTracking();
    void endLeftTrackingOutside();
    void leftPress();
    void drawContent(QPainter &p, bool pressed) const;

    uint16_t type_;
    uint16_t style_;
    uint16_t state_ = 0;
    uint16_t options_ = 0;
    std::unique_ptr<QPixmap> bitmap_;
    std::array<QRect, 3> images_; // normal, disabled, spare
    QRect hitRect_, textRect_, imageRect_, focusRect_;
};

} // namespace orvel
