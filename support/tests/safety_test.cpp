// Data safety: a full disk and a cancel at any block never leave a document whose lengths describe
// data that is not there, and the undo journal always brings the sound back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>

#include "support/store_internal.h"
#include "test_document.h"

namespace fs = std::filesystem;
using namespace orvel::test;

namespace {

// An edit as the editor runs it: the undo recording, then the operation.
struct Edit {
    const char *name;
    // The journal entry copies words out of the sound, so this runs while they are still there;
    // calling it after run would save the wrong words or none.
    std::function<void(TestDocument &)> recordUndo;
    std::function<int16_t(TestDocument &, ProgressCallback)> run;
    bool keepsPartialWork; // a cancel may leave blocks done (the journal undoes them)
    bool editCommand = true; // recorded and run as the editor's edit commands are
};

// Begins a fresh journal, so a later DOUNDO takes back just what is recorded from here on. The
// ASSERT leaves only this helper when it fails, so the calling test carries on with the failure
// noted.
void startJournal(TestDocument &doc) {
    UndoEntry e{ORVEL_UNDO_START, 0, 0};
    ASSERT_EQ(ADDUNDOOPERATION(doc.get(), &e, 0, nullptr), 0);
}
// Units depend on the type: removed and overwritten entries count words, added entries count
// frames. In a stereo document, frames 10 to 19 are position 20, count 20 for a removal but
// position 10, count 10 for an addition. The source is the word in the sound where the saved data
// begins.
void recordEntry(TestDocument &doc, uint16_t type, uint32_t position, uint32_t count, int32_t source = 0) {
    UndoEntry e{type, position, count};
    ASSERT_EQ(ADDUNDOOPERATION(doc.get(), &e, source, nullptr), 0);
}

// Rewrites the stored width in the clip's header.
void patchStoredBits(TestDocument &doc, uint16_t bits) {
    // The header is read, changed in one field and written back whole. Opening with both in and
    // out keeps the file from being truncated, so the clip's words after the header stay.
    Clip clip = readClip(doc->cutFileName);
    clip.header.storedBits = bits;
    std::vector<uint8_t> image(ORVEL_CLIP_HEADER_SIZE);
    orvelClipHeaderWrite(&clip.header, image.data());
    std::fstream f(doc->cutFileName, std::ios::binary | std::ios::in | std::ios::out);
    f.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
}

// Mono sound of 50000 words; the clip holds 40000 words.
std::vector<Edit> edits() {
    // The ranges given to CUTFROMTMPFILE include both ends, so 100 to 30099 is 30000 words. The
    // other edits grow the sound: insert and paste by 40000 words, blanks by 70000, and mix by the
    // 20000 that hang over the end.
    return {
        {"cut", [](TestDocument &d) { recordEntry(d, ORVEL_UNDO_REMOVED, 100, 30000, 100); },
         [](TestDocument &d, ProgressCallback cb) { return CUTFROMTMPFILE(d.get(), 100, 30099, ORVEL_CUT, cb); }, false},
        {"crop", [](TestDocument &d) {
             // Crop keeps words 100 to 40099 and drops two pieces, so it needs two entries,
             // replayed in this order. The kept 40000 words plus the 100 of the head make 40100,
             // which is just where the tail then has to go.
             recordEntry(d, ORVEL_UNDO_REMOVED, 0, 100, 0);
             recordEntry(d, ORVEL_UNDO_REMOVED, 40100, 9900, 40100);
         },
         [](TestDocument &d, ProgressCallback cb) { return CUTFROMTMPFILE(d.get(), 100, 40099, ORVEL_CROP, cb); }, false},
        {"insert", [](TestDocument &d) { recordEntry(d, ORVEL_UNDO_ADDED, 5, 40000); },
         [](TestDocument &d, ProgressCallback cb) { return INSERTSPACEINTMPFILE(d.get(), 5, 40000, cb); }, false, false},
        {"blanks", [](TestDocument &d) { recordEntry(d, ORVEL_UNDO_LENGTH, 0, 50000); },
         [](TestDocument &d, ProgressCallback cb) { return ADDBLANKSTOTMPFILE(d.get(), 70000, cb); }, false, false},
        {"paste", [](TestDocument &d) { recordEntry(d, ORVEL_UNDO_ADDED, 1000, 40000); },
         [](TestDocument &d, ProgressCallback cb) {
             // A null file name and header select the document's own clipboard file, and the 0
             // after the position sets no limit on the length.
             return WRITECUTFILETOTMPFILE(nullptr, nullptr, d.get(), 1000, 0, ORVEL_PASTE, 0, nullptr, cb);
         },
         true},
        {"mix", [](TestDocument &d) {
             // From word 30000 the clip covers the last 20000 words of the sound, which must be
             // saved, and then runs 20000 words past the end, which undo only has to take away
             // again.
             recordEntry(d, ORVEL_UNDO_OVERWRITTEN, 30000, 20000, 30000);
             recordEntry(d, ORVEL_UNDO_ADDED, 50000, 20000);
         },
         [](TestDocument &d, ProgressCallback cb) {
             return WRITECUTFILETOTMPFILE(nullptr, nullptr, d.get(), 30000, 0, ORVEL_MIX, 0, nullptr, cb);
         },
         true},
    };
}

class SafetyTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    // The values climb by one from -25000 to 24999, so no two words are equal and data shifted by
    // even one word shows up in a comparison.
    Words original = ramp(50000, -25000);
    Words clip = ramp(40000, 7, 0);

    // A word takes two bytes, so 50000 words need at least 100000 bytes. The file may be longer,
    // because shrinking the sound does not shorten it. The second check catches a word count that
    // was updated without its frame count.
    void expectConsistent(TestDocument &doc) {
        EXPECT_GE(doc.fileBytes().size(), 2u * doc->sampleWords) << "the lengths describe data that is not there";
        EXPECT_EQ(doc->frames * doc->channels, doc->sampleWords);
    }
};

// Each edit is run again and again on a fresh document, cancelled one block later every time,
// until a run gets through without reaching the cancel. This visits every point where the edit
// asks whether to go on.
TEST_F(SafetyTest, CancelAtEveryBlock) {
    for (const auto &edit : edits()) {
        SCOPED_TRACE(edit.name);
        // There is no upper bound here: the loop ends through reachedEnd, once the number asked
        // for exceeds the blocks the edit reports.
        for (int cancelAt = 1;; ++cancelAt) {
            SCOPED_TRACE(cancelAt);
            TestDocument doc(scratch.path(), 1, original);
            writeClip(doc->cutFileName, 1, clip);
            // The order matters: the journal has to be started and filled from the untouched sound
            // before the edit moves anything.
            startJournal(doc);
            edit.recordUndo(doc);
            ProgressProbe::reset(cancelAt);
            int16_t r = edit.run(doc, ProgressProbe::callback);
            // Fewer blocks than cancelAt means that the cancel was never given. A cancel given at
            // the last blocks may still end in 0, which is why both results are accepted below.
            bool reachedEnd = ProgressProbe::blocks < cancelAt;
            ASSERT_TRUE(r == 0 || r == ORVEL_CANCELLED) << r;
            expectConsistent(doc);
            // Cut, crop, insert and blanks have to be all or nothing under a cancel, even before
            // the journal is used.
            if (r == ORVEL_CANCELLED && !edit.keepsPartialWork) {
                EXPECT_EQ(doc.words(), original);
            }
            // A cancelled insert or blanks is not undone: its entry speaks of words that did not
            // go in, and the sound was already compared with the original above.
            if (r == 0 || edit.editCommand) {
                // The journal recorded before the edit undoes it however far it got, and an
                // edit that did not happen leaves nothing to undo.
                ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
                EXPECT_EQ(doc.words(), original);
            }
            // Leaving only here lets the run that was not cancelled pass through the same checks,
            // including its undo.
            if (reachedEnd) break;
        }
    }
}

// An undo that is cancelled must leave the sound as the delete left it and keep its journal, so
// that a second undo can still do the whole job. An undo that was not cancelled must have restored
// everything.
TEST_F(SafetyTest, CancelledUndoReplayChangesNothingOrFinishes) {
    // A cancel point beyond the last block of the replay simply lets the undo run to its end, and
    // the final comparison covers that case too.
    for (int cancelAt = 1; cancelAt < 12; ++cancelAt) {
        TestDocument doc(scratch.path(), 1, original);
        startJournal(doc);
        recordEntry(doc, ORVEL_UNDO_REMOVED, 100, 30000, 100);
        ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 100, 30099, ORVEL_DELETE, nullptr), 0);
        Words afterCut = doc.words();
        ProgressProbe::reset(cancelAt);
        int16_t r = DOUNDO(doc.get(), ProgressProbe::callback);
        if (r == ORVEL_CANCELLED) {
            EXPECT_EQ(doc.words(), afterCut);
            ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0) << "the journal is still there";
        }
        EXPECT_EQ(doc.words(), original) << cancelAt;
    }
}

// A replay that breaks off remembers how far it came. Starting over from the first entry would
// insert the 100 head words again and give 40200 words in the first case; opening the tail's gap
// again would give 59900 in the second.
TEST_F(SafetyTest, UndoThatFailsHalfwayIsNotAppliedTwice) {
    // Undo of a crop puts back the head, then the tail; the journal ends early: inside the tail's
    // header (an incomplete header ends the replay) or inside its words, after its gap is open.
    struct Case {
        // The start entry and each entry header take 10 bytes, and the 100 words of the head take
        // 200. So 225 bytes end five bytes into the tail's header, and 1230 bytes end after 500 of
        // the tail's 9900 words.
        long long journalBytes;
        int16_t result;
        // 40000 words are left by the crop and the head makes 40100. In the second case the gap of
        // 9900 for the tail is already open, which makes 50000.
        uint32_t wordsAfterFailure;
    } cases[] = {{10 + 10 + 200 + 5, 0, 40100}, {10 + 10 + 200 + 10 + 1000, -2, 50000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.journalBytes);
        MessageRecorder messages;
        TestDocument doc(scratch.path(), 1, original);
        startJournal(doc);
        recordEntry(doc, ORVEL_UNDO_REMOVED, 0, 100, 0);
        recordEntry(doc, ORVEL_UNDO_REMOVED, 40100, 9900, 40100);
        ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 100, 40099, ORVEL_CROP, nullptr), 0);
        // The journal is shortened after the crop, so that recording and edit both succeed and
        // only the replay meets the damage.
        fs::resize_file(doc->undoFileName, c.journalBytes);
        int16_t first = DOUNDO(doc.get(), nullptr);
        EXPECT_EQ(first, c.result);
        Words afterFirst = doc.words();
        EXPECT_EQ(doc->sampleWords, c.wordsAfterFailure);
        // Words from 40100 on are left out of this comparison, since the second case has put back
        // only part of them.
        EXPECT_TRUE(std::equal(original.begin(), original.begin() + 40100, afterFirst.begin())) << "the head is back";
        EXPECT_EQ(DOUNDO(doc.get(), nullptr), first) << "the same entry fails again";
        EXPECT_EQ(doc.words(), afterFirst) << "and nothing before it is applied twice";
        expectConsistent(doc);
    }
}

// The entry is in the journal before the edit fails, so a failed edit has to drop it. Replaying it
// anyway would remove 10 words that were never added, giving 49990, or insert 10 that were never
// cut, giving 50010.
TEST_F(SafetyTest, AnEditThatDidNotHappenLeavesNothingToUndo) {
    MessageRecorder messages;
    struct Case {
        const char *name;
        // Runs after the entry is recorded; with a write budget of 0 the recording itself could
        // not succeed.
        std::function<void(TestDocument &)> spoil; // what makes the edit fail before it starts
        uint16_t type;
        std::function<int16_t(TestDocument &)> run;
    } cases[] = {
        {"paste of 8-bit words", [](TestDocument &d) { writeClip(d->cutFileName, 1, Words(10, 1)), patchStoredBits(d, 8); },
         ORVEL_UNDO_ADDED,
         [](TestDocument &d) { return WRITECUTFILETOTMPFILE(nullptr, nullptr, d.get(), 10, 0, ORVEL_PASTE, 0, nullptr, nullptr); }},
        {"paste without a clip", [](TestDocument &d) { fs::remove(d->cutFileName); }, ORVEL_UNDO_ADDED,
         [](TestDocument &d) { return WRITECUTFILETOTMPFILE(nullptr, nullptr, d.get(), 10, 0, ORVEL_PASTE, 0, nullptr, nullptr); }},
        {"paste on a full disk", [](TestDocument &) { orvel::support::ioFaults().writeBudget = 0; }, ORVEL_UNDO_ADDED,
         [](TestDocument &d) { return WRITECUTFILETOTMPFILE(nullptr, nullptr, d.get(), 10, 0, ORVEL_PASTE, 0, nullptr, nullptr); }},
        {"cut on a full disk", [](TestDocument &) { orvel::support::ioFaults().writeBudget = 0; }, ORVEL_UNDO_REMOVED,
         [](TestDocument &d) { return CUTFROMTMPFILE(d.get(), 10, 19, ORVEL_CUT, nullptr); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDocument doc(scratch.path(), 1, original);
        writeClip(doc->cutFileName, 1, Words(10, 1));
        startJournal(doc);
        recordEntry(doc, c.type, 10, 10, 10);
        c.spoil(doc);
        // The result is not looked at here; what counts is the state of the journal, seen through
        // the undo below.
        c.run(doc);
        // The replay may have to write, so the injected fault is lifted before it.
        orvel::support::ioFaults() = {};
        ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
        EXPECT_EQ(doc.words(), original);
    }

    // Replicate runs several replaces under one journal: one that fails keeps what undoes the others.
    TestDocument doc(scratch.path(), 1, original);
    writeClip(doc->cutFileName, 1, Words(10, 1));
    startJournal(doc);
    // One entry covers words 0 to 19, the targets of both replaces of 10 words below. The first
    // changes words 0 to 9, so when the second fails its journal must stay or those words could
    // not be brought back.
    recordEntry(doc, ORVEL_UNDO_OVERWRITTEN, 0, 20, 0);
    ASSERT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), 0, 10, ORVEL_REPLACE, 0, nullptr, nullptr), 0);
    fs::remove(doc->cutFileName);
    EXPECT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), 10, 10, ORVEL_REPLACE, 0, nullptr, nullptr), ORVEL_ERR_CLIP_OPEN);
    ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
    EXPECT_EQ(doc.words(), original);
}

// A disk that fills up: a small tmpfs when the test may mount one, else the store's writes come
// back short once a budget is spent.
class FullDiskTest : public SafetyTest, public ::testing::WithParamInterface<bool> {
protected:
    // Folder for all of the document's files. It is either a plain folder inside the scratch
    // folder or the mount point of the tmpfs.
    fs::path disk;
    // Tells TearDown whether there is something to unmount and fillUp which way to use up the
    // space.
    bool mounted = false;

    void SetUp() override {
        disk = scratch.path() / "disk";
        fs::create_directories(disk);
        if (GetParam()) {
            // Mounting needs privileges that a test run often lacks. TearDown still runs after a
            // skip, and finds mounted false. The 256 KB hold the 100000 bytes of a 50000-word
            // sound and a 40000-word clip, with some room left.
            if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
                GTEST_SKIP() << "cannot mount a tmpfs here; the injected variant covers the same paths";
            mounted = true;
        }
    }
    // The faults are global to the process and are cleared first, before any check can leave the
    // function early.
    void TearDown() override {
        orvel::support::ioFaults() = {};
        // Detached even while busy: the store keeps its lock file in the folder open for as long
        // as the process runs.
        if (!mounted) return;
        EXPECT_EQ(::umount2(disk.c_str(), MNT_DETACH), 0) << disk;
        struct stat here {}, parent {};
        ASSERT_EQ(::stat(disk.c_str(), &here), 0);
        ASSERT_EQ(::stat(disk.parent_path().c_str(), &parent), 0);
        // A mounted file system has a device number of its own. Once it is detached, the path
        // shows the plain folder again, which lies on the same device as its parent.
        EXPECT_EQ(here.st_dev, parent.st_dev) << "the small disk is still mounted at " << disk;
    }
    // From now on the disk holds little more than what is there.
    void fillUp() {
        // The budget of 20000 bytes matches the room given back in the tmpfs variant, so both fail
        // partway through a longer write instead of at the first byte. Documents and clips must be
        // made before this call.
        if (!mounted) {
            orvel::support::ioFaults().writeBudget = 20000;
            return;
        }
        std::vector<char> junk(4096, 1);
        std::ofstream filler(disk / "filler", std::ios::binary);
        // Flushing after each 4096 bytes makes a full disk show at once, instead of leaving the
        // failure in the stream's buffer.
        while (filler.write(junk.data(), static_cast<std::streamsize>(junk.size())) && filler.flush()) {
        }
        filler.close();
        // Give back a little room, so that some writes succeed before the disk is full again.
        fs::resize_file(disk / "filler", fs::file_size(disk / "filler") - 20000);
    }
};

// Each edit tested here has to grow the file by more than the 20000 bytes left: insert and paste
// by 80000, blanks by 140000 and mix by 40000. As no word may change, the growth has to come
// before any mixing.
TEST_P(FullDiskTest, EveryEditFailsCleanly) {
    for (const auto &edit : edits()) {
        SCOPED_TRACE(edit.name);
        if (std::string(edit.name) == "cut" || std::string(edit.name) == "crop") continue; // no growth, see below
        // The filler of the previous round would leave no room for the next document. On the first
        // round there is none, and removing a missing file is no error.
        fs::remove(disk / "filler");
        orvel::support::ioFaults() = {};
        MessageRecorder messages;
        TestDocument doc(disk, 1, original);
        Words before = doc.words();
        writeClip(doc->cutFileName, 1, clip);
        startJournal(doc);
        fillUp();
        int16_t r = edit.run(doc, nullptr);
        EXPECT_LT(r, 0);
        // A full disk must not look like a cancel by the user, which callers may pass over in
        // silence.
        EXPECT_NE(r, ORVEL_CANCELLED);
        expectConsistent(doc);
        EXPECT_EQ(doc.words(), before) << "a failed growth leaves the sound as it was";
        orvel::support::ioFaults() = {};
    }
}

// The clip needs 80000 bytes and its header, far more than is left. It has to be complete before
// the words leave the sound, so a failure here costs neither the words nor the previous clip.
TEST_P(FullDiskTest, CutKeepsTheOldClipAndTheSound) {
    MessageRecorder messages;
    TestDocument doc(disk, 1, ramp(50000, -25000));
    Words before = doc.words();
    writeClip(doc->cutFileName, 1, {1, 2, 3});
    fillUp();
    EXPECT_EQ(CUTFROMTMPFILE(doc.get(), 0, 39999, ORVEL_CUT, nullptr), ORVEL_ERR_CLIP_WRITE);
    EXPECT_EQ(messages.ids, std::vector<uint16_t>{ORVEL_MSG_CLIP_WRITE});
    orvel::support::ioFaults() = {};
    EXPECT_EQ(doc.words(), before);
    EXPECT_EQ(readClip(doc->cutFileName).words, (Words{1, 2, 3}));
    // The trailing dot in the search keeps the clipboard file itself, ORVELCUT.TMP, from matching;
    // only names with something added after it are caught.
    for (const auto &entry : fs::directory_iterator(disk))
        EXPECT_EQ(entry.path().filename().string().find("ORVELCUT.TMP."), std::string::npos) << "no half-written clip is left";
}

// Saving 30000 words takes 60000 bytes, and the conversion to stereo needs as many again for the
// second channel, so neither fits.
TEST_P(FullDiskTest, UndoRecordingAndChannelConversionFailCleanly) {
    TestDocument doc(disk, 1, ramp(30000));
    Words before = doc.words();
    startJournal(doc);
    fillUp();
    UndoEntry e{ORVEL_UNDO_REMOVED, 0, 30000};
    EXPECT_EQ(ADDUNDOOPERATION(doc.get(), &e, 0, nullptr), -3);
    EXPECT_EQ(fs::file_size(doc->undoFileName), 0u) << "a failed recording leaves an empty journal";
    EXPECT_EQ(MONOTOSTEREOCONVERT(doc.get(), 0), -1);
    // The channel count may change only once the converted data is in place; a 2 here would make
    // mono data read as stereo.
    EXPECT_EQ(doc->channels, 1);
    orvel::support::ioFaults() = {};
    EXPECT_EQ(doc.words(), before);
    expectConsistent(doc);
}

TEST_P(FullDiskTest, CachedWordsReachTheFileWhenTheSoundFits) {
    // The cache near the end of the sound reaches past it; only the sound's own words must land.
    TestDocument doc(disk, 1, ramp(30000));
    // Changes the last word of the sound, in the cache only. The disk is filled before the flush,
    // which then has to manage within the 60000 bytes the file already has; going beyond them
    // would mean growing it.
    WriteSampleWord(doc.get(), 29999, 0, -7);
    fillUp();
    FlushSampleCache(doc.get());
    EXPECT_FALSE(doc->cacheDirty);
    orvel::support::ioFaults() = {};
    Words expected = ramp(30000);
    expected[29999] = -7;
    EXPECT_EQ(doc.words(), expected);

}

// The injected variant needs no privileges and so can run where the tmpfs one is skipped.
INSTANTIATE_TEST_SUITE_P(Disk, FullDiskTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? std::string("Tmpfs") : std::string("Injected"); });

// Random cut, paste, mix and undo against a model held in memory.
TEST_F(SafetyTest, RandomEditsMatchAModel) {
    for (uint16_t channels : {1, 2}) {
        // A fixed seed for each channel count repeats the same edits on every run, so the step
        // number in the trace is enough to find a failure again.
        std::mt19937 rng(1234 + channels);
        auto pick = [&](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng); };
        Words model = ramp(30000, -15000);
        TestDocument doc(scratch.path(), channels, model);
        // The clip mirrors the clipboard file, which later edits and undo leave alone. One earlier
        // state is enough, since every edit starts a new journal.
        Words clip, beforeLast;
        // Cleared by an undo: a second one in a row, or one before the first edit, has to return 0
        // and change nothing.
        bool canUndo = false;
        for (int step = 0; step < 60; ++step) {
            long frames = static_cast<long>(model.size()) / channels;
            int op = static_cast<int>(pick(0, 4));
            SCOPED_TRACE(testing::Message() << "channels " << channels << " step " << step << " op " << op);
            if (op == 0 && frames > 1) { // cut
                // Takes between 1 and 20001 frames, both ends included, hence the + 1 in the
                // counts below. It may empty the sound.
                long a = pick(0, frames - 1), b = pick(a, std::min(frames - 1, a + 20000));
                startJournal(doc);
                recordEntry(doc, ORVEL_UNDO_REMOVED, static_cast<uint32_t>(a * channels),
                            static_cast<uint32_t>((b - a + 1) * channels), static_cast<int32_t>(a * channels));
                beforeLast = model;
                ASSERT_EQ(CUTFROMTMPFILE(doc.get(), a, b, ORVEL_CUT, nullptr), 0);
                clip.assign(model.begin() + a * channels, model.begin() + (b + 1) * channels);
                model.erase(model.begin() + a * channels, model.begin() + (b + 1) * channels);
                canUndo = true;
            } else if (op == 1 && !clip.empty()) { // paste
                // The frame count itself is a valid position and means appending.
                long at = pick(0, frames);
                startJournal(doc);
                recordEntry(doc, ORVEL_UNDO_ADDED, static_cast<uint32_t>(at), static_cast<uint32_t>(clip.size() / channels));
                beforeLast = model;
                ASSERT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), at, 0, ORVEL_PASTE, 0, nullptr, nullptr), 0);
                model.insert(model.begin() + at * channels, clip.begin(), clip.end());
                canUndo = true;
            } else if (op == 2 && !clip.empty()) { // mix, maybe past the end
                long at = pick(0, frames);
                // Example in stereo: with 1000 words of sound, a clip of 300 and frame 450, 1000 -
                // 900 = 100 words are overwritten and 200 added, recorded as 100 frames from frame
                // 500.
                long overwritten = std::min<long>(static_cast<long>(clip.size()), static_cast<long>(model.size()) - at * channels);
                long added = static_cast<long>(clip.size()) - overwritten;
                startJournal(doc);
                if (overwritten > 0)
                    recordEntry(doc, ORVEL_UNDO_OVERWRITTEN, static_cast<uint32_t>(at * channels),
                                static_cast<uint32_t>(overwritten), static_cast<int32_t>(at * channels));
                if (added > 0) recordEntry(doc, ORVEL_UNDO_ADDED, static_cast<uint32_t>(frames), static_cast<uint32_t>(added / channels));
                beforeLast = model;
                ASSERT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), at, 0, ORVEL_MIX, 0, nullptr, nullptr), 0);
                // Growing with zeros first lets the overhang be mixed like the rest: clip plus
                // silence is the clip. The maximum keeps the length when the clip ends inside the
                // sound.
                model.resize(std::max(model.size(), static_cast<std::size_t>(at * channels) + clip.size()), 0);
                for (std::size_t i = 0; i < clip.size(); ++i) {
                    // The sum is made in 32 bits and then limited, so 20000 + 20000 gives 32767
                    // and does not wrap round.
                    int32_t v = model[at * channels + i] + clip[i];
                    model[at * channels + i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
                }
                canUndo = true;
            } else if (op == 4 && !clip.empty()) { // envelope, often reaching past the end
                // The position lies within one clip length of the end, so the clip often hangs
                // over. At the very end nothing is left to shape, no entry is recorded and the
                // call answers that nothing was done.
                long at = pick(std::max<long>(0, frames - static_cast<long>(clip.size()) / channels), frames);
                long shaped = std::min<long>(static_cast<long>(clip.size()), static_cast<long>(model.size()) - at * channels);
                // Only the words it overwrites: the envelope never adds frames.
                startJournal(doc);
                if (shaped > 0)
                    recordEntry(doc, ORVEL_UNDO_OVERWRITTEN, static_cast<uint32_t>(at * channels),
                                static_cast<uint32_t>(shaped), static_cast<int32_t>(at * channels));
                beforeLast = model;
                ASSERT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), at, 0, ORVEL_ENVELOPE, 0, nullptr, nullptr),
                          shaped > 0 ? ORVEL_OK : ORVEL_NOTHING_DONE);
                for (long i = 0; i < shaped; ++i) {
                    // The sound's magnitude scales the clip, with 32767 as full level. The
                    // magnitude of -32768 is limited to it, so the gain does not exceed one.
                    int64_t m = std::abs(static_cast<int32_t>(model[at * channels + i]));
                    int64_t p = static_cast<int64_t>(clip[i]) * std::min<int64_t>(m, 32767);
                    // Division cuts toward zero, so half the divisor is added with the sign of the
                    // product to round to nearest. Clip 1000 and sound -16384 give (16384000 +
                    // 16383) / 32767 = 500.
                    model[at * channels + i] = static_cast<int16_t>(p < 0 ? (p - 16383) / 32767 : (p + 16383) / 32767);
                }
                canUndo = shaped > 0;
            } else if (op == 3) { // undo
                ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
                if (canUndo) model = beforeLast;
                canUndo = false;
            }
            // Comparing after every step, even one whose operation was skipped, pins a difference
            // to the step that caused it.
            ASSERT_EQ(doc.words(), model);
            ASSERT_EQ(doc->frames * channels, doc->sampleWords);
        }
    }
}

} // namespace
