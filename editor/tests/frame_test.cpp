// The frame: geometry, both menus and the accelerator table against the command table, the
// router, and the hand-over from a second start.
#include "editor_test_support.h"

#include "editor/core/commands.h"
#include "platform/gui/menu_helpers.h"
#include "platform/profile.h"
#include "editor/app/single_instance.h"
#include "support/ui_hooks.h"

#include "help/help_window.h"
#include "help/orvel_help.h"

#include <QAction>
#include <QDialog>
#include <QTimer>
#include <QDir>
#include <QLocalServer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include <fstream>
#include <map>
#include <set>

namespace orvel::editor::test {
namespace {

using FrameTest = EditorFixture;

// What the items say, written out here independently of the editor's table.
struct ExpectedCommand {
    // Matched against the action's data in the menus and used to build the object name of the
    // accelerator action, so a row with a wrong number fails both lookups.
    int id;
    // Holds the mnemonic mark and the tab before the key hint exactly as QAction::text() returns
    // them. Null in kKeysOnly, whose rows must therefore never go through the text comparison.
    const char *text; // as the item shows it
    // Order counts: the string is compared whole with the shortcuts joined in the action's own
    // order, so "Ctrl+X|Ctrl+Del" does not match an action listing Ctrl+Del first. Empty means
    // that no shortcut may be found for the id.
    const char *keys; // accelerators, "|"-separated, in portable text
};

// Rows may stand in any order, since they are looked up by id, but the ids must be unique: the
// document menu test erases each id once it is found, so a second row with the same id would stop
// it. The text may show a key that the accelerator table lacks, as row 104 does with Alt+F4 and
// empty keys.
const ExpectedCommand kExpected[] = {
    {100, "&New...\tCtrl+N", "Ctrl+N"},
    {101, "&Open...\tCtrl+O", "Ctrl+O|Ctrl+F12|Ctrl+Alt+F2"},
    {102, "&Save\tCtrl+S", "Ctrl+S|Shift+F12|Alt+Shift+F2"},
    {103, "Save &As...\tCtrl+A", "Ctrl+A|F12|Alt+F2"},
    {104, "E&xit\tAlt+F4", ""},
    {105, "A&bout...", ""},
    {106, "&Contents", "F1"},
    {107, "&Delete...", ""},
    {108, "Cu&t\tCtrl+X", "Ctrl+X|Ctrl+Del"},
    {109, "&Copy\tCtrl+C", "Ctrl+C|Ctrl+Ins"},
    {110, "&Paste\tCtrl+V", "Ctrl+V|Shift+Ins"},
    {111, "&Mix\tCtrl+M", "Ctrl+M"},
    {112, "&Delete\tDel", "Del|Backspace"},
    {113, "Cr&op\tCtrl+Y", "Ctrl+Y"},
    {115, "Can't &Undo\tCtrl+Z", "Ctrl+Z|Alt+Backspace"},
    {116, "Cro&ssfade\tCtrl+F", "Ctrl+F"},
    {117, "&Play", ""},
    {118, "&Info...", ""},
    {130, "Repl&icate", ""},
    {131, "&Replace", ""},
    {132, "&Zoom Selection\tCtrl+Q", "Ctrl+Q"},
    {133, "Zoom &Out\tCtrl+W", "Ctrl+W"},
    {134, "Select &All\tAlt+A", "Alt+A|Ctrl+Num+5|Ctrl+Clear|Ctrl+Num+Clear"},
    {135, "&Loop Sample", ""},
    {139, "&Display...", ""},
    {140, "&Temporary Storage...", ""},
    {141, "&Samples", ""},
    {142, "&Time", ""},
    {143, "&Frames", ""},
    {144, "SM&PTE", ""},
    {145, "&Beats", ""},
    {146, "&Status...", ""},
    {147, "&Wave Devices...", ""},
    {148, "Create Clip &Window\tCtrl+E", "Ctrl+E"},
    {149, "&Tool Bar", ""},
    {150, "&Ruler", ""},
    {155, "&Close", ""},
    {158, "Data &Format...", ""},
    {190, "Detai&ls...", ""},
    {3001, "&Tile Vertically\tShift+F4", "Shift+F4"},
    {3002, "&Cascade\tShift+F5", "Shift+F5"},
    {3003, "Close &All", ""},
    {3004, "Arrange &Icons", ""},
    {3005, "Tile &Horizontally", ""},
    {3006, "&Minimize All", ""},
};

// Keys of commands without a menu item.
const ExpectedCommand kKeysOnly[] = {{2001, nullptr, "Ctrl+P|Space"}, {2002, nullptr, "Ctrl+R"}};

// Compared as a set, so neither the order here nor the place of an item in the menu matters, only
// which ids are present.
const int kPlainMenuItems[] = {100, 101, 107, 140, 147, 104, 117, 118, 148, 149, 106, 105};

// Flattens a menu bar into id to action, going down into submenus. Separators and other actions
// without a number in their data read as 0 and are left out. If two items carried the same id, the
// later one would replace the earlier. The actions still belong to their menus, so the map must
// not outlive them.
std::map<int, QAction *> menuItems(const QWidget *bar) {
    std::map<int, QAction *> items;
    // A std::function rather than auto, because the lambda has to call itself by name for nested
    // menus.
    std::function<void(const QWidget *)> walk = [&](const QWidget *w) {
        for (QAction *a : w->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (a->data().toInt() != 0)
                items[a->data().toInt()] = a;
        }
    };
    walk(bar);
    return items;
}

// Finds the action by its object name, for example "accel110" for id 110, and joins its shortcuts
// with "|". A missing action and one without shortcuts both give an empty string, which equals the
// "" of rows without keys.
QString acceleratorKeys(const FrameWindow &frame, int id) {
    auto *action = frame.findChild<QAction *>(QStringLiteral("accel%1").arg(id));
    if (!action)
        return QString();
    QStringList keys;
    for (const QKeySequence &k : action->shortcuts())
        keys << k.toString(QKeySequence::PortableText);
    return keys.join(QLatin1Char('|'));
}

TEST_F(FrameTest, DocumentMenuHoldsEveryCommandWithItsTextAndKeys) {
    startFrame();
    auto items = menuItems(frame->documentMenu());
    for (const auto &e : kExpected) {
        // Has to stop the test here: operator[] below would insert a null action for a missing id,
        // and the text comparison would then dereference it.
        ASSERT_TRUE(items.count(e.id)) << e.id;
        EXPECT_EQ(items[e.id]->text(), QString::fromLatin1(e.text)) << e.id;
        EXPECT_EQ(acceleratorKeys(*frame, e.id), QString::fromLatin1(e.keys)) << e.id;
        // Taking out each item that was matched leaves only items that kExpected does not know,
        // which the check after the loop reports.
        items.erase(e.id);
    }
    // The message is evaluated only when the check fails, that is when the map still has an entry,
    // so begin() is not dereferenced on an empty map.
    EXPECT_TRUE(items.empty()) << "an item not in the command table: " << items.begin()->first;
    for (const auto &e : kKeysOnly)
        EXPECT_EQ(acceleratorKeys(*frame, e.id), QString::fromLatin1(e.keys)) << e.id;

    QStringList titles;
    for (QAction *a : frame->documentMenu()->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "Effe&cts", "&Window", "&Help"}));
    // Effect modules put their items in front of the last two items of the Effects menu.
    QMenu *effects = findPopupMenu(frame->documentMenu(), QStringLiteral("Effects"));
    // Stops the test on a wrong count, as the next two lines index both actions.
    ASSERT_EQ(effects->actions().size(), 2);
    EXPECT_TRUE(effects->actions()[0]->isSeparator());
    EXPECT_EQ(effects->actions()[1]->data().toInt(), CmdLoop);
    QMenu *help = findPopupMenu(frame->documentMenu(), QStringLiteral("Help"));
    EXPECT_EQ(help->actions().last()->data().toInt(), CmdAbout);
    EXPECT_EQ(frame->editMenu()->actions().first()->data().toInt(), CmdUndo);
}

TEST_F(FrameTest, PlainMenuIsShownWithoutDocuments) {
    startFrame();
    EXPECT_EQ(frame->currentMenu(), frame->plainMenu());
    auto items = menuItems(frame->plainMenu());
    std::set<int> ids;
    for (auto &[id, action] : items)
        ids.insert(id);
    EXPECT_EQ(ids, std::set<int>(std::begin(kPlainMenuItems), std::end(kPlainMenuItems)));
    // Here kExpected is only a source of texts: rows absent from the plain menu are skipped,
    // because the set comparison above has already settled which ids belong.
    for (const auto &e : kExpected) {
        if (items.count(e.id)) {
            EXPECT_EQ(items[e.id]->text(), QString::fromLatin1(e.text)) << e.id;
        }
    }
    // Only the shown menu belongs to the frame.
    EXPECT_EQ(frame->findChildren<QMenuBar *>().size(), 1);
}

TEST_F(FrameTest, GeometryFollowsTheToolBar) {
    startFrame();
    // Every height below is expressed relative to this one, so the test does not depend on how
    // tall the menu bar turns out.
    const int h = frame->client()->parentWidget()->height(); // the client area below the menu
    EXPECT_EQ(frame->mdiClientGeometry().top(), 54);
    // The 80 is the 54 above the MDI area plus the 26 of the status bar below it.
    EXPECT_EQ(frame->mdiClientGeometry().height(), h - 80);
    EXPECT_EQ(frame->statusBar()->geometry(), QRect(0, h - 26, frame->mdiClientGeometry().width(), 26));
    EXPECT_EQ(frame->statusPanel()->geometry().topLeft(), QPoint(180, 27));
    ASSERT_TRUE(frame->transportButton(0)) << "the button library is loaded";
    EXPECT_EQ(frame->transportButton(0)->geometry(), QRect(3, 28, 32, 24));
    // Buttons stand side by side without gaps: button 4 starts four widths of 32 after the first,
    // at 3 + 4 * 32 = 131.
    EXPECT_EQ(frame->transportButton(4)->geometry(), QRect(3 + 128, 28, 32, 24));

    // The tool bar starts visible, so this command hides it. Everything beneath moves up by 27:
    // the MDI area from 54 to 27, the status panel from 27 to 0, the buttons from 28 to 1. The MDI
    // area gains the same 27 in height, from h - 80 to h - 53.
    frame->routeCommand(CmdToolBar);
    EXPECT_EQ(frame->mdiClientGeometry().top(), 27);
    EXPECT_EQ(frame->mdiClientGeometry().height(), h - 53);
    EXPECT_EQ(frame->statusPanel()->geometry().topLeft(), QPoint(180, 0));
    EXPECT_FALSE(frame->toolBar()->isVisible());
    EXPECT_EQ(frame->transportButton(0)->geometry().topLeft(), QPoint(3, 1));
    EXPECT_FALSE(findMenuItem(frame->plainMenu(), CmdToolBar)->isChecked());
    EXPECT_EQ(readRawSetting("Toolbar"), "Off");
}

TEST_F(FrameTest, SettingsShapeTheFrame) {
    // Settings must be written before startFrame(), since the frame takes its shape from them as
    // it starts. The lower-case "off" has to work as well as the "Off" that the frame writes
    // itself.
    writeSettingLine("Toolbar", "off");
    writeSettingLine("WindowWidth", "700");
    writeSettingLine("WindowHeight", "20");
    writeSettingLine("Status", "5");
    writeSettingLine("WaveOut", "default");
    writeSettingLine("WaveIn", "-- None --");
    startFrame();
    EXPECT_EQ(frame->width(), 700);
    // The stored height of 20 is raised to 50, while the width of 700 is taken as it is.
    EXPECT_EQ(frame->height(), 50);
    EXPECT_EQ(frame->mdiClientGeometry().top(), 27);
    // The stored 5 checks the SMPTE item too, although choosing that item stores 3.
    EXPECT_TRUE(findMenuItem(frame->documentMenu(), CmdStatusSmpte)->isChecked());
    EXPECT_FALSE(findMenuItem(frame->documentMenu(), CmdStatusSamples)->isChecked());
    ASSERT_TRUE(frame->transportButton(0));
    EXPECT_TRUE(frame->transportButton(0)->isEnabled());  // an output device is set
    EXPECT_FALSE(frame->transportButton(1)->isEnabled()); // no input device
    EXPECT_TRUE(frame->transportButton(2)->isEnabled());
    EXPECT_FALSE(frame->transportButton(3)->isEnabled());
    EXPECT_FALSE(frame->transportButton(4)->isEnabled());
}

TEST_F(FrameTest, CommandsNotBuiltYetAreClaimedAndShowNothing) {
    startFrame();
    newDocument();
    int messages = 0;
    auto saved = support::uiHooks().messageBox;
    // The replacement hook captures nothing, so it reaches the local count through this static
    // pointer, which is set anew on each run before the hook is installed.
    static int *counter;
    counter = &messages;
    support::uiHooks().messageBox = [](const support::MessageRequest &) -> int16_t {
        ++*counter;
        return 1;
    };
    // 119 and 151 have no row in kExpected, yet the router must claim them like the others.
    for (int id : {106, 108, 109, 110, 111, 112, 113, 115, 116, 119, 130, 131, 132,
                   133, 148, 151})
        EXPECT_TRUE(frame->routeCommand(id)) << id;
    // Lets work queued by the commands run while the counting hook is still in place; a message
    // box raised late would otherwise go uncounted.
    QApplication::processEvents();
    support::uiHooks().messageBox = saved;
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(documentCount(), 1);
    EXPECT_FALSE(frame->routeCommand(4242)) << "unknown commands go to the default processing";
}

TEST_F(FrameTest, DocumentCommandsAreIgnoredWithoutADocument) {
    startFrame();
    int calls = 0;
    frame->setCommandHandler(CmdPaste, [&](int) { ++calls; });
    frame->setCommandHandler(CmdOpen, [&](int) { ++calls; });
    // Returning true means claimed, not carried out: without a document the router accepts the id
    // and leaves the handler uncalled, hence the count of 0 below.
    EXPECT_TRUE(frame->routeCommand(CmdPaste));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(frame->routeCommand(CmdOpen));
    EXPECT_EQ(calls, 1);
    newDocument();
    frame->routeCommand(CmdPaste);
    EXPECT_EQ(calls, 2);
    // A command that needs a selection is claimed and ignored without one.
    frame->setCommandHandler(CmdCut, [&](int) { ++calls; });
    EXPECT_TRUE(frame->routeCommand(CmdCut));
    EXPECT_EQ(calls, 2);
}

// Items whose behaviour comes later are grayed wherever they appear, whatever enables their
// neighbours, and no key reaches them; every other item of the table is not grayed by it.
TEST_F(FrameTest, CommandsWithoutBehaviourYetAreGrayed) {
    startFrame();
    newDocument();
    // Gives the clipboard file content so that the clipboard items can be enabled. The temporary
    // stream closes at the end of the statement, so the bytes are on disk before updateEditMenu()
    // looks.
    std::ofstream(editor().clipboardFile.toStdString()) << std::string(1510 + 8, '\0');
    // With a clip, a modified document and a refreshed menu, the conditions that would gray items
    // for other reasons are lifted, so a missing behaviour has to gray them by itself.
    markModified(editor().activeDocumentWindow);
    frame->documentActivated(editor().activeDocumentWindow);
    frame->updateEditMenu();
    for (const CommandInfo &c : commandTable()) {
        if (c.built)
            continue;
        for (QMenuBar *bar : {frame->plainMenu(), frame->documentMenu()})
            if (QAction *item = findMenuItem(bar, c.id)) {
                EXPECT_FALSE(item->isEnabled()) << c.id;
            }
    }
    // Guards the setup: if the clip had not been noticed, the loop above could pass merely because
    // everything was gray.
    EXPECT_TRUE(findMenuItem(frame->documentMenu(), CmdPaste)->isEnabled());
    // Help > Contents, the last of them, has its behaviour now: enabled in both menus.
    for (QMenuBar *bar : {frame->plainMenu(), frame->documentMenu()})
        EXPECT_TRUE(findMenuItem(bar, CmdHelpContents)->isEnabled());
}

// Help > Contents (F1) opens the help's contents, with or without a sound.
TEST_F(FrameTest, HelpContentsOpensTheContentsPage) {
    startFrame();
    frame->routeCommand(CmdHelpContents);
    ASSERT_NE(help::helpWindow(), nullptr);
    EXPECT_EQ(help::helpWindow()->currentPage(), QStringLiteral("orvel.html"));
    // Moves away from the contents page first; otherwise the last check would pass even if the
    // menu item did nothing.
    help::helpWindow()->showPage(QStringLiteral("keys.html"));
    newDocument();
    QAction *contents = findMenuItem(frame->documentMenu(), CmdHelpContents);
    ASSERT_NE(contents, nullptr);
    EXPECT_TRUE(findCommand(CmdHelpContents)->keys.contains(QKeyCombination(Qt::Key_F1)));
    contents->trigger();
    EXPECT_EQ(help::helpWindow()->currentPage(), QStringLiteral("orvel.html"));
}

// No two actions of the frame, its menus or a document window share a key: Qt would run
// neither and report an ambiguous shortcut.
TEST_F(FrameTest, NoKeyIsSharedByTwoActions) {
    startFrame();
    newDocument();
    std::map<QString, QString> owner;
    // Records each key under the first action that has it. On a repeat emplace() leaves the entry
    // alone and returns it, so the message can name both owners. Actions without shortcuts add
    // nothing.
    auto visit = [&](QAction *a, const QString &who) {
        for (const QKeySequence &k : a->shortcuts()) {
            const QString key = k.toString(QKeySequence::PortableText);
            auto [it, fresh] = owner.emplace(key, who);
            EXPECT_TRUE(fresh) << key.toStdString() << " is both " << it->second.toStdString() << " and "
                               << who.toStdString();
        }
    };
    for (QAction *a : frame->findChildren<QAction *>())
        visit(a, a->objectName().isEmpty() ? a->text() : a->objectName());
    for (QMdiSubWindow *sub : frame->client()->subWindowList())
        for (QAction *a : sub->findChildren<QAction *>())
            visit(a, QStringLiteral("document window: ") + a->text());
}

// Files handed over by later starts while a message box is up wait for it, then open one by one.
TEST_F(FrameTest, HandedOverFilesWaitForTheModalDialogThenOpenInTurn) {
    startFrame();
    QStringList opened;
    bool openedUnderModal = false;
    editor().openFile = [&](const QString &path) {
        // Accumulates with |= so that one opening under the box is remembered even if the next one
        // comes after it.
        openedUnderModal |= QApplication::activeModalWidget() != nullptr;
        opened << path;
        return true;
    };
    QDialog box(frame.get());
    // Queued before exec(), so it fires inside the box's own event loop, when the box is already
    // modal.
    QTimer::singleShot(0, [&] {
        for (const char *path : {"/a.wav", "/b.wav"}) {
            // Both paths pass through the same setting, so the second overwrites the first.
            // Getting both back means that each path is picked up when its message arrives, not
            // when the file is finally opened.
            writeSetting("AssocFile", path);
            sendMessage(frame.get(), FWM_OPENASSOCFILE);
        }
        // Keeps the box up for another 300 ms, giving a premature opening time to show itself in
        // openedUnderModal.
        QTimer::singleShot(300, &box, &QDialog::accept);
    });
    box.exec();
    EXPECT_TRUE(processUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened, QStringList({"/a.wav", "/b.wav"}));
    EXPECT_FALSE(openedUnderModal);
    // The callback refers to locals of this test and must not remain installed after they are
    // gone.
    editor().openFile = nullptr;
}

TEST_F(FrameTest, EffectsHostComesAfterTheEditorsOwnHandlers) {
    startFrame();
    newDocument();
    std::vector<int> claimed;
    frame->setEffectsRouter([&](int id) {
        // Notes every id offered, also those it refuses, so the final comparison shows that the
        // Cut command never got this far.
        claimed.push_back(id);
        return id == 5000;
    });
    EXPECT_TRUE(frame->routeCommand(5000));
    frame->routeCommand(CmdCut); // the Edit handler claims it first
    EXPECT_EQ(claimed, std::vector<int>{5000});
}

TEST_F(FrameTest, AKeyOfAGrayedItemDoesNothing) {
    startFrame();
    newDocument();
    int calls = 0;
    frame->setCommandHandler(CmdPaste, [&](int) { ++calls; });
    auto *paste = frame->findChild<QAction *>(QStringLiteral("accel110"));
    enableMenuItem(frame->documentMenu(), CmdPaste, false);
    // Triggers the accelerator's own action, not the menu item that was grayed: the key has to
    // follow the state of the item in the document menu.
    paste->trigger();
    EXPECT_EQ(calls, 0);
    enableMenuItem(frame->documentMenu(), CmdPaste, true);
    paste->trigger();
    EXPECT_EQ(calls, 1);
}

TEST_F(FrameTest, EditMenuOffersClipboardItemsOnlyWithAClip) {
    startFrame();
    newDocument();
    // Opening for output truncates, so the file exists with a length of zero, which must count as
    // no clip.
    std::ofstream(editor().clipboardFile.toStdString()); // the empty file made at start
    frame->updateEditMenu();
    for (int id : {110, 111, 118, 117, 131, 130, 116, 148})
        EXPECT_FALSE(findMenuItem(frame->documentMenu(), id)->isEnabled()) << id;
    // A new sound is a WAVE: Details is offered once it is built.
    EXPECT_EQ(findMenuItem(frame->documentMenu(), CmdDetails)->isEnabled(), findCommand(CmdDetails)->built);

    std::ofstream(editor().clipboardFile.toStdString()) << std::string(1510 + 8, '\0');
    frame->updateEditMenu();
    // Compared with the command table instead of with true, so a command still without behaviour
    // is expected gray even when a clip is there.
    for (int id : {110, 111, 118, 117, 131, 130, 116, 148})
        EXPECT_EQ(findMenuItem(frame->documentMenu(), id)->isEnabled(), findCommand(id)->built) << id;
    // The clip is still present, so only the changed file type can gray Details now.
    editor().activeDocument->fileType = 3;
    frame->updateEditMenu();
    EXPECT_FALSE(findMenuItem(frame->documentMenu(), CmdDetails)->isEnabled());
}

TEST_F(FrameTest, StatusFormatCommandsMoveTheCheckAndWriteTheSetting) {
    startFrame();
    DocumentWindow *w = newDocument();
    frame->routeCommand(CmdStatusSmpte);
    EXPECT_EQ(w->document()->statusFormat, 3);
    EXPECT_EQ(readRawSetting("Status"), "3");
    frame->routeCommand(CmdStatusBeats);
    EXPECT_EQ(w->document()->statusFormat, 8);
    // Relies on the ids of the status formats being consecutive. Exactly one item may be checked,
    // so the SMPTE check set before must have been cleared.
    for (int id = CmdStatusSamples; id <= CmdStatusBeats; ++id)
        EXPECT_EQ(findMenuItem(frame->documentMenu(), id)->isChecked(), id == CmdStatusBeats) << id;
}

TEST_F(FrameTest, RulerCommandTogglesEveryDocumentsRuler) {
    startFrame();
    DocumentWindow *a = newDocument();
    DocumentWindow *b = newDocument();
    EXPECT_EQ(a->dataWindow()->geometry().top(), 26);
    frame->routeCommand(CmdRuler);
    for (DocumentWindow *w : {a, b}) {
        EXPECT_FALSE(w->ruler()->isVisible());
        // With the ruler hidden the data window takes over its 26 rows and fills the whole
        // document window.
        EXPECT_EQ(w->dataWindow()->geometry(), w->rect());
    }
    EXPECT_EQ(readRawSetting("Ruler"), "Off");
    frame->routeCommand(CmdRuler);
    EXPECT_EQ(b->ruler()->geometry(), QRect(0, 0, b->width(), 26));
}

TEST_F(FrameTest, SecondStartHandsItsFileToTheRunningCopy) {
    startFrame();
    // Another user can listen under any name in the abstract namespace or the shared temporary
    // folder: such a listener is not the running copy.
    const QString name = qEnvironmentVariable("ORVEL_INSTANCE");
    QLocalServer abstractSquatter, tmpSquatter;
    abstractSquatter.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    // Both listeners must be up before the first hand-over is tried, as that call has to fail in
    // spite of them.
    ASSERT_TRUE(abstractSquatter.listen(name));
    ASSERT_TRUE(tmpSquatter.listen(QDir::tempPath() + QLatin1Char('/') + name));
    EXPECT_FALSE(handOverToRunningCopy(QStringLiteral("nobody.wav"))) << "no copy runs yet";
    InstanceServer server;
    ASSERT_TRUE(server.listen());
    InstanceServer rival;
    EXPECT_FALSE(rival.listen()) << "the name belongs to the running copy";

    QString opened;
    editor().openFile = [&](const QString &path) {
        opened = path;
        return true;
    };
    ASSERT_TRUE(handOverToRunningCopy(QStringLiteral("take/this.wav")));
    // The relative path has to be made absolute on the sending side, because the running copy may
    // have a different current folder.
    const QString expected = QDir::current().absoluteFilePath(QStringLiteral("take/this.wav"));
    EXPECT_EQ(readRawSetting("AssocFile"), expected.toStdString());
    // The hand-over returns before the file is opened; the running copy gets to it only when
    // events are processed.
    ASSERT_TRUE(processUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, expected);

    // Without a file the running copy only comes to the front.
    opened.clear();
    ASSERT_TRUE(handOverToRunningCopy(QString()));
    // There is no event to wait for when nothing should happen, so a fixed number of rounds gives
    // a wrong opening its chance to appear.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
} // namespace orvel::editor::test
