/*
 * Exercises the progress dialog, the window hooks and the message box through the library's
 * exported calls and its hook table, with real Qt widgets. Each progress test hands its work to
 * PROGRESSINIT as a closure that runs inside the modal dialog, so what the dialog shows has to be
 * captured there, before the call returns. Updates are only posted to the dialog, so a test yields
 * before it reads a control they change. The hook table is shared between tests, so a replaced
 * hook has to be put back.
 */
#include "support/gui/progress_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "controls/label/labelctl.h"
#include "support/tests/test_document.h"
#include "support/ui_hooks.h"

namespace {

using namespace orvel;
using namespace orvel::support;

// An operation as the editor runs one: a record whose param is a test-owned closure.
struct Operation {
    ProgressRecord record{};
    std::function<void(ProgressRecord &)> body;

    explicit Operation(std::function<void(ProgressRecord &)> b) : body(std::move(b)) {
        record.title = "Paste";
        record.line1 = "Working...";
        record.line2 = "";
        record.range = 100;
        // startProc receives nothing but this pointer, so the object must stay where it is until
        // PROGRESSINIT returns; a copy's param would still point at the original.
        record.param = this;
        record.startProc = [](void *self) {
            auto *op = static_cast<Operation *>(self);
            op->body(op->record);
        };
    }
};

// The handle is good only while the operation runs: it is filled in at WM_INITDIALOG and zeroed
// once the dialog has closed.
TemplateDialog *dialogOf(const ProgressRecord &r) { return dynamic_cast<TemplateDialog *>(widgetFromHandle(r.dialog)); }

TEST(ProgressDialog, RunsTheOperationInsideAndFollowsItsUpdates) {
    QWidget owner;
    std::vector<int> barValues;
    QString caption, line1, line2;
    bool modal = false;
    Operation op([&](ProgressRecord &r) {
        TemplateDialog *d = dialogOf(r);
        ASSERT_NE(d, nullptr);
        modal = d->isVisible() && QApplication::activeModalWidget() == d;
        caption = d->windowTitle();
        r.range = 5;
        r.position = 0;
        PROGRESSUPDATE(&r, ORVEL_PROGRESS_RANGE);
        for (int block = 1; block <= 4; ++block) {
            r.position = static_cast<int16_t>(block);
            PROGRESSUPDATE(&r, ORVEL_PROGRESS_POSITION);
            // The yield pumps the event loop, which delivers the update posted above, so the bar
            // can be read on the next line. A result of 1 means the dialog is still open.
            EXPECT_EQ(PROGRESSYIELD(&r), 1);
            barValues.push_back(dialogItem(d, kProgressBar)->property("value").toInt());
        }
        r.line2 = "Nearly there";
        PROGRESSUPDATE(&r, ORVEL_PROGRESS_LINE2);
        PROGRESSYIELD(&r);
        line1 = dialogItemText(d, kStatusLine1);
        line2 = dialogItemText(d, kStatusLine2);
        EXPECT_EQ(dialogItem(d, kProgressBar)->property("range").toInt(), 5);
        // Position 4 in a range of 5 is 80 percent.
        EXPECT_EQ(dialogItem(d, kProgressBar)->property("percent").toInt(), 80);
        PROGRESSEND(&r);
    });
    EXPECT_EQ(PROGRESSINIT(windowHandle(&owner), &op.record), 1);
    EXPECT_TRUE(modal);
    EXPECT_EQ(caption, "Paste");
    EXPECT_EQ(line1, "Working...");
    EXPECT_EQ(line2, "Nearly there");
    EXPECT_EQ(barValues, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(op.record.dialog, 0u);
    EXPECT_FALSE(progressBusy());
}

TEST(ProgressDialog, CancelMakesTheNextYieldReturnZero) {
    int blocksAfterCancel = 0;
    Operation op([&](ProgressRecord &r) {
        for (int block = 0; block < 10; ++block) {
            if (block == 3)
                dialogItem<QPushButton>(dialogOf(r), IDCANCEL)->click();
            // Blocks 0 to 2 yield 1. The click at block 3 ends the dialog, so this yield returns 0
            // and the loop is left before a block is counted.
            if (!PROGRESSYIELD(&r))
                return;
            if (block >= 3)
                ++blocksAfterCancel;
        }
        PROGRESSEND(&r);
    });
    // 0 is the result Cancel gave the dialog. The start handler ends only a dialog that is still
    // visible, so it does not replace that with 1 when the closure returns.
    EXPECT_EQ(PROGRESSINIT(0, &op.record), 0);
    EXPECT_EQ(blocksAfterCancel, 0);
}

TEST(ProgressDialog, HiddenBarAndAnOperationThatForgetsToEnd) {
    bool barHidden = false;
    // isVisibleTo tells whether the bar itself was hidden, whatever the state of the dialog around
    // it. A range of -1 makes WM_INITDIALOG hide it.
    Operation op([&](ProgressRecord &r) { barHidden = !dialogItem(dialogOf(r), kProgressBar)->isVisibleTo(dialogOf(r)); });
    op.record.range = -1;
    EXPECT_EQ(PROGRESSINIT(0, &op.record), 1);
    EXPECT_TRUE(barHidden);
}

TEST(ProgressDialog, CommandsToOtherWindowsAreDroppedWhileBusy) {
    struct Sink : QWidget, MessageWindow {
        int commands = 0, others = 0;
        LResult message(uint32_t msg, WParam, LParam) override {
            (msg == WM_COMMAND ? commands : others)++;
            return 0;
        }
    } frame;
    // While the dialog runs, a filter drops WM_COMMAND for windows outside it, its owner included:
    // command 101 is lost and message 0x2600 gets through. The earlier filter is back before
    // PROGRESSINIT returns, so 102 arrives.
    Operation op([&](ProgressRecord &r) {
        postCommand(&frame, 101);
        postMessage(&frame, 0x2600);
        PROGRESSYIELD(&r);
        PROGRESSEND(&r);
    });
    EXPECT_EQ(PROGRESSINIT(windowHandle(&frame), &op.record), 1);
    postCommand(&frame, 102);
    QApplication::processEvents();
    EXPECT_EQ(frame.commands, 1); // only the one posted after the operation
    EXPECT_EQ(frame.others, 1);
}

// The editor's progress callback over the dialog, as its edit commands use it.
ProgressRecord *editorRecord = nullptr;
// The callback has no user data argument, so it finds its record through editorRecord, which must
// be set before the operation starts. A start value of 9 would give a range of 10.
int16_t editorCallback(int16_t op, int32_t value) {
    if (op == ORVEL_PROGRESS_START) {
        editorRecord->range = static_cast<int16_t>(value + 1);
        editorRecord->position = 0;
        PROGRESSUPDATE(editorRecord, ORVEL_PROGRESS_RANGE);
        return PROGRESSYIELD(editorRecord);
    }
    ++editorRecord->position;
    PROGRESSUPDATE(editorRecord, ORVEL_PROGRESS_POSITION);
    if (editorRecord->position == 3) // the user presses Cancel during the third block
        dialogItem<QPushButton>(dialogOf(*editorRecord), IDCANCEL)->click();
    // Returns 0 from the third block on, which asks the store operation to stop.
    return PROGRESSYIELD(editorRecord);
}

TEST(ProgressDialog, CancelledStoreOperationReturnsCancelledWithoutAMessage) {
    test::ScratchDir dir;
    test::TestDocument doc(dir.path(), 1, test::ramp(1000));
    int messages = 0;
    UiHooks saved = uiHooks();
    // The replacement hook is a lambda without captures; it can name a static pointer but not the
    // local counter.
    static int *counter = &messages;
    uiHooks().messageBox = [](const MessageRequest &) -> int16_t { return ++*counter, ORVEL_IDOK; };

    int16_t result = 1;
    Operation op([&](ProgressRecord &r) {
        result = ADDBLANKSTOTMPFILE(doc.get(), 10 * 32768, editorCallback);
        // After a Cancel the dialog has already ended with 0, so only an operation that ran to its
        // own end closes it here.
        if (result != ORVEL_CANCELLED)
            PROGRESSEND(&r);
    });
    editorRecord = &op.record;
    EXPECT_EQ(PROGRESSINIT(0, &op.record), 0);
    // Later tests need the real message box, so the whole table is restored before the checks.
    uiHooks() = saved;
    EXPECT_EQ(result, ORVEL_CANCELLED);
    EXPECT_EQ(messages, 0);
}

TEST(WindowHooks, UndoItemAndOtherCopies) {
    QMainWindow frame;
    QMenu *edit = frame.menuBar()->addMenu("&Edit");
    edit->addAction("&Undo")->setData(200);
    edit->addAction("Cu&t")->setData(201);
    ASSERT_TRUE(uiHooks().setUndoMenuItem);
    // Either of the two low flag bits disables the item: 1 grays it here, and 0 below enables it
    // again. The hook changes the first action of the Edit menu, whatever its data.
    EXPECT_TRUE(uiHooks().setUndoMenuItem(windowHandle(&frame), "&Undo Cut", 1));
    EXPECT_EQ(edit->actions().first()->text(), "&Undo Cut");
    EXPECT_FALSE(edit->actions().first()->isEnabled());
    uiHooks().setUndoMenuItem(windowHandle(&frame), "&Undo Paste", 0);
    EXPECT_TRUE(edit->actions().first()->isEnabled());
    QWidget noMenus;
    EXPECT_FALSE(uiHooks().setUndoMenuItem(windowHandle(&noMenus), "&Undo", 0));

    frame.setProperty("windowClass", "OrvelFrameTest");
    EXPECT_EQ(CHECKONLYORVEL(windowHandle(&frame), "OrvelFrameTest"), 1);
    QWidget other;
    other.setProperty("windowClass", "OrvelFrameTest");
    // The frame's own handle is skipped in the search. The second window counts although it was
    // never shown, because Qt lists hidden top-level widgets too.
    EXPECT_EQ(CHECKONLYORVEL(windowHandle(&frame), "OrvelFrameTest"), 0);
}

TEST(MessageService, CatalogueMessagesReachTheBox) {
    QString text, caption;
    // SHOWLOWMEMORY blocks until a button is pressed, so the box has to be read and answered from
    // a timer that fires in its event loop.
    QTimer::singleShot(0, [&] {
        QWidget *d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        caption = d->windowTitle();
        text = dialogItemText(d, 3019);
        dialogItem<QPushButton>(d, IDOK)->click();
    });
    EXPECT_EQ(SHOWLOWMEMORY(0, 5037), IDOK);
    EXPECT_EQ(caption, "Orvel 2.0");
    EXPECT_EQ(text, "Error Allocating Memory for Mix/Paste.\nThe system is low on memory.  Reduce the number of "
                    "running applications and try again.");
    EXPECT_TRUE(dialogItem(QApplication::activeModalWidget(), 3001) == nullptr); // the box is gone
}

} // namespace
