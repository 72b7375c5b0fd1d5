/*
 * Tests the working-file store: temporary names, the sample cache, growing and opening gaps,
 * cutting to the clipboard file and writing a clip back in each mode. A document keeps its 16-bit
 * words in a data file and its lengths in a record, and the tests compare both after each
 * operation. A cut writes a clip with a header, and the write-back reads that header to decide
 * whether and how the words fit. Positions passed to the calls are in frames for cuts and clips,
 * and in words for blanks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "smpconv.h"
#include "platform/endian.h"
#include "support/store_internal.h"
#include "test_document.h"

namespace fs = std::filesystem;
using namespace orvel::test;

namespace {

class StoreTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    // Ends in a slash so that a file name can be appended and compared as a full path.
    std::string dir() const { return scratch.path().string() + "/"; }
};

// ---- Names and files ----

TEST_F(StoreTest, MakeTmpNamesPicksTheFirstFreeNumber) {
    // Both documents must be alive together: the first one's files occupy number 000 and push the
    // second to 001. The clipboard file has no number, so the documents share it.
    TestDocument first(scratch.path(), 1);
    TestDocument second(scratch.path(), 1);
    EXPECT_EQ(std::string(first->dataFileName), dir() + "ORVEL000.TMP");
    EXPECT_EQ(std::string(first->undoFileName), dir() + "OUNDO000.TMP");
    EXPECT_EQ(std::string(second->dataFileName), dir() + "ORVEL001.TMP");
    EXPECT_EQ(std::string(second->undoFileName), dir() + "OUNDO001.TMP");
    EXPECT_EQ(std::string(second->cutFileName), dir() + "ORVELCUT.TMP");
    EXPECT_TRUE(fs::exists(second->undoFileName));
    EXPECT_FALSE(fs::exists(second->cutFileName)) << "the clipboard file is made by the first cut, not here";
}

TEST_F(StoreTest, UnusableTmpDirFallsBackSilently) {
    ::setenv("TMPDIR", scratch.path().c_str(), 1);
    MessageRecorder messages;
    scratch.setTmpDir("/no/such/dir");
    SampleDocument doc{};
    ASSERT_EQ(MAKETMPNAMES(0, &doc, "Orvel 2.0"), 0);
    EXPECT_TRUE(messages.ids.empty());
    EXPECT_EQ(std::string(doc.dataFileName), dir() + "ORVEL000.TMP") << "TMPDIR, not the program's folder";
    // This record was filled directly instead of through TestDocument, so the test removes its
    // files itself.
    CLEANUPFILES(0, &doc, "OrvelFrame", 1);
    ::unsetenv("TMPDIR");
}

// A checkOnly answer of 0 stands for another running copy. Then the document's own files go, but
// the clipboard file stays for the other copy, and the result is 0.
TEST_F(StoreTest, CleanupDeletesTheClipboardFileOnlyWhenNoOtherCopyRuns) {
    TestDocument doc(scratch.path(), 1, ramp(10));
    ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 0, 4, ORVEL_COPY, nullptr), 0);
    auto &hooks = orvel::support::uiHooks();
    auto saved = hooks;
    hooks.checkOnly = [](uintptr_t, const char *) -> int16_t { return 0; };
    SampleDocument copy = *doc.get();
    EXPECT_EQ(CLEANUPFILES(0, &copy, "OrvelFrame", 0), 0);
    EXPECT_TRUE(fs::exists(copy.cutFileName));
    EXPECT_FALSE(fs::exists(copy.dataFileName));
    hooks = saved;
    // The data file is already gone by now; the call still has to remove the clipboard file and
    // report 1.
    EXPECT_EQ(CLEANUPFILES(0, &copy, "OrvelFrame", 0), 1);
    EXPECT_FALSE(fs::exists(copy.cutFileName));
}

// ---- Cache ----

TEST_F(StoreTest, SingleSamplesGoThroughTheCache) {
    Words words = ramp(40000, -20000);
    TestDocument doc(scratch.path(), 2, words);
    // Frame 3, channel 1 of a stereo sound is word 3 * 2 + 1 = 7.
    EXPECT_EQ(ReadSampleWord(doc.get(), 3, 1, 0), words[7]);
    EXPECT_EQ(ReadSampleWord(doc.get(), 19999, 0, 0), words[39998]);
    EXPECT_EQ(doc->cacheStart % 4, 0);
    WriteSampleWord(doc.get(), 5, 0, 1234);
    WriteSampleWord(doc.get(), 19000, 1, -5); // outside the cache: the dirty block goes back first
    EXPECT_TRUE(doc->cacheDirty);
    // Frame 5, channel 0 is word 10, and frame 19000, channel 1 is word 38001. The first change
    // must have reached the file when its block left the cache, the second when the words are read
    // back.
    words[10] = 1234;
    words[38001] = -5;
    EXPECT_EQ(doc.words(), words);
    EXPECT_FALSE(doc->cacheDirty);
}

// ---- Blanks, growth, gaps ----

TEST_F(StoreTest, AddBlanksAppendsSilence) {
    TestDocument doc(scratch.path(), 2, ramp(6, 1));
    ProgressProbe::reset();
    ASSERT_EQ(ADDBLANKSTOTMPFILE(doc.get(), 40000, ProgressProbe::callback), 0);
    Words expected = ramp(6, 1);
    expected.resize(40006, 0);
    EXPECT_EQ(doc.words(), expected);
    EXPECT_EQ(doc->frames, 20003u);
    // The 40000 words are 80000 bytes. In blocks of 32768 that is two full ones and a rest of
    // 14464, so the first value is 2 and three blocks are reported.
    EXPECT_EQ(ProgressProbe::values.front(), 80000 / 32768);
    EXPECT_EQ(ProgressProbe::blocks, 3);
}

TEST_F(StoreTest, InsertSpaceOpensAGapAndKeepsTheTail) {
    Words words = ramp(50000, -25000);
    struct Case {
        int32_t position, count;
    } cases[] = {{0, 7}, {1, 16384}, {49990, 3}, {50000, 5}, {12345, 40000}};
    for (auto c : cases) {
        TestDocument doc(scratch.path(), 1, words);
        ASSERT_EQ(INSERTSPACEINTMPFILE(doc.get(), c.position, c.count, nullptr), 0);
        Words got = doc.words();
        ASSERT_EQ(got.size(), words.size() + c.count);
        EXPECT_TRUE(std::equal(words.begin(), words.begin() + c.position, got.begin())) << c.position;
        // The gap's own words are not compared, only what lies on either side of it.
        EXPECT_TRUE(std::equal(words.begin() + c.position, words.end(), got.begin() + c.position + c.count)) << c.position;
    }
}

TEST_F(StoreTest, InsertAtTheEndOnlyGrowsTheFile) {
    TestDocument doc(scratch.path(), 1, ramp(100));
    ProgressProbe::reset();
    ASSERT_EQ(INSERTSPACEINTMPFILE(doc.get(), 100, 20, ProgressProbe::callback), 0);
    EXPECT_EQ(doc->sampleWords, 120u);
    EXPECT_GE(doc.fileBytes().size(), 240u);
    EXPECT_EQ(ProgressProbe::blocks, 1) << "one growth block, no move";
}

TEST_F(StoreTest, InsertOutsideTheSoundIsRefused) {
    TestDocument doc(scratch.path(), 1, ramp(100));
    // Position 100 is the end and still allowed, as the test above shows; 101 would leave a hole
    // in the sound.
    EXPECT_LT(INSERTSPACEINTMPFILE(doc.get(), 101, 1, nullptr), 0);
    EXPECT_EQ(doc->sampleWords, 100u);
}

// ---- Cut, copy, delete, crop ----

TEST_F(StoreTest, CutModes) {
    // Stereo frames 0..19999; the range 100..16499 spans several blocks.
    Words words = ramp(40000, -20000);
    // Both ends are included, as in the call under test, hence the to + 1.
    auto frameWords = [&](int from, int to) { return Words(words.begin() + 2 * from, words.begin() + 2 * (to + 1)); };
    Words left, right;
    for (int f = 100; f <= 16499; ++f) {
        left.push_back(words[2 * f]);
        right.push_back(words[2 * f + 1]);
    }
    Words afterCut = frameWords(0, 99);
    Words tail = frameWords(16500, 19999);
    afterCut.insert(afterCut.end(), tail.begin(), tail.end());

    struct Case {
        int16_t mode;
        Words clip;      // empty: the clip is not written
        uint16_t clipChannels;
        Words document;
    } cases[] = {
        {ORVEL_CUT, frameWords(100, 16499), 2, afterCut},
        {ORVEL_COPY, frameWords(100, 16499), 2, words},
        {ORVEL_DELETE, {}, 0, afterCut},
        {ORVEL_CROP, {}, 0, frameWords(100, 16499)},
        {ORVEL_COPY_LEFT, left, 1, words},
        {ORVEL_COPY_RIGHT, right, 1, words},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        TestDocument doc(scratch.path(), 2, words);
        // Starts without a clipboard file, so that finding none afterwards proves that delete and
        // crop did not write one.
        fs::remove(doc->cutFileName);
        long long fileSize = static_cast<long long>(doc.fileBytes().size());
        ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 100, 16499, c.mode, nullptr), 0);
        EXPECT_EQ(doc.words(), c.document);
        EXPECT_EQ(doc->frames, doc->sampleWords / 2);
        EXPECT_EQ(static_cast<long long>(doc.fileBytes().size()), fileSize) << "the file is never shortened";
        if (c.clip.empty()) {
            EXPECT_FALSE(fs::exists(doc->cutFileName));
            continue;
        }
        Clip clip = readClip(doc->cutFileName);
        EXPECT_EQ(clip.words, c.clip);
        EXPECT_EQ(clip.header.channels, c.clipChannels);
        EXPECT_EQ(clip.header.sampleWords, c.clip.size());
        // 16499 - 100 + 1 = 16400 frames for every mode that writes a clip; only the number of
        // words differs when a single channel is copied.
        EXPECT_EQ(clip.header.frames, 16400u);
        EXPECT_EQ(clip.header.rate, 22050u);
        EXPECT_EQ(clip.header.storedBits, 16);
    }
}

TEST_F(StoreTest, CropAndCutOfTheWholeSound) {
    TestDocument mono(scratch.path(), 1, ramp(30, 100));
    ASSERT_EQ(CUTFROMTMPFILE(mono.get(), 10, 19, ORVEL_CROP, nullptr), 0);
    // Words 10 to 19 of a ramp that starts at 100 are 110 to 119.
    EXPECT_EQ(mono.words(), ramp(10, 110));

    TestDocument whole(scratch.path(), 2, ramp(40));
    auto size = whole.fileBytes().size();
    ASSERT_EQ(CUTFROMTMPFILE(whole.get(), 0, 19, ORVEL_CUT, nullptr), 0);
    // An empty sound is a valid result: both lengths become 0 while the file keeps its size.
    EXPECT_EQ(whole->sampleWords, 0u);
    EXPECT_EQ(whole->frames, 0u);
    EXPECT_EQ(whole.fileBytes().size(), size);
}

TEST_F(StoreTest, CutOutsideTheSoundShowsAnErrorAndChangesNothing) {
    MessageRecorder messages;
    TestDocument doc(scratch.path(), 1, ramp(30));
    // The last frame is 29, and because the end is included, 30 is one too far. The range is
    // refused whole, not cut short.
    EXPECT_LT(CUTFROMTMPFILE(doc.get(), 20, 30, ORVEL_CUT, nullptr), 0);
    EXPECT_EQ(messages.ids, std::vector<uint16_t>{ORVEL_MSG_FILE_UNKNOWN});
    EXPECT_EQ(doc.words(), ramp(30));
}

TEST_F(StoreTest, MissingDataFileIsReportedWithItsMessage) {
    MessageRecorder messages;
    TestDocument doc(scratch.path(), 1, ramp(30));
    fs::remove(doc->dataFileName);
    EXPECT_EQ(CUTFROMTMPFILE(doc.get(), 0, 9, ORVEL_CUT, nullptr), ORVEL_ERR_DATA_OPEN);
    EXPECT_EQ(messages.ids, std::vector<uint16_t>{ORVEL_MSG_TEMP_OPEN});
    // Only the length can be checked, since the file with the words is gone.
    EXPECT_EQ(doc->sampleWords, 30u);
}

TEST_F(StoreTest, ClipHeaderHasTheFixedOffsetsAndTheConversionLibraryReadsIt) {
    TestDocument doc(scratch.path(), 2, ramp(400));
    doc->rate = 44100;
    doc->bitsPerSample = 8;
    ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 10, 59, ORVEL_COPY, nullptr), 0);
    std::ifstream in(doc->cutFileName, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // A header of 1510 bytes, then 50 frames of two channels at two bytes each, which is 200.
    ASSERT_EQ(bytes.size(), 1510u + 200u);
    EXPECT_EQ(orvel::getLE32(&bytes[18]), 44100u);
    EXPECT_EQ(orvel::getLE16(&bytes[22]), 2);
    // The sound's nominal 8 bits and the 16 bits the words are stored with are separate fields.
    // The store works on 16-bit words whatever the first one says.
    EXPECT_EQ(orvel::getLE16(&bytes[24]), 8);
    EXPECT_EQ(orvel::getLE16(&bytes[26]), 16);
    EXPECT_EQ(orvel::getLE32(&bytes[28]), 100u);
    EXPECT_EQ(orvel::getLE32(&bytes[32]), 50u);
    // The copy starts at frame 10, which is word 20 in stereo, and the ramp gives that word the
    // value 20.
    EXPECT_EQ(orvel::getLE16(&bytes[1510]), 20);

    orvel::FileHandle f = orvel::FileHandle::open(doc->cutFileName, orvel::OpenMode::Read);
    SAMPLEFILEINFO info{};
    int16_t r = QSREADORVELINFO(f.get(), &info);
    if (r == SMPCONV_ERR_BAD_MAGIC) GTEST_SKIP() << "the conversion library cannot read its working-file type yet";
    ASSERT_EQ(r, 0);
    EXPECT_EQ(info.dwSampleRate, 44100u);
    EXPECT_EQ(info.wChannels, 2);
    // The conversion library counts bytes, while the clip header holds 100 words.
    EXPECT_EQ(info.dwDataLength, 200u);
}

// ---- Writing the clip back ----

struct WriteCase {
    const char *name;
    uint16_t docChannels;
    Words document;
    uint16_t clipChannels;
    Words clip;
    int32_t position;
    // With conversion 0 the clip's channels must match the document's. The cases use 1 to put mono
    // into both channels, 2 and 3 to write the left or right one alone, 4 to average stereo into
    // mono, and 7 to keep the left and silence the right.
    int16_t mode, conversion;
    Words expected;
};

// GoogleTest finds this function by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }

class WriteCutTest : public StoreTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteCutTest, Result) {
    const WriteCase &c = GetParam();
    TestDocument doc(scratch.path(), c.docChannels, c.document);
    // The clip has its own rate of 8000, so the rate returned at the end is known to come from its
    // header.
    writeClip(doc->cutFileName, c.clipChannels, c.clip, 8000);
    uint32_t rate = 0;
    ASSERT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), c.position, 0, c.mode, c.conversion, &rate, nullptr), 0);
    EXPECT_EQ(doc.words(), c.expected);
    EXPECT_EQ(doc->frames * c.docChannels, doc->sampleWords);
    EXPECT_EQ(rate, 8000u);
}

// Some results by hand: the average of -3 and 0 is cut toward zero to -1. A clip of four words
// mixed at 2 into three meets only the last, 3 + 10 = 13, and adds three. An envelope over -16384
// halves 1000 to 500, and it adds no words past the end.
INSTANTIATE_TEST_SUITE_P(
    Modes, WriteCutTest,
    ::testing::Values(
        WriteCase{"PasteAtTheEnd", 1, {1, 2, 3}, 1, {7, 8}, 3, ORVEL_PASTE, 0, {1, 2, 3, 7, 8}},
        WriteCase{"PasteInside", 1, {1, 2, 3}, 1, {7, 8}, 1, ORVEL_PASTE, 0, {1, 7, 8, 2, 3}},
        WriteCase{"PasteMonoIntoBothChannels", 2, {1, 2}, 1, {7, 8}, 1, ORVEL_PASTE, 1, {1, 2, 7, 7, 8, 8}},
        WriteCase{"PasteStereoAverage", 1, {1}, 2, {10, 20, -3, 0}, 0, ORVEL_PASTE, 4, {15, -1, 1}},
        WriteCase{"MixSaturates", 1, {30000, -30000, 5}, 1, {30000, -30000, 5}, 0, ORVEL_MIX, 0, {32767, -32768, 10}},
        WriteCase{"MixPastTheEndExtendsByTheOverhang", 1, {1, 2, 3}, 1, {10, 10, 10, 10}, 2, ORVEL_MIX, 0, {1, 2, 13, 10, 10, 10}},
        WriteCase{"ReplaceOverwrites", 1, {1, 2, 3}, 1, {9}, 1, ORVEL_REPLACE, 0, {1, 9, 3}},
        WriteCase{"ReplaceExtendsByTheOverhang", 1, {1, 2, 3}, 1, {9, 8}, 2, ORVEL_REPLACE, 0, {1, 2, 9, 8}},
        WriteCase{"ReplaceLeftKeepsRight", 2, {1, 2, 3, 4}, 1, {9, 8}, 0, ORVEL_REPLACE, 2, {9, 2, 8, 4}},
        WriteCase{"ReplaceRightKeepsLeft", 2, {1, 2, 3, 4}, 1, {9, 8}, 0, ORVEL_REPLACE, 3, {1, 9, 3, 8}},
        WriteCase{"ReplaceStereoZeroRight", 2, {1, 2, 3, 4}, 2, {9, 8, 7, 6}, 0, ORVEL_REPLACE, 7, {9, 0, 7, 0}},
        WriteCase{"EnvelopeStopsAtTheEnd", 1, {32767, -16384, -32768}, 1, {1000, 1000, 1000, 1000}, 0, ORVEL_ENVELOPE, 0,
                  {1000, 500, 1000}},
        WriteCase{"EnvelopeFromTheMiddle", 1, {5, 32767, 0}, 1, {1000, 1000}, 1, ORVEL_ENVELOPE, 0, {5, 1000, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoreTest, CrossFadeRampSteps) {
    // 300 frames: 300 steps of one frame each; the clip (1000) rises while the sound (-1000) falls.
    TestDocument doc(scratch.path(), 1, Words(300, -1000));
    writeClip(doc->cutFileName, 1, Words(300, 1000));
    ASSERT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), 0, 0, ORVEL_FADE_IN, 0, nullptr, nullptr), 0);
    Words got = doc.words();
    for (int i : {0, 1, 150, 299}) {
        // The rising gain runs from 1/300 to 300/300 while the falling one runs the other way. At
        // frame 0 the clip gives 1150 / 300 = 3 and the sound -1000, together -997; at frame 299
        // the result is 997.
        int32_t a = i + 1, b = 300 - i;
        auto md = [](long long x, long long y) { return (x * y + (x * y < 0 ? -150 : 150)) / 300; };
        EXPECT_EQ(got[i], md(1000, a) + md(-1000, b)) << i;
    }

    // 5000 frames: 2048 steps of 2 frames; past 4096 frames the gains stay at their ends.
    TestDocument longer(scratch.path(), 1, Words(5000, 0));
    writeClip(longer->cutFileName, 1, Words(5000, 2048));
    ASSERT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, longer.get(), 0, 0, ORVEL_FADE_IN, 0, nullptr, nullptr), 0);
    got = longer.words();
    // A clip value of 2048 equals the number of steps, so each result is the step number itself:
    // two frames of 1, then 2, up to 2048 at frame 4095.
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[1], 1);
    EXPECT_EQ(got[2], 2);
    EXPECT_EQ(got[4095], 2048);
    EXPECT_EQ(got[4999], 2048);

    // Falling: the clip starts at full level.
    TestDocument falling(scratch.path(), 1, Words(600, 0));
    writeClip(falling->cutFileName, 1, Words(600, 1024));
    falling->selStart = 0;
    // The selection sets the length of the fade here: 512 steps of one frame, so frame 511 gets
    // 1024 * 1 / 512 = 2, and what follows is silent.
    falling->selEnd = 512;
    ASSERT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, falling.get(), 0, 0, ORVEL_FADE_OUT, 0, nullptr, nullptr), 0);
    got = falling.words();
    EXPECT_EQ(got[0], 1024);
    EXPECT_EQ(got[511], 2);
    EXPECT_EQ(got[599], 0);
}

TEST_F(StoreTest, MaximumLengthLimitsTheClip) {
    TestDocument doc(scratch.path(), 2, Words(8, 1));
    writeClip(doc->cutFileName, 2, ramp(20, 10));
    // The limit of 2 counts frames, so four words go in, starting at word 2; the rest of the clip
    // is ignored.
    ASSERT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), 1, 2, ORVEL_REPLACE, 0, nullptr, nullptr), 0);
    EXPECT_EQ(doc.words(), (Words{1, 1, 10, 11, 12, 13, 1, 1}));
}

TEST_F(StoreTest, WritingTheClipTellsTheFrame) {
    // Static because the hook below captures nothing; cleared at the start in case the test is
    // repeated in one process.
    static std::vector<std::pair<uint32_t, uintptr_t>> posted;
    posted.clear();
    auto &hooks = orvel::support::uiHooks();
    auto saved = hooks;
    hooks.postMessage = [](uintptr_t, uint32_t msg, uintptr_t wParam, intptr_t) { posted.emplace_back(msg, wParam); };
    TestDocument doc(scratch.path(), 1, ramp(10));
    ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 0, 1, ORVEL_COPY, nullptr), 0);
    EXPECT_TRUE(posted.empty()) << "no frame window, nothing posted";
    doc->frameWindow = 0x99;
    ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 0, 1, ORVEL_CUT, nullptr), 0);
    ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 0, 1, ORVEL_DELETE, nullptr), 0);
    hooks = saved;
    // Just one message is expected: the cut wrote a clip, the delete did not.
    EXPECT_EQ(posted, (std::vector<std::pair<uint32_t, uintptr_t>>{{0x1401, 1}}));
}

TEST_F(StoreTest, MixFromAnotherDocumentsRange) {
    TestDocument source(scratch.path(), 1, ramp(100, 0));
    TestDocument target(scratch.path(), 1, Words(10, 1));
    source->selStart = 40;
    source->selEnd = 44;
    uint8_t header[ORVEL_CLIP_HEADER_SIZE];
    SampleDocument h = *source.get();
    // A data file has no header, so one is built apart. It carries the selection start, 40, which
    // tells where in the file to read, and the five words from 40 to 44; each is added to a 1 in
    // the target.
    h.sampleWords = 5;
    orvelClipHeaderWrite(&h, header);
    ASSERT_EQ(WRITECUTFILETOTMPFILE(source->dataFileName, header, target.get(), 2, 0, ORVEL_MIX, 0, nullptr, nullptr), 0);
    EXPECT_EQ(target.words(), (Words{1, 1, 41, 42, 43, 44, 45, 1, 1, 1}));
}

TEST_F(StoreTest, MismatchedClipsAreRefusedWithTheirMessages) {
    MessageRecorder messages;
    TestDocument doc(scratch.path(), 1, {1, 2, 3});
    writeClip(doc->cutFileName, 2, {7, 8});
    // A stereo clip without a conversion does not fit a mono sound. This is answered as nothing
    // done, unlike the file errors further down.
    EXPECT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), 0, 0, ORVEL_PASTE, 0, nullptr, nullptr), ORVEL_NOTHING_DONE);
    // A clip whose words are not 16-bit.
    std::vector<uint8_t> image(ORVEL_CLIP_HEADER_SIZE + 4);
    SampleDocument h{};
    h.channels = 1;
    h.storedBits = 8;
    h.sampleWords = 2;
    orvelClipHeaderWrite(&h, image.data());
    std::ofstream(doc->cutFileName, std::ios::binary).write(reinterpret_cast<char *>(image.data()), 1514);
    for (int16_t mode : {ORVEL_PASTE, ORVEL_MIX, ORVEL_REPLACE, ORVEL_FADE_IN, ORVEL_FADE_OUT, ORVEL_ENVELOPE})
        EXPECT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), 0, 0, mode, 0, nullptr, nullptr), ORVEL_NOTHING_DONE)
            << "refused, and the caller can tell: mode " << mode;
    // No clipboard file at all, and a damaged one.
    fs::remove(doc->cutFileName);
    EXPECT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), 0, 0, ORVEL_PASTE, 0, nullptr, nullptr), ORVEL_ERR_CLIP_OPEN);
    std::ofstream(doc->cutFileName, std::ios::binary) << "short";
    EXPECT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), 0, 0, ORVEL_PASTE, 0, nullptr, nullptr), ORVEL_ERR_CLIP_READ);
    // One message for each refusal, in order: the channels once, the bits once for each of the six
    // modes, then the missing file and the file too short for a header.
    EXPECT_EQ(messages.ids, (std::vector<uint16_t>{ORVEL_MSG_CHANNELS_DIFFER, ORVEL_MSG_BITS_DIFFER, ORVEL_MSG_BITS_DIFFER,
                                                   ORVEL_MSG_BITS_DIFFER, ORVEL_MSG_BITS_DIFFER, ORVEL_MSG_BITS_DIFFER,
                                                   ORVEL_MSG_BITS_DIFFER, ORVEL_MSG_CLIP_OPEN, ORVEL_MSG_CLIP_READ}));
    EXPECT_EQ(doc.words(), (Words{1, 2, 3}));
}

TEST_F(StoreTest, ClipShorterThanItsHeaderSaysEndsThePasteWithSilence) {
    MessageRecorder messages;
    TestDocument doc(scratch.path(), 1, {1, 2, 3});
    writeClip(doc->cutFileName, 1, ramp(20000, 5));
    // Leaves 17000 of the 20000 words that the header promises: one full block of 16384 and part
    // of a second.
    fs::resize_file(doc->cutFileName, 1510 + 2 * 17000);
    EXPECT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), 1, 0, ORVEL_PASTE, 0, nullptr, nullptr), ORVEL_ERR_CLIP_READ);
    EXPECT_EQ(messages.ids, std::vector<uint16_t>{ORVEL_MSG_CLIP_READ});
    Words got = doc.words();
    ASSERT_EQ(got.size(), 20003u) << "the gap stays for the undo journal's added-frames entry";
    EXPECT_EQ(got[1], 5);
    // Word 16384 of the sound is the last of the first block, clip word 16383, so 5 + 16383 =
    // 16388. The incomplete second block is not used at all, which is why silence begins right
    // after it.
    EXPECT_EQ(got[16384], 16388);
    EXPECT_EQ(got[16385], 0) << "the part of the gap that the clip did not fill is silent";
    EXPECT_EQ(got[20000], 0);
    EXPECT_EQ(got[20001], 2);
    EXPECT_EQ(got[20002], 3);
}

} // namespace
