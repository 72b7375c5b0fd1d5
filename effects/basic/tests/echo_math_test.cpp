// The echoes' mixing and the resampling arithmetic on small blocks, with the worked cases.
#include <gtest/gtest.h>

#include <vector>

#include "effects/basic/echo_math.h"

namespace orvel::fx {
namespace {

using Words = std::vector<int16_t>;

TEST(EchoMath, MixAddsTheScaledEchoTruncatingAndClipping) {
    struct Case {
        int16_t w, e;
        int32_t fb;
        int16_t out;
    } cases[] = {
        {0, 10000, 50, 5000},      {100, 3, 50, 101},          {100, -3, 50, 99}, // -1.5 truncates to -1
        {30000, 30000, 200, 32767}, {-30000, -30000, 200, -32768}, {-32768, -32768, 200, -32768},
        {1234, 32767, 0, 1234},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mixEcho(c.w, c.e, c.fb), c.out) << c.w << " + " << c.e << " x " << c.fb;
}

TEST(EchoMath, MixFramesHonoursTheChannelAndRecursesWhenTheSourceIsBehind) {
    Words stereo = {1000, 2000, 0, 0};
    mixFrames(stereo.data() + 2, stereo.data(), 1, ChannelMask::of(2, 1), 50);
    EXPECT_EQ(stereo, (Words{1000, 2000, 0, 1000}));

    // One buffer, source one frame behind: each echo is echoed again.
    Words train = {10000, 0, 0, 0, 0};
    mixFrames(train.data() + 1, train.data(), 4, ChannelMask::of(1, 0), 50);
    EXPECT_EQ(train, (Words{10000, 5000, 2500, 1250, 625}));
    // Source ahead: read before it is changed, so one echo only.
    Words ahead = {0, 0, 0, 0, 10000};
    mixFrames(ahead.data(), ahead.data() + 1, 4, ChannelMask::of(1, 0), 50);
    EXPECT_EQ(ahead, (Words{0, 0, 0, 5000, 10000}));
}

TEST(ResampleMath, DownAveragesPairsPerChannelTruncatingTowardZero) {
    Words out(2);
    const Words mono = {100, 200, -3, -4};
    halveFrames(mono.data(), out.data(), 2, 1);
    EXPECT_EQ(out, (Words{150, -3}));
    const Words stereo = {100, -1, 200, -2, 32767, -32768, 32767, -32768};
    Words out2(4);
    halveFrames(stereo.data(), out2.data(), 2, 2);
    EXPECT_EQ(out2, (Words{150, -1, 32767, -32768}));
}

TEST(ResampleMath, UpInterpolatesAcrossBlocksFromTheFirstFrame) {
    struct Case {
        int channels;
        Words in, out;
    } cases[] = {
        {1, {100, 200}, {100, 100, 150, 200}},
        {1, {-32768, 32767}, {-32768, -32768, -1, 32767}}, // the difference 65535 formed in 32 bits
        {2, {10, -10, 20, -21}, {10, -10, 10, -10, 15, -15, 20, -21}},
    };
    for (const Case &c : cases) {
        const long frames = static_cast<long>(c.in.size()) / c.channels;
        // One frame per block: the previous frame must carry over.
        Doubler doubler(c.channels);
        Words out(c.in.size() * 2);
        for (long i = 0; i < frames; ++i)
            doubler.run(c.in.data() + i * c.channels, out.data() + 2 * i * c.channels, 1);
        EXPECT_EQ(out, c.out);
    }
}

} // namespace
} // namespace orvel::fx
