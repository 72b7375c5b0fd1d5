// The peak summary against a brute-force minimum and maximum of the document's words, after the
// summary was built and then every kind of change was made behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "support/store_internal.h"
#include "test_document.h"

using namespace orvel::test;

namespace {

constexpr int kB = ORVEL_PEAK_BLOCK_FRAMES;

// The same seed gives the same words on every run, so a failure can be repeated.
Words noise(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(-32768, 32767);
    Words w(n);
    for (auto &v : w) v = static_cast<int16_t>(d(gen));
    return w;
}

// min, max per block and channel, as ORVELREADPEAKS lays them out.
Words bruteBlocks(const Words &w, int channels) {
    // Words are interleaved, so channel ch of frame f is at f * channels + ch.
    const std::size_t frames = w.size() / channels;
    Words out;
    for (std::size_t b = 0; b * kB < frames; ++b)
        for (int ch = 0; ch < channels; ++ch) {
            // Starts at the opposite limits so that the first word replaces both. The loop
            // condition above guarantees that a block has at least one frame.
            int16_t lo = 32767, hi = -32768;
            // The last block may be short, so its end is held to the number of frames.
            for (std::size_t f = b * kB; f < std::min(frames, (b + 1) * kB); ++f) {
                lo = std::min(lo, w[f * channels + ch]);
                hi = std::max(hi, w[f * channels + ch]);
            }
            out.push_back(lo);
            out.push_back(hi);
        }
    return out;
}

// Reads the whole summary at the document's present length and channel count, so it can be called
// again after a change of either. The count is checked with EXPECT because a fatal assertion
// cannot be used in a function that returns a value.
Words summary(TestDocument &doc) {
    // Rounds up so that a short last block counts: 9 * kB + 77 frames make 10 blocks.
    const int32_t blocks = static_cast<int32_t>((doc->frames + kB - 1) / kB);
    Words out(static_cast<std::size_t>(blocks) * doc->channels * 2);
    EXPECT_EQ(ORVELREADPEAKS(doc.get(), 0, blocks, out.data()), blocks);
    return out;
}

// The parameter is the channel count, 1 or 2. Each test gets its own fixture object and with it
// its own scratch member.
class PeaksTest : public ::testing::TestWithParam<int> {
protected:
    ScratchDir scratch;
};

// One way to alter a document. The name goes into the failure trace. An assertion that fails
// inside apply leaves only that function, and the comparison after it still runs.
struct Change {
    const char *name;
    std::function<void(TestDocument &)> apply;
};

// Each change is made after the whole summary was built, so a change it misses shows as a
// difference; lengths are never a whole number of blocks.
TEST_P(PeaksTest, TheSummaryFollowsEveryKindOfChange) {
    const int channels = GetParam();
    const std::size_t frames = 9 * kB + 77;
    // Writes a start entry and then the entry that DOUNDO is to take back. It is called before the
    // change it describes, while the old words are still in the document. A failed assertion here
    // returns from this lambda only, not from the change that called it.
    auto record = [](TestDocument &doc, uint16_t type, uint32_t position, uint32_t count, int32_t source) {
        UndoEntry start{ORVEL_UNDO_START, 0, 0}, e{type, position, count};
        ASSERT_EQ(ADDUNDOOPERATION(doc.get(), &start, 0, nullptr), 0);
        ASSERT_EQ(ADDUNDOOPERATION(doc.get(), &e, source, nullptr), 0);
    };
    const int c = channels;
    const std::vector<Change> changes = {
        {"nothing", [](TestDocument &) {}},
        {"single words through the cache", [](TestDocument &doc) {
             // The two limits of the 16-bit range become the maximum and the minimum of their
             // blocks, whatever noise is around them.
             WriteSampleWord(doc.get(), 300, 0, 32767);
             WriteSampleWord(doc.get(), 2000, static_cast<int16_t>(doc->channels - 1), -32768);
         }},
        {"single words still in the cache", [](TestDocument &doc) { WriteSampleWord(doc.get(), 5, 0, 32767); }},
        {"gain", [](TestDocument &doc) { SAMPLEMODIFY(doc.get(), ORVEL_MOD_SILENCE, 100, 700, 2, 0, 0, nullptr); }},
        {"insert silence", [](TestDocument &doc) { ASSERT_EQ(INSERTSPACEINTMPFILE(doc.get(), 333 * doc->channels, 1000 * doc->channels, nullptr), 0); }},
        {"cut", [](TestDocument &doc) { ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 130, 1300, ORVEL_CUT, nullptr), 0); }},
        {"crop", [](TestDocument &doc) { ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 700, 1500, ORVEL_CROP, nullptr), 0); }},
        {"delete at the end", [](TestDocument &doc) { ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 2000, doc->frames - 1, ORVEL_DELETE, nullptr), 0); }},
        {"paste", [c](TestDocument &doc) {
             writeClip(doc->cutFileName, static_cast<uint16_t>(c), noise(600 * c, 9));
             ASSERT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), 501, 0, ORVEL_PASTE, 0, nullptr, nullptr), 0);
         }},
        {"mix past the end", [c](TestDocument &doc) {
             // The clip is 900 frames long and starts 300 before the end, so it covers old words
             // and also reaches 600 frames past them.
             writeClip(doc->cutFileName, static_cast<uint16_t>(c), noise(900 * c, 10));
             ASSERT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), doc->frames - 300, 0, ORVEL_MIX, 0, nullptr, nullptr), 0);
         }},
        {"blanks added", [](TestDocument &doc) { ASSERT_EQ(ADDBLANKSTOTMPFILE(doc.get(), 1000 * doc->channels, nullptr), 0); }},
        {"block write", [](TestDocument &doc) {
             // Word 3 is the right channel of frame 1 in a stereo sound, so this write begins in
             // the middle of a frame.
             Words w(777 * doc->channels, 32767);
             ASSERT_EQ(ORVELWRITEWORDS(doc.get(), 3, static_cast<int32_t>(w.size()), w.data()), 0);
         }},
        {"undo of a cut", [&](TestDocument &doc) {
             // The entry counts in words and the cut in frames with both ends included: 200 to
             // 1099 is 900 frames, or 1800 words in stereo.
             record(doc, ORVEL_UNDO_REMOVED, 200 * doc->channels, 900 * doc->channels, 200 * doc->channels);
             ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 200, 1099, ORVEL_DELETE, nullptr), 0);
             summary(doc); // known again before the undo
             ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
         }},
        {"undo of overwritten words", [&](TestDocument &doc) {
             record(doc, ORVEL_UNDO_OVERWRITTEN, 40, 1500, 40);
             Words w(1500, 0);
             ASSERT_EQ(ORVELWRITEWORDS(doc.get(), 40, 1500, w.data()), 0);
             summary(doc);
             ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
         }},
        {"undo of a paste", [&](TestDocument &doc) {
             record(doc, ORVEL_UNDO_ADDED, 10, 2000, 0);
             // A constant clip gives the blocks it fills a minimum of 32767, which noise would
             // hardly give, so a summary left from before the undo stands out.
             writeClip(doc->cutFileName, doc->channels, Words(2000 * doc->channels, 32767));
             ASSERT_EQ(WRITECUTFILETOTMPFILE(nullptr, nullptr, doc.get(), 10, 0, ORVEL_PASTE, 0, nullptr, nullptr), 0);
             summary(doc);
             ASSERT_EQ(DOUNDO(doc.get(), nullptr), 0);
         }},
        {"channel conversion", [](TestDocument &doc) {
             // The conversion changes doc->channels, and with it the number of values per block
             // that both sides of the comparison expect.
             if (doc->channels == 2) ASSERT_EQ(STEREOTOMONOCONVERT(doc.get(), 0), 0);
             else ASSERT_EQ(MONOTOSTEREOCONVERT(doc.get(), 0), 0);
         }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        // Every change starts from a new document with the same noise, so no change builds on an
        // earlier one.
        TestDocument doc(scratch.path(), static_cast<uint16_t>(channels), noise(frames * channels, 1));
        ASSERT_EQ(summary(doc), bruteBlocks(doc.words(), doc->channels)) << "as loaded";
        change.apply(doc);
        const Words now = summary(doc); // read before the words, which flush the cache
        EXPECT_EQ(now, bruteBlocks(doc.words(), doc->channels));
    }
}

// A writer that shows its words on the way leaves every whole block known without a read of the
// file, whatever pieces it writes them in; only blocks it did not show are read.
TEST_P(PeaksTest, WordsShownWhileWritingNeedNoRead) {
    const int channels = GetParam();
    const Words words = noise((40 * kB + 100) * channels, 2);
    TestDocument doc(scratch.path(), static_cast<uint16_t>(channels));
    // The lambda below captures nothing and gets what it needs through its void pointer, which
    // this struct fills.
    struct Job {
        SampleDocument *doc;
        const Words *words;
    } job{doc.get(), &words};
    ASSERT_EQ(ORVELWITHDATAFILE(doc.get(), 1, [](int fd, void *param) -> int16_t {
        auto &j = *static_cast<Job *>(param);
        const auto *bytes = reinterpret_cast<const uint8_t *>(j.words->data());
        const long long total = static_cast<long long>(j.words->size()) * 2;
        // Pieces of odd sizes, split words and frames included.
        const int sizes[] = {1000, 3, 4097, 512, 1, 30000, 7};
        // Offset of the next piece. The second piece covers bytes 1000 to 1002 and so ends halfway
        // through word 501, where the third begins.
        long long at = 0;
        for (int i = 0; at < total; ++i) {
            const long long n = std::min<long long>(sizes[i % 7], total - at);
            if (::pwrite(fd, bytes + at, static_cast<size_t>(n), at) != n) return -1;
            // Shown only after the write succeeded, with the same offset and bytes, so the summary
            // describes what lies in the file.
            ORVELNOTEWRITTEN(j.doc, at, bytes + at, static_cast<int32_t>(n));
            at += n;
        }
        return 0;
    }, &job), 0);
    // The callback wrote only bytes. The length has to be set here, and both fields must agree,
    // because the block counts below are taken from frames.
    doc->sampleWords = static_cast<uint32_t>(words.size());
    doc->frames = doc->sampleWords / channels;

    const Words expected = bruteBlocks(words, channels);
    // With no bytes left to read, a block that is not already known cannot be filled from the
    // file, and the returned count would fall short.
    orvel::support::ioFaults().readBudget = 0;
    Words known(expected.size());
    // Rounds down on purpose: the 100 frames at the end do not fill a block, so 40 blocks are
    // asked for and not 41.
    const int32_t whole = static_cast<int32_t>(doc->frames / kB);
    const int32_t got = ORVELREADPEAKS(doc.get(), 0, whole, known.data());
    // Lifted before the assertion, which returns from the test when it fails. The limit is shared
    // state and would otherwise stay on for the tests that follow.
    orvel::support::ioFaults().readBudget = -1;
    ASSERT_EQ(got, whole) << "a block that was shown had to be read";
    // The buffer had room for the short last block as well, which was not asked for, so its part
    // is dropped before comparing.
    known.resize(static_cast<std::size_t>(whole) * channels * 2);
    EXPECT_EQ(known, Words(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(known.size())));
    EXPECT_EQ(summary(doc), expected) << "the short last block, read";
}

// Columns starting anywhere, narrower and wider than a block: the summary's whole blocks and the
// exact ends give the true minimum, maximum and first value of every column.
TEST_P(PeaksTest, ColumnsAreExactWhereverTheyStart) {
    const int channels = GetParam();
    const Words words = noise((50 * kB + 13) * channels, 3);
    TestDocument doc(scratch.path(), static_cast<uint16_t>(channels), words);
    const int frames = static_cast<int>(doc->frames);
    struct Case {
        int32_t first, perColumn, columns;
    } cases[] = {{0, 512, 40}, {1, 512, 40}, {255, 1024, 13}, {100, 100, 200}, {7, 256, 60}, {0, 8192, 3}, {12000, 4096, 9}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.first) + "/" + std::to_string(k.perColumn));
        // Three words for each column and channel: minimum, maximum and first value.
        Words out(static_cast<std::size_t>(k.columns) * channels * 3);
        const int32_t filled = ORVELPEAKCOLUMNS(doc.get(), k.first, k.perColumn, k.columns, out.data());
        // Columns beyond the end are not filled, but one that is only partly covered counts. With
        // 13 frames left and 4 per column, (13 + 3) / 4 gives 4 columns, the last holding one
        // frame.
        const int expectedColumns = std::min<int>(k.columns, (frames - k.first + k.perColumn - 1) / k.perColumn);
        ASSERT_EQ(filled, expectedColumns);
        for (int c = 0; c < filled; ++c)
            for (int ch = 0; ch < channels; ++ch) {
                // The last column may reach past the sound, so its end is held to the last frame.
                const int from = k.first + c * k.perColumn, to = std::min(frames, from + k.perColumn);
                int16_t lo = 32767, hi = -32768;
                for (int f = from; f < to; ++f) {
                    lo = std::min(lo, words[f * channels + ch]);
                    hi = std::max(hi, words[f * channels + ch]);
                }
                // Channels lie side by side within a column: in stereo, column 2 of the right
                // channel starts at (2 * 2 + 1) * 3 = 15.
                const int16_t *e = &out[(static_cast<std::size_t>(c) * channels + ch) * 3];
                ASSERT_EQ(e[0], lo) << "column " << c;
                ASSERT_EQ(e[1], hi) << "column " << c;
                ASSERT_EQ(e[2], words[from * channels + ch]) << "column " << c;
            }
    }
}

// Runs each parameterized test once with 1 channel and once with 2, and names the runs Mono and
// Stereo in place of a bare index.
INSTANTIATE_TEST_SUITE_P(MonoAndStereo, PeaksTest, ::testing::Values(1, 2),
                         [](const auto &info) { return info.param == 1 ? std::string("Mono") : std::string("Stereo"); });

} // namespace
