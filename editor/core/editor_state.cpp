#include "editor_state.h"

#include "data_window.h"
#include "focus_return.h"

#include "editor/settings/settings.h"

#include "controls/label/labelctl.h"
#include "orvellib.h"
#include "platform/gui/window_message.h"

#include <QApplication>
#include <QWidget>

namespace orvel::editor {

const char *editorString(uint16_t id) {
    switch (id) {
    case TextSampleTitle: return "Sample";
    case TextFrameTitle: return kAppTitle;
    default: return nullptr;
    }
}

Settings &programSettings() {
    static Settings settings;
    return settings;
}

EditorState &editor() {
    static EditorState state;
    return state;
}

void resetEditorState() {
    EditorState &ed = editor();
    QString programDir = ed.programDir;
    QString clipboardFile = ed.clipboardFile;
    uintptr_t instance = ed.instance;
    // A fresh state in place: it refers to the same settings, which are not assignable through it.
    std::destroy_at(&ed);
    std::construct_at(&ed);
    ed.programDir = programDir;
    ed.clipboardFile = clipboardFile;
    ed.instance = instance;
}

QWidget *frameWidget() { return editor().frameHost ? editor().frameHost->widget() : nullptr; }

QString clipboardFilePath(const Settings &settings) {
    char path[ORVEL_FILE_NAME_SIZE];
    if (ORVELCLIPFILENAME(settings.tmpDirSetting.c_str(), path, sizeof path) != 0)
        return QString();
    return QString::fromLocal8Bit(path);
}

static Qt::KeyboardModifiers modifiersNow() {
    auto &f = editor().keyboardModifiers;
    return f ? f() : QGuiApplication::queryKeyboardModifiers();
}

bool shiftAndCtrlHeld() {
    Qt::KeyboardModifiers m = modifiersNow();
    return (m & Qt::ShiftModifier) && (m & Qt::ControlModifier);
}

bool shiftHeld() { return modifiersNow() & Qt::ShiftModifier; }

void broadcastEffectEvent(int event, SampleDocument *doc, uintptr_t wParam, intptr_t lParam) {
    // A copy: a receiver may unload its module in answer.
    auto sinks = editor().eventSinks;
    for (auto &sink : sinks)
        sink(event, doc, wParam, lParam);
}

namespace {

// The keys belong to the active document's data window, which the commands act on, even while a
// focus change asked for by its activation is still on its way. Otherwise the control that has
// them; right after another dialog closed, the frame's activation may still be on its way too, but
// the frame's window still knows which of its controls had them.
QWidget *widgetWithTheKeys() {
    if (QWidget *data = static_cast<QWidget *>(editor().activeDataWindow); data && data->isVisible())
        return data;
    if (QWidget *w = QApplication::focusWidget())
        return w;
    return frameWidget() ? frameWidget()->window()->focusWidget() : nullptr;
}

} // namespace

FocusReturn::FocusReturn() : widget_(widgetWithTheKeys()) {}

FocusReturn::~FocusReturn() {
    if (!widget_ || !widget_->isVisible())
        return;
    widget_->window()->activateWindow();
    widget_->setFocus(Qt::OtherFocusReason);
}

int16_t showCatalogueMessage(uint16_t id, uint16_t style) {
    FocusReturn focus;
    return ORVELMESSAGEBOX(0, orvel::windowHandle(frameWidget()), id, style);
}

int16_t showMessageText(const QString &text, uint16_t style) {
    FocusReturn focus;
    return QSMESSAGEBOX(orvel::windowHandle(frameWidget()), text.toUtf8().constData(), kAppTitle, style);
}

} // namespace orvel::editor
