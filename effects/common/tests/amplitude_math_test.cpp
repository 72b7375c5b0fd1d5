// The amplitude effects' arithmetic on small blocks, including the worked cases users rely on.
#include <gtest/gtest.h>

#include <vector>

#include "effects/common/amplitude_math.h"

namespace orvel::fx {
namespace {

using Words = std::vector<int16_t>;

// Three stereo frames, scanned with stride 2: from word 0 the scan sees 100, -200 and 300, from
// word 1 it sees -32768, 5 and 7. The right peak of 32768 does not fit in 16 bits, which is why
// peak() returns 32 bits.
TEST(NormalizeMath, PeakCountsMinus32768AsAMagnitudeAndVisitsOnlyTheChosenChannel) {
    const Words stereo = {100, -32768, -200, 5, 300, 7};
    PeakScan left;
    left.scan(stereo.data(), 6, 0, 2);
    EXPECT_EQ(left.peak(), 300);
    PeakScan right;
    right.scan(stereo.data(), 6, 1, 2);
    EXPECT_EQ(right.peak(), 32768);
    PeakScan none;
    EXPECT_EQ(none.peak(), 32767); // nothing scanned: the starting values
}

TEST(NormalizeMath, PercentBringsThePeakJustBelowFullScale) {
    EXPECT_EQ(normalizePercent(16384), 199); // 3276800 / 16385
    // 16384 * 199 / 100 = 32604.16, truncated; the whole-number percentage costs a little of the
    // possible level.
    EXPECT_EQ(applyGain(16384, normalizePercent(16384), 100), 32604);
    EXPECT_EQ(normalizePercent(32767), 100);
    EXPECT_EQ(normalizePercent(99), 32768); // beyond the scale operation's percentage
    EXPECT_LE(normalizePercent(100), kLargestPercent);
}

TEST(NormalizeMath, AQuietSoundStillEndsJustBelowFullScale) {
    // Peak 1 gives the lowest result, 32768 / 2 = 16384, hence the bound of 16000 below; peak 98
    // already reaches 32437.
    for (int32_t peak : {1, 10, 50, 98}) {
        SCOPED_TRACE(peak);
        EXPECT_EQ(scaleQuiet(static_cast<int16_t>(peak), peak), peak * 32768 / (peak + 1));
        EXPECT_EQ(scaleQuiet(static_cast<int16_t>(-peak), peak), -(peak * 32768 / (peak + 1)));
        EXPECT_GT(scaleQuiet(static_cast<int16_t>(peak), peak), 16000);
    }
    EXPECT_EQ(scaleQuiet(0, 0), 0);
}

// Works on its own copy and fades it as a single block. The ramp's length is in frames, so the
// number of words must be a multiple of channels.
Words fadeOf(Words words, int channels, int selChannel, int a, int b) {
    GainRamp ramp(static_cast<int32_t>(words.size() / channels), a, b);
    fadeFrames(words.data(), static_cast<long>(words.size() / channels), ChannelMask::of(channels, selChannel), ramp);
    return words;
}

// With 10 steps the gain in frame f is f, giving 1000 * f / 10. The gain is applied before the
// ramp advances, so the last frame gets 900 and the end level is not reached inside the selection.
TEST(FadeMath, FadeInOverTenFramesRisesByATenthPerFrame) {
    const Words out = fadeOf(Words(10, 1000), 1, 0, 0, 100);
    EXPECT_EQ(out, (Words{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));
}

// 2000 / 1024 rounds down to 1 frame per step, so the gain falls from 1024 to 0 in 1024 frames and
// the other 976 are silent.
TEST(FadeMath, FadeOutOverTwoThousandFramesIsSilentAfter1024) {
    GainRamp ramp(2000, 100, 0);
    EXPECT_EQ(ramp.steps(), 1024);
    EXPECT_EQ(ramp.framesPerStep(), 1);
    const Words out = fadeOf(Words(2000, 10000), 1, 0, 100, 0);
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[1], 10000 * 1023 / 1024);
    EXPECT_EQ(out[1023], 10000 * 1 / 1024);
    for (size_t i = 1024; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;
}

// For 5000 frames from 0 to 50 the pace is 4 * 100 / 50 = 8, since the gain has only half the way
// to go. The 50 to 50 case has no distance and must skip that division; its gain stays at 300 * 50
// / 100 = 150.
TEST(FadeMath, StepsAndPaceFollowTheSelectionLength) {
    struct Case {
        int32_t frames;
        int a, b;
        int32_t steps, perStep, firstGain;
    } cases[] = {
        {10, 0, 100, 10, 1, 0},        {600, 0, 100, 512, 1, 0},     {5000, 100, 0, 1024, 4, 1024},
        {5000, 0, 50, 1024, 8, 0},     {300, 50, 50, 300, 1, 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frames);
        GainRamp r(c.frames, c.a, c.b);
        EXPECT_EQ(r.steps(), c.steps);
        EXPECT_EQ(r.framesPerStep(), c.perStep);
        EXPECT_EQ(r.gain(), c.firstGain);
    }
}

// Four frames give 4 steps and a constant gain of 2. The odd values show truncation toward zero:
// -1001 * 2 / 4 becomes -500 and 7 * 2 / 4 becomes 3.
TEST(FadeMath, CustomFadeFromHalfToHalfKeepsHalfAndOneChannelStaysUntouched) {
    const Words out = fadeOf(Words{1000, 3000, 1000, 3000, -1001, 3000, 7, 3000}, 2, 0, 50, 50);
    EXPECT_EQ(out, (Words{500, 3000, 500, 3000, -500, 3000, 3, 3000}));
}

// The mix is (1000 + 3000) / 2 = 2000, and the first frame's gains are 2 and 0 out of 2.
TEST(PanMath, LeftToRightOfTheFirstFrameMovesEverythingLeft) {
    Words w = {1000, 3000, 1000, 3000};
    GainRamp left(2, 100, 0), right = GainRamp::mirrored(2, 100, 0);
    panFrames(w.data(), 2, left, right);
    EXPECT_EQ(w[0], 2000);
    EXPECT_EQ(w[1], 0);
    // Second frame of a two-frame pan: S = 2, P = 1, the gains moved one unit each.
    EXPECT_EQ(w[2], 1000);
    EXPECT_EQ(w[3], 1000);
}

// The sum 65534 and the product 32767 * 2 both exceed 16 bits, so this fails if either is computed
// in a word. In the second frame both gains are 1 of 2, giving -16384.
TEST(PanMath, RightToLeftOfFullScaleWordsDoesNotWrap) {
    Words w = {32767, 32767, -32768, -32768};
    GainRamp left(2, 0, 100), right = GainRamp::mirrored(2, 0, 100);
    panFrames(w.data(), 2, left, right);
    EXPECT_EQ(w, (Words{0, 32767, -16384, -16384}));
}

TEST(SmoothMath, AConstantApproachesItsValueAndBlocksContinue) {
    Words w(6, 1000);
    Smoother s;
    const ChannelMask mono = ChannelMask::of(1, 0);
    s.run(w.data(), 3, mono);
    // The fourth word continues from 875 to 937.5; a state reset between blocks would give 500
    // instead.
    s.run(w.data() + 3, 3, mono);
    EXPECT_EQ(w, (Words{500, 750, 875, 937, 968, 984}));
    Words neg(2, -1000);
    Smoother t;
    t.run(neg.data(), 2, mono);
    EXPECT_EQ(neg, (Words{-500, -750}));
}

// With one state for both channels, the second word would come out as 250 - 500 = -250 instead of
// -500.
TEST(SmoothMath, StereoChannelsKeepTheirOwnState) {
    Words w = {1000, -1000, 1000, -1000};
    Smoother s;
    s.run(w.data(), 2, ChannelMask::of(2, 2));
    EXPECT_EQ(w, (Words{500, -500, 750, -750}));
}

// Covers an odd count, where the middle frame stays, a single frame, and the masks. With channel 0
// chosen only 1 and 3 change places, while 10, 20 and 30 stay.
TEST(ReverseMath, FramesReverseWithTheChannelRule) {
    struct Case {
        int channels, selChannel;
        Words in, out;
    } cases[] = {
        {1, 0, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
        {1, 0, {7}, {7}},
        {2, 2, {1, 10, 2, 20, 3, 30}, {3, 30, 2, 20, 1, 10}},
        {2, 0, {1, 10, 2, 20, 3, 30}, {3, 10, 2, 20, 1, 30}},
        {2, 1, {1, 10, 2, 20, 3, 30}, {1, 30, 2, 20, 3, 10}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.channels * 10 + c.selChannel);
        reverseFrames(c.in.data(), static_cast<long>(c.in.size() / c.channels), ChannelMask::of(c.channels, c.selChannel));
        EXPECT_EQ(c.in, c.out);
    }
}

// Head frame 0 pairs with tail frame 1. The first call takes the path that moves every word, the
// second the path for one channel, where the left words 1, 2, 8 and 9 must stay.
TEST(ReverseMath, HeadAndTailBlocksExchangeReversed) {
    Words head = {1, 10, 2, 20}, tail = {8, 80, 9, 90};
    swapReversed(head.data(), tail.data(), 2, ChannelMask::of(2, 2));
    EXPECT_EQ(head, (Words{9, 90, 8, 80}));
    EXPECT_EQ(tail, (Words{2, 20, 1, 10}));
    Words h2 = {1, 10, 2, 20}, t2 = {8, 80, 9, 90};
    swapReversed(h2.data(), t2.data(), 2, ChannelMask::of(2, 1));
    EXPECT_EQ(h2, (Words{1, 90, 2, 80}));
    EXPECT_EQ(t2, (Words{8, 20, 9, 10}));
}

} // namespace
} // namespace orvel::fx
