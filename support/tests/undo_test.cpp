/*
 * Checks the undo journal itself: entries are recorded, the sound is changed, and DOUNDO replays
 * them to restore it. A test first writes a START entry, then records what the change will remove,
 * overwrite or add, and only then makes the change, since saved words are read from the current
 * sound. Other tests cover failed and cancelled recordings, damaged entries, the menu text and the
 * size check. Several check the journal's file size, because an empty file means that nothing is
 * left to undo.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_io.h"
#include "test_document.h"

namespace fs = std::filesystem;
using namespace orvel::test;

namespace {

class UndoTest : public ::testing::Test {
protected:
    ScratchDir scratch;

    // Units depend on the type: REMOVED, OVERWRITTEN and LENGTH count words, while ADDED counts
    // frames. The source is the word from which the saved words are read, so ADDED and LENGTH
    // leave it at 0.
    static int16_t record(TestDocument &doc, uint16_t type, uint32_t position, uint32_t count, int32_t source = 0,
                          ProgressCallback cb = nullptr) {
        UndoEntry e{type, position, count};
        return ADDUNDOOPERATION(doc.get(), &e, source, cb);
    }
    static void start(TestDocument &doc) { ASSERT_EQ(record(doc, ORVEL_UNDO_START, 0, 0), 0); }
};

TEST_F(UndoTest, UndoOfACutReinsertsTheWords) {
    Words words = ramp(1000, -500);
    TestDocument doc(scratch.path(), 2, words);
    start(doc);
    ASSERT_EQ(record(doc, ORVEL_UNDO_REMOVED, 200, 200, 200), 0);
    // Ten bytes for the START entry, ten for the REMOVED entry and 200 saved words of two bytes.
    ASSERT_EQ(fs::file_size(doc->undoFileName), 10u + 10u + 400u);
    // The cut takes frames: in stereo, frames 100..199 are the words 200..399 recorded above.
    ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 100, 199, ORVEL_CUT, nullptr), 0);
    ASSERT_EQ(doc->sampleWords, 800u);
    ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
    EXPECT_EQ(doc.words(), words);
    EXPECT_EQ(fs::file_size(doc->undoFileName), 0u);
    // A second undo finds an empty journal.
    ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
    EXPECT_EQ(doc.words(), words);
}

TEST_F(UndoTest, UndoOfAPasteDeletesTheAddedFrames) {
    Words words = ramp(100);
    TestDocument doc(scratch.path(), 1, words);
    writeClip(doc->cutFileName, 1, Words(50, 7));
    start(doc);
    ASSERT_EQ(record(doc, ORVEL_UNDO_ADDED, 10, 50), 0);
    ASSERT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), 10, 0, ORVEL_PASTE, 0, nullptr, nullptr), 0);
    ASSERT_EQ(doc->sampleWords, 150u);
    // These positions are valid in the 150-frame sound but lie past the end once the undo leaves
    // 100 frames, so the selection end and the cursor are both pulled back to 100.
    doc->selStart = 10;
    doc->selEnd = 140;
    doc->cursorPos = 149;
    ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
    EXPECT_EQ(doc.words(), words);
    EXPECT_EQ(doc->selEnd, 100);
    EXPECT_EQ(doc->cursorPos, 100);
}

TEST_F(UndoTest, UndoOfAMixPastTheEnd) {
    // Mix 50 frames at frame 70 of a 100-frame stereo sound: 30 frames overwritten, 20 added.
    Words words = ramp(200, 1000);
    TestDocument doc(scratch.path(), 2, words);
    writeClip(doc->cutFileName, 2, Words(100, 3));
    start(doc);
    // The 30 overwritten frames are words 140..199, hence 60 words from 140. The next entry is in
    // frames: 20 of them added at frame 100.
    ASSERT_EQ(record(doc, ORVEL_UNDO_OVERWRITTEN, 140, 60, 140), 0);
    ASSERT_EQ(record(doc, ORVEL_UNDO_ADDED, 100, 20), 0);
    ASSERT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), 70, 0, ORVEL_MIX, 0, nullptr, nullptr), 0);
    ASSERT_EQ(doc->frames, 120u);
    ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
    EXPECT_EQ(doc.words(), words);
}

TEST_F(UndoTest, UndoOfACropRestoresHeadAndTail) {
    // Runs from -30000 to 29999 without wrapping, so every word is different and a misplaced block
    // cannot go unnoticed.
    Words words = ramp(60000, -30000);
    TestDocument doc(scratch.path(), 1, words);
    start(doc);
    // Head first, then tail at its original position, as replay puts them back in order.
    ASSERT_EQ(record(doc, ORVEL_UNDO_REMOVED, 0, 100, 0), 0);
    ASSERT_EQ(record(doc, ORVEL_UNDO_REMOVED, 40000, 20000, 40000), 0);
    // Keeps 39900 words. Replay puts back the 100 head words first, which makes 40000, so the tail
    // then fits exactly at its recorded position 40000.
    ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 100, 39999, ORVEL_CROP, nullptr), 0);
    ASSERT_EQ(doc->sampleWords, 39900u);
    ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
    EXPECT_EQ(doc.words(), words);
}

TEST_F(UndoTest, LengthEntryAndRefusedTypes) {
    TestDocument doc(scratch.path(), 2, ramp(40));
    start(doc);
    ASSERT_EQ(record(doc, ORVEL_UNDO_LENGTH, 0, 40), 0);
    EXPECT_EQ(record(doc, 6, 0, 1), -3);
    EXPECT_EQ(fs::file_size(doc->undoFileName), 20u) << "a refused type leaves the journal as it was";
    // Only the document's lengths shrink; the file still holds all 40 words. Replay sets the
    // length to 40 words, which is 20 frames in stereo.
    doc->sampleWords = 10;
    doc->frames = 5;
    ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
    EXPECT_EQ(doc->sampleWords, 40u);
    EXPECT_EQ(doc->frames, 20u);

    // A damaged journal with a type of 8 or more stops the replay.
    start(doc);
    {
        // The inner block closes the file before DOUNDO reads it. The bad entry goes to offset 10,
        // right behind the START entry.
        orvel::FileHandle f = orvel::FileHandle::open(doc->undoFileName, orvel::OpenMode::ReadWrite);
        uint8_t bad[10] = {9, 0};
        orvel::fileSeek(f.get(), 10);
        orvel::fileWrite(f.get(), bad, 10);
    }
    EXPECT_EQ(DOUNDO(doc.get(), nullptr), -3);
}

TEST_F(UndoTest, CancelledRecordingEmptiesTheJournalAndLeavesTheData) {
    Words words = ramp(50000);
    TestDocument doc(scratch.path(), 1, words);
    // Stops the recording at its first, second and fourth block; the sound is long enough to reach
    // the fourth.
    for (int cancelAt : {1, 2, 4}) {
        start(doc);
        ProgressProbe::reset(cancelAt);
        EXPECT_EQ(record(doc, ORVEL_UNDO_REMOVED, 0, 50000, 0, ProgressProbe::callback), ORVEL_CANCELLED);
        EXPECT_EQ(fs::file_size(doc->undoFileName), 0u);
        EXPECT_EQ(doc.words(), words);
    }
}

TEST_F(UndoTest, RecordingPastTheEndFails) {
    TestDocument doc(scratch.path(), 1, ramp(10));
    start(doc);
    EXPECT_EQ(record(doc, ORVEL_UNDO_OVERWRITTEN, 0, 100, 0), -2);
    // Even the START entry is gone, so a failed recording leaves nothing to replay.
    EXPECT_EQ(fs::file_size(doc->undoFileName), 0u);
}

TEST_F(UndoTest, RecordingSeesWordsStillInTheCache) {
    TestDocument doc(scratch.path(), 1, ramp(10));
    // The new word may exist only in the cache at this point. If the recording read the file
    // alone, it would save the ramp's 3 and the undo would not bring back 999.
    WriteSampleWord(doc.get(), 3, 0, 999);
    start(doc);
    ASSERT_EQ(record(doc, ORVEL_UNDO_OVERWRITTEN, 0, 10, 0), 0);
    WriteSampleWord(doc.get(), 3, 0, 1);
    ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
    EXPECT_EQ(ReadSampleWord(doc.get(), 3, 0, 0), 999);
}

TEST_F(UndoTest, UndoTextLimitAndFrameWindow) {
    TestDocument doc(scratch.path(), 1);
    EXPECT_EQ(SETUNDOTEXT(doc.get(), std::string(39, 'x').c_str(), 0), 0);
    EXPECT_EQ(std::string(doc->undoText), std::string(39, 'x'));
    EXPECT_EQ(SETUNDOTEXT(doc.get(), std::string(40, 'y').c_str(), 1), -1);
    // The refused text came with flag 1, so a 0 here shows that the call stored nothing.
    EXPECT_EQ(doc->undoMenuFlags, 0);

    // With a frame window the menu item and the frame's notification go through the hooks.
    static std::vector<uint32_t> posted;
    static std::string menuText;
    posted.clear();
    auto &hooks = orvel::support::uiHooks();
    auto saved = hooks;
    hooks.postMessage = [](uintptr_t, uint32_t msg, uintptr_t flags, intptr_t) { posted.push_back(msg << 4 | flags); };
    hooks.setUndoMenuItem = [](uintptr_t, const char *text, uint16_t) {
        menuText = text;
        return menuText != "no edit menu";
    };
    doc->frameWindow = 0x1234;
    EXPECT_EQ(SETUNDOTEXT(doc.get(), "&Undo Cut\tCtrl+Z", 0), 0);
    EXPECT_EQ(SETUNDOTEXT(doc.get(), "no edit menu", 1), -1);
    // Put back before the checks, so the hooks do not stay behind for later tests.
    hooks = saved;
    // Read as message 0x1400 with flags 0. A single element shows that the call whose menu update
    // failed posted nothing.
    EXPECT_EQ(posted, std::vector<uint32_t>{0x14000});
    EXPECT_EQ(std::string(doc->undoText), "&Undo Cut\tCtrl+Z");
}

TEST_F(UndoTest, CheckUndoSizeAsksWhenTooBig) {
    TestDocument doc(scratch.path(), 1);
    doc->undoBufferSize = 100 * 1024;
    // The size is given in words: 51200 words are 102400 bytes, exactly the limit, while 60000
    // words need 120000.
    EXPECT_EQ(CHECKUNDOSIZE(doc.get(), 51200), 0);
    {
        MessageRecorder cancel(ORVEL_IDCANCEL);
        EXPECT_EQ(CHECKUNDOSIZE(doc.get(), 60000), -1);
        EXPECT_EQ(cancel.ids, std::vector<uint16_t>{ORVEL_MSG_UNDO_TOO_BIG});
        EXPECT_EQ(cancel.texts[0], "This operation exceeds the size of the Undo Buffer. You will not be able to undo it.");
    }
    // The cancelling recorder has gone by now and its hooks are restored. With OK the result is 1,
    // meaning go on without undo, and the menu text changes to say so.
    MessageRecorder ok(ORVEL_IDOK);
    EXPECT_EQ(CHECKUNDOSIZE(doc.get(), 60000), 1);
    EXPECT_EQ(std::string(doc->undoText), "Can't &Undo");
    EXPECT_EQ(doc->undoMenuFlags, 1);
}

} // namespace
