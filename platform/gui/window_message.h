// The window-message glue: private messages of a window class are kept by number and reach the
// window's one handler, message(msg, wParam, lParam), synchronously through sendMessage or through
// the Qt event queue through postMessage (safe from any thread, e.g. audio callbacks). Paint,
// mouse, keyboard, size and focus stay Qt's own events.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "orvel_export.h"

namespace orvel {

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_USER = 0x0400;

// WM_COMMAND carries the command or control id in the low word of wParam and the notification
// code in the high word; lParam is the sending control (a pointer-sized handle) or 0.
constexpr WParam makeCommandWParam(uint16_t id, uint16_t notifyCode) {
    return static_cast<WParam>(id) | (static_cast<WParam>(notifyCode) << 16);
}
constexpr uint16_t commandId(WParam w) { return static_cast<uint16_t>(w & 0xFFFF); }
constexpr uint16_t commandNotify(WParam w) { return static_cast<uint16_t>((w >> 16) & 0xFFFF); }

// A widget whose window class has private messages implements this.
class ORVEL_EXPORT MessageWindow {
public:
    virtual ~MessageWindow();
    virtual LResult message(uint32_t msg, WParam wParam, LParam lParam) = 0;
};

// Calls the target's handler now; 0 when the target handles no messages.
ORVEL_EXPORT LResult sendMessage(QWidget *target, uint32_t msg, WParam wParam = 0, LParam lParam = 0);
// Queues the message for the target's thread; dropped if the target is destroyed before it is
// delivered (the target must still exist while this call runs). Returns false when target is null.
ORVEL_EXPORT bool postMessage(QWidget *target, uint32_t msg, WParam wParam = 0, LParam lParam = 0);
// WM_COMMAND from a control to its parent (or to target), posted.
ORVEL_EXPORT bool postCommand(QWidget *target, uint16_t id, uint16_t notifyCode = 0, QWidget *control = nullptr);
// WM_COMMAND, sent.
ORVEL_EXPORT LResult sendCommand(QWidget *target, uint16_t id, uint16_t notifyCode = 0, QWidget *control = nullptr);

// While set, a posted message passes the filter when it is delivered; true drops it. A modal
// operation uses it to refuse commands to other windows. Set and called on the GUI thread only;
// returns the filter it replaces.
using PostedMessageFilter = std::function<bool(QWidget *target, uint32_t msg, WParam wParam, LParam lParam)>;
ORVEL_EXPORT PostedMessageFilter setPostedMessageFilter(PostedMessageFilter filter);

// A pointer-sized handle for a widget in shared records, and back.
inline uintptr_t windowHandle(QWidget *w) { return reinterpret_cast<uintptr_t>(w); }
inline QWidget *widgetFromHandle(uintptr_t h) { return reinterpret_cast<QWidget *>(h); }

// Window classes by name, filled by a control library when it is loaded, so that dialogs create
// "LabelCtl", "PushCtl", "GaugeCtl", "OrvelEnvelope" by class name. style is the window style
// word of the control (low 16 bits: the class's own style bits), id its control id (also its
// objectName in decimal), text its window text.
using WindowFactory = QWidget *(*)(QWidget *parent, uint32_t style, int id, const QString &text);
ORVEL_EXPORT void registerWindowClass(const QString &className, WindowFactory factory);
ORVEL_EXPORT void unregisterWindowClass(const QString &className);
ORVEL_EXPORT bool isWindowClassRegistered(const QString &className);
// Creates a window of a registered class (case-insensitive name); null when unknown.
ORVEL_EXPORT QWidget *createWindow(const QString &className, QWidget *parent, uint32_t style, int id,
                                   const QString &text, const QRect &geometry = QRect());

} // namespace orvel
