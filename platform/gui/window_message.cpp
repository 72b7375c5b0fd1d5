#include "window_message.h"

#include <QMetaObject>
#include <QPointer>

#include <map>
#include <mutex>

namespace orvel {

MessageWindow::~MessageWindow() = default;

LResult sendMessage(QWidget *target, uint32_t msg, WParam wParam, LParam lParam) {
    auto *handler = dynamic_cast<MessageWindow *>(target);
    return handler ? handler->message(msg, wParam, lParam) : 0;
}

namespace {
PostedMessageFilter &postedFilter() {
    static PostedMessageFilter filter;
    return filter;
}
} // namespace

PostedMessageFilter setPostedMessageFilter(PostedMessageFilter filter) {
    std::swap(postedFilter(), filter);
    return filter;
}

bool postMessage(QWidget *target, uint32_t msg, WParam wParam, LParam lParam) {
    if (!target)
        return false;
    // A queued call with the target as context: Qt posts it to the target's thread and discards
    // it when the target is destroyed before it runs, so audio threads can post freely.
    QMetaObject::invokeMethod(
        target,
        [target, msg, wParam, lParam] {
            if (const auto &filter = postedFilter(); filter && filter(target, msg, wParam, lParam))
                return;
            sendMessage(target, msg, wParam, lParam);
        },
        Qt::QueuedConnection);
    return true;
}

bool postCommand(QWidget *target, uint16_t id, uint16_t notifyCode, QWidget *control) {
    return postMessage(target, WM_COMMAND, makeCommandWParam(id, notifyCode),
                       static_cast<LParam>(windowHandle(control)));
}

LResult sendCommand(QWidget *target, uint16_t id, uint16_t notifyCode, QWidget *control) {
    return sendMessage(target, WM_COMMAND, makeCommandWParam(id, notifyCode),
                       static_cast<LParam>(windowHandle(control)));
}

namespace {

struct ClassRegistry {
    std::mutex lock;
    std::map<QString, WindowFactory> factories; // keyed by the lower-cased class name
};

// Never destroyed: a library may take its class back from an ELF destructor, and those run at
// exit after the static objects of every library are gone.
ClassRegistry &registry() {
    static auto *r = new ClassRegistry;
    return *r;
}

WindowFactory findFactory(const QString &className) {
    auto &r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.factories.find(className.toLower());
    return it == r.factories.end() ? nullptr : it->second;
}

} // namespace

void registerWindowClass(const QString &className, WindowFactory factory) {
    auto &r = registry();
    std::lock_guard guard(r.lock);
    if (factory)
        r.factories[className.toLower()] = factory;
    else
        r.factories.erase(className.toLower());
}

void unregisterWindowClass(const QString &className) {
    auto &r = registry();
    std::lock_guard guard(r.lock);
    r.factories.erase(className.toLower());
}

bool isWindowClassRegistered(const QString &className) { return findFactory(className) != nullptr; }

QWidget *createWindow(const QString &className, QWidget *parent, uint32_t style, int id, const QString &text,
                      const QRect &geometry) {
    WindowFactory factory = findFactory(className);
    if (!factory)
        return nullptr;
    QWidget *w = factory(parent, style, id, text);
    if (!w)
        return nullptr;
    if (w->objectName().isEmpty())
        w->setObjectName(QString::number(id));
    if (geometry.isValid())
        w->setGeometry(geometry);
    return w;
}

} // namespace orvel
