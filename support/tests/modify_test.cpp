/*
 * Runs the exported sample operations on small documents in a scratch folder and compares the
 * words read back with results worked out by hand or by a plain loop. SAMPLEMODIFY is tried for
 * its values, its range and channel, and its behaviour on cancel. The table functions work on bare
 * bytes and need no document. The channel conversions are run both ways, since a sound sent to
 * stereo and back must come out unchanged.
 */
#include <gtest/gtest.h>

#include "test_document.h"

using namespace orvel::test;

namespace {

class ModifyTest : public ::testing::Test {
protected:
    ScratchDir scratch;
};

TEST_F(ModifyTest, Operations) {
    // Each row gives the words before and after. Gain is in percent and rounds toward zero: -3 at
    // 50 gives -1. Gain, offset and invert stop at the 16-bit limits, so inverting -32768 gives
    // 32767. In the clip row 1000 itself stays, while 1500 becomes 800, the low 16 bits of value2.
    struct Case {
        int16_t op, value1;
        int32_t value2;
        Words in, out;
    } cases[] = {
        {ORVEL_MOD_XOR, 0x00FF, 0, {0x0F0F, -1}, {0x0FF0, static_cast<int16_t>(0xFF00)}},
        {ORVEL_MOD_NONE, 5, 5, {1, -1}, {1, -1}},
        {ORVEL_MOD_GAIN, 50, 0, {-3, 3, 101}, {-1, 1, 50}},
        {ORVEL_MOD_GAIN, 200, 0, {20000, -20000}, {32767, -32768}},
        {ORVEL_MOD_SIGN, 0, 0, {0, -32768, 32767}, {-32768, 0, -1}},
        {ORVEL_MOD_OFFSET, 1000, 0, {32000, -5}, {32767, 995}},
        {ORVEL_MOD_SILENCE, 0, 0, {7, -7}, {0, 0}},
        {ORVEL_MOD_INVERT, 0, 0, {-32768, 32767, 0, 5}, {32767, -32767, 0, -5}},
        {ORVEL_MOD_CLIP, 1000, 0x10320, {1500, -1500, 1000, -1000, 999}, {800, -800, 1000, -1000, 999}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op);
        TestDocument doc(scratch.path(), 1, c.in);
        ASSERT_EQ(SAMPLEMODIFY(doc.get(), c.op, 0, static_cast<int32_t>(c.in.size()), 2, c.value1, c.value2, nullptr), 0);
        EXPECT_EQ(doc.words(), c.out);
    }
}

TEST_F(ModifyTest, ModifiesExactlyTheRangeAndChannel) {
    // Stereo, right channel only, over several blocks.
    Words words = ramp(60000, -30000);
    TestDocument stereo(scratch.path(), 2, words);
    // Start and count are in frames: frames 5 to 20004 change, and the right word of frame f is at
    // 2 * f + 1.
    ASSERT_EQ(SAMPLEMODIFY(stereo.get(), ORVEL_MOD_SILENCE, 5, 20000, 1, 0, 0, nullptr), 0);
    Words expected = words;
    for (int f = 5; f < 20005; ++f) expected[2 * f + 1] = 0;
    EXPECT_EQ(stereo.words(), expected);

    // Mono from an odd frame.
    TestDocument mono(scratch.path(), 1, words);
    // Starts one word past a 16384-word block and ends before word 32770, so neither end falls on
    // a block boundary.
    ASSERT_EQ(SAMPLEMODIFY(mono.get(), ORVEL_MOD_SILENCE, 16385, 16385, 0, 0, 0, nullptr), 0);
    expected = words;
    std::fill(expected.begin() + 16385, expected.begin() + 32770, 0);
    EXPECT_EQ(mono.words(), expected);

    // A count past the end stops at the end.
    TestDocument shortDoc(scratch.path(), 1, ramp(10, 1));
    ASSERT_EQ(SAMPLEMODIFY(shortDoc.get(), ORVEL_MOD_SILENCE, 8, 100, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(shortDoc->sampleWords, 10u);
    EXPECT_EQ(shortDoc.words(), (Words{1, 2, 3, 4, 5, 6, 7, 8, 0, 0}));
}

TEST_F(ModifyTest, CancelKeepsTheBlocksAlreadyDone) {
    Words words(50000, 100);
    for (int cancelAt = 1; cancelAt <= 4; ++cancelAt) {
        TestDocument doc(scratch.path(), 1, words);
        ProgressProbe::reset(cancelAt);
        int16_t r = SAMPLEMODIFY(doc.get(), ORVEL_MOD_SILENCE, 0, 50000, 0, 0, 0, ProgressProbe::callback);
        // A cancel at call n leaves n - 1 whole blocks silenced: none for 1, and 3 * 16384 = 49152
        // of the 50000 words for 4.
        Words got = doc.words();
        EXPECT_EQ(r, -1);
        auto done = static_cast<std::size_t>(cancelAt - 1) * 16384;
        EXPECT_EQ(std::count(got.begin(), got.end(), 0), static_cast<long>(done)) << cancelAt;
        EXPECT_TRUE(std::all_of(got.begin() + static_cast<long>(done), got.end(), [](int16_t w) { return w == 100; }));
    }
}

TEST_F(ModifyTest, ByteTables) {
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
    uint8_t data[6] = {0, 1, 2, 3, 4, 5};
    TABLEMODIFY(table, data, 2);
    EXPECT_EQ(data[0], 255);
    EXPECT_EQ(data[1], 254);
    EXPECT_EQ(data[2], 2);
    // Works on every second byte: 2 and 4 are mapped to 253 and 251, while 3 and 5 between them
    // stay.
    TABLEMODIFYCHANNEL(table, data + 2, 2);
    EXPECT_EQ(data[2], 253);
    EXPECT_EQ(data[3], 3);
    EXPECT_EQ(data[4], 251);
    EXPECT_EQ(data[5], 5);
}

TEST_F(ModifyTest, ChannelConversions) {
    // Exactly one block of stereo data.
    Words words = ramp(16384, -8000);
    TestDocument stereo(scratch.path(), 2, words);
    ASSERT_EQ(STEREOTOMONOCONVERT(stereo.get(), 1), 0);
    Words left;
    for (std::size_t i = 0; i < words.size(); i += 2) left.push_back(words[i]);
    EXPECT_EQ(stereo->channels, 1);
    EXPECT_EQ(stereo->frames, 8192u);
    EXPECT_EQ(stereo.words(), left);

    TestDocument one(scratch.path(), 1, {-7});
    ASSERT_EQ(MONOTOSTEREOCONVERT(one.get(), 0), 0);
    EXPECT_EQ(one.words(), (Words{-7, -7}));
    EXPECT_EQ(one->frames, 1u);

    // Several blocks with a rest, there and back.
    Words mono = ramp(40001, -20000);
    // 40001 words are two full blocks and 7233 more. Mode 2 puts the sound on the right and zeros
    // on the left, so word 80001 is the last sample, 20000.
    TestDocument doc(scratch.path(), 1, mono);
    ASSERT_EQ(MONOTOSTEREOCONVERT(doc.get(), 2), 0);
    Words got = doc.words();
    ASSERT_EQ(got.size(), 80002u);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], -20000);
    EXPECT_EQ(got[80001], 20000);
    ASSERT_EQ(STEREOTOMONOCONVERT(doc.get(), 2), 0);
    EXPECT_EQ(doc.words(), mono);
    ASSERT_EQ(MONOTOSTEREOCONVERT(doc.get(), 0), 0);
    ASSERT_EQ(STEREOTOMONOCONVERT(doc.get(), 0), 0);
    EXPECT_EQ(doc.words(), mono);
}

} // namespace
