// Detection order, the string table and the destination rules of the type table.
#include <gtest/gtest.h>

#include "smpconv.h"
#include "smpconv_internal.h"
#include "test_images.h"

using namespace testimg;

namespace {

int16_t detect(const Bytes &image, SAMPLEFILEINFO &info) {
    MemFile f(image);
    info = SAMPLEFILEINFO{};
    return QSGETSAMPLETYPEFD(f.fd(), &info);
}

} // namespace

TEST(Detection, WaveFilesAndUnknownData) {
    SAMPLEFILEINFO info;
    WaveImage pcm;
    pcm.data = {1, 2};
    EXPECT_EQ(detect(pcm.build(), info), 0);
    EXPECT_EQ(info.wFileType, SMP_TYPE_WAVE);

    WaveImage alaw = pcm;
    alaw.tag = 6;
    EXPECT_EQ(detect(alaw.build(), info), 1);
    EXPECT_EQ(info.wDataFormat, SMP_FMT_ALAW);

    // Microsoft ADPCM without "fact" is detected as supported: detection accepts it.
    WaveImage adpcm;
    adpcm.tag = 2;
    adpcm.bits = 4;
    adpcm.blockAlign = 256;
    adpcm.fmtExtra = msAdpcmFmtExtra(500);
    adpcm.data = Bytes(256, 0);
    EXPECT_EQ(detect(adpcm.build(), info), 0);
    EXPECT_EQ(info.dwDataLength, 1000u);

    EXPECT_EQ(detect(Bytes(1000, 0x41), info), -1);
    EXPECT_EQ(detect({}, info), -1);
}

TEST(Detection, SoundToolSignatureWinsOverALaterRiff) {
    ByteWriter w;
    w.text("SOUND").u8(0x1A).le16(0).le32(4).le32(0).le32(4).le16(8000).le16(0).le16(20).le16(4).text("Unnamed", 96);
    w.text("RIFF").le32(4).text("WAVE");
    SAMPLEFILEINFO info;
    EXPECT_EQ(detect(w.data(), info), 0);
    EXPECT_EQ(info.wFileType, SMP_TYPE_SNDTOOL);
}

TEST(Detection, ByFileName) {
    TempDir dir;
    WaveImage pcm;
    pcm.data = {1, 2};
    SAMPLEFILEINFO info{};
    EXPECT_EQ(QSGETSAMPLETYPE(dir.write("a.wav", pcm.build()).c_str(), &info), 0);
    EXPECT_EQ(QSGETSAMPLETYPE(dir.path("missing.wav").c_str(), &info), -1);
}

TEST(Strings, ErrorTextsNamesAndVersion) {
    char buf[80];
    EXPECT_EQ(QSGETSMPCNVSTRING(33, buf, sizeof buf), 12);
    EXPECT_STREQ(buf, "User Cancel.");
    QSGETSMPCNVSTRING(100 + SMP_TYPE_WAVE, buf, sizeof buf);
    EXPECT_STREQ(buf, "Microsoft RIFF Wave");
    QSGETSMPCNVSTRING(200 + SMP_FMT_16BIT_UNSIGNED_BE, buf, sizeof buf);
    EXPECT_STREQ(buf, "16 Bit Unsigned Motorola");
    QSGETSMPCNVSTRING(9, buf, sizeof buf);
    EXPECT_STREQ(buf, "Missing FMT  tag.");
    EXPECT_EQ(QSGETSMPCNVSTRING(35, buf, sizeof buf), 0);
    EXPECT_EQ(QSGETSMPCNVSTRING(116, buf, sizeof buf), 0);
    EXPECT_EQ(QSGETSMPCNVSTRING(220, buf, sizeof buf), 0);
    // Every code, type and format has a text.
    for (int id = 1; id <= 34; ++id) EXPECT_GT(QSGETSMPCNVSTRING(id, buf, sizeof buf), 0) << id;
    for (int t = 0; t < SMP_TYPE_COUNT; ++t) EXPECT_GT(QSGETSMPCNVSTRING(100 + t, buf, sizeof buf), 0) << t;
    for (int f = 0; f < SMP_FMT_COUNT; ++f) EXPECT_GT(QSGETSMPCNVSTRING(200 + f, buf, sizeof buf), 0) << f;

    char small[5];
    EXPECT_EQ(QSGETSMPCNVSTRING(33, small, sizeof small), 4);
    EXPECT_STREQ(small, "User");

    EXPECT_EQ(QSSMPCNVDLLVERSION(), 512);
    EXPECT_EQ(LIBMAIN(), 1);
    EXPECT_EQ(WEP(0), 1);
}

TEST(TypeTable, DestinationChecksInTheirOrder) {
    using smpconv::checkDestination;
    const struct {
        uint16_t type, bits, channels, format;
        int16_t code;
    } cases[] = {
        {SMP_TYPE_VOC, 16, 2, SMP_FMT_16BIT_SIGNED, SMPCONV_ERR_NO_16BIT}, // 16-bit before stereo
        {SMP_TYPE_VOX, 8, 2, SMP_FMT_8BIT_UNSIGNED, SMPCONV_ERR_NO_8BIT},   // 8-bit before stereo
        {SMP_TYPE_SMPVISION, 16, 2, SMP_FMT_16BIT_SIGNED, SMPCONV_ERR_NO_STEREO},
        {SMP_TYPE_SVX, 8, 2, SMP_FMT_8BIT_SIGNED, SMPCONV_ERR_NO_STEREO},
        {SMP_TYPE_WAVE, 16, 1, SMP_FMT_DIALOGIC_ADPCM, SMPCONV_ERR_NO_ADPCM},
        {SMP_TYPE_WAVE, 16, 2, SMP_FMT_MS_ADPCM, 0},
        {SMP_TYPE_ADLIB, 16, 1, SMP_FMT_YAMAHA_ADPCM, 0},
        {SMP_TYPE_ADLIB, 16, 1, SMP_FMT_MS_ADPCM, SMPCONV_ERR_NO_ADPCM},
        {SMP_TYPE_VOX, 16, 1, SMP_FMT_DIALOGIC_ADPCM, 0},
        {SMP_TYPE_VOX, 16, 1, SMP_FMT_YAMAHA_ADPCM, SMPCONV_ERR_NO_ADPCM},
        {SMP_TYPE_ATARI, 16, 2, SMP_FMT_DIALOGIC_ADPCM, 0},
        {SMP_TYPE_NEXT, 16, 2, SMP_FMT_16BIT_SIGNED, 0}, // passes; refused later for want of a writer
        {SMP_TYPE_RAW, 8, 2, SMP_FMT_8BIT_SIGNED, 0},
    };
    for (auto c : cases) {
        SAMPLEFILEINFO d{};
        d.wFileType = c.type;
        d.wBitsPerSample = c.bits;
        d.wChannels = c.channels;
        d.wDataFormat = c.format;
        EXPECT_EQ(checkDestination(d), c.code) << "type " << c.type << " format " << c.format;
    }
}

TEST(TypeTable, DefaultFormats) {
    using smpconv::defaultDataFormat;
    const struct {
        uint16_t type;
        uint16_t for8, for16;
    } cases[] = {
        {SMP_TYPE_RAW, 0, 3},  {SMP_TYPE_WAVE, 0, 3},  {SMP_TYPE_SVX, 1, 1},    {SMP_TYPE_VOX, 17, 17},
        {SMP_TYPE_SMPVISION, 3, 3}, {SMP_TYPE_ADLIB, 1, 3}, {SMP_TYPE_ATARI, 1, 18}, {SMP_TYPE_AIFF, 1, 18},
        {SMP_TYPE_ORVEL, 0, 3}, {SMP_TYPE_VOC, 0, 0},
    };
    for (auto c : cases) {
        EXPECT_EQ(defaultDataFormat(c.type, 8), c.for8) << c.type;
        EXPECT_EQ(defaultDataFormat(c.type, 16), c.for16) << c.type;
    }
    for (uint16_t t = 0; t < SMP_TYPE_COUNT; ++t) {
        const smpconv::TypeEntry *e = smpconv::typeEntry(t);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->type, t);
    }
    EXPECT_EQ(smpconv::typeEntry(SMP_TYPE_COUNT), nullptr);
}
