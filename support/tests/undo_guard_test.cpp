/*
 * Checks when an UndoGuard keeps a change and when it puts the old sound back. The record hook
 * writes the journal as begin() runs, the test then cuts the sound, and commit(), fail() or the
 * destructor settles the outcome. Each guard lives in an inner block, so its destructor has
 * finished before the results are checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/undo_guard.h"
#include "test_document.h"

using namespace orvel::test;
using orvel::UndoGuard;
using orvel::UndoRecording;

namespace {

// A cut of words 200..399 of a 1000-word mono sound, its journal recorded by the hook.
class UndoGuardTest : public ::testing::Test {
protected:
    // Must be declared before doc, which puts its files in this directory and is destroyed first.
    ScratchDir scratch;
    Words original = ramp(1000, -500);
    TestDocument doc{scratch.path(), 1, original};
    int refreshed = 0;

    UndoGuard::Hooks hooks(UndoRecording answer) {
        UndoGuard::Hooks h;
        // Answers other than Recorded return before the journal is touched. Otherwise it is
        // emptied and receives the 200 words from word 200, which must happen before the cut
        // removes them.
        h.record = [answer](SampleDocument *d) {
            if (answer != UndoRecording::Recorded)
                return answer;
            UndoGuard::emptyJournal(d);
            const UndoEntry removed{ORVEL_UNDO_REMOVED, 200, 200};
            return ADDUNDOOPERATION(d, &removed, 200, nullptr) == 0 ? UndoRecording::Recorded : UndoRecording::WithoutUndo;
        };
        h.refresh = [this](SampleDocument *) { ++refreshed; };
        return h;
    }
    // Both ends are included, so 200 words go and 800 remain.
    int16_t cut() { return CUTFROMTMPFILE(doc.get(), 200, 399, ORVEL_CUT, nullptr); }
    std::string undoText() { return doc->undoText; }
};

TEST_F(UndoGuardTest, ARefusedRecordingIsFalseAndTouchesNothing) {
    {
        UndoGuard undo = UndoGuard::begin(doc.get(), hooks(UndoRecording::Refused));
        EXPECT_FALSE(undo);
    }
    EXPECT_EQ(doc.words(), original);
    EXPECT_EQ(refreshed, 0);
}

TEST_F(UndoGuardTest, AFailureOrAGuardLeftUncommittedPutsTheSoundBack) {
    for (bool explicitFail : {true, false}) {
        SCOPED_TRACE(explicitFail ? "fail(true)" : "destructor");
        // Both passes share one document, so the sound and the counter are set afresh.
        doc.setWords(original);
        refreshed = 0;
        {
            UndoGuard undo = UndoGuard::begin(doc.get(), hooks(UndoRecording::Recorded));
            ASSERT_TRUE(undo);
            ASSERT_EQ(cut(), 0);
            ASSERT_EQ(doc->sampleWords, 800u);
            if (explicitFail)
                undo.fail(true);
        }
        EXPECT_EQ(doc.words(), original);
        EXPECT_EQ(undoText(), ORVEL_CANT_UNDO_TEXT);
        // After fail(true) the destructor still runs; a count of 1 shows that it does not refresh
        // again.
        EXPECT_EQ(refreshed, 1);
    }
}

TEST_F(UndoGuardTest, ACommittedChangeKeepsItsJournalForUndo) {
    {
        UndoGuard undo = UndoGuard::begin(doc.get(), hooks(UndoRecording::Recorded));
        ASSERT_EQ(cut(), 0);
        undo.commit();
    }
    EXPECT_EQ(doc->sampleWords, 800u);
    EXPECT_EQ(refreshed, 0);
    ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
    EXPECT_EQ(doc.words(), original);
}

TEST_F(UndoGuardTest, AFailureThatChangedNothingEmptiesTheJournalInsteadOfReplayingIt) {
    {
        UndoGuard undo = UndoGuard::begin(doc.get(), hooks(UndoRecording::Recorded));
        // Nothing was cut yet, so replaying the journal would insert words 200..399 a second time
        // and give 1200 words.
        undo.fail(false);
    }
    EXPECT_EQ(doc.words(), original);
    // A later Undo finds nothing to apply to the untouched sound.
    ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
    EXPECT_EQ(doc.words(), original);
}

TEST_F(UndoGuardTest, AReplayThatFailsKeepsUndoAvailable) {
    UndoGuard::Hooks h = hooks(UndoRecording::Recorded);
    // Stands in for a replay that fails. The cut then stays in place, and the journal and menu
    // text must survive so that the DOUNDO below can still restore the sound.
    h.restore = [](SampleDocument *) -> int16_t { return -2; };
    {
        UndoGuard undo = UndoGuard::begin(doc.get(), std::move(h));
        ASSERT_EQ(cut(), 0);
        SETUNDOTEXT(doc.get(), "&Undo Cut", 0);
    }
    EXPECT_EQ(undoText(), "&Undo Cut");
    EXPECT_EQ(refreshed, 1);
    ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
    EXPECT_EQ(doc.words(), original);
}

} // namespace
