// Creative Labs VOC: the header reader's block walk, the writer's blocks, the block reader that
// streams unpacked samples across calls, and the ADPCM unpackers.
#include <gtest/gtest.h>

#include "conversion/codecs/codecs.h"
#include "format_images.h"
#include "conversion/smpconv_internal.h"

using namespace fmtimg;
using testimg::ByteWriter;

namespace {

// The bytes count up from the start value and wrap at 256, so a lost, repeated or swapped byte
// shows up in a comparison.
Bytes ramp(std::size_t n, uint8_t start = 0) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(start + i);
    return b;
}

// The blocks go into the file in order; the other fields are what the header reader must report.
// The length is in unpacked samples, not in bytes stored in the file.
struct WalkCase {
    const char *name;
    std::vector<Bytes> blocks;
    uint32_t rate;
    uint16_t channels;
    uint16_t format;
    uint32_t length;
};
// Test names show the case, not the bytes of the record.
void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.name; }

class VocWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(VocWalk, CountsSamplesAndTakesTheRateOfTheFirstSoundBlock) {
    const WalkCase &c = GetParam();
    ReadResult r = readHeader(QSREADVOCINFO, vocFile(c.blocks));
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.info.wFileType, SMP_TYPE_VOC);
    EXPECT_EQ(r.info.dwSampleRate, c.rate);
    EXPECT_EQ(r.info.wChannels, c.channels);
    EXPECT_EQ(r.info.wBitsPerSample, 8);
    EXPECT_EQ(r.info.wDataFormat, c.format);
    EXPECT_EQ(r.info.dwDataLength, c.length);
    EXPECT_EQ(r.info.dwStoredLength, c.length) << "the engine counts delivered (unpacked) bytes";
    EXPECT_EQ(r.position, 26) << "the block reader starts at the first block";
}

// An 8-bit time constant tc means 1000000 / (256 - tc), so 156 gives 10000 and 131 gives 8000. An
// extended block's 16-bit one means 256000000 / (65536 - T), halved for stereo: 0xD2C0 gives
// 22099, then 11049. The near case computes to 22222 but must be reported as 22050. Packed blocks
// open with one reference byte that counts as a sample: 1 + 100 x 2 = 201. A continuation has no
// reference byte, hence 13 + 9. Silence stores its length less one, so 99 adds 100.
INSTANTIATE_TEST_SUITE_P(
    Blocks, VocWalk,
    ::testing::Values(
        WalkCase{"Plain", {vocSound(156, 0, ramp(100))}, 10000, 1, SMP_FMT_8BIT_UNSIGNED, 100},
        WalkCase{"ContinuedAndMarked",
                 {vocSound(156, 0, ramp(10)), vocBlock(4, {1, 0}), vocBlock(5, {'h', 'i', 0}), vocBlock(2, ramp(7)),
                  vocBlock(9, ramp(12))},
                 10000, 1, SMP_FMT_8BIT_UNSIGNED, 17},
        WalkCase{"ExtendedStereo", {vocExtended(0xD2C0, 0, 1), vocSound(0, 0, ramp(40))}, 11049, 2,
                 SMP_FMT_8BIT_UNSIGNED, 40},
        WalkCase{"ExtendedNear22050", {vocExtended(static_cast<uint16_t>(65536 - 256000000 / 22222), 0, 0),
                                       vocSound(0, 0, ramp(4))},
                 22050, 1, SMP_FMT_8BIT_UNSIGNED, 4},
        WalkCase{"FourBitReferencePlusTwoPerByte", {vocSound(131, 1, ramp(101))}, 8000, 1, SMP_FMT_VOC_4BIT, 201},
        WalkCase{"TwoSixBitContinued", {vocSound(131, 2, ramp(5)), vocBlock(2, ramp(3))}, 8000, 1, SMP_FMT_VOC_26BIT,
                 13 + 9},
        WalkCase{"TwoBit", {vocSound(131, 3, ramp(3))}, 8000, 1, SMP_FMT_VOC_2BIT, 9},
        WalkCase{"SilenceCounts", {vocSound(131, 0, ramp(3)), vocSilence(99, 131)}, 8000, 1, SMP_FMT_8BIT_UNSIGNED,
                 103}),
    [](const auto &info) { return std::string(info.param.name); });

// Each damage has its own error code, so these checks also fix which test in the reader catches
// which fault.
TEST(VocReader, ReportsEachDamage) {
    Bytes good = vocFile({vocSound(131, 0, ramp(10))});
    EXPECT_EQ(readHeader(QSREADVOCINFO, vocFile({vocSound(131, 0, ramp(10))}, false)).rc, SMPCONV_ERR_READ)
        << "no terminator";
    Bytes badText = good;
    badText[3] = 'x';
    EXPECT_EQ(readHeader(QSREADVOCINFO, badText).rc, SMPCONV_ERR_NO_VOC);
    Bytes badCheck = good;
    // Bytes 24 and 25 hold a check value derived from the version, so one flipped bit there must
    // be noticed although the text is intact.
    badCheck[24] ^= 1;
    EXPECT_EQ(readHeader(QSREADVOCINFO, badCheck).rc, SMPCONV_ERR_BAD_VOC_ID);
    // 22 bytes hold the whole text but not the full 26-byte header.
    EXPECT_EQ(readHeader(QSREADVOCINFO, Bytes(good.begin(), good.begin() + 22)).rc, SMPCONV_ERR_NO_HEADER);
    ReadResult pack = readHeader(QSREADVOCINFO, vocFile({vocSound(131, 4, ramp(10))}));
    EXPECT_EQ(pack.rc, SMPCONV_ERR_UNKNOWN_TYPE);
    // The pack code that was refused is handed back in the record, so a caller can name it.
    EXPECT_EQ(pack.info.wFormatTag, 4);
    // A well-formed file whose only block is a marker has no sound to describe.
    EXPECT_EQ(readHeader(QSREADVOCINFO, vocFile({vocBlock(4, {1, 0})})).rc, SMPCONV_ERR_NO_DATA_IN_FILE);
    Bytes longer = good;
    longer[27] = 0x40; // the sound block claims far more than the file holds: no terminator is found
    EXPECT_EQ(readHeader(QSREADVOCINFO, longer).rc, SMPCONV_ERR_READ);
}

// The newer sound block (type 9) states rate, width, channels and codec itself.
Bytes vocNewSound(uint32_t rate, uint8_t bits, uint8_t channels, uint16_t codec, const Bytes &data) {
    // Twelve bytes come before the samples: rate 4, bits 1, channels 1, codec 2 and 4 zero bytes.
    // The block's length counts them too.
    return vocBlock(9, ByteWriter().le32(rate).u8(bits).u8(channels).le16(codec).le32(0).bytes(data).take());
}

// Each image is checked twice: the header record first, then the samples after a full conversion.
// In the stereo case the silence of stored length 0 is one frame, which gives the two closing
// zeros.
TEST(VocReader, NewerSoundBlocksOf16BitAlawAndPlainData) {
    struct Case {
        const char *name;
        std::vector<Bytes> blocks;
        uint32_t rate;
        uint16_t channels, bits, format;
        std::vector<int16_t> decoded;
    } cases[] = {
        // Continued, with silence in the file's own width and a type 1 block (8-bit) passed over.
        {"16-bit stereo",
         {vocNewSound(96000, 16, 2, 4, {0x34, 0x12, 0xFE, 0xFF}), vocBlock(2, {0x01, 0x80, 0xFF, 0x7F}),
          vocSilence(0, 0), vocSound(131, 0, {1, 2})},
         96000, 2, 16, SMP_FMT_16BIT_SIGNED, {0x1234, -2, -32767, 32767, 0, 0}},
        {"A-law", {vocNewSound(8000, 8, 1, 6, {0xD5, 0xAA})}, 8000, 1, 16, SMP_FMT_ALAW, {8, 32256}},
        {"mu-law", {vocNewSound(8000, 8, 1, 7, {0x80})}, 8000, 1, 16, SMP_FMT_ULAW, {32124}},
        {"8-bit", {vocNewSound(44100, 8, 1, 0, {0x00, 0xFF})}, 44100, 1, 8, SMP_FMT_8BIT_UNSIGNED, {-32768, 32512}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = vocFile(c.blocks);
        ReadResult r = readHeader(QSREADVOCINFO, image);
        ASSERT_EQ(r.rc, 0);
        EXPECT_EQ(r.info.dwSampleRate, c.rate);
        EXPECT_EQ(r.info.wChannels, c.channels);
        EXPECT_EQ(r.info.wBitsPerSample, c.bits);
        EXPECT_EQ(r.info.wDataFormat, c.format);
        // A-law and mu-law are reported as 16 bits wide, so their length counts decoded bytes: two
        // A-law bytes in the file give 4 here.
        EXPECT_EQ(r.info.dwDataLength, c.decoded.size() * (c.bits / 8));
        // Only the type is given for the source; rate, channels and format have to come from the
        // file's own header.
        Converted out = convert(image, record(SMP_TYPE_VOC, 0, 0, 0, 0, 0), workingDest());
        ASSERT_EQ(out.rc, 0);
        EXPECT_EQ(testimg::fromLE16(out.out), c.decoded);
    }
    // A codec number the reader does not know is refused, and so, below, are three channels with a
    // known codec.
    EXPECT_EQ(readHeader(QSREADVOCINFO, vocFile({vocNewSound(8000, 16, 1, 0x200, {1, 2})})).rc,
              SMPCONV_ERR_UNKNOWN_TYPE);
    EXPECT_EQ(readHeader(QSREADVOCINFO, vocFile({vocNewSound(8000, 16, 3, 4, {1, 2})})).rc, SMPCONV_ERR_UNKNOWN_TYPE);
}

// A sound longer than one block's 24-bit length goes on in continuation blocks and reads back whole.
TEST(VocWriter, LongSoundsContinueInFurtherBlocks) {
    // 0xFFFFFF is the largest length three bytes can state. The sound block's length also counts
    // its time constant and pack byte, so 0xFFFFFF - 2 samples fit in it and 1002 are left for the
    // continuation.
    constexpr uint32_t kBlock = 0xFFFFFF, kLength = kBlock + 1000;
    Bytes data(kLength);
    // The multiple of 7 alone would repeat every 256 bytes; adding the high part makes
    // neighbouring 64 KB stretches differ, so data displaced by whole buffers would not compare
    // equal.
    for (uint32_t i = 0; i < kLength; ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 16));
    SAMPLEFILEINFO src = record(SMP_TYPE_RAW, 44100, 1, 8, SMP_FMT_8BIT_UNSIGNED, 0);
    Converted voc = convert(data, src, record(SMP_TYPE_VOC, 0, 0, 0, SMP_FMT_DEFAULT, 0));
    ASSERT_EQ(voc.rc, 0);
    const std::size_t first = 26 + 8 + 6; // header, extended block, sound block header
    ASSERT_EQ(voc.out.size(), first + kLength + 4 + 1);
    EXPECT_EQ(Bytes(voc.out.begin() + 34, voc.out.begin() + 38), (Bytes{1, 0xFF, 0xFF, 0xFF}));
    // The continuation block's header follows directly on the last sample of the full first block.
    const std::size_t next = first + kBlock - 2;
    EXPECT_EQ(Bytes(voc.out.begin() + next, voc.out.begin() + next + 4), (Bytes{2, 0xEA, 0x03, 0x00})) << "1002 bytes";
    EXPECT_EQ(voc.out.back(), 0);

    Converted back = convert(voc.out, record(SMP_TYPE_VOC, 0, 0, 0, 0, 0), record(SMP_TYPE_RAW, 0, 0, 8, 0, 0));
    ASSERT_EQ(back.rc, 0);
    EXPECT_NEAR(back.dst.dwSampleRate, 44100, 10) << "as near as the time constant comes";
    // Compared as a plain truth value, because a failing EXPECT_EQ would try to print vectors of
    // 16 MB.
    EXPECT_TRUE(back.out == data);
}

// At 44100 the 8-bit constant is coarse: 256 - 22 = 234 reads back as 45454 Hz, while the extended
// block's 16-bit constant gives 44107. At 22050 mono the sound block stands alone.
TEST(VocWriter, ExtendedBlockOnlyForStereoOrHighRates) {
    auto [rc44, at44] = writeHeader(QSWRITEVOCINFO, record(SMP_TYPE_VOC, 44100, 1, 8, 0, 1000));
    ASSERT_EQ(rc44, 0);
    ASSERT_EQ(at44.size(), 26u + 8 + 6);
    EXPECT_EQ(Bytes(at44.begin() + 26, at44.begin() + 34),
              (Bytes{8, 4, 0, 0, 0x54, 0xE9, 0, 0})); // T = 65536 - 256000000 / 44100
    // The length 0x3EA is 1002: the 1000 samples and the two bytes for time constant and pack.
    EXPECT_EQ(Bytes(at44.begin() + 34, at44.end()), (Bytes{1, 0xEA, 0x03, 0, 234, 0}));

    auto [rc22, at22] = writeHeader(QSWRITEVOCINFO, record(SMP_TYPE_VOC, 22050, 1, 8, 0, 1000));
    ASSERT_EQ(rc22, 0);
    ASSERT_EQ(at22.size(), 26u + 6);
    EXPECT_EQ(std::string(at22.begin(), at22.begin() + 19), "Creative Voice File");
    // After the text and 0x1A come the offset of the first block (26), version 0x010A and its
    // check value: the complement of the version plus 0x1234, which is 0x1129.
    EXPECT_EQ(Bytes(at22.begin() + 19, at22.begin() + 26), (Bytes{0x1A, 26, 0, 0x0A, 0x01, 0x29, 0x11}));
    EXPECT_EQ(Bytes(at22.begin() + 26, at22.end()), (Bytes{1, 0xEA, 0x03, 0, 211, 0})); // -(1000000/22050)
}

// 16-bit data go in the newer sound block under the version that knows it, with the rate as it
// is; every block holds whole frames, also past the first block's 24-bit length.
TEST(VocWriter, SixteenBitDataGoInTheNewerSoundBlockWithTheirExactRate) {
    const std::vector<int16_t> samples = {1000, -1000, 32767, -32768, 0, 7};
    Converted voc = convert(testimg::toLE16(samples), workingSource(22050, 2), record(SMP_TYPE_VOC, 0, 0, 16, SMP_FMT_DEFAULT, 0));
    ASSERT_EQ(voc.rc, 0);
    ASSERT_EQ(voc.out.size(), 26u + 4 + 12 + 12 + 1);
    // The version is now 0x0114, and the check value moves with it to 0x111F.
    EXPECT_EQ(Bytes(voc.out.begin() + 20, voc.out.begin() + 26), (Bytes{26, 0, 0x14, 0x01, 0x1F, 0x11}));
    // The length 24 is 12 bytes of block fields plus 12 of samples; 0x5622 is 22050, stored
    // directly and not as a time constant.
    EXPECT_EQ(Bytes(voc.out.begin() + 26, voc.out.begin() + 42),
              (Bytes{9, 24, 0, 0, 0x22, 0x56, 0, 0, 16, 2, 4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(voc.out.back(), 0);
    Converted back = convert(voc.out, record(SMP_TYPE_VOC, 0, 0, 0, 0, 0), workingDest());
    ASSERT_EQ(back.rc, 0);
    EXPECT_EQ(back.dst.dwSampleRate, 22050u);
    EXPECT_EQ(testimg::fromLE16(back.out), samples);

    // Of the 0xFFFFFF bytes a block can count, 12 go to its fields, which leaves 0xFFFFF3. Rounded
    // down to whole 4-byte stereo frames that is 0xFFFFF0, so the continuation carries exactly
    // 1000 bytes.
    constexpr uint32_t kFirst = 0xFFFFF0, kLength = kFirst + 1000;
    Bytes data(kLength);
    for (uint32_t i = 0; i < kLength; ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 16));
    Converted longVoc = convert(data, workingSource(44100, 2), record(SMP_TYPE_VOC, 0, 0, 16, SMP_FMT_DEFAULT, 0));
    ASSERT_EQ(longVoc.rc, 0);
    EXPECT_EQ(Bytes(longVoc.out.begin() + 27, longVoc.out.begin() + 30), (Bytes{0xFC, 0xFF, 0xFF})) << "12 + whole frames";
    const std::size_t next = 26 + 4 + 12 + kFirst;
    EXPECT_EQ(Bytes(longVoc.out.begin() + next, longVoc.out.begin() + next + 4), (Bytes{2, 0xE8, 0x03, 0x00}));
    Converted longBack = convert(longVoc.out, record(SMP_TYPE_VOC, 0, 0, 0, 0, 0), workingDest());
    ASSERT_EQ(longBack.rc, 0);
    EXPECT_TRUE(longBack.out == data);
}

// One widespread writer counts its newer sound block 8 bytes short in a file of the older
// version; the block still ends at the file's terminator, and all its samples are read.
TEST(VocReader, ANewerSoundBlockCountedEightBytesShortIsReadWhole) {
    const Bytes data = ramp(40, 3);
    Bytes image = vocFile({vocNewSound(16000, 16, 1, 4, data)});
    // Byte 27 is the low byte of the block's length, here 12 + 40 = 52, lowered to 44. A reader
    // that believed it would look for the next block 8 bytes before the end of the samples.
    image[27] = static_cast<uint8_t>(image[27] - 8);
    ReadResult r = readHeader(QSREADVOCINFO, image);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.info.dwDataLength, data.size());
    EXPECT_EQ(r.info.dwSampleRate, 16000u);
    Converted out = convert(image, record(SMP_TYPE_VOC, 0, 0, 0, 0, 0), workingDest());
    ASSERT_EQ(out.rc, 0);
    EXPECT_TRUE(out.out == data);
    // A block that stops short anywhere else is what it says, as is one of the newer version.
    Bytes newer = vocFile({vocNewSound(16000, 16, 1, 4, data)}, true, 0x0114);
    // The same short count under version 0x0114 gets no such allowance, so the reader must report
    // an error.
    newer[27] = static_cast<uint8_t>(newer[27] - 8);
    EXPECT_NE(readHeader(QSREADVOCINFO, newer).rc, 0);
}

// Drains the block reader in requests of the given sizes (repeating the last) after a header read.
Bytes drain(const Bytes &image, std::vector<int32_t> sizes, std::size_t total) {
    testimg::MemFile file(image);
    SAMPLEFILEINFO info{};
    EXPECT_EQ(QSREADVOCINFO(file.fd(), &info), 0);
    // The reader is made from the record that the header read just filled, with the handle left at
    // the first block; the header read therefore has to come first.
    smpconv::BlockReaderPtr reader = smpconv::typeEntry(SMP_TYPE_VOC)->blockReader(file.fd(), info);
    Bytes out;
    // The loop asks once more after the expected total, so a reader that delivers too much makes
    // the result too long instead of passing unnoticed.
    for (std::size_t i = 0; out.size() < total + 1; ++i) {
        // Sizes {5, 7} ask for 5, then 7, 7 and so on until the reader returns 0.
        int32_t want = sizes[std::min(i, sizes.size() - 1)];
        Bytes piece(want);
        ::lseek(file.fd(), 0, SEEK_SET); // the engine may move the handle between calls
        int32_t got = reader->read(file.fd(), &info, want, piece.data());
        out.insert(out.end(), piece.begin(), piece.begin() + got);
        if (got == 0) break;
    }
    return out;
}

TEST(VocBlockReader, DeliversTheSameSamplesWhateverTheRequestSizes) {
    // The image mixes all three packings, a continuation, silence, a repeat pair and plain data,
    // so the unpacking state has to be restarted at some block borders and carried over others.
    Bytes image = vocFile({vocSound(131, 1, ramp(9, 0x17)), vocBlock(2, ramp(5, 0x9C)), vocSilence(4, 131),
                           vocBlock(6, {1, 0}), vocSound(131, 2, ramp(4, 0x3D)), vocBlock(7, {}),
                           vocSound(131, 3, ramp(3, 0xE1)), vocSound(131, 0, ramp(6, 0x80))});
    ReadResult header = readHeader(QSREADVOCINFO, image);
    ASSERT_EQ(header.rc, 0);
    const std::size_t total = header.info.dwStoredLength;
    // In block order: 1 + 8 x 2, 5 x 2, 4 + 1 of silence, 1 + 3 x 3, 1 + 2 x 4 and 6 plain. The
    // repeat blocks add nothing; what they enclose is counted once.
    EXPECT_EQ(total, 17u + 10 + 5 + 10 + 9 + 6);
    // One request larger than the whole sound gives the reference that the split reads are
    // compared with.
    Bytes whole = drain(image, {32768}, total);
    ASSERT_EQ(whole.size(), total);
    // A packed byte yields two to four samples, so requests of 1, 2 or 3 end in the middle of one;
    // the samples left over and the step must survive until the next call.
    for (std::vector<int32_t> sizes : {std::vector<int32_t>{1}, {2}, {3}, {5, 7}, {11}, {16, 1, 2}})
        EXPECT_EQ(drain(image, sizes, total), whole) << "first request " << sizes[0];

    // The first packed block: its reference byte, then codes high nibble first from value 0x17.
    smpconv::VocUnpackState s{0x17, 1};
    EXPECT_EQ(whole[0], 0x17);
    EXPECT_EQ(whole[1], smpconv::vocUnpack4(s, 0x1));
    EXPECT_EQ(whole[2], smpconv::vocUnpack4(s, 0x8));
    // Silence starts after the 17 + 10 samples of the first two blocks and is delivered as 128,
    // the middle of the unsigned range.
    EXPECT_EQ(Bytes(whole.begin() + 27, whole.begin() + 32), Bytes(5, 128)) << "silence";
    EXPECT_EQ(Bytes(whole.end() - 6, whole.end()), ramp(6, 0x80)) << "plain data passes unchanged";
}

TEST(VocBlockReader, StopsShortWhenTheFileEndsInsideABlock) {
    Bytes image = vocFile({vocSound(131, 0, ramp(100))});
    testimg::MemFile file(image);
    SAMPLEFILEINFO info{};
    ASSERT_EQ(QSREADVOCINFO(file.fd(), &info), 0);
    // The record comes from the complete file, because the header reader refuses one without a
    // terminator. The cut file keeps 60 of the 100 samples.
    testimg::MemFile cut(Bytes(image.begin(), image.begin() + 26 + 4 + 2 + 60));
    ::lseek(cut.fd(), 26, SEEK_SET);
    smpconv::BlockReaderPtr reader = smpconv::typeEntry(SMP_TYPE_VOC)->blockReader(cut.fd(), info);
    Bytes out(100);
    // The short count is how the reader tells of the early end; the next call then returns 0 and
    // does not repeat data.
    EXPECT_EQ(reader->read(cut.fd(), &info, 100, out.data()), 60);
    EXPECT_EQ(reader->read(cut.fd(), &info, 100, out.data()), 0);
}

// A code is a sign bit and a magnitude m. The value moves by (2m + 1) x step / 2, rounded down,
// and stays within 0 to 255; then a large m doubles the step and m = 0 halves it, within limits
// that depend on the packing.
TEST(VocUnpack, StepsAndLimits) {
    smpconv::VocUnpackState s{128, 1};
    EXPECT_EQ(smpconv::vocUnpack4(s, 0x7), 135); // 128 + 15 / 2
    EXPECT_EQ(s.step, 2);
    EXPECT_EQ(smpconv::vocUnpack4(s, 0x7), 150); // + 30 / 2
    EXPECT_EQ(s.step, 4);
    // From 150 with step 4 the value goes to 180, 240 and then 255, where it is held, while the
    // step stops at 8.
    for (int i = 0; i < 4; ++i) smpconv::vocUnpack4(s, 0x7);
    EXPECT_EQ(s.step, 8) << "4-bit step is limited to 8";
    EXPECT_EQ(s.value, 255);
    EXPECT_EQ(smpconv::vocUnpack4(s, 0x8), 251); // - 8 / 2, step halves
    EXPECT_EQ(s.step, 4);

    // One state is passed through both the 3-bit and the 2-bit unpacker, as the codes of a 2.6-bit
    // byte share it.
    smpconv::VocUnpackState t{100, 1};
    EXPECT_EQ(smpconv::vocUnpack3(t, 0x7), 97); // sign bit 2, m = 3: - 7 / 2
    EXPECT_EQ(t.step, 2);
    EXPECT_EQ(smpconv::vocUnpack2of26(t, 0x1), 100); // m = 1: + 3 x 2 / 2, step stays
    EXPECT_EQ(t.step, 2);
    EXPECT_EQ(smpconv::vocUnpack2of26(t, 0x2), 99); // m = 0: - 2 / 2, step halves
    EXPECT_EQ(t.step, 1);

    smpconv::VocUnpackState u{10, 1};
    EXPECT_EQ(smpconv::vocUnpack2(u, 0x3), 9); // - 3 / 2
    EXPECT_EQ(u.step, 2);
    EXPECT_EQ(smpconv::vocUnpack2(u, 0x0), 10); // + halved step 1
    EXPECT_EQ(u.step, 1);
    // The step doubles from 1 to 32 in five calls and stays there; the value goes 10, 9, 6, 0 and
    // is held at 0.
    for (int i = 0; i < 8; ++i) smpconv::vocUnpack2(u, 0x3);
    EXPECT_EQ(u.step, 32) << "2-bit step is limited to 32";
    EXPECT_EQ(u.value, 0);
}

} // namespace

// Silence blocks make a small file large: the size a conversion will write is known before it
// writes, so a caller can refuse what would not fit the disk.
TEST(VocExpansion, TheOutputSizeIsKnownBeforeWriting) {
    std::vector<Bytes> blocks = {vocSound(156, 0, Bytes(10, 0x80))};
    // The stored length 0xFFFF stands for 65536 samples, so each of these few-byte blocks grows to
    // 128 KB of 16-bit output.
    for (int i = 0; i < 200; ++i) blocks.push_back(vocSilence(0xFFFF, 156));
    const Bytes image = vocFile(blocks);
    testimg::MemFile in(image), out;
    SAMPLEFILEINFO src{}, dst{};
    ASSERT_EQ(QSREADVOCINFO(in.fd(), &src), 0);
    dst.wFileType = SMP_TYPE_RAW;
    dst.wBitsPerSample = 16;
    dst.wDataFormat = SMP_FMT_16BIT_SIGNED;
    uint64_t predicted = 0;
    // The check gets only the two records and no file handle, so the size has to follow from what
    // the header read put into the source record.
    ASSERT_EQ(QSCHECKCONVERSION(&src, &dst, &predicted), 0);
    const uint64_t words = 10 + 200 * 65536ull;
    // The prediction may not fall below the sample bytes, or a caller could start a conversion
    // that does not fit; up to 4096 bytes more are accepted.
    EXPECT_GE(predicted, 2 * words);
    EXPECT_LE(predicted, 2 * words + 4096);
    EXPECT_GT(predicted, 1000 * image.size()) << "thousands of times the file";

    src.wFileType = SMP_TYPE_VOC;
    ASSERT_EQ(QSCONVERTSAMPLEFD(in.fd(), &src, out.fd(), &dst, 0, 0), 0);
    // The conversion itself writes exactly two bytes for each sample, with no header in a raw
    // file.
    EXPECT_EQ(out.contents().size(), 2 * words);

    // A refused destination is refused here already.
    SAMPLEFILEINFO stereoSvx{};
    stereoSvx.wFileType = SMP_TYPE_SVX;
    stereoSvx.wBitsPerSample = 8;
    stereoSvx.wChannels = 2;
    stereoSvx.wDataFormat = SMP_FMT_DEFAULT;
    // The source is mono, so it is the two channels asked of the 8SVX destination that are
    // refused.
    EXPECT_EQ(QSCHECKCONVERSION(&src, &stereoSvx, &predicted), SMPCONV_ERR_NO_STEREO);
}
