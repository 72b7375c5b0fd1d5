// AIFF/AIFC and 8SVX: chunk walks in any order, the 80-bit rate both ways, and what each reader
// refuses.
#include <gtest/gtest.h>

#include "format_images.h"
#include "conversion/formats/extended80.h"

using namespace fmtimg;
using testimg::ByteWriter;

namespace {

// Checks the IFF-based readers and writers against images held in memory. The first tests pin the
// conversion between a 32-bit rate and the 80-bit extended number that an AIFF header stores. The
// reader tests describe an image as a record of fields, build its bytes, hand them to a header
// reader and compare the returned code and info; some go on to convert the samples. The writer
// tests run the other way, from an info record to header bytes compared with a sequence spelled
// out by hand.
TEST(Extended80, IntegerRatesAreExactBothWays) {
    // The list runs from 1 to the largest uint32_t. The last value has its top bit set, so a
    // signed 32-bit step in either direction would spoil it.
    for (uint32_t rate : {1u, 8000u, 8192u, 11025u, 22050u, 44100u, 48000u, 96000u, 192000u, 0x7FFFFFFFu,
                          0xFFFFFFFFu}) {
        uint8_t bytes[10];
        smpconv::rateToExtended(rate, bytes);
        // The helper's own encoding is the reference here, so the writer is checked apart from the
        // reader that undoes it below.
        EXPECT_EQ(Bytes(bytes, bytes + 10), extended80(rate)) << rate;
        EXPECT_EQ(smpconv::extendedToRate(bytes), rate);
    }
    // Literal bytes guard against the library and the helper sharing a mistake. 8192 is 2^13, so
    // the biased exponent is 16383 + 13 = 0x400C, and the mantissa has just its explicit integer
    // bit set, 0x80 followed by zeros.
    uint8_t bytes[10];
    smpconv::rateToExtended(8192, bytes);
    EXPECT_EQ(Bytes(bytes, bytes + 10), (Bytes{0x40, 0x0C, 0x80, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Extended80, ReadingTruncatesAndSurvivesOddValues) {
    // The fraction is dropped, not rounded: 22254.5454 gives 22254. In the same way 0.75 gives a
    // rate of 0, which is still a value and not nullopt.
    EXPECT_EQ(smpconv::extendedToRate(extended80(22254.5454L).data()), 22254u);
    EXPECT_EQ(smpconv::extendedToRate(extended80(0.75L).data()), 0u);
    // A negative number does not fail: it yields the substitute rate 22050, unrelated to the 44100
    // stored. Nullopt is the answer for numbers too large, starting at 2^32, one above the largest
    // rate that the round trip covers.
    EXPECT_EQ(smpconv::extendedToRate(extended80(-44100.0L).data()), 22050u) << "a negative rate";
    EXPECT_EQ(smpconv::extendedToRate(extended80(4294967296.0L).data()), std::nullopt);
    EXPECT_EQ(smpconv::extendedToRate(extended80(1e300L).data()), std::nullopt);
}

// One image and the sample format its header must be read as. The other expectations come from the
// image's own fields, so a new case needs no further numbers.
struct AiffCase {
    const char *name;
    AiffImage image;
    uint16_t format;
};
// Test names show the case, not the bytes of the record.
void PrintTo(const AiffCase &c, std::ostream *os) { *os << c.name; }

class AiffRead : public ::testing::TestWithParam<AiffCase> {};

TEST_P(AiffRead, FindsCommAndSoundDataInAnyOrder) {
    const AiffCase &c = GetParam();
    Bytes image = c.image.build();
    ReadResult r = readHeader(QSREADAIFFINFO, image);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.info.wFileType, SMP_TYPE_AIFF);
    EXPECT_EQ(r.info.wChannels, c.image.channels);
    EXPECT_EQ(r.info.dwSampleRate, static_cast<uint32_t>(c.image.rate));
    EXPECT_EQ(r.info.wDataFormat, c.format);
    // The length counts sample bytes alone. With ssndOffset = 6 the SSND chunk also holds its 8
    // bytes of fields and 6 skipped bytes, yet the answer stays 12.
    EXPECT_EQ(r.info.dwDataLength, c.image.data.size());
    // The handle is at the first sample: the data is the last thing in these images unless SSND
    // comes first.
    Bytes first(image.begin() + r.position, image.begin() + r.position + 4);
    EXPECT_EQ(first, Bytes(c.image.data.begin(), c.image.data.begin() + 4));
}

// The bytes all differ, so a handle left at a wrong offset shows up in the first four. Twelve
// bytes also make whole frames for the odd layouts used later: two 48-bit mono samples, or one
// frame of six 16-bit channels.
const Bytes kData = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

INSTANTIATE_TEST_SUITE_P(
    Chunks, AiffRead,
    ::testing::Values(
        AiffCase{"Plain", AiffImage{.data = kData}, SMP_FMT_16BIT_SIGNED_BE},
        AiffCase{"MarkerBetween", AiffImage{.between = {{"MARK", {0, 0}}, {"ANNO", {'x'}}}, .data = kData},
                 SMP_FMT_16BIT_SIGNED_BE},
        AiffCase{"SoundDataFirst", AiffImage{.ssndFirst = true, .data = kData}, SMP_FMT_16BIT_SIGNED_BE},
        AiffCase{"OffsetInsideSoundData", AiffImage{.ssndOffset = 6, .data = kData}, SMP_FMT_16BIT_SIGNED_BE},
        AiffCase{"EightBitStereo", AiffImage{.channels = 2, .bits = 8, .rate = 11025, .data = kData},
                 SMP_FMT_8BIT_SIGNED},
        AiffCase{"TwelveBitInWords", AiffImage{.bits = 12, .data = kData}, SMP_FMT_16BIT_SIGNED_BE},
        AiffCase{"AifcNone", AiffImage{.form = "AIFC", .compression = "NONE", .data = kData},
                 SMP_FMT_16BIT_SIGNED_BE},
        AiffCase{"AifcLittleEndian", AiffImage{.form = "AIFC", .compression = "sowt", .data = kData},
                 SMP_FMT_16BIT_SIGNED}),
    [](const auto &info) { return std::string(info.param.name); });

// Here format is the encoding stored in the file, while decoded holds the 16-bit samples expected
// after conversion and also gives the expected decoded length.
struct WideCase {
    const char *name;
    AiffImage image;
    uint16_t format;
    std::vector<int16_t> decoded;
};

// Samples wider than 16 bits read as 16-bit data, rounded to nearest; floats clip at full scale.
TEST(AiffReader, WideAndFloatSamplesDecodeTo16Bits) {
    // The values sit on the rounding edges. 0x123480 is exactly half way and goes up to 0x1235;
    // 0xFFFF7F is -129/256, just past -0.5, and gives -1. 0x7FFFF0 would round to 32768 and is
    // held at 32767. 0xC0007FFF lies just under the half and stays -16384. Among the floats,
    // 0x3F000000 is 0.5 and gives 16384, 0xC0000000 is -2.0 and clips to -32768, and the double is
    // -0.25, giving -8192.
    const WideCase cases[] = {
        {"24-bit", AiffImage{.bits = 24, .data = {0x12, 0x34, 0x80, 0xFF, 0xFF, 0x7F, 0x80, 0x00, 0x00}},
         SMP_FMT_24BIT_SIGNED_BE, {0x1235, -1, -32768}},
        {"20-bit in three bytes", AiffImage{.bits = 20, .data = {0x7F, 0xFF, 0xF0}}, SMP_FMT_24BIT_SIGNED_BE, {32767}},
        {"32-bit stereo", AiffImage{.channels = 2, .bits = 32, .data = {0x40, 0x00, 0x80, 0x00, 0xC0, 0x00, 0x7F, 0xFF}},
         SMP_FMT_32BIT_SIGNED_BE, {16385, -16384}},
        {"AIFC 24-bit little-endian", AiffImage{.form = "AIFC", .bits = 24, .compression = "sowt", .data = {0x80, 0x34, 0x12}},
         SMP_FMT_24BIT_SIGNED, {0x1235}},
        {"AIFC fl32", AiffImage{.form = "AIFC", .bits = 32, .compression = "fl32",
                                .data = {0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00}},
         SMP_FMT_FLOAT32_BE, {16384, -32768}},
        {"AIFC FL64", AiffImage{.form = "AIFC", .bits = 64, .compression = "FL64",
                                .data = {0xBF, 0xD0, 0, 0, 0, 0, 0, 0}},
         SMP_FMT_FLOAT64_BE, {-8192}},
    };
    for (const WideCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = c.image.build();
        ReadResult r = readHeader(QSREADAIFFINFO, image);
        ASSERT_EQ(r.rc, 0);
        EXPECT_EQ(r.info.wDataFormat, c.format);
        EXPECT_EQ(r.info.wBitsPerSample, 16);
        // Two lengths are kept apart: the bytes in the file and the bytes after decoding. The
        // first 24-bit case stores 9 bytes and decodes to 3 samples, or 6 bytes.
        EXPECT_EQ(r.info.dwStoredLength, c.image.data.size());
        EXPECT_EQ(r.info.dwDataLength, c.decoded.size() * 2);
        // The source record gives the type and leaves the rest zero, so the layout has to come
        // from the file's header.
        Converted out = convert(image, record(SMP_TYPE_AIFF, 0, 0, 0, 0, 0), workingDest());
        ASSERT_EQ(out.rc, 0);
        EXPECT_EQ(testimg::fromLE16(out.out), c.decoded);
    }
}

TEST(AiffReader, PassesOverOtherFormsAndRefusesWhatItCannotRead) {
    // The form size is 4 for the type, 8 for the chunk header, 9 for the data and 1 pad byte.
    // Without counting the pad, the reader would look for the next FORM one byte early.
    Bytes other = ByteWriter().text("FORM").be32(4 + 8 + 9 + 1).text("ILBM").iffChunk("BMHD", Bytes(9)).take();
    Bytes aiff = AiffImage{.data = kData}.build();
    Bytes both = other;
    both.insert(both.end(), aiff.begin(), aiff.end());
    EXPECT_EQ(readHeader(QSREADAIFFINFO, both).rc, 0);

    EXPECT_EQ(readHeader(QSREADAIFFINFO, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}).rc,
              SMPCONV_ERR_NO_IFF);
    // The form header takes 12 bytes and COMM 26, so a cut at 40 ends inside the SSND chunk
    // header. That is a read error, not an unknown type.
    EXPECT_EQ(readHeader(QSREADAIFFINFO, Bytes(aiff.begin(), aiff.begin() + 40)).rc, SMPCONV_ERR_READ);
    // Even on refusal the file type is filled in, so a caller can still name what it found.
    ReadResult compressed = readHeader(QSREADAIFFINFO, AiffImage{.form = "AIFC", .compression = "ima4", .data = kData}.build());
    EXPECT_EQ(compressed.rc, SMPCONV_ERR_UNKNOWN_TYPE);
    EXPECT_EQ(compressed.info.wFileType, SMP_TYPE_AIFF);
    EXPECT_EQ(readHeader(QSREADAIFFINFO, AiffImage{.bits = 48, .data = kData}.build()).rc, SMPCONV_ERR_UNKNOWN_TYPE);
    EXPECT_EQ(readHeader(QSREADAIFFINFO, AiffImage{.channels = 6, .data = kData}.build()).rc, SMPCONV_ERR_UNKNOWN_TYPE);
    // The rate has its own error code: 1e12 is a valid extended number but does not fit in 32
    // bits.
    EXPECT_EQ(readHeader(QSREADAIFFINFO, AiffImage{.rate = 1e12L, .data = kData}.build()).rc, SMPCONV_ERR_RATE);
}

TEST(AiffWriter, WritesFormCommAndSoundDataHeaders) {
    auto [rc, h] = writeHeader(QSWRITEAIFFINFO, record(SMP_TYPE_AIFF, 8192, 2, 16, SMP_FMT_16BIT_SIGNED_BE, 4001 * 4));
    ASSERT_EQ(rc, 0);
    // The 46 added to the data length is 4 for the form type, 26 for COMM with its header and 16
    // for the SSND header with its offset and block size. COMM counts 4001 frames, not single
    // samples, and the SSND size includes the 8 bytes of those two fields.
    Bytes expected = ByteWriter()
                         .text("FORM").be32(4001 * 4 + 46).text("AIFF")
                         .text("COMM").be32(18).be16(2).be32(4001).be16(16)
                         .bytes({0x40, 0x0C, 0x80, 0, 0, 0, 0, 0, 0, 0})
                         .text("SSND").be32(4001 * 4 + 8).be32(0).be32(0)
                         .take();
    EXPECT_EQ(h, expected);
    auto [rcOdd, odd] = writeHeader(QSWRITEAIFFINFO, record(SMP_TYPE_AIFF, 8000, 1, 8, SMP_FMT_8BIT_SIGNED, 11));
    ASSERT_EQ(rcOdd, 0);
    EXPECT_EQ(testimg::Bytes(odd.begin() + 4, odd.begin() + 8), (Bytes{0, 0, 0, 11 + 46 + 1})) << "counts the pad byte";
}

TEST(SvxReader, WalksToTheBodyAndNamesCompression) {
    // NAME holds 3 bytes and so needs a pad byte, ANNO is empty, and the body length is odd: the
    // walk must step over the first two exactly, and the reported length must leave out padding.
    SvxImage image{.rate = 16726, .between = {{"NAME", {'a', 'b', 'c'}}, {"ANNO", {}}}, .body = Bytes(21, 5)};
    ReadResult r = readHeader(QSREADSVXINFO, image.build());
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.info.wFileType, SMP_TYPE_SVX);
    EXPECT_EQ(r.info.dwSampleRate, 16726u);
    EXPECT_EQ(r.info.dwDataLength, 21u);
    EXPECT_EQ(r.info.wDataFormat, SMP_FMT_8BIT_SIGNED);
    EXPECT_EQ(r.info.wChannels, 1);

    image.compression = 1;
    ReadResult compressed = readHeader(QSREADSVXINFO, image.build());
    EXPECT_EQ(compressed.rc, SMPCONV_ERR_UNKNOWN_TYPE);
    // The header's compression code is passed on in wFormatTag although the file is refused.
    EXPECT_EQ(compressed.info.wFormatTag, 1);
    EXPECT_EQ(compressed.info.wFileType, SMP_TYPE_SVX);

    EXPECT_EQ(readHeader(QSREADSVXINFO, AiffImage{.data = kData}.build()).rc, SMPCONV_ERR_NO_8SVX);
    Bytes noVhdr = ByteWriter().text("FORM").be32(4 + 8 + 2).text("8SVX").iffChunk("BODY", {1, 2}).take();
    EXPECT_EQ(readHeader(QSREADSVXINFO, noVhdr).rc, SMPCONV_ERR_NO_VHDR);
    Bytes noBody = SvxImage{}.build();
    noBody.resize(noBody.size() - 8);
    EXPECT_EQ(readHeader(QSREADSVXINFO, noBody).rc, SMPCONV_ERR_READ);
}

// A stereo body holds the left channel, then the right: it reads interleaved. Other CHAN values
// name one side and read as mono.
TEST(SvxReader, StereoBodyHalvesInterleave) {
    const testimg::Chunk stereo{"CHAN", {0, 0, 0, 6}};
    // Seven bytes make halves of three, left 1, 2, 3 and right 0x81, 0x82, 0x83; the final 9 is
    // dropped.
    SvxImage image{.between = {stereo}, .body = {1, 2, 3, 0x81, 0x82, 0x83, 9}};
    ReadResult r = readHeader(QSREADSVXINFO, image.build());
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.info.wChannels, 2);
    EXPECT_EQ(r.info.dwDataLength, 6u) << "an odd byte belongs to neither half";
    Converted out = convert(image.build(), record(SMP_TYPE_SVX, 0, 0, 0, 0, 0), record(SMP_TYPE_RAW, 0, 0, 8, 1, 0));
    ASSERT_EQ(out.rc, 0);
    EXPECT_EQ(out.out, (Bytes{1, 0x81, 2, 0x82, 3, 0x83}));
    // The destination asked for 0 channels and comes back with the count taken from the source.
    EXPECT_EQ(out.dst.wChannels, 2);

    // Larger than one block of the engine, so the halves are read in several steps.
    Bytes body(2 * 70000);
    // Frame f holds the low byte of f on the left and its complement on the right, so the two
    // never match and swapped sides cannot pass.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i < 70000 ? i : ~(i - 70000));
    out = convert(SvxImage{.between = {stereo}, .body = body}.build(), record(SMP_TYPE_SVX, 0, 0, 0, 0, 0),
                  record(SMP_TYPE_RAW, 0, 0, 8, 1, 0));
    ASSERT_EQ(out.rc, 0);
    ASSERT_EQ(out.out.size(), body.size());
    // The odd stride of 4999 checks 15 frames with varied low bytes, the last being 69986, close
    // to the end of both halves.
    for (std::size_t f = 0; f < 70000; f += 4999) {
        EXPECT_EQ(out.out[2 * f], static_cast<uint8_t>(f)) << f;
        EXPECT_EQ(out.out[2 * f + 1], static_cast<uint8_t>(~f)) << f;
    }

    image.between = {{"CHAN", {0, 0, 0, 4}}};
    EXPECT_EQ(readHeader(QSREADSVXINFO, image.build()).info.wChannels, 1);
}

TEST(SvxWriter, WritesOneShotHeaderAtFullVolume) {
    auto [rc, h] = writeHeader(QSWRITESVXINFO, record(SMP_TYPE_SVX, 8000, 1, 8, SMP_FMT_8BIT_SIGNED, 100));
    ASSERT_EQ(rc, 0);
    // The form size 140 is 4 for the type, 28 for VHDR with its header, 8 for the BODY header and
    // 100 for the data. The volume is 16.16 fixed point, so 0x10000 is 1.0.
    Bytes expected = ByteWriter()
                         .text("FORM").be32(140).text("8SVX")
                         .text("VHDR").be32(20).be32(100).be32(0).be32(0).be16(8000).u8(1).u8(0).be32(0x10000)
                         .text("BODY").be32(100)
                         .take();
    EXPECT_EQ(h, expected);
}

} // namespace
