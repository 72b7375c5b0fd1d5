/*
 * Runs the editor's main window: it builds the two menu bars and the key table, lays out the area
 * holding the panels and document windows, and routes commands. Menu items and keys end in
 * routeCommand, and so do WM_COMMAND messages handed on by FrameArea; it offers each id to the
 * command groups in a fixed order and then to the window list. The functions in frame_commands do
 * the work of some of these commands. Nearly everything shares the EditorState returned by
 * editor(): active document, settings, play and record files, and instruments. Instruments are
 * attached after construction, so code here must cope with none. Closing asks the documents first,
 * and endSession runs after they have all agreed.
 */
#include "frame_window.h"

#include "clipboard.h"
#include "commands.h"
#include "document_window.h"
#include "editor_state.h"
#include "effect_events.h"
#include "platform/gui/menu_helpers.h"
#include "orvellib.h"
#include "smpconv.h"
#include "editor/settings/settings.h"
#include "frame_instruments.h"
#include "undo_commands.h"
#include "help_topic.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QSessionManager>
#include <QStyle>
#include <QVBoxLayout>

#include <deque>
#include <string>

namespace orvel::editor {

namespace {

// Also the limit of the digit mnemonics: &1 to &9 each need a single key.
constexpr int kListedWindows = 9; // the Window menu numbers this many

// The client area of the frame below its menu bar: it paints the separator lines and hands the
// transport buttons' commands to the frame.
class FrameArea : public QWidget, public MessageWindow {
public:
    // The frame is both parent and message target, so frame_ stays valid for the life of this
    // widget.
    FrameArea(FrameWindow *frame) : QWidget(frame), frame_(frame) {
        // The frame's class brush is the light grey of the dialogs.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(192, 192, 192));
        setPalette(pal);
    }
    // Panels inside this area can address their messages to it as their parent window; handling
    // stays in one place, FrameWindow::message.
    LResult message(uint32_t msg, WParam wParam, LParam lParam) override { return frame_->message(msg, wParam, lParam); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(Qt::black);
        p.drawLine(0, 26, width(), 26);
        if (editor().settings.toolbar)
            p.drawLine(0, 53, width(), 53);
    }
    // The area can change height without the frame doing so, for instance when the menu bar is
    // swapped or wraps, so the layout must follow this widget's size too.
    void resizeEvent(QResizeEvent *) override { sendMessage(frame_, 0x0005 /* size */); }

private:
    FrameWindow *frame_;
};


// Tells whether a paste has a source: the editor's own clip file first, where a result of 0 means
// it was read, then the desktop clipboard in one of the wave formats. The header read is thrown
// away, as the answer alone matters.
bool clipboardHasData() {
    SampleDocument header{};
    if (ORVELREADCLIPFILE(QFile::encodeName(editor().clipboardFile).constData(), &header, nullptr, nullptr) == 0)
        return true;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return false;
    for (const QString &type : waveMimeTypes())
        if (mime->hasFormat(type))
            return true;
    return false;
}

// The instruments attached at start; null for a frame without them.
FrameInstruments *attached() { return editor().instruments; }

// Both ends must be set and in order. Start 5 with end 5 counts as a selection, start 5 with end 4
// or a negative start does not, and a null document has none.
bool selectionOf(const SampleDocument *doc) { return doc && doc->selStart >= 0 && doc->selEnd >= doc->selStart; }

void showAbout(QWidget *owner) {
    QDialog box(owner);
    box.setObjectName(QStringLiteral("ABOUTBOX"));
    box.setWindowTitle(QStringLiteral("About Orvel"));
    auto *layout = new QVBoxLayout(&box);
    // The major number is in the high byte and the minor in the low one: 0x0205 is shown as 2.05.
    uint16_t version = QSOVSUPPDLLVERSION();
    layout->addWidget(new QLabel(QString::fromLatin1(kAppTitle), &box));
    layout->addWidget(new QLabel(QString::asprintf("DudoRo Support %d.%02d", version / 256, version % 256), &box));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    box.exec();
}

} // namespace

// Runs before the instruments are attached, so the calls below that set status format and
// transport state reach the menus at most; attachInstruments repeats them for the panels. The
// menus must be built before showMenu and the check marks, which work on the two bars.
FrameWindow::FrameWindow() {
    EditorState &ed = editor();
    ed.frame = this;
    ed.frameHost = this;
    setObjectName(QString::fromLatin1(kFrameClass));
    setProperty("windowClass", QString::fromLatin1(kFrameClass));
    setWindowTitle(QString::fromLatin1(editorString(TextFrameTitle)));
    setWindowIcon(style()->standardIcon(QStyle::SP_MediaVolume));

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    area_ = new FrameArea(this);
    layout_->addWidget(area_, 1);

    client_ = new QMdiArea(area_);
    client_->setObjectName(QStringLiteral("mdiclient"));
    client_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    client_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ed.client = client_;
    connect(client_, &QMdiArea::subWindowActivated, this, &FrameWindow::onSubWindowActivated);

    buildMenus();
    buildAcceleratorTable();
    showMenu(plainBar_);
    setStatusFormat(ed.settings.status);
    // Tool Bar is on both bars and is checked in both; Ruler is marked on the document bar alone.
    checkMenuItem(documentBar_, CmdToolBar, ed.settings.toolbar);
    checkMenuItem(plainBar_, CmdToolBar, ed.settings.toolbar);
    checkMenuItem(documentBar_, CmdRuler, ed.settings.ruler);
    updateTransportButtons();
    setAcceptDrops(true);
    // The desktop's logout asks like a close: every document may refuse, and the size is kept.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        // Cancelling stops the logout when a document refuses. Documents closed before the refusal
        // stay closed.
        if (!closeAllDocuments()) {
            manager.cancel();
            return;
        }
        if (!isMinimized() && !isMaximized()) {
            writeIntSetting("WindowWidth", width());
            writeIntSetting("WindowHeight", height());
        }
    });
    resize(ed.settings.windowWidth, ed.settings.windowHeight);
    layoutClient();
}

// The order matters: the transport stops while the documents still exist, the documents go while
// the frame is still registered in the shared state, and only then are the shared pointers cleared
// and the instruments told to forget their panels.
FrameWindow::~FrameWindow() {
    if (editor().transport)
        editor().transport->shutdown();
    // Document windows go first: their teardown still reaches the frame.
    for (DocumentWindow *w : documentWindows())
        w->destroyWindow();
    EditorState &ed = editor();
    ed.client = nullptr;
    ed.frame = nullptr;
    if (ed.instruments)
        ed.instruments->forget();
    ed.frameHost = nullptr;
    // The menu not shown has no parent.
    QMenuBar *shown = currentMenu();
    // The shown bar is a child of the frame and is deleted with it by Qt; the other one has to be
    // deleted here or it would leak.
    for (QMenuBar *bar : {plainBar_, documentBar_})
        if (bar != shown)
            delete bar;
}

namespace {

// The status line's hint while a menu item of the frame's menus is highlighted: the editor's own
// from its hint table, a module's item from the module's help string. Menus are met as they open,
// so the effect modules' items and popups, added after the frame, are covered too.
void showCommandHint(int id) {
    if (FrameInstruments *in = attached())
        in->showCommandHint(id);
}

// Sits on the application as an event filter, since menus added later by other code cannot be
// connected in advance. The first Show event of a menu belonging to one of the frame's bars
// connects its hover and hide signals.
class MenuHints : public QObject {
public:
    MenuHints(QObject *parent, QList<QMenuBar *> bars) : QObject(parent), bars_(std::move(bars)) {}

    // Returns false on every path, so the menu still receives its event. The property marks a menu
    // as connected; without it each opening would add another pair of connections, and one hover
    // would give the hint several times.
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() != QEvent::Show || watched->property("orvelMenuHints").isValid())
            return false;
        auto *menu = qobject_cast<QMenu *>(watched);
        if (!menu || !belongsToFrame(menu))
            return false;
        menu->setProperty("orvelMenuHints", true);
        connect(menu, &QMenu::hovered, menu, [](QAction *a) {
            bool ok = false;
            const int id = a->data().toInt(&ok);
            // Items without a numeric id, such as submenu titles, clear the hint so that the
            // previous item's text does not linger.
            showCommandHint(ok ? id : 0);
        });
        connect(menu, &QMenu::aboutToHide, menu, [] { showCommandHint(0); });
        return false;
    }

private:
    // Climbs the parent chain, so a submenu at any depth is found through the menus that own it.
    // Objects that are not menu bars cast to null, which is not in the list.
    bool belongsToFrame(const QObject *o) const {
        for (; o; o = o->parent())
            if (bars_.contains(qobject_cast<QMenuBar *>(const_cast<QObject *>(o))))
                return true;
        return false;
    }

    QList<QMenuBar *> bars_;
};

} // namespace

// Makes both bars without a parent; showMenu gives one to the frame and leaves the other loose.
// The popups named Window, Edit and File are found by title, so these titles must match those made
// by the menu builders.
void FrameWindow::buildMenus() {
    plainBar_ = new QMenuBar;
    plainBar_->setObjectName(QStringLiteral("menu4"));
    for (QMenu *m : buildPlainMenu(plainBar_))
        plainBar_->addMenu(m);
    documentBar_ = new QMenuBar;
    documentBar_->setObjectName(QStringLiteral("menu3"));
    for (QMenu *m : buildDocumentMenu(documentBar_))
        documentBar_->addMenu(m);
    windowMenu_ = findPopupMenu(documentBar_, QStringLiteral("Window"));
    editMenu_ = findPopupMenu(documentBar_, QStringLiteral("Edit"));

    for (QMenuBar *bar : {plainBar_, documentBar_}) {
        // One connection per bar serves every item: the command id travels in the action's data.
        // Items with no number or with 0 are ignored here, which leaves room for items that have a
        // handler of their own, like More Windows.
        connect(bar, &QMenuBar::triggered, this, [this](QAction *a) {
            bool ok = false;
            int id = a->data().toInt(&ok);
            if (ok && id)
                routeCommand(id);
        });
        connect(findPopupMenu(bar, QStringLiteral("Edit")), &QMenu::aboutToShow, this, &FrameWindow::updateEditMenu);
    }
    connect(windowMenu_, &QMenu::aboutToShow, this, &FrameWindow::fillWindowList);
    // As a child of the frame the filter dies with it, and Qt then drops it from the application.
    qApp->installEventFilter(new MenuHints(this, {plainBar_, documentBar_}));

    // Recent files, below a separator, in both File menus.
    const auto &recent = editor().settings.recentFiles;
    for (QMenuBar *bar : {plainBar_, documentBar_}) {
        QMenu *file = findPopupMenu(bar, QStringLiteral("File"));
        if (!recent.empty())
            file->addSeparator();
        // At most four entries, with ids counting up from CmdRecentFirst, so the third file gets
        // CmdRecentFirst + 2. The path is put in by the last arg call, so a percent sign followed
        // by a digit in a file name is not taken for a placeholder.
        for (size_t i = 0; i < recent.size() && i < 4; ++i)
            addMenuCommand(file, QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(recent[i].path)),
                           CmdRecentFirst + static_cast<int>(i));
    }
}

// Each command with keys gets one hidden action on the frame itself, so its keys work whichever
// menu bar is shown. The keys are separate one-stroke shortcuts, any of which triggers the
// command, and not a sequence to be typed in turn.
void FrameWindow::buildAcceleratorTable() {
    for (const CommandInfo &c : commandTable()) {
        if (c.keys.isEmpty())
            continue;
        auto *action = new QAction(this);
        action->setObjectName(QStringLiteral("accel%1").arg(c.id));
        action->setData(c.id);
        QList<QKeySequence> keys;
        for (QKeyCombination k : c.keys)
            keys.append(QKeySequence(k));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        int id = c.id;
        connect(action, &QAction::triggered, this, [this, id] { onAccelerator(id); });
    }
}

// Looks the item up in the bar shown at that moment. A command with no item there is not held back
// and goes on to routeCommand, which applies its own conditions.
void FrameWindow::onAccelerator(int id) {
    // As with a menu, a key does nothing while its item is grayed.
    if (QAction *item = findMenuItem(currentMenu(), id); item && !item->isEnabled())
        return;
    routeCommand(id);
}

// Brings the new panels up to date with what the constructor could not pass on while there were no
// instruments. The instruments object is kept by address, so it must outlive the frame, whose
// destructor still calls forget().
void FrameWindow::attachInstruments(FrameInstruments &instruments) {
    EditorState &ed = editor();
    ed.instruments = &instruments;
    const FramePanels panels = instruments.create(area_, this);
    toolBar_ = panels.toolBar;
    statusPanel_ = panels.statusPanel;
    statusBar_ = panels.bottomBar;
    transport_ = panels.transport;
    setStatusFormat(ed.settings.status);
    updateTransportButtons();
    layoutClient();
}

uintptr_t FrameWindow::plainMenuHandle() const { return orvel::windowHandle(plainBar_); }
uintptr_t FrameWindow::documentMenuHandle() const { return orvel::windowHandle(documentBar_); }

QRect FrameWindow::mdiClientGeometry() const { return client_->geometry(); }

// The client leaves 26 pixels free at the bottom in both cases. With a height of 600 it covers 54
// to 574 with the tool bar and 27 to 574 without. The max keeps a very small frame from giving a
// negative height.
void FrameWindow::layoutClient() {
    const bool tools = editor().settings.toolbar;
    const int h = area_->height();
    if (FrameInstruments *in = attached())
        in->place(tools);
    client_->setGeometry(0, tools ? 54 : 27, area_->width(), std::max(0, h - (tools ? 80 : 53)));
    // Showing or hiding the tool bar adds or removes the second separator line, which needs a
    // repaint even when the area keeps its size.
    area_->update();
}

QMenuBar *FrameWindow::currentMenu() const { return qobject_cast<QMenuBar *>(layout_->menuBar()); }

// Installing the new bar in the layout makes the frame its parent. The old one is then detached
// and nobody owns it until it is shown again, which is why the destructor deletes it. Showing the
// current bar again does nothing.
void FrameWindow::showMenu(QMenuBar *bar) {
    QMenuBar *old = currentMenu();
    if (old == bar)
        return;
    layout_->setMenuBar(bar);
    bar->show();
    if (old) {
        // Only the shown menu is a child of the frame, so its keys are the live ones and the
        // frame's menu bar is the one found.
        old->hide();
        old->setParent(nullptr);
    }
}

// Answers 0 in every case, so a sender cannot learn from the result whether a command was claimed
// or a panel message handled.
LResult FrameWindow::message(uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case WM_COMMAND: {
        int id = commandId(wParam);
        // The transport row's Play and Record are the play and record commands.
        if (id == CmdTransportPlay)
            id = CmdPlay;
        else if (id == CmdTransportRecord)
            id = CmdRecord;
        routeCommand(id, commandNotify(wParam), widgetFromHandle(static_cast<uintptr_t>(lParam)));
        return 0;
    }
    case 0x0005: // size
        // Reached from FrameArea::resizeEvent.
        layoutClient();
        return 0;
    case FWM_OPENASSOCFILE:
        openAssocFile();
        return 0;
    case FWM_SHOWSELECTION:
    case FWM_SHOWCURSOR:
    case FWM_UNDOCHANGED:
    case FWM_PANELRIGHTPRESS:
    case FWM_PANELLEFTPRESS:
    case FWM_PANELLEFTRELEASE:
    case FWM_PANELRIGHTRELEASE:
        if (FrameInstruments *in = attached())
            in->message(msg, wParam, lParam);
        return 0;
    default:
        // The status fields, the tool bar and the transport answer the rest when they exist.
        return 0;
    }
}

// A later handler for the same id replaces the earlier one. A non-empty handler takes precedence
// over the function in the command table, and having one makes a command run even if the table
// does not mark it as built.
void FrameWindow::setCommandHandler(int id, CommandHandler handler) { handlers_[id] = std::move(handler); }

// Returns true when the id was claimed, even if nothing was done because a document or selection
// is missing; false means that nobody knew it. The order of groups decides conflicts: File, Edit,
// View and ZoomLoop commands are taken before the effects router sees them, while an Other command
// runs only if the router declines it.
bool FrameWindow::routeCommand(int id, int, QWidget *) {
    const CommandInfo *command = findCommand(id);
    for (CommandGroup group : {CommandGroup::File, CommandGroup::Edit, CommandGroup::View, CommandGroup::ZoomLoop,
                               CommandGroup::Effects, CommandGroup::Other}) {
        if (group == CommandGroup::Effects) {
            // The router is asked about any id that got this far, including ids the command table
            // does not hold, because modules bring their own. Without an active document it is not
            // asked at all.
            if (effectsRouter_ && editor().activeDocument && effectsRouter_(id))
                return true;
            continue;
        }
        if (!command || command->group != group)
            continue;
        SampleDocument *doc = editor().activeDocument;
        const auto handler = handlers_.find(id);
        if (!command->built && handler == handlers_.end())
            return true; // claimed; its behaviour comes later
        if ((command->needs & NeedsDocument) && !doc)
            return true; // claimed and ignored while no document is open
        if ((command->needs & NeedsSelection) && !selectionOf(doc))
            return true; // claimed; there is nothing to work on
        // An empty handler counts as none here and falls back to the table's function.
        if (handler != handlers_.end() && handler->second)
            handler->second(id);
        else if (command->run)
            command->run(*this, id);
        return true;
    }
    // The MDI window list.
    if (id >= CmdFirstMdiChild) {
        QList<QMdiSubWindow *> subs = client_->subWindowList(QMdiArea::CreationOrder);
        int index = id - CmdFirstMdiChild;
        if (index < subs.size()) {
            subs[index]->showNormal();
            client_->setActiveSubWindow(subs[index]);
            return true;
        }
    }
    return false;
}

// Closes from the newest entry of the list to the oldest and stops at the first refusal, returning
// false with the remaining windows still open. With Shift and Ctrl held at the start no document
// is asked. Returns true when none are left, also if there were none.
bool FrameWindow::closeAllDocuments() {
    const bool silently = shiftAndCtrlHeld();
    for (;;) {
        // Fetched again on each pass, since asking and destroying change the set of windows and an
        // older list could hold a window that is gone.
        QList<DocumentWindow *> windows = documentWindows();
        if (windows.isEmpty())
            return true;
        DocumentWindow *w = windows.last();
        if (!silently) {
            // Restores a minimized window first, so that the user sees which document the question
            // is about.
            if (QMdiSubWindow *sub = w->subWindow())
                sub->showNormal();
            if (!w->queryClose())
                return false;
        }
        w->destroyWindow();
    }
}

// The setting must change before layoutClient, which reads it for the client's position.
void FrameWindow::showToolBar(bool shown) {
    editor().settings.toolbar = shown;
    checkMenuItem(plainBar_, CmdToolBar, shown);
    checkMenuItem(documentBar_, CmdToolBar, shown);
    layoutClient();
    writeSwitch("Toolbar", shown);
}

// Updates the marks alone; storing the format is up to the caller. Because every id from
// CmdStatusSamples to CmdStatusBeats is visited, the status commands must keep consecutive
// numbers, and at most one of them ends up checked.
void FrameWindow::setStatusFormat(int format) {
    const int checked = statusCommandOfFormat(format);
    for (int id = CmdStatusSamples; id <= CmdStatusBeats; ++id) {
        checkMenuItem(documentBar_, id, id == checked);
        if (FrameInstruments *in = attached())
            in->checkToolItem(id, id == checked);
    }
}

void FrameWindow::onSubWindowActivated(QMdiSubWindow *sub) {
    // Qt reports null when no subwindow is active, for example when the application loses focus.
    // The last active document then stays the current one.
    if (!sub)
        return;
    if (auto *w = qobject_cast<DocumentWindow *>(sub->widget()))
        w->activate();
}

// Brings the menus, transport buttons and status fields in line with the newly active document.
// The document bar is shown first, so that it is the current menu when the item states are set.
// The status format is the document's own, so switching windows can move the check mark.
void FrameWindow::documentActivated(DocumentWindow *window) {
    showMenu(documentBar_);
    SampleDocument *doc = window->document();
    showUndoItem(doc);
    setStatusFormat(doc->statusFormat);
    enableCommand(documentBar_, CmdSave, doc->modified != 0);
    enableCommand(documentBar_, CmdSaveAs, doc->contentState != ORVEL_CONTENT_EMPTY || doc->modified != 0);
    updateTransportButtons();
    if (FrameInstruments *in = attached())
        in->refreshStatusFields();
}

// Clears the shared pointers first, because the transport and status updates below work from them.
// While the session is ending the bar is left alone, as the window is about to go.
void FrameWindow::lastDocumentClosed() {
    EditorState &ed = editor();
    ed.activeDocument = nullptr;
    ed.activeDataWindow = nullptr;
    ed.activeDocumentWindow = nullptr;
    if (!ending_)
        showMenu(plainBar_);
    updateTransportButtons();
    if (FrameInstruments *in = attached())
        in->clearStatusFields();
}

// Runs each time an Edit menu opens, since other programs can change the clipboard unnoticed.
// During playback or recording, when either file is not -1, the items keep the state they have.
void FrameWindow::updateEditMenu() {
    EditorState &ed = editor();
    if (ed.playFile != -1 || ed.recordFile != -1)
        return;
    const bool clip = clipboardHasData();
    QMenuBar *bar = currentMenu();
    for (const CommandInfo &c : commandTable())
        if (c.needs & NeedsClipboard)
            enableCommand(bar, c.id, clip);
    enableCommand(bar, CmdDetails, ed.activeDocument && ed.activeDocument->fileType == SMP_TYPE_WAVE);
}

// A value of -1 means no file is in use. Recording is tested first and wins if both are set.
void FrameWindow::updateTransportButtons() {
    const EditorState &ed = editor();
    if (!ed.instruments)
        return;
    ed.instruments->setTransportState(ed.recordFile != -1 ? TransportState::Recording
                                      : ed.playFile != -1 ? TransportState::Playing
                                                          : TransportState::Idle);
}

// Rebuilds the list at each opening: the entries of last time are recognised by id or object name
// and removed, leaving the fixed items. They are deleted later, not at once, so an action still in
// use by the menu is not pulled away.
void FrameWindow::fillWindowList() {
    for (QAction *a : windowMenu_->actions())
        if (a->data().toInt() >= CmdFirstMdiChild || a->objectName() == QLatin1String("windowListSeparator") ||
            a->objectName() == QLatin1String("moreWindows"))
            windowMenu_->removeAction(a), a->deleteLater();
    QList<QMdiSubWindow *> subs = client_->subWindowList(QMdiArea::CreationOrder);
    if (subs.isEmpty())
        return;
    windowMenu_->addSeparator()->setObjectName(QStringLiteral("windowListSeparator"));
    // Nine windows by number, the active one always among them (in the ninth place when it comes
    // later); "More Windows..." chooses among all.
    QList<int> listed;
    for (int i = 0; i < subs.size() && i < kListedWindows; ++i)
        listed.append(i);
    const int active = static_cast<int>(subs.indexOf(client_->activeSubWindow()));
    // With twelve windows and the eleventh active, the positions listed are 0 to 7 and 10. The
    // last item reads 9 but carries CmdFirstMdiChild + 10, so the digit shown is not the window's
    // position.
    if (active >= kListedWindows)
        listed.last() = active;
    for (int n = 0; n < listed.size(); ++n) {
        const int i = listed[n];
        QAction *a = addMenuCommand(windowMenu_, QStringLiteral("&%1 %2").arg(n + 1).arg(subs[i]->windowTitle()),
                                    CmdFirstMdiChild + i);
        a->setCheckable(true);
        a->setChecked(i == active);
    }
    if (subs.size() > kListedWindows) {
        QAction *more = windowMenu_->addAction(QStringLiteral("&More Windows..."));
        more->setObjectName(QStringLiteral("moreWindows"));
        connect(more, &QAction::triggered, this, [this] {
            QList<QMdiSubWindow *> all = client_->subWindowList(QMdiArea::CreationOrder);
            QStringList titles;
            for (QMdiSubWindow *s : all)
                titles << s->windowTitle();
            bool ok = false;
            const QString chosen = QInputDialog::getItem(this, QStringLiteral("Select Window"), QStringLiteral("&Select Window:"),
                                                         titles, static_cast<int>(all.indexOf(client_->activeSubWindow())),
                                                         false, &ok);
            const int index = static_cast<int>(titles.indexOf(chosen));
            if (ok && index >= 0)
                routeCommand(CmdFirstMdiChild + index);
        });
    }
}

// Handed-over files waiting for the modal dialogs to close, oldest first.
namespace {
// Shared by the whole process and filled by openAssocFile; openPendingFiles takes from the front.
std::deque<std::string> g_pendingOpens;
bool g_openingPending = false;

// Opens one file per call and books another call while files remain. While a modal dialog is up it
// tries again every 100 ms. The timers are bound to the context object, so none fires after the
// frame is destroyed.
void openPendingFiles(QObject *context) {
    // Opening a file can show a dialog with its own event loop, in which another hand-over may
    // arrive. That nested call returns here and leaves its path in the queue; the outer call finds
    // it when it has finished.
    if (g_openingPending || g_pendingOpens.empty())
        return;
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(100, context, [context] { openPendingFiles(context); });
        return;
    }
    g_openingPending = true;
    const std::string path = g_pendingOpens.front();
    g_pendingOpens.pop_front();
    editor().settings.assocFile = path;
    if (editor().openFile)
        editor().openFile(QString::fromStdString(path));
    g_openingPending = false;
    // Goes through the event loop instead of calling itself, so the first opening is fully done
    // before the next begins.
    if (!g_pendingOpens.empty())
        QTimer::singleShot(0, context, [context] { openPendingFiles(context); });
}
} // namespace

void FrameWindow::openAssocFile() {
    // The file is taken now, before the next hand-over replaces the setting; it opens when no
    // modal dialog is up, one after the other, so that no box stacks on another's.
    std::string path = readRawSetting("AssocFile");
    if (path.empty())
        return;
    g_pendingOpens.push_back(std::move(path));
    openPendingFiles(this);
}

// A refusal by any document keeps the frame open. The clipboard offer is skipped with Shift and
// Ctrl held, like the questions of the documents.
void FrameWindow::closeEvent(QCloseEvent *event) {
    // Playback and recording stop before anything closes (the transport owns them).
    if (!closeAllDocuments()) {
        event->ignore();
        return;
    }
    if (!shiftAndCtrlHeld() && editor().offerClipboardAtExit)
        editor().offerClipboardAtExit();
    // The size of a minimized or maximized frame is not written, as it would become the normal
    // size at the next start.
    if (!isMinimized() && !isMaximized()) {
        writeIntSetting("WindowWidth", width());
        writeIntSetting("WindowHeight", height());
    }
    event->accept();
    endSession();
}

// The flag makes a second call harmless: modules get EventExit once, and the clip file is released
// once. It also tells lastDocumentClosed not to swap menus any more.
void FrameWindow::endSession() {
    if (ending_)
        return;
    ending_ = true;
    EditorState &ed = editor();
    broadcastEffectEvent(EventExit);
    // The clip file is shared with other running editors, so it is released only if the check
    // returns 1 for this frame.
    if (!ed.clipboardFile.isEmpty() && CHECKONLYORVEL(orvel::windowHandle(this), kFrameClass) == 1)
        ORVELRELEASECLIPFILE(QFile::encodeName(ed.clipboardFile).constData());
    writeRecentFiles(ed.settings.recentFiles);
}

void FrameWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutClient();
}

void FrameWindow::changeEvent(QEvent *event) {
    // Minimized is tested first because Qt can report a window as minimized and maximized
    // together; such a window counts as minimized.
    if (event->type() == QEvent::WindowStateChange)
        broadcastEffectEvent(isMinimized() ? EventFrameMinimized : isMaximized() ? EventFrameMaximized : EventFrameRestored);
    if (event->type() == QEvent::LocaleChange) {
        // New regional settings: numbers are shown with the new separators.
        numfmt::setSeparators(readNumberSeparators());
        for (DocumentWindow *w : documentWindows())
            w->dataWindow()->update();
    }
    QWidget::changeEvent(event);
}

void FrameWindow::paintEvent(QPaintEvent *event) { QWidget::paintEvent(event); }


namespace frame_commands {

void newSound(FrameWindow &, int) { newDocument(); }

// Goes through closeEvent, so the documents can still refuse.
void exitEditor(FrameWindow &frame, int) { frame.close(); }

void about(FrameWindow &frame, int) { showAbout(&frame); }

void helpContents(FrameWindow &frame, int) { openHelpTopic(&frame, 0); }

void closeDocument(FrameWindow &, int) {
    DocumentWindow *w = editor().activeDocumentWindow;
    if (w && w->queryClose())
        w->destroyWindow();
}

void closeAll(FrameWindow &frame, int) { frame.closeAllDocuments(); }

// Posted, so the selection changes after the current command has returned.
void selectAll(FrameWindow &, int) { postMessage(editor().activeDataWindow, DWM_SELECTALL); }

void loopSample(FrameWindow &frame, int) {
    EditorState &ed = editor();
    ed.loopPlay = !ed.loopPlay;
    checkMenuItem(frame.documentMenu(), CmdLoop, ed.loopPlay);
    if (FrameInstruments *in = attached())
        in->checkToolItem(CmdLoop, ed.loopPlay);
}

// Needs an active document, which it uses unchecked; routeCommand ensures one when the command's
// table entry has NeedsDocument. The choice goes to this document and to the saved setting, while
// other open documents keep their own format.
void statusFormat(FrameWindow &frame, int id) {
    EditorState &ed = editor();
    const int code = statusFormatOfCommand(id);
    ed.activeDocument->statusFormat = static_cast<uint16_t>(code);
    ed.settings.status = code;
    writeIntSetting("Status", code);
    frame.setStatusFormat(code);
    if (ed.activeDataWindow)
        ed.activeDataWindow->update();
}

void toolBar(FrameWindow &frame, int) { frame.showToolBar(!editor().settings.toolbar); }

// Unlike the status format, this applies to every open document at once as well as to the saved
// setting.
void ruler(FrameWindow &frame, int) {
    EditorState &ed = editor();
    ed.settings.ruler = !ed.settings.ruler;
    checkMenuItem(frame.documentMenu(), CmdRuler, ed.settings.ruler);
    for (DocumentWindow *w : documentWindows()) {
        w->document()->rulerShown = ed.settings.ruler ? 1 : 0;
        w->showRuler(ed.settings.ruler);
    }
    writeSwitch("Ruler", ed.settings.ruler);
}

// Sent, not posted, so focus, selection and cursor change in this order before the buttons are
// updated. Rewind puts the cursor at 0, the other command at the frame count: 1000 for a sound of
// 1000 frames.
void rewindOrForward(FrameWindow &frame, int id) {
    if (DataWindow *data = editor().activeDataWindow) {
        sendMessage(data, DWM_TAKEFOCUS);
        sendMessage(data, DWM_SETSELECTION, 0, 0);
        sendMessage(data, DWM_SETCURSOR, 0, id == CmdRewind ? 0 : static_cast<LParam>(data->document()->frames));
        frame.updateTransportButtons();
    }
}

// Minimized windows are left out and keep their place. Each position is computed from the full
// width or height, not by adding up sizes: three windows in 1000 pixels start at 0, 333 and 666,
// each 333 wide. With no windows the loop is skipped, so nothing is divided by zero.
void tile(FrameWindow &frame, int id) {
    QMdiArea *client = frame.client();
    QList<QMdiSubWindow *> subs;
    for (QMdiSubWindow *s : client->subWindowList(QMdiArea::StackingOrder))
        if (!s->isMinimized())
            subs.append(s);
    const int n = static_cast<int>(subs.size());
    const QSize area = client->viewport()->size();
    for (int i = 0; i < n; ++i) {
        // A maximized window must return to normal before it can take its share of the area.
        subs[i]->showNormal();
        if (id == CmdTileVertically)
            subs[i]->setGeometry(area.width() * i / n, 0, area.width() / n, area.height());
        else
            subs[i]->setGeometry(0, area.height() * i / n, area.width(), area.height() / n);
    }
}

void cascade(FrameWindow &frame, int) { frame.client()->cascadeSubWindows(); }

// Sets the minimized windows side by side along the bottom edge in creation order, each starting
// where the one before ends: widths of 160 give 0, 160 and 320.
void arrangeIcons(FrameWindow &frame, int) {
    QMdiArea *client = frame.client();
    int x = 0;
    const int bottom = client->viewport()->height();
    for (QMdiSubWindow *s : client->subWindowList(QMdiArea::CreationOrder))
        if (s->isMinimized()) {
            s->move(x, bottom - s->height());
            x += s->width();
        }
}

void minimizeAll(FrameWindow &frame, int) {
    for (QMdiSubWindow *s : frame.client()->subWindowList(QMdiArea::CreationOrder))
        if (!s->isMinimized())
            s->showMinimized();
    // Run after all are minimized, because the row is laid out from their minimized sizes.
    arrangeIcons(frame, CmdArrangeIcons);
}

} // namespace frame_commands

} // namespace orvel::editor
