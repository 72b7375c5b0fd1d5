// The toolbox's palette: a small floating window owned by the frame, with its own half-height
// caption and a bar of image buttons whose commands it posts to the frame as menu commands.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "orvel_module.h"
#include "platform/gui/window_message.h"

class QMenu;

namespace orvel::tb {

// One item of the bar's layout as the layout message carries it; the array ends with kind
// TbEnd. Coordinates are in the client area.
enum TbItemKind : uint16_t { TbEnd = 0, TbButton = 1, TbTextField = 2, TbMessageField = 3 };
struct TbItem {
    uint16_t kind;
    uint16_t id;      // control number
    int16_t x, y, width, height;
    int16_t image;    // column in the image strip, -1 for none
    uint16_t latchAllowed;
    uint16_t command; // posted to the frame when the button is used
};

// The state bits of a button.
enum TbState : uint16_t {
    TbShownPressed = 0x01,
    TbTrackLeft = 0x02,
    TbTrackRight = 0x04,
    TbLatched = 0x08,
    TbDisabled = 0x10,
};

struct TbRecord {
    TbItem item{};
    uint16_t state = 0;
    QString text; // text fields
    QString tip;  // buttons: shown while the pointer rests on them
    QRect rect() const { return QRect(item.x, item.y, item.width, item.height); }
};


// Control numbers of the buttons that post a command.
inline constexpr int kFirstButton = 300;
inline constexpr int kLastButton = 311;

class TbPalette : public QWidget, public MessageWindow {
public:
    // frame: the owner, which receives the help messages and the commands.
    explicit TbPalette(QWidget *frame);
    ~TbPalette() override;

    LResult message(uint32_t msg, WParam wParam, LParam lParam) override;

    // The size and place next to the frame: 85 wide, 98 plus the caption high, 90 pixels left
    // of the frame's right edge, centred on it but at least 20 pixels below its top.
    void placeBesideFrame();

    void setBusy(bool busy) { busy_ = busy; }
    // The tip of button id (after the layout, which starts without tips).
    void setButtonTip(int id, const QString &tip);
    // Called when the palette closes itself (its close box or system menu); the owner then
    // destroys it.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

    int captionHeight() const { return caption_; }
    QRect clientRect() const;                // in widget coordinates
    QRect systemBoxRect() const;             // in widget coordinates
    QPoint clientToWidget(QPoint p) const { return p + clientRect().topLeft(); }
    const TbRecord *record(int id) const;
    QString messageText() const { return message_; }
    QMenu *systemMenu() const { return systemMenu_; }

protected:
    bool event(QEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void changeEvent(QEvent *) override;
    void closeEvent(QCloseEvent *) override;

private:
    TbRecord *recordAt(QPoint clientPoint);
    TbRecord *findRecord(int id);
    void pressButton(QMouseEvent *e);
    void buttonCommand(int id);
    void repaintItem(const TbRecord &r);
    void paintCaption(QPainter &p);
    void paintClient(QPainter &p);
    void paintButton(QPainter &p, const TbRecord &r);
    void openSystemMenu();
    void closeFromSystem();
    void loadImages();

    QPointer<QWidget> frame_;
    QPointer<QWidget> focusBefore_;
    std::vector<TbRecord> items_;
    QString message_;
    bool busy_ = false;
    bool active_ = true;    // buttons react
    bool redraw_ = true;
    int caption_ = 0;
    // Moving by the caption: the press point relative to the window's corner.
    bool dragging_ = false;
    QPoint dragOffset_;
    QMenu *systemMenu_ = nullptr;
    QPixmap images_, latch_;
    qreal imagesRatio_ = 0;
    std::function<void()> closeHandler_;
};

// The palette's layout: the twelve buttons, four rows of three, with their commands.
std::vector<TbItem> toolboxLayout(const uint16_t (&commands)[12]);

} // namespace orvel::tb
