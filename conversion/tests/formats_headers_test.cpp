// Header writers and readers of the types with fixed headers: every writer's header reads back
// as the record it was written from, plus the fields and refusals each type has of its own.
#include <gtest/gtest.h>

#include "conversion/codecs/codecs.h"
#include "format_images.h"
#include "conversion/smpconv_internal.h"

using namespace fmtimg;
using testimg::ByteWriter;

namespace {

// readRate is separate from the written rate because some headers store a divisor. For CovoxV8,
// 1193180 / 11025 is cut to 108, and 1193180 / 108 reads back as 11047.
struct RoundTrip {
    const char *name;
    int16_t (*writer)(int, SAMPLEFILEINFO *);
    int16_t (*reader)(int, SAMPLEFILEINFO *);
    SAMPLEFILEINFO written;
    uint32_t readRate; // the rate the header can state
};
// Test names show the case, not the bytes of the record.
void PrintTo(const RoundTrip &c, std::ostream *os) { *os << c.name; }

class HeaderRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// The header plus the data bytes it announces reads back with the same description.
TEST_P(HeaderRoundTrip, ReadsBackWhatWasWritten) {
    const RoundTrip &c = GetParam();
    auto [rc, header] = writeHeader(c.writer, c.written);
    ASSERT_EQ(rc, 0);
    Bytes image = header;
    // The writers produce just the header, so filler stands in for the samples; a reader that
    // compares the announced length with the file would otherwise report less.
    image.resize(header.size() + c.written.dwDataLength, 0x11);
    // SampleVision keeps fields behind its samples, and its reader fails when they are missing.
    // The seek puts the handle behind the filler, where the trailer belongs.
    if (c.written.wFileType == SMP_TYPE_SMPVISION) {
        testimg::MemFile file(image);
        ::lseek(file.fd(), 0, SEEK_END);
        ASSERT_EQ(smpconv::smpVisionWriteTrailer(file.fd(), &c.written), 0);
        image = file.contents();
    }
    // The zero byte is the terminator that ends the list of blocks.
    if (c.written.wFileType == SMP_TYPE_VOC) image.push_back(0);

    ReadResult r = readHeader(c.reader, image);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.info.wFileType, c.written.wFileType);
    EXPECT_EQ(r.info.dwSampleRate, c.readRate);
    EXPECT_EQ(r.info.wChannels, c.written.wChannels);
    EXPECT_EQ(r.info.wBitsPerSample, c.written.wBitsPerSample);
    EXPECT_EQ(r.info.wDataFormat, c.written.wDataFormat);
    EXPECT_EQ(r.info.dwDataLength, c.written.dwDataLength);
    // VOC leaves the handle at its first block, for the block reader; the others at the data.
    long long dataAt = c.written.wFileType == SMP_TYPE_VOC ? 26 : static_cast<long long>(header.size());
    EXPECT_EQ(r.position, dataAt);
}

// A rate of 0, or one whose bytes per second no 32-bit field holds, would make a header other
// programs reject: every writer refuses it.
TEST_P(HeaderRoundTrip, RefusesARateItCannotStateHonestly) {
    for (uint32_t rate : {0u, 0xFFFFFFFFu}) {
        // The rest of the record is one the writer accepts, so the rate is the sole reason for a
        // refusal.
        SAMPLEFILEINFO r = GetParam().written;
        r.dwSampleRate = rate;
        EXPECT_EQ(writeHeader(GetParam().writer, r).first, SMPCONV_ERR_RATE) << rate;
    }
}

TEST(WaveWriter, RefusesARateItCannotStateHonestly) {
    // At 16-bit stereo a frame is 4 bytes, so 0x7FFFFFFF fits the rate field but its bytes per
    // second do not fit 32 bits. 192000 needs 768000 and must still be accepted, which shows that
    // high rates as such are not refused.
    for (uint16_t format : {SMP_FMT_16BIT_SIGNED, SMP_FMT_MS_ADPCM})
        for (uint32_t rate : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
            SAMPLEFILEINFO r = record(SMP_TYPE_WAVE, rate, 2, 16, format, 400);
            EXPECT_EQ(writeHeader(QSWRITEWAVEINFO, r).first, SMPCONV_ERR_RATE) << rate << " format " << format;
        }
    EXPECT_EQ(writeHeader(QSWRITEWAVEINFO, record(SMP_TYPE_WAVE, 192000, 2, 16, SMP_FMT_16BIT_SIGNED, 400)).first, 0);
}

// The lengths of 31 for Aiff8 and Svx are odd on purpose: IFF chunks are padded to even sizes, but
// the length read back must be the unpadded one.
INSTANTIATE_TEST_SUITE_P(
    Types, HeaderRoundTrip,
    ::testing::Values(
        RoundTrip{"QsrStereo16", QSWRITEQSRINFO, QSREADQSRINFO, record(SMP_TYPE_QSR, 44100, 2, 16, SMP_FMT_16BIT_SIGNED_BE, 400), 44100},
        RoundTrip{"Qsr8", QSWRITEQSRINFO, QSREADQSRINFO, record(SMP_TYPE_QSR, 8000, 1, 8, SMP_FMT_8BIT_SIGNED, 33), 8000},
        RoundTrip{"Sounder", QSWRITESOUNDERINFO, QSREADSOUNDERINFO, record(SMP_TYPE_SOUNDER, 11025, 1, 8, 0, 101), 11025},
        RoundTrip{"SoundTool", QSWRITESNDTOOLINFO, QSREADSNDTOOLINFO, record(SMP_TYPE_SNDTOOL, 22050, 1, 8, 0, 77), 22050},
        RoundTrip{"CovoxV8", QSWRITEV8INFO, QSREADV8INFO, record(SMP_TYPE_V8, 11025, 1, 8, 0, 50), 11047},
        RoundTrip{"SampleVision", QSWRITESMPVISIONINFO, QSREADSMPVISIONINFO, record(SMP_TYPE_SMPVISION, 32000, 1, 16, 3, 64), 32000},
        RoundTrip{"AdLib8Stereo", QSWRITEADLIBSMPINFO, QSREADADLIBSMPINFO, record(SMP_TYPE_ADLIB, 22050, 2, 8, SMP_FMT_8BIT_SIGNED, 60), 22050},
        RoundTrip{"AdLib16", QSWRITEADLIBSMPINFO, QSREADADLIBSMPINFO, record(SMP_TYPE_ADLIB, 44100, 1, 16, SMP_FMT_16BIT_SIGNED, 60), 44100},
        RoundTrip{"Atari8", QSWRITEATARIDIGINFO, QSREADATARIDIGINFO, record(SMP_TYPE_ATARI, 12517, 1, 8, SMP_FMT_8BIT_SIGNED, 99), 12517},
        RoundTrip{"Atari16", QSWRITEATARIDIGINFO, QSREADATARIDIGINFO, record(SMP_TYPE_ATARI, 25033, 1, 16, SMP_FMT_16BIT_SIGNED_BE, 98), 25033},
        RoundTrip{"Aiff16Stereo", QSWRITEAIFFINFO, QSREADAIFFINFO, record(SMP_TYPE_AIFF, 48000, 2, 16, SMP_FMT_16BIT_SIGNED_BE, 400), 48000},
        RoundTrip{"Aiff8", QSWRITEAIFFINFO, QSREADAIFFINFO, record(SMP_TYPE_AIFF, 8000, 1, 8, SMP_FMT_8BIT_SIGNED, 31), 8000},
        RoundTrip{"Svx", QSWRITESVXINFO, QSREADSVXINFO, record(SMP_TYPE_SVX, 16726, 1, 8, SMP_FMT_8BIT_SIGNED, 31), 16726},
        RoundTrip{"VocMono", QSWRITEVOCINFO, QSREADVOCINFO, record(SMP_TYPE_VOC, 8000, 1, 8, 0, 90), 8000},
        RoundTrip{"VocStereo", QSWRITEVOCINFO, QSREADVOCINFO, record(SMP_TYPE_VOC, 22050, 2, 8, 0, 90), 22050},
        RoundTrip{"Voc44100", QSWRITEVOCINFO, QSREADVOCINFO, record(SMP_TYPE_VOC, 44100, 1, 8, 0, 90), 44107}),
    [](const auto &info) { return std::string(info.param.name); });

// A writer given an encoding its header would mislabel, or a rate its field cannot hold, refuses
// before writing anything.
TEST(HeaderWriters, RefuseWhatTheirHeaderCannotState) {
    // The records fail for an encoding, a rate or a channel count. 70000 and 96000 exceed a 16-bit
    // rate field. For the V8 type, 4000 would need a divisor of 298 where one byte allows up to
    // 256, and 1200000 lies above the 1193180 Hz clock, so its divisor would be 0.
    struct Case {
        int16_t (*writer)(int, SAMPLEFILEINFO *);
        SAMPLEFILEINFO info;
        int16_t rc;
    } cases[] = {
        {QSWRITEAIFFINFO, record(SMP_TYPE_AIFF, 22050, 1, 16, SMP_FMT_16BIT_SIGNED, 10), SMPCONV_ERR_UNKNOWN_TYPE},
        {QSWRITEAIFFINFO, record(SMP_TYPE_AIFF, 22050, 1, 8, SMP_FMT_8BIT_UNSIGNED, 10), SMPCONV_ERR_UNKNOWN_TYPE},
        {QSWRITESVXINFO, record(SMP_TYPE_SVX, 22050, 1, 8, SMP_FMT_8BIT_UNSIGNED, 10), SMPCONV_ERR_UNKNOWN_TYPE},
        {QSWRITESVXINFO, record(SMP_TYPE_SVX, 96000, 1, 8, SMP_FMT_8BIT_SIGNED, 10), SMPCONV_ERR_RATE},
        {QSWRITEVOCINFO, record(SMP_TYPE_VOC, 3000, 1, 8, 0, 10), SMPCONV_ERR_RATE},
        {QSWRITEVOCINFO, record(SMP_TYPE_VOC, 0, 1, 8, 0, 10), SMPCONV_ERR_RATE},
        {QSWRITEV8INFO, record(SMP_TYPE_V8, 4000, 1, 8, 0, 10), SMPCONV_ERR_RATE},
        {QSWRITEV8INFO, record(SMP_TYPE_V8, 1200000, 1, 8, 0, 10), SMPCONV_ERR_RATE},
        {QSWRITESOUNDERINFO, record(SMP_TYPE_SOUNDER, 70000, 1, 8, 0, 10), SMPCONV_ERR_RATE},
        {QSWRITESNDTOOLINFO, record(SMP_TYPE_SNDTOOL, 70000, 1, 8, 0, 10), SMPCONV_ERR_RATE},
        {QSWRITEATARIDIGINFO, record(SMP_TYPE_ATARI, 22050, 2, 16, SMP_FMT_16BIT_SIGNED_BE, 10), SMPCONV_ERR_NO_STEREO},
        {QSWRITEADLIBSMPINFO, record(SMP_TYPE_ADLIB, 22050, 1, 8, SMP_FMT_8BIT_UNSIGNED, 10), SMPCONV_ERR_UNKNOWN_TYPE},
        {QSWRITESMPVISIONINFO, record(SMP_TYPE_SMPVISION, 22050, 1, 16, SMP_FMT_16BIT_SIGNED_BE, 10), SMPCONV_ERR_UNKNOWN_TYPE},
        {QSWRITEQSRINFO, record(SMP_TYPE_QSR, 22050, 1, 16, SMP_FMT_MS_ADPCM, 10), SMPCONV_ERR_UNKNOWN_TYPE},
    };
    for (const Case &c : cases) {
        auto [rc, bytes] = writeHeader(c.writer, c.info);
        EXPECT_EQ(rc, c.rc) << "type " << c.info.wFileType << " rate " << c.info.dwSampleRate;
        // An empty file shows that the refusal came before the first write, so no partial header
        // is left.
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(CovoxV8, TimeConstantIsAPcTimerDivisor) {
    // The header is 16 bytes: eight of magic, the byte 8, the time constant and six zeros. The 20
    // bytes after it are the samples, and their count comes from the file size. The constant is
    // 256 less the divisor, so 0x9F, or 159, means 97.
    Bytes image = ByteWriter().bytes({0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA}).u8(8).u8(0x9F).zeros(6)
                      .zeros(20).take();
    ReadResult r = readHeader(QSREADV8INFO, image);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.info.dwSampleRate, 12300u); // 1193180 / 97
    EXPECT_EQ(r.info.dwDataLength, 20u);
    image[8] = 4;
    EXPECT_EQ(readHeader(QSREADV8INFO, image).rc, SMPCONV_ERR_UNKNOWN_TYPE);
    // Byte 8 is still wrong from the step before, so this also shows that the magic is checked
    // first.
    image[1] = 0;
    EXPECT_EQ(readHeader(QSREADV8INFO, image).rc, SMPCONV_ERR_BAD_MAGIC);

    // The way back: 1193180 / 12300 is cut to 97, and 256 - 97 is 0x9F again.
    auto [rc, header] = writeHeader(QSWRITEV8INFO, record(SMP_TYPE_V8, 12300, 1, 8, 0, 0));
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(header[9], 0x9F);
}

TEST(AdLib, YamahaAdpcmStoresFormatZeroAndTheAdpcmByteCount) {
    // The codec state is shared by the whole library. A step of 999 stands for what an earlier
    // conversion left behind, and beginning a new file must clear it or the first samples would be
    // coded from the wrong step.
    smpconv::yamahaState().step = 999;
    auto [rc, header] = writeHeader(QSWRITEADLIBSMPINFO, record(SMP_TYPE_ADLIB, 22050, 1, 16, SMP_FMT_YAMAHA_ADPCM, 4000));
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(smpconv::yamahaState().step, 0) << "the writer starts the codec afresh";
    ASSERT_EQ(header.size(), 44u);
    EXPECT_EQ(header[14] | header[15] << 8, 0);
    // 4000 bytes of 16-bit sound are 2000 samples, which at 4 bits each take 1000 bytes.
    EXPECT_EQ(testimg::fromLE16({header[22], header[23]})[0], 1000);

    Bytes image = header;
    image.resize(44 + 1000);
    // Set again, so that the reader has to reset the state itself and cannot pass on the writer's
    // reset.
    smpconv::yamahaState().step = 999;
    ReadResult r = readHeader(QSREADADLIBSMPINFO, image);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(smpconv::yamahaState().step, 0);
    EXPECT_EQ(r.info.wDataFormat, SMP_FMT_YAMAHA_ADPCM);
    EXPECT_EQ(r.info.wBitsPerSample, 16);
    EXPECT_EQ(r.info.wStoredBits, 4);
    EXPECT_EQ(r.info.dwStoredLength, 1000u);
    EXPECT_EQ(r.info.dwDataLength, 4000u);

    image[14] = 2; // an Ad Lib format the library does not know
    EXPECT_EQ(readHeader(QSREADADLIBSMPINFO, image).rc, SMPCONV_ERR_UNKNOWN_TYPE);
    // The format in byte 14 is still unknown here, yet the magic error wins because the magic is
    // checked first.
    image[13] = 2;
    EXPECT_EQ(readHeader(QSREADADLIBSMPINFO, image).rc, SMPCONV_ERR_BAD_MAGIC);
}

// The header is 22 + 60 + 30 + 4 = 116 bytes, with its texts padded by spaces and a sample count
// at 112: 20 bytes make 10 samples. In the trailer, loop entries of 11 bytes run from offset 2 to
// 90 and marker entries of 14 bytes, a name and a position, from 90 to 202. The unused ones hold
// 0xFFFFFFFF as position. The rate follows at 203 in little-endian order, 44100 being 44 AC 00 00.
TEST(SampleVision, HeaderAndTrailerFollowTheirTemplates) {
    auto [rc, header] = writeHeader(QSWRITESMPVISIONINFO, record(SMP_TYPE_SMPVISION, 44100, 1, 16, 3, 20));
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(header.size(), 116u);
    EXPECT_EQ(std::string(header.begin(), header.begin() + 22), "SOUND SAMPLE DATA 2.1 ");
    EXPECT_EQ(std::string(header.begin() + 22, header.begin() + 82),
              std::string("This file saved/converted by a Brantel Library").append(14, ' '));
    EXPECT_EQ(std::string(header.begin() + 82, header.begin() + 112), std::string("Unnamed Instrument").append(12, ' '));
    EXPECT_EQ(header[112], 10); // samples

    testimg::MemFile file;
    SAMPLEFILEINFO info = record(SMP_TYPE_SMPVISION, 44100, 1, 16, 3, 20);
    ASSERT_EQ(smpconv::smpVisionWriteTrailer(file.fd(), &info), 0);
    Bytes t = file.contents();
    ASSERT_EQ(t.size(), 215u);
    EXPECT_EQ(t[0] | t[1], 0);
    EXPECT_EQ(Bytes(t.begin() + 2, t.begin() + 13), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::string(t.begin() + 90, t.begin() + 100), "Untitled  ");
    EXPECT_EQ(Bytes(t.begin() + 100, t.begin() + 104), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(t[202], 60);
    EXPECT_EQ(Bytes(t.begin() + 203, t.end()), (Bytes{0x44, 0xAC, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(SampleVision, FileCutBeforeItsTrailerFailsToRead) {
    auto [rc, header] = writeHeader(QSWRITESMPVISIONINFO, record(SMP_TYPE_SMPVISION, 44100, 1, 16, 3, 20));
    Bytes image = header;
    // Header and samples are complete, but the trailer has 214 of its 215 bytes, so a single
    // missing byte must already fail.
    image.resize(116 + 20 + 214);
    EXPECT_EQ(readHeader(QSREADSMPVISIONINFO, image).rc, SMPCONV_ERR_READ);
}

TEST(Atari, WritesItsFieldsIntoAnOtherwiseZeroTemplate) {
    // The rate and length have four different bytes each, so a swapped order would show. Both are
    // stored big-endian, the length at 184 and the rate at 1020. The huge length is harmless
    // because the header writer writes no samples.
    auto [rc, h] = writeHeader(QSWRITEATARIDIGINFO, record(SMP_TYPE_ATARI, 0x01020304, 1, 16, SMP_FMT_16BIT_SIGNED_BE, 0x0A0B0C0D));
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(h.size(), 1336u);
    Bytes expected(1336, 0);
    // 0x0538 is 1336, the size of the header itself.
    expected[0] = 0x05, expected[1] = 0x38;
    expected[184] = 0x0A, expected[185] = 0x0B, expected[186] = 0x0C, expected[187] = 0x0D;
    expected[1020] = 1, expected[1021] = 2, expected[1022] = 3, expected[1023] = 4;
    expected[1029] = 16;
    EXPECT_EQ(h, expected);
}

TEST(QsrReader, RefusesWidthsAndChannelCountsItCannotConvert) {
    auto [rc, header] = writeHeader(QSWRITEQSRINFO, record(SMP_TYPE_QSR, 8000, 1, 16, SMP_FMT_16BIT_SIGNED, 8));
    ASSERT_EQ(rc, 0);
    Bytes bad = header;
    // Byte 12 is the low byte of the sample width and byte 10 that of the channel count. Each copy
    // starts again from the good header, so one field is wrong at a time.
    bad[12] = 12; // 12-bit samples
    EXPECT_EQ(readHeader(QSREADQSRINFO, bad).rc, SMPCONV_ERR_UNKNOWN_TYPE);
    bad = header;
    bad[10] = 6; // six channels
    EXPECT_EQ(readHeader(QSREADQSRINFO, bad).rc, SMPCONV_ERR_UNKNOWN_TYPE);
    bad = header;
    bad.resize(20);
    EXPECT_EQ(readHeader(QSREADQSRINFO, bad).rc, SMPCONV_ERR_NO_HEADER);
    // The copy is still cut to 20 bytes, so the magic error shows that the magic is compared
    // before the header's length is judged.
    bad[0] = 'Q';
    EXPECT_EQ(readHeader(QSREADQSRINFO, bad).rc, SMPCONV_ERR_BAD_MAGIC);
}

TEST(OrvelHeader, ReadsRateChannelsAndWordCount) {
    ByteWriter w;
    // The count at offset 28 is in 16-bit words over both channels: 5000 words are the 10000 bytes
    // expected in dwDataLength.
    w.zeros(18).le32(32000).le16(2).zeros(4).le32(5000).zeros(1510 - 32).zeros(10000);
    ReadResult r = readHeader(QSREADORVELINFO, w.data());
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.info.wFileType, SMP_TYPE_ORVEL);
    EXPECT_EQ(r.info.dwSampleRate, 32000u);
    EXPECT_EQ(r.info.wChannels, 2);
    EXPECT_EQ(r.info.dwDataLength, 10000u);
    EXPECT_EQ(r.info.wDataFormat, SMP_FMT_16BIT_SIGNED);
    EXPECT_EQ(r.position, 1510);
    // One byte short of the 1510-byte header.
    EXPECT_EQ(readHeader(QSREADORVELINFO, Bytes(1509)).rc, SMPCONV_ERR_NO_HEADER);
}

TEST(Sounder, LengthIsTheFileAfterItsHeader) {
    // None of the four header words states a length. The reader takes what follows the 8 bytes,
    // here 341 - 8 = 333, and a file of 7 bytes has no complete header.
    Bytes image = ByteWriter().le16(0).le16(8000).le16(20).le16(4).zeros(333).take();
    ReadResult r = readHeader(QSREADSOUNDERINFO, image);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.info.dwDataLength, 333u);
    EXPECT_EQ(r.info.dwSampleRate, 8000u);
    EXPECT_EQ(readHeader(QSREADSOUNDERINFO, Bytes(7)).rc, SMPCONV_ERR_NO_HEADER);
}

} // namespace
