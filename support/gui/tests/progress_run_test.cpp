/*
 * Checks ProgressRun against the real dialog: bar movement, nesting, cancelling and the case where
 * no dialog can be made. The operations are closures that call the callback as a block operation
 * would and look at the dialog in front between calls. Since the callback yields after posting its
 * update, the controls are current as soon as it returns.
 */
#include "support/gui/progress_run.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include <vector>

#include "support/gui/progress_dialog.h"
#include "support/ui_hooks.h"

namespace {

using namespace orvel;
using namespace orvel::support;

// During a nested run this is the inner dialog, so the outer test keeps its own pointer.
QWidget *frontDialog() { return QApplication::activeModalWidget(); }
int barPosition(QWidget *d) { return dialogItem(d, kProgressBar)->property("value").toInt(); }

TEST(ProgressRun, DrivesTheBarAndHandsTheDialogBackAfterANestedRun) {
    QWidget owner;
    std::vector<int> positions;
    QString innerCaption, outerLine2;
    int outerRange = 0, outerAfterInner = 0;
    ProgressRun outer("Undo", "Creating Undo Buffer");
    const int16_t result = outer.run(windowHandle(&owner), [&](ProgressCallback cb) -> int16_t {
        QWidget *d = frontDialog();
        // Announcing a value of 3 sets the range to 4.
        EXPECT_EQ(cb(ORVEL_PROGRESS_START, 3), 1);
        outerRange = dialogItem(d, kProgressBar)->property("range").toInt();
        // More blocks than announced: the bar stops full.
        for (int block = 0; block < 5; ++block) {
            EXPECT_EQ(cb(ORVEL_PROGRESS_BLOCK, 0), 1);
            positions.push_back(barPosition(d));
        }
        ProgressRun inner("Insert Space", "Working...");
        const int16_t innerResult = inner.run(windowHandle(d), [&](ProgressCallback icb) -> int16_t {
            innerCaption = frontDialog()->windowTitle();
            icb(ORVEL_PROGRESS_START, 1);
            return 7;
        });
        // The inner result comes back unchanged, and run() has by now made the outer run the
        // current one again.
        EXPECT_EQ(innerResult, 7);
        // The callback and the second line belong to the outer run again.
        ProgressRun::setLine2("Second pass");
        // setLine2 only posts its update; the yield inside this call delivers it. The bar is
        // already full, so it stays at 4.
        EXPECT_EQ(cb(ORVEL_PROGRESS_BLOCK, 0), 1);
        outerAfterInner = barPosition(d);
        outerLine2 = dialogItemText(d, kStatusLine2);
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(outerRange, 4);
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 4}));
    EXPECT_EQ(innerCaption, "Insert Space");
    EXPECT_EQ(outerAfterInner, 4);
    EXPECT_EQ(outerLine2, "Second pass");
    EXPECT_FALSE(progressBusy());
    EXPECT_EQ(frontDialog(), nullptr);
}

TEST(ProgressRun, CancelStopsTheOperationAndIsReportedAsAskedFor) {
    struct Case {
        bool cancelOverrides;
        int16_t returnedOnCancel; // what the operation itself returns once told to stop
        int16_t expected;
    };
    // Only the last case changes the result: the operation reports a read error, but the override
    // turns it into ORVEL_CANCELLED because the callback had answered 0.
    const Case cases[] = {
        {false, ORVEL_CANCELLED, ORVEL_CANCELLED},
        {true, ORVEL_CANCELLED, ORVEL_CANCELLED},
        {false, ORVEL_ERR_DATA_READ, ORVEL_ERR_DATA_READ},
        {true, ORVEL_ERR_DATA_READ, ORVEL_CANCELLED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "overrides " << c.cancelOverrides << ", returns " << c.returnedOnCancel);
        ProgressRun run("Echo", "Working...");
        run.setCancelOverridesResult(c.cancelOverrides);
        int blocksAfterCancel = 0;
        const int16_t result = run.run(0, [&](ProgressCallback cb) -> int16_t {
            cb(ORVEL_PROGRESS_START, 10);
            dialogItem<QPushButton>(frontDialog(), IDCANCEL)->click();
            for (int block = 0; block < 10; ++block) {
                // The click has ended the dialog, so the first block call gets 0 and no block is
                // counted.
                if (!cb(ORVEL_PROGRESS_BLOCK, 0))
                    return c.returnedOnCancel;
                ++blocksAfterCancel;
            }
            return 0;
        });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(blocksAfterCancel, 0);
        EXPECT_EQ(frontDialog(), nullptr);
    }
}

TEST(ProgressRun, WithoutADialogTheOperationDoesNotRun) {
    const UiHooks saved = uiHooks();
    // With no hook to run the dialog the operation is never started, and run() must report -1
    // rather than ORVEL_CANCELLED, which would look like the user's choice.
    uiHooks().progressRun = nullptr;
    bool ran = false;
    ProgressRun run("Paste", "Working...");
    const int16_t result = run.run(0, [&](ProgressCallback) -> int16_t { return ran = true, 0; });
    uiHooks() = saved;
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(ran);
}

} // namespace
