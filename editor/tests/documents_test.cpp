// Documents: New with the settings' format, titles, the temporary files, activation and the menus,
// closing with the save prompt, Close All, the data window's messages, Temporary Storage.
#include "editor_test_support.h"

#include "editor/core/commands.h"
#include "platform/gui/menu_helpers.h"
#include "editor/files/temp_storage_dialog.h"
#include "support/ui_hooks.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <fstream>

namespace fs = std::filesystem;

namespace orvel::editor::test {
namespace {

using DocumentTest = EditorFixture;

// The keys must be in the file before startFrame, because the settings are read at start; a new
// document then takes its format from them.
TEST_F(DocumentTest, NewTakesTheFormatFromTheSettings) {
    writeSettingLine("NewBits", "16");
    writeSettingLine("NewChannels", "2");
    writeSettingLine("NewRate", "44100");
    writeSettingLine("MaxUndo", "64");
    startFrame();
    DocumentWindow *w = newDocument();
    ASSERT_TRUE(w);
    SampleDocument *doc = w->document();
    EXPECT_EQ(doc->bitsPerSample, 16);
    EXPECT_EQ(doc->channels, 2);
    EXPECT_EQ(doc->rate, 44100u);
    EXPECT_EQ(doc->storedBits, 16);
    EXPECT_EQ(doc->contentState, 0);
    EXPECT_EQ(doc->frames, 0u);
    EXPECT_EQ(doc->modified, 0);
    // MaxUndo is in kilobytes and the document keeps bytes: 64 becomes 65536.
    EXPECT_EQ(doc->undoBufferSize, 64u * 1024);
    EXPECT_EQ(doc->undoMenuFlags, 1);
    EXPECT_EQ(doc->selChannel, 2) << "a stereo document starts with both channels selected";
    EXPECT_EQ(doc->dataWindow, orvel::windowHandle(w->dataWindow()));
    EXPECT_EQ(doc->frameWindow, orvel::windowHandle(frame.get()));
    EXPECT_EQ(w->windowTitle(), "Sample1");

    // Its temporary files are in TmpDir.
    EXPECT_EQ(fs::path(doc->dataFileName).parent_path(), dir / "tmp");
    // Both working files exist as soon as the document does, before it holds a single frame.
    EXPECT_TRUE(fs::exists(doc->dataFileName));
    EXPECT_TRUE(fs::exists(doc->undoFileName));

    // The document is the active one and the frame shows the document menu.
    EXPECT_EQ(editor().activeDocument, doc);
    EXPECT_EQ(editor().activeDataWindow, w->dataWindow());
    EXPECT_EQ(frame->currentMenu(), frame->documentMenu());
    // There is nothing to save or undo yet, so both items are grey.
    EXPECT_FALSE(findMenuItem(frame->documentMenu(), CmdSave)->isEnabled());
    EXPECT_FALSE(findMenuItem(frame->documentMenu(), CmdUndo)->isEnabled());
}

TEST_F(DocumentTest, TitlesKeepEightCharacters) {
    startFrame();
    // The counter holds the documents made so far, so the next three get 98, 99 and 100 without 97
    // windows being opened first.
    editor().documentsCreated = 97;
    DocumentWindow *a = newDocument();
    DocumentWindow *b = newDocument();
    DocumentWindow *c = newDocument();
    EXPECT_EQ(a->windowTitle(), "Sample98");
    EXPECT_EQ(b->windowTitle(), "Sample99");
    // "Sample100" would have nine characters. The number is kept whole and the word gives up its
    // last letter.
    EXPECT_EQ(c->windowTitle(), "Sampl100");
    EXPECT_EQ(sampleTitle(101), "Sampl101");
}

TEST_F(DocumentTest, ClosingTheLastDocumentDeletesItsFilesAndRestoresThePlainMenu) {
    startFrame();
    DocumentWindow *a = newDocument();
    DocumentWindow *b = newDocument();
    // The names are copied now because the documents are gone once their windows close, and the
    // files are looked up after that.
    const std::string aData = a->document()->dataFileName, bUndo = b->document()->undoFileName;
    EXPECT_EQ(editor().openDocuments, 2);
    frame->routeCommand(CmdClose); // b is active; unmodified, so nothing is asked
    EXPECT_EQ(documentCount(), 1);
    EXPECT_FALSE(fs::exists(bUndo));
    // Closing the active window hands activation to the one that is left, so the document menu
    // stays until the second close.
    EXPECT_EQ(editor().activeDocumentWindow, a);
    EXPECT_EQ(frame->currentMenu(), frame->documentMenu());
    frame->routeCommand(CmdClose);
    EXPECT_EQ(documentCount(), 0);
    EXPECT_FALSE(fs::exists(aData));
    EXPECT_EQ(editor().activeDocument, nullptr);
    EXPECT_EQ(editor().openDocuments, 0);
    EXPECT_EQ(frame->currentMenu(), frame->plainMenu());
}

TEST_F(DocumentTest, NoPromptForUnmodifiedOrNeverFilledDocuments) {
    startFrame();
    DocumentWindow *w = newDocument();
    w->document()->modified = 1; // still content state 0
    // The prepared answer is Cancel, which would keep the window. The document must close without
    // asking, because a content state of 0 outweighs the modified flag.
    MessageBoxAnswer answer(2);
    frame->routeCommand(CmdClose);
    EXPECT_FALSE(answer.shown());
    EXPECT_EQ(documentCount(), 0);
}

// One answer to the save prompt and what must follow. button is the message box result: 6 for Yes,
// 7 for No, 2 for Cancel. saveSucceeds matters only after Yes, since the other answers do not run
// the save command; closed and saves are the expected outcome.
struct PromptCase {
    int button;
    bool saveSucceeds;
    bool closed;
    int saves;
};

TEST_F(DocumentTest, CloseOfAModifiedDocumentAsksToSave) {
    const PromptCase cases[] = {
        {6, true, true, 1},   // Yes: saved, closed
        {6, false, false, 1}, // Yes, but the save failed or was cancelled: the window stays
        {7, true, true, 0},   // No: closed unsaved
        {2, true, false, 0},  // Cancel: nothing happens
    };
    startFrame();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        int saves = 0;
        // This handler takes the place of the real save. Success shows only in the cleared
        // modified flag: when the flag is still set after the handler, the close is given up and
        // the window stays.
        frame->setCommandHandler(CmdSave, [&](int) {
            ++saves;
            if (c.saveSucceeds)
                editor().activeDocument->modified = 0;
        });
        DocumentWindow *w = newDocument();
        markModified(w);
        // The title is taken before the command, since the window may be gone when the prompt's
        // text is checked.
        const QString title = w->windowTitle();
        MessageBoxAnswer answer(c.button);
        frame->routeCommand(CmdClose);
        EXPECT_TRUE(answer.shown());
        EXPECT_EQ(answer.text(), QStringLiteral("Save sound %1 ?").arg(title));
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(documentCount(), c.closed ? 0 : 1);
        // Where the window stayed, the flag is cleared so that a second close asks nothing. Each
        // round has to begin without documents, as the counts are absolute.
        if (!c.closed) {
            w->document()->modified = 0;
            frame->routeCommand(CmdClose);
        }
        ASSERT_EQ(documentCount(), 0);
    }
}

TEST_F(DocumentTest, CloseAllAsksEachAndStopsAtCancel) {
    startFrame();
    DocumentWindow *a = newDocument();
    newDocument();
    DocumentWindow *c = newDocument();
    markModified(a);
    markModified(c);
    // Newest first: c is asked (No), b closes without asking, a is asked (Cancel) and stays.
    MessageBoxAnswer answers({7, 2});
    frame->routeCommand(CmdCloseAll);
    // Two prompts for three documents: b is unmodified and closes without one.
    EXPECT_EQ(answers.count(), 2);
    ASSERT_EQ(documentCount(), 1);
    EXPECT_EQ(documentWindows().first(), a);
}

TEST_F(DocumentTest, CloseAllWithShiftAndCtrlHeldNeverAsks) {
    startFrame();
    markModified(newDocument());
    markModified(newDocument());
    // The editor asks this function which keys are held, so the test can hold Shift and Ctrl
    // without a keyboard.
    editor().keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier); };
    // Cancel would leave both modified documents open, so a prompt that did appear would also show
    // in the document count.
    MessageBoxAnswer cancel(2);
    frame->routeCommand(CmdCloseAll);
    EXPECT_FALSE(cancel.shown());
    EXPECT_EQ(documentCount(), 0);
    EXPECT_EQ(frame->currentMenu(), frame->plainMenu());
}

TEST_F(DocumentTest, CancelledExitKeepsTheProgramAndItsWindowSize) {
    startFrame();
    markModified(newDocument());
    frame->resize(640, 480);
    {
        // The inner block ends this answer's life, so that it serves the first close only.
        MessageBoxAnswer cancel(2);
        EXPECT_FALSE(frame->close());
        EXPECT_TRUE(cancel.shown());
    }
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(documentCount(), 1);
    // readRawSetting gives its empty default, which shows that a cancelled exit has written no
    // window size.
    EXPECT_EQ(readRawSetting("WindowWidth"), "");

    int offers = 0;
    editor().offerClipboardAtExit = [&] { ++offers; };

    // Held Shift and Ctrl close everything without asking; the size is written.
    editor().keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier); };
    // The unnamed stream creates an empty file and closes it at the end of the statement. Without
    // a file here, the check after the exit that it was deleted would prove nothing.
    std::ofstream(editor().clipboardFile.toStdString());
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(documentCount(), 0);
    EXPECT_EQ(readRawSetting("WindowWidth"), "640");
    EXPECT_EQ(readRawSetting("WindowHeight"), "480");
    EXPECT_FALSE(fs::exists(editor().clipboardFile.toStdString())) << "the last copy deletes the clipboard file";
    EXPECT_EQ(offers, 0) << "with Shift and Ctrl held the clip is not offered to other programs";
}

TEST_F(DocumentTest, WindowCommandsArrangeTheDocuments) {
    startFrame();
    DocumentWindow *a = newDocument();
    DocumentWindow *b = newDocument();
    frame->routeCommand(CmdTileVertically);
    // Side by side, the windows share top and height and differ in their left edge. Tiled
    // horizontally, they share the width and differ in the top.
    QRect ra = a->subWindow()->geometry(), rb = b->subWindow()->geometry();
    EXPECT_EQ(ra.height(), rb.height());
    EXPECT_NE(ra.left(), rb.left());
    EXPECT_EQ(ra.top(), rb.top());
    frame->routeCommand(CmdTileHorizontally);
    ra = a->subWindow()->geometry();
    rb = b->subWindow()->geometry();
    EXPECT_EQ(ra.width(), rb.width());
    EXPECT_NE(ra.top(), rb.top());
    frame->routeCommand(CmdMinimizeAll);
    EXPECT_TRUE(a->subWindow()->isMinimized());
    EXPECT_TRUE(b->subWindow()->isMinimized());
    frame->routeCommand(CmdCascade);
    // The window list activates a window by its number.
    EXPECT_TRUE(frame->routeCommand(CmdFirstMdiChild));
    // b was created last, so it takes the command to make a the active window.
    EXPECT_EQ(editor().activeDocumentWindow, a);
    EXPECT_FALSE(a->subWindow()->isMinimized());
}

TEST_F(DocumentTest, DataWindowMessages) {
    startFrame();
    DocumentWindow *w = newDocument();
    DataWindow *data = w->dataWindow();
    SampleDocument *doc = w->document();
    // The frame count and channels are set by hand with no samples behind them; the messages below
    // need only the numbers.
    doc->frames = 1000;
    doc->channels = 2;
    sendMessage(data, DWM_SETCHANNELS, 2, 0);
    EXPECT_EQ(doc->selChannel, 2);
    // The value 1 selects channel 0 alone, while 2 selects both and is stored as 2.
    sendMessage(data, DWM_SETCHANNELS, 1, 0);
    EXPECT_EQ(doc->selChannel, 0);

    sendMessage(data, DWM_SETGRIDLINES, 0, 1);
    EXPECT_EQ(sendMessage(data, DWM_GETGRIDLINES), 0);
    sendMessage(data, DWM_SETRESOLUTION, 2, 0);
    EXPECT_EQ(sendMessage(data, DWM_GETRESOLUTION), 2);

    int32_t range[2] = {10, 20};
    // The range travels as a pointer. sendMessage has handled it by the time it returns, so a
    // local array is enough.
    sendMessage(data, DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
    EXPECT_EQ(doc->selStart, 10);
    EXPECT_EQ(doc->selEnd, 20);
    EXPECT_EQ(data->view().cursorPos, 20) << "with a selection the cursor moves to its end";
    // A null pointer clears the selection, and a start of -1 stands for none.
    sendMessage(data, DWM_SETSELECTION, 0, 0);
    EXPECT_EQ(doc->selStart, -1);
    // A position before the sound is raised to 0.
    sendMessage(data, DWM_SETCURSOR, 0, -5);
    EXPECT_EQ(data->view().cursorPos, 0);

    sendMessage(data, DWM_SETFIRSTFRAME, 0, 100);
    // At 1:1 with frame 100 at the left edge, pixel 7 is frame 107 and frame 150 is pixel 50.
    // Frame 99 lies left of the view and gives -1.
    EXPECT_EQ(sendMessage(data, DWM_PIXELTOFRAME, 0, 7), 107);
    EXPECT_EQ(sendMessage(data, DWM_FRAMETOPIXEL, 0, 99), -1);
    EXPECT_EQ(sendMessage(data, DWM_FRAMETOPIXEL, 0, 150), 50);

    frame->routeCommand(CmdSelectAll); // posted to the data window
    // The command only queues its message, so the selection changes when the events are processed.
    QApplication::processEvents();
    EXPECT_EQ(doc->selStart, 0);
    // The end of a selection is its last frame, not the one after it: 999 for 1000 frames.
    EXPECT_EQ(doc->selEnd, 999);

    frame->routeCommand(CmdForward);
    // The cursor, unlike a selection, may stand after the last frame; moving it there also drops
    // the selection.
    EXPECT_EQ(data->view().cursorPos, 1000);
    EXPECT_EQ(doc->selStart, -1);
    frame->routeCommand(CmdRewind);
    EXPECT_EQ(data->view().cursorPos, 0);
}

TEST_F(DocumentTest, TemporaryStorageChangesTheDirectoryAndTheUndoSize) {
    startFrame();
    DocumentWindow *a = newDocument();
    DocumentWindow *b = newDocument();
    std::vector<uint16_t> shown;
    // The hook is a lambda without captures, which cannot reach the local vector. It can reach a
    // static pointer, set anew on each run of the test.
    static std::vector<uint16_t> *messages;
    messages = &shown;
    auto saved = support::uiHooks().messageBox;
    support::uiHooks().messageBox = [](const support::MessageRequest &r) -> int16_t {
        messages->push_back(r.id);
        return 1;
    };

    // The same directory, written differently: no message; a bad size keeps the old one.
    applyTemporaryStorage(QString::fromStdString((dir / "TMP").string()) + "/", QStringLiteral("lots"));
    // A different case and a closing slash still name the same directory, so no message appears.
    EXPECT_TRUE(shown.empty());
    // "lots" is not a number, so the default of 300000 KB stays in force.
    EXPECT_EQ(a->document()->undoBufferSize, 300000u * 1024);

    fs::create_directories(dir / "elsewhere");
    // Blanks around the number and the thousands separator are accepted: " 1,024 " is taken as
    // 1024 and written back as plain digits.
    applyTemporaryStorage(QString::fromStdString((dir / "elsewhere").string()), QStringLiteral(" 1,024 "));
    support::uiHooks().messageBox = saved;
    EXPECT_EQ(shown, std::vector<uint16_t>{5017});
    EXPECT_EQ(readRawSetting("TmpDir"), (dir / "elsewhere").string());
    EXPECT_EQ(readRawSetting("MaxUndo"), "1024");
    // The new size reaches both open documents at once, in bytes: 1024 * 1024 = 1,048,576.
    EXPECT_EQ(a->document()->undoBufferSize, 1024u * 1024);
    EXPECT_EQ(b->document()->undoBufferSize, 1024u * 1024);
    // Documents keep their files until the next start.
    EXPECT_EQ(fs::path(a->document()->dataFileName).parent_path(), dir / "tmp");
}

TEST_F(DocumentTest, TemporaryStorageDialogShowsTheUndoSizeAndTakesTheChosenDirectory) {
    startFrame();
    fs::create_directories(dir / "chosen");
    QString shownSize, shownFree;
    bool nameHidden = false;
    QTimer answer;
    // The command blocks in the dialog's own event loop, where this timer goes on firing. Ticks
    // that do not find the dialog return and leave the timer running.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("1546"))
            return;
        // Stopping first keeps a later tick from filling in the dialog a second time.
        answer.stop();
        auto *size = dialog->findChild<QLineEdit *>(QStringLiteral("1550"));
        shownSize = size->text();
        shownFree = dialog->findChild<QLabel *>(QStringLiteral("1601"))->text();
        size->setText(QStringLiteral("2048"));
        auto *chooser = dialog->findChild<QFileDialog *>();
        // The chooser is there to pick a directory, so its file name field must not be visible. It
        // is looked up by the object name Qt gives it.
        nameHidden = !chooser->findChild<QWidget *>(QStringLiteral("fileNameEdit"))->isVisible();
        chooser->setDirectory(QString::fromStdString((dir / "chosen").string()));
        dialog->findChild<QPushButton *>(QStringLiteral("1"))->click();
    });
    answer.start(0);
    auto saved = support::uiHooks().messageBox;
    // A changed directory brings up a message, as in the test before. Answering it here keeps the
    // test from waiting for a user.
    support::uiHooks().messageBox = [](const support::MessageRequest &) -> int16_t { return 1; };
    frame->routeCommand(CmdTempStorage);
    support::uiHooks().messageBox = saved;
    EXPECT_EQ(shownSize, "300000");
    // Shown from the start (other programs change the number meanwhile, so only its form is checked).
    EXPECT_TRUE(shownFree.contains(QRegularExpression(QStringLiteral("^[1-9]\\d* kb$")))) << shownFree.toStdString();
    EXPECT_TRUE(nameHidden);
    EXPECT_EQ(readRawSetting("TmpDir"), (dir / "chosen").string());
    EXPECT_EQ(readRawSetting("MaxUndo"), "2048");
}

TEST_F(DocumentTest, WindowMenuListsNineWindowsWithTheActiveOneAndMoreWindowsForTheRest) {
    startFrame();
    // Ten documents are one more than the menu numbers, so one window has to be left out.
    for (int i = 0; i < 10; ++i)
        newDocument();
    QMdiSubWindow *active = frame->client()->activeSubWindow();
    ASSERT_EQ(active, frame->client()->subWindowList(QMdiArea::CreationOrder).last());
    // The signal is sent by hand, so the menu brings its window list up to date without being
    // opened.
    emit frame->windowMenu()->aboutToShow();
    QStringList numbered;
    QAction *checked = nullptr, *more = nullptr;
    for (QAction *a : frame->windowMenu()->actions()) {
        // Window entries carry a command number from CmdFirstMdiChild upwards, which tells them
        // from the menu's other items.
        if (a->data().toInt() >= CmdFirstMdiChild) {
            numbered << a->text();
            if (a->isChecked())
                checked = a;
        }
        if (a->text() == QLatin1String("&More Windows..."))
            more = a;
    }
    EXPECT_EQ(numbered.size(), 9);
    ASSERT_TRUE(checked);
    // The active window is the tenth by creation, yet it must be in the list, so it takes the
    // ninth place and carries the check mark.
    EXPECT_EQ(checked->text(), QStringLiteral("&9 ") + active->windowTitle());
    ASSERT_TRUE(more);
    // The first item's command brings the first window up.
    frame->routeCommand(CmdFirstMdiChild);
    QApplication::processEvents();
    EXPECT_EQ(frame->client()->activeSubWindow(), frame->client()->subWindowList(QMdiArea::CreationOrder).first());
}

TEST_F(DocumentTest, EscapeInTheTemporaryStorageDialogCancelsTheWholeDialog) {
    startFrame();
    const std::string before = readRawSetting("TmpDir");
    // Counts the ticks that found the dialog open. The first sends Escape; a second one happens
    // only if the dialog outlived it.
    int tries = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("1546"))
            return;
        auto *chooser = dialog->findChild<QFileDialog *>();
        if (tries++ == 0) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // The key goes to the chooser's focused widget, where a real key press would arrive,
            // so the test covers an Escape that the inner chooser sees first.
            QApplication::sendEvent(chooser->focusWidget() ? chooser->focusWidget() : chooser, &escape);
            return; // the dialog must now be gone; if it is not, the next tick closes it
        }
        answer.stop();
        // Closing the dialog from here lets the command return, so the test fails on the count of
        // tries instead of hanging.
        dialog->reject();
    });
    answer.start(0);
    frame->routeCommand(CmdTempStorage);
    EXPECT_EQ(tries, 1) << "the dialog stayed open after Escape";
    // Leaving by Escape must not write the directory key.
    EXPECT_EQ(readRawSetting("TmpDir"), before);
}

} // namespace
} // namespace orvel::editor::test
