// "QsToolBar": a bar panel of the frame window that draws and tracks a table of items (buttons,
// text fields, bars) and turns clicks into commands for the frame. The frame carries three: the
// tool bar, the status panel of the transport row and the bottom bar.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/core/frame_messages.h"
#include "platform/gui/window_message.h"

namespace orvel::editor {

inline constexpr const char *kToolPanelClass = "QsToolBar";

// Messages to a panel.
enum PanelMessage : uint32_t {
    PWM_SETBORDER = 0x404,    // wParam style 0..5, lParam nonzero: repaint
    PWM_SETITEMS = 0x405,     // wParam nonzero: repaint, lParam const PanelItem* ending with kind 0
    PWM_ENABLEINPUT = 0x406,  // wParam 0 disables, 1 enables mouse input
    PWM_CHECKITEM = 0x407,    // wParam item id, lParam 1 check, 0 uncheck
    PWM_PLACE = 0x408,        // wParam 1 dock at the bottom, lParam x in the high word, y in the low
    PWM_SETTEXT = 0x409,      // wParam field id, lParam const char* (UTF-8) or 0 for empty
    PWM_SETHINT = 0x40A,      // lParam const char* (shorter than 80 characters)
    PWM_SETHEIGHT = 0x40B,    // wParam height
    PWM_DISABLEITEM = 0x40C,  // wParam item id, lParam 1 disable, 0 enable
    PWM_SETRANGE = 0x40D,     // wParam item id, lParam a bar's range
    PWM_SETVALUE = 0x40E,     // wParam item id, lParam a bar's value
    PWM_SHOWITEM = 0x40F,     // wParam item id, lParam 1 show, 0 hide
    PWM_LAYOUT = 0x700,       // lay out and move the panel
};

// A panel's presses and releases go to the frame as its FWM_PANEL* messages (frame_messages.h),
// with the press point packed by packPoint.

inline LParam packPoint(const QPoint &p) {
    return static_cast<LParam>((static_cast<uint32_t>(static_cast<uint16_t>(p.y())) << 16) |
                               static_cast<uint16_t>(p.x()));
}
inline QPoint unpackPoint(LParam l) {
    return QPoint(static_cast<int16_t>(l & 0xFFFF), static_cast<int16_t>((l >> 16) & 0xFFFF));
}

enum PanelItemKind : uint16_t {
    ItemEnd = 0,
    ItemSeparator = 1,
    ItemSunkenBox = 2,
    ItemButton = 3,
    ItemText = 4,
    ItemPicture = 5,
    ItemBar = 6,
};

// Placement bits.
inline constexpr uint8_t PlaceRight = 0x01;      // design left and right count from the right edge
inline constexpr uint8_t PlacePopupCorner = 0x02; // presses report the item's corner, not the pointer
inline constexpr uint8_t PlaceNotch = 0x04;
// State bits.
inline constexpr uint8_t StatePressed = 0x01;
inline constexpr uint8_t StateLeftTracking = 0x04;
inline constexpr uint8_t StateRightTracking = 0x08;
inline constexpr uint8_t StateChecked = 0x10;
inline constexpr uint8_t StateDisabled = 0x20;
inline constexpr uint8_t VisibilityHidden = 0x80;

struct PanelItem {
    uint16_t kind = ItemEnd;
    uint16_t id = 0;
    uint8_t placement = 0;
    uint8_t state = 0;
    uint8_t visibility = 0;
    uint16_t range = 0;
    uint16_t value = 0;
    QRect rect;   // in the panel, computed by the layout
    QRect design; // in the parent; for right-anchored items left and right count from its right edge
    // Source rectangles in the panel's image sheet: normal and pressed, checked, disabled.
    std::array<QRect, 3> images{};
    std::array<int, 2> pictures{}; // kind 5: image resource numbers
    std::string text;
    // Text fields: the longest text the field must show whole (its digits stand for any digit);
    // the field grows to the left or right of its design to hold it.
    QString widest;
};

// Design rectangle from left, top, right, bottom as the tables write them.
inline QRect designRect(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right, bottom)); }

class ToolPanel : public QWidget, public MessageWindow {
    Q_OBJECT
public:
    // notify: the window that gets the commands and notifications (the frame).
    ToolPanel(QWidget *parent, QWidget *notify);

    LResult message(uint32_t msg, WParam wParam, LParam lParam) override;

    // The sheet the buttons' image rectangles point into (the tool bar's images).
    void setImageSheet(QPixmap (*painter)(qreal devicePixelRatio)) { sheetPainter_ = painter; sheet_ = QPixmap(); }

    const std::vector<PanelItem> &items() const { return items_; }
    const PanelItem *item(int id) const;
    int borderStyle() const { return border_; }
    bool docked() const { return docked_; }
    QString hint() const { return hint_; }
    QString fieldText(int id) const;
    // The hint area: from x = 5 to 5 pixels left of the leftmost right-anchored item.
    QRect hintRect() const;
    // Sizes text field id for text as wide as widest (empty: its design width), moving the
    // right-anchored fields beyond it along.
    void setFieldWidest(int id, const QString &widest);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    PanelItem *findItem(int id);
    int itemAt(const QPoint &p) const;
    void layOut();
    int growth(const PanelItem &item) const;
    void press(QMouseEvent *e, bool doubleClick);
    void drawItem(QPainter &p, const PanelItem &item);
    void drawBorder(QPainter &p);
    const QPixmap &sheet();

    QWidget *notify_;
    int border_ = 4;
    bool inputEnabled_ = true;
    bool docked_ = false;
    int x_ = 0, y_ = 27;
    int height_ = 27;
    int tracking_ = -1;
    std::vector<PanelItem> items_;
    QString hint_;
    QPixmap (*sheetPainter_)(qreal) = nullptr;
    QPixmap sheet_;
};

} // namespace orvel::editor
