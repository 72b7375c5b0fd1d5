// The sample codecs: exact decoder values at the edges, encode/decode round trips, the block
// layout of Microsoft ADPCM and safety of the in-place use the engine makes of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "conversion/codecs/codecs.h"

namespace smpconv {
namespace {

// A sum of two sines, interleaved over channels with a different phase per channel.
std::vector<int16_t> testSignal(std::size_t frames, std::size_t channels, double amplitude = 9000) {
    std::vector<int16_t> v(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < channels; ++c) {
            const double t = static_cast<double>(i) + 37.0 * c;
            v[i * channels + c] = static_cast<int16_t>(
                std::lround(amplitude * (0.7 * std::sin(t * 0.031) + 0.3 * std::sin(t * 0.173))));
        }
    return v;
}

double rmsError(const int16_t *a, const int16_t *b, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += (static_cast<double>(a[i]) - b[i]) * (a[i] - b[i]);
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

// ---- mu-law

TEST(Mulaw, ExpandsLikeTheCommonSixteenBitTable) {
    EXPECT_EQ(mulawDecode(0x00), -32124);
    EXPECT_EQ(mulawDecode(0x80), 32124);
    EXPECT_EQ(mulawDecode(0x7F), 0);
    EXPECT_EQ(mulawDecode(0xFF), 0);
    EXPECT_EQ(mulawDecode(0x0F), -16764); // last of the top segment
    EXPECT_EQ(mulawDecode(0x70), -120);   // first of the bottom segment
    // The two halves mirror each other and grow towards zero code by code.
    for (int code = 0; code < 128; ++code) {
        EXPECT_EQ(mulawDecode(static_cast<uint8_t>(code)), -mulawDecode(static_cast<uint8_t>(code | 0x80)));
        if (code > 0) {
            EXPECT_GT(mulawDecode(static_cast<uint8_t>(code)), mulawDecode(static_cast<uint8_t>(code - 1)));
        }
    }
}

// ---- Dialogic and Yamaha: exact decoding from the reset state

struct NibbleCase {
    const char *what;
    std::vector<uint8_t> codes;
    std::vector<int16_t> lastSamples; // the final samples decoded
    int32_t finalAdaptation;          // Dialogic: step index; Yamaha: step
};

std::vector<uint8_t> repeated(std::initializer_list<std::pair<uint8_t, int>> runs) {
    std::vector<uint8_t> codes;
    for (auto [code, count] : runs)
        codes.insert(codes.end(), count, code);
    return codes;
}

template <typename State, int16_t (*Decode)(State &, uint8_t), int32_t State::*Adaptation>
void expectDecodesFromReset(const std::vector<NibbleCase> &cases) {
    for (const NibbleCase &c : cases) {
        State s;
        std::vector<int16_t> out;
        for (uint8_t code : c.codes)
            out.push_back(Decode(s, code));
        EXPECT_EQ(std::vector<int16_t>(out.end() - c.lastSamples.size(), out.end()), c.lastSamples) << c.what;
        EXPECT_EQ(s.*Adaptation, c.finalAdaptation) << c.what;
    }
}

TEST(DialogicAdpcm, DecodesFromResetExactly) {
    expectDecodesFromReset<DialogicState, dialogicDecodeNibble, &DialogicState::index>({
        {"+7 at step 16: 2 + 4 + 8 + 16", {0x7}, {480}, 8},
        {"then step 34: 4 + 8 + 17 + 34", {0x7, 0x7}, {480, 1488}, 16},
        {"the index stays at 0", {0x0}, {32}, 0},
        {"-2, then -(2 + 16)", {0x8, 0xC}, {-32, -320}, 2},
        {"18, then 2 + 4 + 9 at step 19", {0x4, 0x3}, {288, 528}, 1},
        {"a run of +7 saturates at 12 bits", repeated({{0x7, 40}}), {32752}, 48},
        {"and a run of -7 at the bottom", repeated({{0x7, 40}, {0xF, 40}}), {-32768}, 48},
    });
}

TEST(YamahaAdpcm, DecodesFromResetExactly) {
    expectDecodesFromReset<YamahaState, yamahaDecodeNibble, &YamahaState::step>({
        {"the first code only lifts the step to 127", {0x7, 0x7}, {0, 236}, 304},
        {"negative", {0x0, 0xF}, {0, -236}, 304},
        {"127 x 230 / 256 stays at the floor", {0x0, 0x0}, {0, 15}, 127},
        {"steps 127, 152, 136", {0x0, 0x4, 0x2}, {0, 142, 237}, 136},
        {"a run of +7 saturates", repeated({{0x7, 60}}), {32767}, 24576},
        {"and a run of -7 at the bottom", repeated({{0x7, 60}, {0xF, 60}}), {-32768}, 24576},
    });
}

TEST(NibbleCodecs, LibraryStatesResetToZero) {
    dialogicState() = {1000, 30};
    dialogicReset();
    EXPECT_EQ(dialogicState().predictor, 0);
    EXPECT_EQ(dialogicState().index, 0);
    yamahaState() = {1000, 3000};
    yamahaReset();
    EXPECT_EQ(yamahaState().predictor, 0);
    EXPECT_EQ(yamahaState().step, 0);
}

// ---- Dialogic and Yamaha: streams, each run from a fresh state

struct StreamCodec {
    const char *name;
    std::size_t (*encode)(const int16_t *in, std::size_t samples, uint8_t *out);
    void (*decode)(const uint8_t *in, std::size_t bytes, int16_t *out);
    double maxRmsError; // for testSignal() at its default amplitude
};

template <typename State, std::size_t (*Encode)(State &, const int16_t *, std::size_t, uint8_t *),
          void (*Decode)(State &, const uint8_t *, std::size_t, int16_t *)>
StreamCodec fromResetState(const char *name, double maxRmsError) {
    return {name,
            [](const int16_t *in, std::size_t n, uint8_t *out) {
                State s;
                return Encode(s, in, n, out);
            },
            [](const uint8_t *in, std::size_t n, int16_t *out) {
                State s;
                Decode(s, in, n, out);
            },
            maxRmsError};
}

const StreamCodec kStreamCodecs[] = {
    fromResetState<DialogicState, dialogicEncode, dialogicDecode>("Dialogic", 60),
    fromResetState<YamahaState, yamahaEncode, yamahaDecode>("Yamaha", 60),
};

void PrintTo(const StreamCodec &codec, std::ostream *os) { *os << codec.name; }

class StreamCodecTest : public testing::TestWithParam<StreamCodec> {};

TEST_P(StreamCodecTest, RoundTripStaysClose) {
    const StreamCodec &codec = GetParam();
    const std::vector<int16_t> in = testSignal(4001, 1);
    std::vector<uint8_t> coded(in.size() / 2);
    ASSERT_EQ(codec.encode(in.data(), in.size(), coded.data()), 2000u); // the odd sample is left
    std::vector<int16_t> out(in.size() - 1);
    codec.decode(coded.data(), coded.size(), out.data());
    // Skip the first samples, where the step is still adapting from the reset.
    EXPECT_LT(rmsError(in.data() + 64, out.data() + 64, out.size() - 64), codec.maxRmsError);
}

// A clipped peak must not leave the decoder and the encoder apart: the silence after it decodes
// to silence, not to an offset.
TEST_P(StreamCodecTest, FullScaleBurstLeavesNoOffset) {
    const StreamCodec &codec = GetParam();
    std::vector<int16_t> in(6000, 0);
    for (std::size_t i = 0; i < 2000; ++i)
        in[i] = (i / 40) % 2 ? -32768 : 32767;
    std::vector<uint8_t> coded(in.size() / 2);
    codec.encode(in.data(), in.size(), coded.data());
    std::vector<int16_t> out(in.size());
    codec.decode(coded.data(), coded.size(), out.data());
    for (std::size_t i = 5000; i < out.size(); ++i)
        ASSERT_LE(std::abs(out[i]), 64) << "sample " << i;
}

// The engine decodes from 3 x count bytes up into the buffer's start and encodes onto the input.
TEST_P(StreamCodecTest, WorksInPlace) {
    const StreamCodec &codec = GetParam();
    const std::vector<int16_t> in = testSignal(2000, 1);
    std::vector<uint8_t> coded(in.size() / 2);
    codec.encode(in.data(), in.size(), coded.data());
    std::vector<int16_t> decoded(in.size());
    codec.decode(coded.data(), coded.size(), decoded.data());

    std::vector<int16_t> buffer(in);
    const std::size_t bytes = codec.encode(buffer.data(), buffer.size(), reinterpret_cast<uint8_t *>(buffer.data()));
    ASSERT_EQ(bytes, coded.size());
    EXPECT_EQ(std::memcmp(buffer.data(), coded.data(), bytes), 0);

    std::vector<int16_t> block(2 * coded.size());
    auto *raw = reinterpret_cast<uint8_t *>(block.data());
    std::memcpy(raw + 3 * coded.size(), coded.data(), coded.size());
    codec.decode(raw + 3 * coded.size(), coded.size(), block.data());
    EXPECT_EQ(block, decoded);
}

INSTANTIATE_TEST_SUITE_P(Codecs, StreamCodecTest, testing::ValuesIn(kStreamCodecs),
                         [](const testing::TestParamInfo<StreamCodec> &info) { return info.param.name; });

// ---- Microsoft ADPCM

TEST(MsAdpcm, WriterFormatFollowsChannelsTimesRate) {
    struct Row {
        uint16_t channels;
        uint32_t rate;
        uint16_t blockAlign;
        uint16_t samplesPerBlock;
    };
    const Row rows[] = {
        {1, 8000, 256, 500},   {1, 11025, 256, 500},  {1, 22050, 512, 1012}, {1, 44100, 1024, 2036},
        {1, 96000, 1024, 2036}, {2, 8000, 256, 244},  {2, 11025, 512, 500},  {2, 22050, 1024, 1012},
        {2, 48000, 1024, 1012},
    };
    for (const Row &r : rows) {
        const MsAdpcmFormat f = msAdpcmWriterFormat(r.channels, r.rate);
        EXPECT_EQ(f.blockAlign, r.blockAlign) << r.channels << " x " << r.rate;
        EXPECT_EQ(f.samplesPerBlock, r.samplesPerBlock) << r.channels << " x " << r.rate;
        EXPECT_EQ(f.channels, r.channels);
        EXPECT_EQ(f.sampleRate, r.rate);
        ASSERT_EQ(f.numCoef, 7);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(f.coef[i][0], kMsAdpcmStandardCoef[i][0]);
            EXPECT_EQ(f.coef[i][1], kMsAdpcmStandardCoef[i][1]);
        }
    }
}

// Block images built field by field: indices, deltas, sample 1, sample 2, then code bytes.
std::vector<uint8_t> msBlock(const std::vector<uint8_t> &index, const std::vector<int16_t> &delta,
                             const std::vector<int16_t> &sample1, const std::vector<int16_t> &sample2,
                             const std::vector<uint8_t> &codes) {
    std::vector<uint8_t> b(index);
    for (const auto *field : {&delta, &sample1, &sample2})
        for (int16_t v : *field) {
            b.push_back(static_cast<uint8_t>(v & 0xFF));
            b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
    b.insert(b.end(), codes.begin(), codes.end());
    return b;
}

MsAdpcmFormat msFormat(uint16_t channels, uint16_t blockAlign, uint16_t samplesPerBlock) {
    MsAdpcmFormat f;
    f.channels = channels;
    f.blockAlign = blockAlign;
    f.samplesPerBlock = samplesPerBlock;
    return f;
}

std::vector<int16_t> msDecode(const MsAdpcmFormat &f, const std::vector<uint8_t> &data) {
    std::vector<int16_t> out(2 * data.size());
    out.resize(msAdpcmDecode(f, data.data(), data.size(), out.data()));
    return out;
}

TEST(MsAdpcm, DecodesMonoBlockExactly) {
    // Pair 1 (512, -256); each step: prediction, + code x delta, then the delta adapts.
    //   7: (1000 x 512 - 900 x 256) >> 8 = 1100, + 700 = 1800; delta 100 x 614 >> 8 = 239
    //  -8: (1800 x 512 - 1000 x 256) >> 8 = 2600, - 1912 = 688; delta 239 x 768 >> 8 = 717
    //   0: (688 x 512 - 1800 x 256) >> 8 = -424; delta 717 x 230 >> 8 = 644
    //   7: (-424 x 512 - 688 x 256) >> 8 = -1536, + 4508 = 2972
    const auto block = msBlock({1}, {100}, {1000}, {900}, {0x78, 0x07});
    EXPECT_EQ(msDecode(msFormat(1, 11, 6), block), (std::vector<int16_t>{900, 1000, 1800, 688, -424, 2972}));
}

TEST(MsAdpcm, DecodesStereoLayoutAndLimits) {
    // Left: pair 0 repeats the last sample; right: pair 2 predicts 0. One code byte per frame,
    // left in the high nibble. The left channel runs into the 16-bit limit; a delta below 16 from
    // the file is used once, then the floor of 16 holds.
    const auto block = msBlock({0, 2}, {4000, 10}, {32000, -5}, {31000, 7}, {0x71, 0x0F});
    // Left: 32000 + 28000 -> 32767 (delta 4000 x 614 >> 8 = 9593), then 32767 + 0 x 9593.
    // Right: 0 + 1 x 10 = 10 (delta 10 x 230 >> 8 = 8 -> 16), then 0 - 16.
    EXPECT_EQ(msDecode(msFormat(2, 18, 4), block),
              (std::vector<int16_t>{31000, 7, 32000, -5, 32767, 10, 32767, -16}));
}

TEST(MsAdpcm, DamagedPredictorsDecodeWithTheFirstPairAndShortDataStops) {
    const MsAdpcmFormat f = msFormat(1, 11, 10);
    const auto good = msBlock({0}, {16}, {10}, {20}, {0x11, 0x11, 0x11, 0x11});
    const auto bad = msBlock({7}, {16}, {10}, {20}, {0x11, 0x11, 0x11, 0x11});
    const auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Row {
        const char *what;
        std::vector<uint8_t> data;
        std::size_t samples;
    };
    const Row rows[] = {
        {"predictor index 7 of 7", bad, 10},
        {"bad block after a good one", join(good, bad), 20},
        {"whole block", good, 10},
        {"cut after three code bytes", std::vector<uint8_t>(good.begin(), good.begin() + 10), 8},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 7), 2},
        {"less than a header", std::vector<uint8_t>(good.begin(), good.begin() + 6), 0},
        {"second block cut inside its header", join(good, std::vector<uint8_t>(good.begin(), good.begin() + 6)),
         10},
        {"second block cut after one code byte",
         join(good, std::vector<uint8_t>(good.begin(), good.begin() + 8)), 14},
    };
    for (const Row &r : rows)
        EXPECT_EQ(msDecode(f, r.data).size(), r.samples) << r.what;
    EXPECT_EQ(msDecode(f, bad), msDecode(f, good));

    // Predictor indices are checked against the format's own count; pair 2 (0, 0) differs from
    // pair 0, which a damaged index falls back to.
    MsAdpcmFormat three = f;
    three.numCoef = 3;
    const auto first = msDecode(three, msBlock({0}, {16}, {10}, {20}, {0x11}));
    EXPECT_EQ(msDecode(three, msBlock({3}, {16}, {10}, {20}, {0x11})), first);
    const auto third = msDecode(three, msBlock({2}, {16}, {10}, {20}, {0x11}));
    EXPECT_EQ(third.size(), 4u);
    EXPECT_NE(third, first);

    // Three channels: a block cut inside a frame's codes gives only whole frames (8 codes, 2 frames).
    EXPECT_EQ(msDecode(msFormat(3, 40, 10), msBlock({0, 0, 0}, {16, 16, 16}, {1, 2, 3}, {4, 5, 6},
                                                    {0x11, 0x11, 0x11, 0x11}))
                  .size(),
              12u);
}

TEST(MsAdpcm, EncoderChoosesTheBestPredictor) {
    struct Row {
        const char *what;
        int16_t (*sample)(int i);
        uint8_t index;
    };
    const Row rows[] = {
        {"silence: a tie, the lowest pair", [](int) -> int16_t { return 0; }, 0},
        {"constant", [](int) -> int16_t { return 1234; }, 0},
        {"ramp: twice the last minus the one before", [](int i) { return static_cast<int16_t>(-9000 + 37 * i); }, 1},
    };
    for (const Row &r : rows) {
        std::vector<int16_t> in(500);
        for (int i = 0; i < 500; ++i)
            in[i] = r.sample(i);
        std::vector<uint8_t> out(256);
        ASSERT_EQ(msAdpcmEncodeBlock(msAdpcmWriterFormat(1, 8000), in.data(), 500, out.data()), 256u) << r.what;
        EXPECT_EQ(out[0], r.index) << r.what;
        // Header: delta (at least 16), sample 1 = second input sample, sample 2 = first.
        EXPECT_GE(static_cast<int16_t>(out[1] | out[2] << 8), 16) << r.what;
        EXPECT_EQ(static_cast<int16_t>(out[3] | out[4] << 8), in[1]) << r.what;
        EXPECT_EQ(static_cast<int16_t>(out[5] | out[6] << 8), in[0]) << r.what;
    }
}

// Frames the decoder gives back for frames encoded with f: whole blocks, a tail of 2 or more
// frames (without its last one when a mono tail has an odd number of codes).
std::size_t framesBack(const MsAdpcmFormat &f, std::size_t frames) {
    const std::size_t rest = frames % f.samplesPerBlock;
    std::size_t back = frames - rest;
    if (rest >= 2)
        back += rest - (f.channels == 1 && rest % 2 == 1 ? 1 : 0);
    return back;
}

TEST(MsAdpcm, RoundTripsStayCloseAndMatchTheHeaderSize) {
    struct Row {
        uint16_t channels;
        uint32_t rate;
        std::size_t frames;
    };
    const Row rows[] = {
        {1, 11025, 10000}, {1, 22050, 10000}, {1, 44100, 10001}, {2, 8000, 5000},  {2, 11025, 5000},
        {2, 44100, 5003},  {1, 11025, 2},     {1, 11025, 3},     {1, 11025, 5},    {1, 11025, 501},
        {1, 22050, 1013},  {2, 22050, 1},     {2, 22050, 1014},  {1, 44100, 2036}, {2, 11025, 4},
    };
    for (const Row &r : rows) {
        const MsAdpcmFormat f = msAdpcmWriterFormat(r.channels, r.rate);
        const std::vector<int16_t> in = testSignal(r.frames, r.channels);
        std::vector<uint8_t> coded(r.frames * r.channels * 2 + 64);
        const std::size_t bytes = msAdpcmEncode(f, in.data(), r.frames, coded.data());

        // The data size the WAVE writer announces: whole blocks plus m + 12 (stereo) or
        // 7 + (m - 2) / 2 (mono) bytes for a tail of m >= 2 frames.
        const std::size_t m = r.frames % f.samplesPerBlock;
        const std::size_t tail = m < 2 ? 0 : (r.channels == 2 ? m + 12 : 7 + (m - 2) / 2);
        const std::size_t expected = r.frames / f.samplesPerBlock * f.blockAlign + tail;
        EXPECT_EQ(bytes, expected) << r.channels << " x " << r.rate << ", " << r.frames;
        EXPECT_EQ(msAdpcmEncodedBytes(f, r.frames), expected);

        coded.resize(bytes);
        const std::vector<int16_t> out = msDecode(f, coded);
        const std::size_t back = framesBack(f, r.frames) * r.channels;
        ASSERT_EQ(out.size(), back) << r.channels << " x " << r.rate << ", " << r.frames;
        // Each block starts with two frames stored whole.
        for (std::size_t i = 0; i + 2 * r.channels <= back; i += f.samplesPerBlock * r.channels)
            EXPECT_TRUE(std::equal(in.begin() + i, in.begin() + i + 2 * r.channels, out.begin() + i));
        EXPECT_LT(rmsError(in.data(), out.data(), back), 25) << r.channels << " x " << r.rate << ", " << r.frames;
    }
}

TEST(MsAdpcm, EncoderKeepsBlocksInsideTheBlockAlign) {
    const std::vector<int16_t> in = testSignal(3000, 1);
    std::vector<uint8_t> coded(8000);
    // A block align with room to spare is filled out; frames beyond what it can carry move on
    // to the next block. Either way the decoder walks the blocks by the same block align.
    const MsAdpcmFormat formats[] = {msFormat(1, 300, 500), msFormat(1, 256, 1000)};
    for (const MsAdpcmFormat &f : formats) {
        const std::size_t bytes = msAdpcmEncode(f, in.data(), 2000, coded.data());
        EXPECT_EQ(bytes, 4u * f.blockAlign);
        EXPECT_EQ(msAdpcmEncodedBytes(f, 2000), bytes);
        coded.resize(bytes);
        const std::vector<int16_t> out = msDecode(f, coded);
        ASSERT_EQ(out.size(), 2000u) << f.blockAlign;
        EXPECT_LT(rmsError(in.data(), out.data(), 2000), 25);
        coded.resize(8000);
    }
    // Formats the block codec cannot hold produce nothing, and announce nothing.
    MsAdpcmFormat noCoefs = msFormat(1, 256, 500);
    noCoefs.numCoef = 0;
    const MsAdpcmFormat unusable[] = {msFormat(9, 1024, 100), msFormat(2, 10, 100), msFormat(0, 256, 500), noCoefs};
    std::vector<int16_t> sink(400);
    for (const MsAdpcmFormat &f : unusable) {
        EXPECT_EQ(msAdpcmEncode(f, in.data(), 300, coded.data()), 0u) << f.channels << ", " << f.blockAlign;
        EXPECT_EQ(msAdpcmEncodedBytes(f, 300), 0u) << f.channels << ", " << f.blockAlign;
        EXPECT_EQ(msAdpcmDecode(f, coded.data(), 200, sink.data()), 0u) << f.channels << ", " << f.blockAlign;
    }
}

TEST(MsAdpcm, DecodesInPlace) {
    const MsAdpcmFormat f = msAdpcmWriterFormat(2, 22050);
    const std::vector<int16_t> in = testSignal(3000, 2);
    std::vector<uint8_t> coded(in.size() * 2);
    coded.resize(msAdpcmEncode(f, in.data(), 3000, coded.data()));
    const std::vector<int16_t> separate = msDecode(f, coded);

    std::vector<int16_t> block(2 * coded.size());
    auto *raw = reinterpret_cast<uint8_t *>(block.data());
    std::memcpy(raw + 3 * coded.size(), coded.data(), coded.size());
    block.resize(msAdpcmDecode(f, raw + 3 * coded.size(), coded.size(), block.data()));
    EXPECT_EQ(block, separate);
}

} // namespace
} // namespace smpconv
