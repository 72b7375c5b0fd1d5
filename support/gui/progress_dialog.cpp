#include "progress_dialog.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>

#include <cstdio>

#include "platform/gui/gdi_helpers.h"
#include "controls/label/labelctl.h"
#include "platform/gui/menu_helpers.h"
#include "support/ui_hooks.h"

namespace orvel::support {

namespace {

DialogTemplate opStatusTemplate() {
    const uint32_t child = WS_CHILD | WS_VISIBLE;
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    t.rect = QRect(67, 15, 192, 46);
    t.caption = "Operation Status";
    t.fontFace = "Helv";
    t.pointSize = 8;
    t.items = {
        {QRect(16, 17, 120, 13), kProgressBar, child | 0xC03, "LabelCtl", ""},
        {QRect(5, 5, 144, 8), kStatusLine1, child | 1, "static", "Status Line 1"},
        {QRect(5, 33, 144, 8), kStatusLine2, child | 1, "static", "Status Line 2"},
        {QRect(145, 16, 40, 14), IDCANCEL, child | WS_TABSTOP | 1, "button", "Cancel"},
    };
    return t;
}

QString text(const char *s) { return QString::fromUtf8(s ? s : ""); }

TemplateDialog *dialogOf(const ProgressRecord *record) {
    return record ? dynamic_cast<TemplateDialog *>(widgetFromHandle(record->dialog)) : nullptr;
}

void setBar(TemplateDialog &d, uint32_t msg, int16_t value) {
    sendMessage(dialogItem(&d, kProgressBar), msg, static_cast<uint16_t>(value), 1);
}

// The control to give the keys back to when a dialog of the owner closes. Activation is
// asynchronous: right after another dialog closed, the application may have no focus widget
// yet, but the owner's window still remembers which of its controls had it.
QWidget *focusToReturn(QWidget *owner) {
    if (QWidget *w = QApplication::focusWidget())
        return w;
    if (owner && owner->window()->focusWidget())
        return owner->window()->focusWidget();
    return owner;
}

void giveFocusBack(QWidget *w) {
    if (!w || !w->isVisible())
        return;
    w->window()->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
}

// A program without a QApplication (a command-line tool) has no windows to show.
bool haveWindows() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

int16_t runProgress(uintptr_t owner, ProgressRecord *record) {
    if (!haveWindows())
        return -1; // the dialog cannot be created: the operation does not run
    QPointer<QWidget> focus = focusToReturn(widgetFromHandle(owner));
    QPointer<TemplateDialog> dialog = new TemplateDialog(opStatusTemplate(), widgetFromHandle(owner), progressDialogProc,
                                                         {}, reinterpret_cast<LParam>(record));
    QPalette p = dialog->palette();
    p.setColor(QPalette::Window, lightGrey());
    p.setColor(QPalette::Button, lightGrey());
    dialog->setPalette(p);

    // The editor takes no commands while an operation runs: commands posted to any other window
    // are dropped with a beep.
    auto previous = setPostedMessageFilter([dialog](QWidget *target, uint32_t msg, WParam, LParam) {
        if (msg != WM_COMMAND || !dialog || target == dialog.data() || dialog->isAncestorOf(target))
            return false;
        QApplication::beep();
        return true;
    });
    const int result = dialog->exec();
    setPostedMessageFilter(previous);
    record->dialog = 0;
    record->state = 0;
    delete dialog.data();
    // Without the activation the focus stays with the closed dialog, and the next key is lost.
    giveFocusBack(focus);
    return static_cast<int16_t>(result);
}

void updateProgress(ProgressRecord *record, uint16_t flags) {
    if (auto *d = dialogOf(record))
        postMessage(d, ORVEL_WM_PROGRESS_UPDATE, flags, reinterpret_cast<LParam>(record));
}

int16_t yieldProgress(ProgressRecord *record) {
    QApplication::processEvents(QEventLoop::AllEvents);
    TemplateDialog *d = dialogOf(record);
    return d && d->isVisible() && d->isEnabled() ? 1 : 0;
}

void endProgress(ProgressRecord *record) {
    if (auto *d = dialogOf(record))
        d->endDialog(1);
}

int16_t showMessageBox(const MessageRequest &request) {
    if (!haveWindows()) {
        std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
        return 0; // no box, no button pressed
    }
    QPointer<QWidget> owner = widgetFromHandle(request.owner);
    // The keys go back to the control that had them (the data window, not the frame around it).
    QPointer<QWidget> focus = request.owner ? focusToReturn(owner) : nullptr;
    const int16_t pressed = QSMESSAGEBOX(request.owner, request.text.c_str(), request.caption.c_str(), request.style);
    giveFocusBack(focus ? focus.data() : owner.data());
    return pressed;
}

// The frame's Edit pop-up: in the menu bar it shows, else in any menu bar it keeps (a frame may
// switch between a bar for no documents and one for documents).
QMenu *editMenuOf(QWidget *frame) {
    if (!frame)
        return nullptr;
    if (auto *main = qobject_cast<QMainWindow *>(frame))
        if (QMenu *edit = findPopupMenu(main->menuWidget(), "Edit"))
            return edit;
    for (QMenuBar *bar : frame->findChildren<QMenuBar *>())
        if (QMenu *edit = findPopupMenu(bar, "Edit"))
            return edit;
    return nullptr;
}

bool setUndoMenuItem(uintptr_t frameWindow, const char *itemText, uint16_t flags) {
    QMenu *edit = editMenuOf(widgetFromHandle(frameWindow));
    if (!edit || edit->actions().isEmpty())
        return false;
    QAction *undo = edit->actions().first();
    undo->setText(text(itemText));
    undo->setEnabled((flags & 0x3) == 0); // grayed or disabled
    return true;
}

void postToWindow(uintptr_t window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    orvel::postMessage(widgetFromHandle(window), msg, wParam, lParam);
}

// A window's class name: the "windowClass" property its creator set, else its Qt class.
QString windowClassOf(const QWidget *w) {
    const QVariant cls = w->property("windowClass");
    return cls.isValid() ? cls.toString() : QString::fromLatin1(w->metaObject()->className());
}

int16_t checkOnly(uintptr_t window, const char *className) {
    const QString wanted = text(className).left(39);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (windowHandle(w) != window && windowClassOf(w) == wanted)
            return 0;
    return 1;
}

uintptr_t focusWindow() {
    if (QWidget *w = QApplication::activeWindow())
        return windowHandle(w);
    QWidget *f = QApplication::focusWidget();
    return f ? windowHandle(f->window()) : 0;
}

struct HookInstaller {
    HookInstaller() {
        UiHooks &h = uiHooks();
        h.messageBox = showMessageBox;
        h.progressRun = runProgress;
        h.progressUpdate = updateProgress;
        h.progressYield = yieldProgress;
        h.progressEnd = endProgress;
        h.setUndoMenuItem = setUndoMenuItem;
        h.postMessage = postToWindow;
        h.checkOnly = checkOnly;
        h.focusWindow = focusWindow;
    }
} installer;

} // namespace

bool progressDialogProc(TemplateDialog &d, uint32_t msg, WParam wParam, LParam lParam) {
    // Initialisation, start and update all carry the record in lParam.
    auto *record = reinterpret_cast<ProgressRecord *>(lParam);
    switch (msg) {
    case WM_INITDIALOG:
        if (!record)
            return true;
        record->dialog = windowHandle(&d);
        record->state = 0;
        d.setWindowTitle(text(record->title));
        setDialogItemText(&d, kStatusLine1, text(record->line1));
        setDialogItemText(&d, kStatusLine2, text(record->line2));
        postMessage(&d, ORVEL_WM_PROGRESS_START, 0, reinterpret_cast<LParam>(record));
        if (record->range == -1) {
            if (QWidget *bar = dialogItem(&d, kProgressBar))
                bar->hide();
        } else {
            setBar(d, LABEL_SETVALUE, 0);
            setBar(d, LABEL_SETRANGE, record->range);
        }
        return true;
    case ORVEL_WM_PROGRESS_START:
        if (record && record->startProc)
            record->startProc(record->param);
        // An operation that returns without ending its dialog is finished all the same.
        if (d.isVisible())
            d.endDialog(1);
        return true;
    case ORVEL_WM_PROGRESS_UPDATE:
        if (!record)
            return true;
        if (wParam & ORVEL_PROGRESS_RANGE)
            setBar(d, LABEL_SETRANGE, record->range);
        if (wParam & ORVEL_PROGRESS_POSITION)
            setBar(d, LABEL_SETVALUE, record->position);
        if (wParam & ORVEL_PROGRESS_LINE1)
            setDialogItemText(&d, kStatusLine1, text(record->line1));
        if (wParam & ORVEL_PROGRESS_LINE2)
            setDialogItemText(&d, kStatusLine2, text(record->line2));
        return true;
    case WM_COMMAND:
        if (commandId(wParam) == IDCANCEL)
            d.endDialog(0);
        return true;
    default:
        return false;
    }
}

} // namespace orvel::support

intptr_t PROGRESSDLGPROC(uintptr_t dialog, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    auto *d = dynamic_cast<orvel::TemplateDialog *>(orvel::widgetFromHandle(dialog));
    return d ? orvel::support::progressDialogProc(*d, msg, wParam, lParam) : 0;
}
