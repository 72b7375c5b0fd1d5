// Block decoders and encoders between the stored formats and the working forms, and the channel
// converters, on small blocks in the full-size block buffer.
#include <gtest/gtest.h>

#include <vector>

#include "conversion/codecs/codecs.h"
#include "smpconv.h"
#include "conversion/smpconv_internal.h"
#include "test_images.h"

using namespace testimg;

namespace {

// The converters work in place, so one buffer holds both input and result. Storing it as 16-bit
// words gives the alignment that sample access needs, while bytes() views the same memory for
// stored formats.
struct Block {
    std::vector<int16_t> words = std::vector<int16_t>(SMPCONV_BLOCK_SIZE / 2, 0);
    uint8_t *bytes() { return reinterpret_cast<uint8_t *>(words.data()); }
    // Copies to the front and leaves the bytes behind it as they were; the input must not exceed
    // the block size.
    void set(const Bytes &b) { std::copy(b.begin(), b.end(), bytes()); }
    Bytes get(int32_t n) { return Bytes(bytes(), bytes() + n); }
};

// The other fields stay zero, so what a conversion does in these tests is selected by the format
// code alone.
SAMPLEFILEINFO withFormat(uint16_t format) {
    SAMPLEFILEINFO r{};
    r.wDataFormat = format;
    return r;
}

} // namespace

// Each row gives stored bytes and the samples expected from them. Unsigned 8-bit FF becomes (255 -
// 128) x 256 = 32512, or just 127 with the sign-only flag. In the 24-bit rows, 128 / 256 is a half
// and rounds up to 1, -128 / 256 rounds up to 0, and -129 / 256 goes to -1.
TEST(BlockTo16Bit, DecodesEveryPcmFormat) {
    const struct {
        uint16_t format;
        Bytes in;
        uint16_t flags;
        std::vector<int16_t> out;
    } cases[] = {
        {SMP_FMT_8BIT_UNSIGNED, {0x00, 0x80, 0xFF}, 0, {-32768, 0, 32512}},
        {SMP_FMT_8BIT_UNSIGNED, {0x00, 0x80, 0xFF}, SMPCONV_WIDEN_SIGN_ONLY, {-128, 0, 127}},
        {SMP_FMT_VOC_4BIT, {0x81}, 0, {256}},
        {SMP_FMT_8BIT_SIGNED, {0x80, 0x00, 0x7F}, 0, {-32768, 0, 32512}},
        {SMP_FMT_8BIT_SIGNED, {0xFF}, SMPCONV_WIDEN_SIGN_ONLY, {-1}},
        {SMP_FMT_ULAW, {0x00, 0x7F, 0x80, 0xFF}, 0, {-32124, 0, 32124, 0}},
        {SMP_FMT_16BIT_SIGNED, {0x34, 0x12}, 0, {0x1234}},
        {SMP_FMT_16BIT_UNSIGNED, {0x00, 0x80, 0x00, 0x00}, 0, {0, -32768}},
        {SMP_FMT_16BIT_SIGNED_BE, {0x12, 0x34}, 0, {0x1234}},
        {SMP_FMT_16BIT_UNSIGNED_BE, {0x80, 0x01}, 0, {1}},
        {SMP_FMT_ALAW, {0xD5, 0x55, 0xAA, 0x2A}, 0, {8, -8, 32256, -32256}},
        // Wider samples round to nearest (halves up) and hold at full scale.
        {SMP_FMT_24BIT_SIGNED, {0x80, 0, 0, 0x7F, 0, 0, 0x80, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF}, 0, {1, 0, 0, -1}},
        {SMP_FMT_24BIT_SIGNED, {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80}, 0, {32767, -32768}},
        {SMP_FMT_24BIT_SIGNED_BE, {0x12, 0x34, 0x56, 0x12, 0x34, 0x80}, 0, {0x1234, 0x1235}},
        {SMP_FMT_32BIT_SIGNED, {0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F}, 0, {1, 32767}},
        {SMP_FMT_32BIT_SIGNED_BE, {0x80, 0, 0, 0, 0xFF, 0xFF, 0x7F, 0xFF}, 0, {-32768, -1}},
        // Floats: 1.0 is full scale, beyond it clips, NaN is silence.
        {SMP_FMT_FLOAT32, {0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0xBF, 0, 0, 0, 0x40, 0, 0, 0xC0, 0x7F}, 0,
         {16384, 32767, -32768, 32767, 0}},
        {SMP_FMT_FLOAT32_BE, {0x3F, 0, 0, 0, 0x38, 0x80, 0, 0}, 0, {16384, 2}},
        {SMP_FMT_FLOAT64, {0, 0, 0, 0, 0, 0, 0xD0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}, 0, {8192, -32768}},
        {SMP_FMT_FLOAT64_BE, {0xBF, 0xE0, 0, 0, 0, 0, 0, 0}, 0, {-16384}},
        // 0.75 / 32768 rounds to 1; a format never decoded gives nothing.
        {SMP_FMT_FLOAT32, {0, 0, 0xC0, 0x37}, 0, {1}},
        {SMP_FMT_IBM_CVSD, {1, 2}, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        Block b;
        b.set(c.in);
        SAMPLEFILEINFO src = withFormat(c.format);
        const int32_t n = BLOCKTO16BIT(&src, static_cast<int32_t>(c.in.size()), b.bytes(), c.flags);
        // Counts are in bytes on both sides, so two per sample are expected; a format with no
        // decoder must return 0.
        ASSERT_EQ(n, static_cast<int32_t>(c.out.size() * 2));
        EXPECT_EQ(std::vector<int16_t>(b.words.begin(), b.words.begin() + c.out.size()), c.out);
    }
}

TEST(BlockTo8Bit, DecodesEveryPcmFormat) {
    // The scaling is held by the library, not passed to BLOCKTO8BIT, so it has to be set before
    // the mu-law row. Code 00 then gives (32768 - 32124) / 256 = 2.
    smpconv::setMulawScaling(0, 256); // no pre-scan: the high byte of the offset value
    // Signed input is moved to unsigned before the low byte is dropped: 0x1234 + 0x8000 = 0x9234,
    // which leaves 0x92. Unsigned input keeps its high byte, 0x12.
    const struct {
        uint16_t format;
        Bytes in, out;
    } cases[] = {
        {SMP_FMT_8BIT_UNSIGNED, {0x00, 0x80}, {0x00, 0x80}},
        {SMP_FMT_8BIT_SIGNED, {0x80, 0x7F}, {0x00, 0xFF}},
        {SMP_FMT_16BIT_SIGNED, {0x34, 0x12, 0x00, 0x80}, {0x92, 0x00}},
        {SMP_FMT_16BIT_UNSIGNED, {0x34, 0x12}, {0x12}},
        {SMP_FMT_16BIT_SIGNED_BE, {0x12, 0x34}, {0x92}},
        {SMP_FMT_16BIT_UNSIGNED_BE, {0x12, 0x34}, {0x12}},
        {SMP_FMT_ULAW, {0x00, 0x80}, {(32768 - 32124) / 256, (32768 + 32124) / 256}},
        {SMP_FMT_ALAW, {0xAA, 0x2A}, {(32768 + 32256) / 256, (32768 - 32256) / 256}},
        {SMP_FMT_24BIT_SIGNED_BE, {0x12, 0x34, 0x56}, {0x92}},
        {SMP_FMT_FLOAT32, {0, 0, 0x80, 0xBF}, {0x00}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        Block b;
        b.set(c.in);
        SAMPLEFILEINFO src = withFormat(c.format);
        const int32_t n = BLOCKTO8BIT(&src, static_cast<int32_t>(c.in.size()), b.bytes());
        EXPECT_EQ(b.get(n), c.out);
    }
}

// One code byte becomes two 16-bit samples, four bytes, so decoding from the buffer's start would
// overwrite codes not yet read. With n code bytes placed at 3n, the output after k of them ends at
// 4k, which stays at or below the read position 3n + k.
TEST(BlockTo16Bit, AdpcmDecodesFromTheUpperPartOfTheBuffer) {
    // A full quarter block of Dialogic codes decodes to the whole buffer, as a separate decode does.
    const Bytes codes = [] {
        Bytes b(SMPCONV_BLOCK_SIZE / 4);
        // The shifted term changes the pattern every 128 bytes; without it the codes would repeat
        // every 256 bytes and a misplaced stretch could go unnoticed.
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37 + (i >> 7));
        return b;
    }();
    std::vector<int16_t> expected(codes.size() * 2);
    // This reference decode uses its own fresh state, so it leaves the library's state alone.
    smpconv::DialogicState s;
    smpconv::dialogicDecode(s, codes.data(), codes.size(), expected.data());

    Block b;
    b.set(codes);
    // The block call continues from the library's state, which must be reset to start where the
    // reference did. The same is needed before the 8-bit decode below, since this one moves the
    // state on.
    smpconv::dialogicReset();
    SAMPLEFILEINFO src = withFormat(SMP_FMT_DIALOGIC_ADPCM);
    ASSERT_EQ(BLOCKTO16BIT(&src, static_cast<int32_t>(codes.size()), b.bytes(), 0), SMPCONV_BLOCK_SIZE);
    EXPECT_EQ(b.words, expected);

    // The 8-bit path keeps the high bytes, flipped to unsigned.
    b.set(codes);
    smpconv::dialogicReset();
    ASSERT_EQ(BLOCKTO8BIT(&src, static_cast<int32_t>(codes.size()), b.bytes()), SMPCONV_BLOCK_SIZE / 2);
    // The shift rounds down, so a sample of -1 becomes -1 + 128 = 127.
    for (std::size_t i = 0; i < expected.size(); i += 997)
        EXPECT_EQ(b.bytes()[i], static_cast<uint8_t>((expected[i] >> 8) + 128)) << i;

    // More than fits is cut to what does.
    b.set(Bytes(SMPCONV_BLOCK_SIZE, 0x11));
    EXPECT_EQ(BLOCKTO16BIT(&src, SMPCONV_BLOCK_SIZE, b.bytes(), 0), SMPCONV_BLOCK_SIZE);
}

// The unsigned formats flip the top bit: 0x1234 is stored as 0x9234 and -2 as 0x7FFE. An 8-bit
// target yields nothing from the 16-bit path, and a 16-bit target nothing from the 8-bit path.
TEST(BlockFrom16Bit, EncodesEveryFormat) {
    const std::vector<int16_t> in = {0x1234, -2};
    const struct {
        uint16_t format;
        Bytes out;
    } cases[] = {
        {SMP_FMT_16BIT_SIGNED, {0x34, 0x12, 0xFE, 0xFF}},
        {SMP_FMT_16BIT_UNSIGNED, {0x34, 0x92, 0xFE, 0x7F}},
        {SMP_FMT_16BIT_SIGNED_BE, {0x12, 0x34, 0xFF, 0xFE}},
        {SMP_FMT_16BIT_UNSIGNED_BE, {0x92, 0x34, 0x7F, 0xFE}},
        {SMP_FMT_8BIT_UNSIGNED, {}},
        {SMP_FMT_ULAW, {}},
    };
    for (const auto &c : cases) {
        Block b;
        b.set(toLE16(in));
        SAMPLEFILEINFO dst = withFormat(c.format);
        const int32_t n = BLOCKFROM16BIT(&dst, 4, b.bytes());
        EXPECT_EQ(b.get(n), c.out) << c.format;
    }
    SAMPLEFILEINFO dst = withFormat(SMP_FMT_8BIT_SIGNED);
    Block b;
    b.set({0x00, 0x80, 0xFF});
    EXPECT_EQ(b.get(BLOCKFROM8BIT(&dst, 3, b.bytes())), (Bytes{0x80, 0x00, 0x7F}));
    dst.wDataFormat = SMP_FMT_16BIT_SIGNED;
    EXPECT_EQ(BLOCKFROM8BIT(&dst, 3, b.bytes()), 0);
}

// Two 16-bit samples pack into one code byte, so 2000 bytes become 500 and decode to 2000 again.
TEST(BlockFrom16Bit, AdpcmEncodersGiveAQuarterAndDecodeBack) {
    const std::vector<int16_t> in = windowedSine(1000, 1, 0.01, 12000);
    for (uint16_t format : {SMP_FMT_YAMAHA_ADPCM, SMP_FMT_DIALOGIC_ADPCM}) {
        SCOPED_TRACE(format);
        smpconv::yamahaReset();
        smpconv::dialogicReset();
        Block b;
        b.set(toLE16(in));
        SAMPLEFILEINFO f = withFormat(format);
        ASSERT_EQ(BLOCKFROM16BIT(&f, 2000, b.bytes()), 500);
        // Encoding has moved the state to the end of the signal, but the decoder must begin from
        // the same reset state as the encoder did, or its predictions would be off.
        smpconv::yamahaReset();
        smpconv::dialogicReset();
        ASSERT_EQ(BLOCKTO16BIT(&f, 500, b.bytes(), 0), 2000);
        double err = 0;
        for (std::size_t i = 0; i < in.size(); ++i) err += std::abs(b.words[i] - in[i]);
        EXPECT_LT(err / in.size(), 600) << "mean error";
    }
    // The Microsoft encoder takes its block layout from this library-held format, so it must be
    // set before the call. Mono at 11025 Hz packs 500 frames into 256 bytes.
    smpconv::msAdpcmEncodeFormat() = smpconv::msAdpcmWriterFormat(1, 11025);
    Block b;
    b.set(toLE16(in));
    SAMPLEFILEINFO f = withFormat(SMP_FMT_MS_ADPCM);
    EXPECT_EQ(BLOCKFROM16BIT(&f, 2000, b.bytes()), 2 * 256); // exactly two whole blocks
    b.set(toLE16(in));
    // 1982 bytes are 991 samples: one block of 500 and a tail of 491. The tail has 489 codes, of
    // which 488 fill 244 bytes, so the total is 256 + 7 + 244 = 507.
    EXPECT_EQ(BLOCKFROM16BIT(&f, 2000 - 2 * 9, b.bytes()), 256 + 7 + (491 - 2) / 2); // a short last block
}

TEST(ChannelConverters, ModesAndRounding) {
    Block b;
    // Stereo to mono, 16-bit: mix truncates toward zero.
    const std::vector<int16_t> stereo = {3, 4, -3, -4, 100, -50};
    // Modes 0 and 3 both mix, 1 keeps the left channel and 2 the right. The mix of -3 and -4 is -7
    // / 2 = -3, where a shift would give -4.
    const struct {
        uint16_t mode;
        std::vector<int16_t> out;
    } down16[] = {{0, {3, -3, 25}}, {1, {3, -3, 100}}, {2, {4, -4, -50}}, {3, {3, -3, 25}}};
    for (const auto &c : down16) {
        b.set(toLE16(stereo));
        ASSERT_EQ(STEREOTOMONO16BIT(b.bytes(), 12, c.mode), 6);
        EXPECT_EQ(std::vector<int16_t>(b.words.begin(), b.words.begin() + 3), c.out) << c.mode;
    }
    // 8-bit mix around 128.
    b.set({0, 255, 130, 133, 10, 11});
    // Samples are mixed as distances from 128: 130 and 133 are 2 and 5, and 7 / 2 = 3 gives 131.
    ASSERT_EQ(STEREOTOMONO8BIT(b.bytes(), 6, 0), 3);
    EXPECT_EQ(b.get(3), (Bytes{128, 131, 11})); // -1 / 2 and -235 / 2 truncate toward zero
    b.set({0, 255});
    STEREOTOMONO8BIT(b.bytes(), 2, 2);
    EXPECT_EQ(b.get(1), Bytes{255});

    // Mono to stereo: the silent side is 0 or 128.
    const struct {
        uint16_t mode;
        Bytes out8;
        std::vector<int16_t> out16;
    } up[] = {{0, {7, 7, 9, 9}, {7, 7, -9, -9}}, {1, {7, 128, 9, 128}, {7, 0, -9, 0}}, {2, {128, 7, 128, 9}, {0, 7, 0, -9}}};
    for (const auto &c : up) {
        b.set({7, 9});
        ASSERT_EQ(MONOTOSTEREO8BIT(b.bytes(), 2, c.mode), 4);
        EXPECT_EQ(b.get(4), c.out8) << c.mode;
        b.set(toLE16({7, -9}));
        // Five bytes hold two whole 16-bit samples; the odd byte is ignored, and the two samples
        // become 8 bytes.
        ASSERT_EQ(MONOTOSTEREO16BIT(b.bytes(), 5, c.mode), 8); // odd count taken as 4
        EXPECT_EQ(std::vector<int16_t>(b.words.begin(), b.words.begin() + 4), c.out16) << c.mode;
    }
    // An expanding count larger than half the buffer is cut, never written past its end.
    EXPECT_EQ(MONOTOSTEREO16BIT(b.bytes(), SMPCONV_BLOCK_SIZE, 0), SMPCONV_BLOCK_SIZE);
    EXPECT_EQ(MONOTOSTEREO8BIT(b.bytes(), SMPCONV_BLOCK_SIZE, 0), SMPCONV_BLOCK_SIZE);
}

TEST(ChannelConverters, MonoEightBitToStereoSixteenRightOnly) {
    // Through the 16-bit path: s becomes (0, (s - 128) x 256).
    for (int s : {0, 1, 127, 128, 200, 255}) {
        Block b;
        b.set({static_cast<uint8_t>(s)});
        SAMPLEFILEINFO src = withFormat(SMP_FMT_8BIT_UNSIGNED);
        int32_t n = BLOCKTO16BIT(&src, 1, b.bytes(), 0);
        // Widening comes first, so the byte count it returned is what goes in here, and the silent
        // left side is 0 rather than 128. For 255 the right side is 127 x 256 = 32512.
        n = MONOTOSTEREO16BIT(b.bytes(), n, 2);
        ASSERT_EQ(n, 4);
        EXPECT_EQ(b.words[0], 0);
        EXPECT_EQ(b.words[1], (s - 128) * 256);
    }
}
