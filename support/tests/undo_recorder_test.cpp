/*
 * Checks what UndoRecorder decides before a change and which journal it leaves behind. Every test
 * starts from a sound that was already cut and whose journal is still on file, so a wrong decision
 * shows up as the wrong sound after an Undo. The hooks play the user's answers and the progress
 * dialog, steered by the fixture's members. Each decision is then followed by the change, if it
 * was allowed, and by a check of the resulting sound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/undo_recorder.h"
#include "test_document.h"

using namespace orvel::test;
using orvel::UndoChange;
using orvel::UndoRecorder;
using orvel::UndoRecording;

namespace {

// Kept outside the fixture because the progress lambda captures nothing.
int progressCalls = 0;

// A 1000-word mono sound from which words 200..399 were cut, the cut's journal recorded; then the
// recorder decides about a later change over words 0..99 of what is left.
class UndoRecorderTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    Words original = ramp(1000, -500);
    TestDocument doc{scratch.path(), 1, original};
    Words afterCut;

    // InDialog runs the writing inside withProgress and Directly leaves that hook unset. The other
    // two return from the hook without running the writing.
    enum class Writing { InDialog, Directly, DialogCancelled, NoDialog };
    Writing writing = Writing::InDialog;
    bool acceptTooLarge = true, acceptFailure = true;
    int askedTooLarge = 0, askedFailure = 0;
    int16_t failure = 0;

    void SetUp() override { cutWithJournal(); }

    // Also called for each table case, so it resets the answers and the buffer size that the
    // previous case changed.
    void cutWithJournal() {
        doc.setWords(original);
        writing = Writing::InDialog;
        acceptTooLarge = acceptFailure = true;
        doc->undoBufferSize = 100000;
        // The words are saved before the cut, while they are still in the sound. They take 400
        // bytes, well below the limit of 100000.
        ASSERT_EQ(UndoRecorder::record(doc.get(), {{{ORVEL_UNDO_REMOVED, 200, 200}}, 200, "&Undo Cut"}, hooks()),
                  UndoRecording::Recorded);
        ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 200, 399, ORVEL_CUT, nullptr), 0);
        afterCut = doc.words();
        // The recording above has already reported progress, so the counters are cleared last.
        askedTooLarge = askedFailure = progressCalls = 0;
    }

    UndoRecorder::Hooks hooks() {
        UndoRecorder::Hooks h;
        h.acceptTooLarge = [this](SampleDocument *) {
            ++askedTooLarge;
            return acceptTooLarge;
        };
        h.acceptFailure = [this](SampleDocument *, int16_t error) {
            ++askedFailure;
            failure = error;
            return acceptFailure;
        };
        // Decided when the hooks are built, so writing must be set before hooks() is called. The
        // answers are read later, when a hook runs.
        if (writing == Writing::Directly)
            return h;
        h.withProgress = [this](SampleDocument *, const UndoRecorder::Operation &write) -> int16_t {
            // A dialog ended before the writing ran, and one that could not be made.
            if (writing == Writing::DialogCancelled)
                return ORVEL_CANCELLED;
            if (writing == Writing::NoDialog)
                return -1;
            // Returning 1 lets the writing go on.
            return write([](int16_t, int32_t) -> int16_t { return ++progressCalls, 1; });
        };
        return h;
    }
};

// What an Undo replays after the decision and, unless it was refused, the change (words 0..99
// zeroed): the earlier cut's journal, the change's own, or nothing.
TEST_F(UndoRecorderTest, DecidesAndLeavesOnlyAJournalThatFitsTheSound) {
    // Original means the cut's journal was replayed, giving 1000 words again. BeforeChange is the
    // 800-word sound, either restored or never changed. Changed means there was nothing to replay
    // after the change.
    enum class AfterUndo { Original, BeforeChange, Changed };
    // The change saves 100 words of two bytes, so 200 bytes just fit and 199 are too few. A
    // refusal over size comes before the old journal is touched, so "&Undo Cut" still works. After
    // a failure or a cancelled dialog the old journal is gone as well, even though the change is
    // refused.
    struct Case {
        const char *name;
        uint32_t bufferBytes;
        Writing writing;
        bool accept;
        UndoRecording recording;
        const char *undoText;
        AfterUndo afterUndo;
        int askedTooLarge, askedFailure;
    } cases[] = {
        {"fits exactly", 200, Writing::InDialog, true, UndoRecording::Recorded, "&Undo Change", AfterUndo::BeforeChange, 0, 0},
        {"fits, no dialog", 200, Writing::Directly, true, UndoRecording::Recorded, "&Undo Change", AfterUndo::BeforeChange, 0, 0},
        {"too large, accepted", 199, Writing::InDialog, true, UndoRecording::WithoutUndo, ORVEL_CANT_UNDO_TEXT,
         AfterUndo::Changed, 1, 0},
        {"too large, refused", 199, Writing::InDialog, false, UndoRecording::Refused, "&Undo Cut", AfterUndo::Original, 1, 0},
        {"failure, accepted", 200, Writing::NoDialog, true, UndoRecording::WithoutUndo, ORVEL_CANT_UNDO_TEXT,
         AfterUndo::Changed, 0, 1},
        {"failure, refused", 200, Writing::NoDialog, false, UndoRecording::Refused, ORVEL_CANT_UNDO_TEXT,
         AfterUndo::BeforeChange, 0, 1},
        {"cancelled", 200, Writing::DialogCancelled, true, UndoRecording::Refused, ORVEL_CANT_UNDO_TEXT,
         AfterUndo::BeforeChange, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case ended with an Undo, which used up its journal and may have changed the
        // sound.
        cutWithJournal();
        writing = c.writing;
        acceptTooLarge = acceptFailure = c.accept;
        doc->undoBufferSize = c.bufferBytes;

        EXPECT_EQ(UndoRecorder::record(doc.get(), {{{ORVEL_UNDO_OVERWRITTEN, 0, 100}}, 100, "&Undo Change"}, hooks()),
                  c.recording);
        EXPECT_STREQ(doc->undoText, c.undoText);
        EXPECT_EQ(doc->undoMenuFlags, std::string(c.undoText) == ORVEL_CANT_UNDO_TEXT ? 1 : 0);
        EXPECT_EQ(askedTooLarge, c.askedTooLarge);
        EXPECT_EQ(askedFailure, c.askedFailure);
        if (c.askedFailure) {
            // This is the value the hook returns for NoDialog, passed on unchanged.
            EXPECT_EQ(failure, -1);
        }
        if (c.writing == Writing::InDialog && c.recording == UndoRecording::Recorded) {
            EXPECT_GT(progressCalls, 0) << "the saved words report progress";
        }

        Words changed = afterCut;
        // A change accepted without undo is still made; only a refusal skips it.
        if (c.recording != UndoRecording::Refused) {
            const Words zeros(100, 0);
            ASSERT_EQ(ORVELWRITEWORDS(doc.get(), 0, 100, zeros.data()), 0);
            std::fill(changed.begin(), changed.begin() + 100, 0);
        }
        // Returns 0 for an empty journal too, so the sound has to show whether anything was
        // replayed.
        ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
        const Words &expected = c.afterUndo == AfterUndo::Original       ? original
                                : c.afterUndo == AfterUndo::BeforeChange ? afterCut
                                                                         : changed;
        EXPECT_EQ(doc.words(), expected);
    }
}

// The guard of a recorded change puts the sound back when the change fails.
TEST_F(UndoRecorderTest, ItsGuardPutsAFailedChangeBack) {
    {
        orvel::UndoGuard undo = UndoRecorder::begin(doc.get(), {{{ORVEL_UNDO_OVERWRITTEN, 0, 100}}, 100, "&Undo Change"},
                                                    hooks(), {});
        ASSERT_EQ(undo.recording(), UndoRecording::Recorded);
        const Words zeros(100, 0);
        ASSERT_EQ(ORVELWRITEWORDS(doc.get(), 0, 100, zeros.data()), 0);
        undo.fail(true);
    }
    // The result is the sound after the cut, not the original: the new recording replaced the
    // cut's journal, so only the failed change is taken back.
    EXPECT_EQ(doc.words(), afterCut);
    EXPECT_STREQ(doc->undoText, ORVEL_CANT_UNDO_TEXT);
}

} // namespace
