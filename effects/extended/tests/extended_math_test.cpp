// Where a drawn envelope's sections fall in the selection (also on sounds of hours), and the
// noise gate's states word by word.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "effects/extended/extended_math.h"

namespace orvel::fxx {
namespace {

using Words = std::vector<int16_t>;

// A graph w + 6 pixels wide and h high with the given points.
EnvelopeShape shape(int w, int h, std::vector<std::pair<int, int>> points) {
    EnvelopeShape s;
    s.right = w + 6;
    s.bottom = h;
    s.count = static_cast<int>(points.size());
    for (int i = 0; i < s.count; ++i) {
        s.x[i] = points[i].first;
        s.y[i] = points[i].second;
    }
    return s;
}

TEST(FadeSections, CoverTheSelectionOnceAtTheDrawnLevels) {
    struct Expected {
        int32_t first, end;
        int from, to;
    };
    struct Case {
        const char *what;
        EnvelopeShape envelope;
        int32_t selStart, frames;
        std::vector<Expected> sections;
    } cases[] = {
        {"the initial flat line at half height", shape(200, 100, {{3, 50}, {203, 50}}), 10, 1000, {{10, 1010, 50, 50}}},
        {"a point at the top halfway", shape(200, 100, {{3, 50}, {103, 0}, {203, 50}}), 0, 1000,
         {{0, 500, 50, 100}, {500, 1000, 100, 50}}},
        {"the bottom row is just above silence", shape(200, 100, {{3, 99}, {203, 0}}), 0, 7, {{0, 7, 1, 100}}},
        {"one frame", shape(200, 100, {{3, 50}, {103, 0}, {203, 50}}), 5, 1, {{5, 5, 50, 100}, {5, 6, 100, 50}}},
        {"points beyond the graph stay in the selection", shape(200, 100, {{0, 50}, {300, 50}}), 4, 10, {{4, 14, 50, 50}}},
        {"no width", shape(0, 100, {{3, 50}, {3, 50}}), 0, 10, {}},
        {"no height", shape(200, 0, {{3, 0}, {203, 0}}), 0, 10, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = fadeSections(c.envelope, c.selStart, c.frames);
        ASSERT_EQ(got.size(), c.sections.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].first, c.sections[k].first) << k;
            EXPECT_EQ(got[k].end, c.sections[k].end) << k;
            EXPECT_EQ(got[k].from, c.sections[k].from) << k;
            EXPECT_EQ(got[k].to, c.sections[k].to) << k;
        }
    }
}

// Hours of frames times a few hundred pixels do not fit 32 bits; the boundaries must not wrap.
TEST(FadeSections, BoundariesOfALongSoundDoNotOverflow) {
    const int32_t n = INT32_MAX / 100; // 21474836 frames, about 8 hours at 44.1 kHz
    EXPECT_EQ(frameAt(203, n, 400, 0), n / 2);
    EXPECT_EQ(frameAt(403, n, 400, 0), n);
    const int32_t start = INT32_MAX - n; // the selection ends at the last frame a record can name
    const auto sections = fadeSections(shape(400, 100, {{3, 50}, {203, 0}, {403, 50}}), start, n);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].first, start);
    EXPECT_EQ(sections[0].end, start + n / 2);
    EXPECT_EQ(sections[1].end, INT32_MAX);
    EXPECT_GT(sections[1].rampFrames(), 0);
    EXPECT_EQ(progressUnit(sections[0].rampFrames()), 32768);
    EXPECT_EQ(progressUnit(65535), 500);
    // Every frame a record can name, in one section.
    const auto all = fadeSections(shape(400, 100, {{3, 50}, {403, 50}}), 0, INT32_MAX);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].end, INT32_MAX);
    EXPECT_EQ(all[0].rampFrames(), INT32_MAX);
}

Words gate(const Words &in, int32_t threshold, int64_t attack, int64_t release) {
    Gate g(threshold, attack, release);
    Words out;
    for (int16_t x : in)
        out.push_back(g.step(x));
    return out;
}

TEST(NoiseGate, MutesAfterTheAttackAndOpensAfterTheRelease) {
    struct Case {
        const char *what;
        int64_t attack, release;
        Words in, out;
    } cases[] = {
        {"the worked example", 3, 2, {5000, 100, 100, 100, 100, 5000, 100, 100}, {5000, 100, 100, 0, 0, 0, 100, 100}},
        {"attack 0 mutes at the first quiet word", 0, 2, {5000, 100, 100, 5000, 5000}, {5000, 0, 0, 0, 5000}},
        {"a loud word while counting starts the count again", 3, 1, {100, 100, 5000, 100, 100, 100},
         {100, 100, 5000, 100, 100, 0}},
        {"-32768 is loud and passes", 0, 1, {100, -32768, -32768}, {0, -32768, -32768}},
        {"a release of 0 opens at once", 0, 0, {100, 5000, 100}, {0, 5000, 0}},
        {"a long release keeps the loud words muted", 0, 4, {100, 5000, 5000, 5000, 5000, 5000}, {0, 0, 0, 0, 5000, 5000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(gate(c.in, 2000, c.attack, c.release), c.out);
    }
}

TEST(NoiseGate, EachChannelHasItsOwnGateAndOnlyTheChosenOnesRun) {
    // Left quiet, right loud.
    const Words in = {100, 5000, 100, 5000, 100, 5000};
    struct Case {
        int channels, selChannel;
        Words out;
    } cases[] = {
        {2, 2, {0, 5000, 0, 5000, 0, 5000}},
        {2, 1, {100, 5000, 100, 5000, 100, 5000}},
        {2, 0, {0, 5000, 0, 5000, 0, 5000}},
        // Mono: every word through the one gate, whatever the channel choice; it opens five
        // words after the first loud one.
        {1, 1, {0, 0, 0, 0, 0, 5000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channels * 10 + c.selChannel);
        Gate gates[2] = {Gate(2000, 0, 5), Gate(2000, 0, 5)};
        Words w = in;
        gateFrames(w.data(), static_cast<long>(w.size()) / c.channels, c.channels, c.selChannel, gates);
        EXPECT_EQ(w, c.out);
    }
}

} // namespace
} // namespace orvel::fxx
