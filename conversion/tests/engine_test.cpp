// The conversion engine end to end on files in memory: destination completion and checks, the
// data loop and its block sizes, progress and cancel, short sources, finishing, round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "conversion/codecs/codecs.h"
#include "platform/endian.h"
#include "conversion/codecs/wide_pcm.h"
#include "format_images.h"
#include "smpconv.h"
#include "test_images.h"

using namespace testimg;

namespace {

SAMPLEFILEINFO source(uint16_t type) {
    SAMPLEFILEINFO r{};
    r.wFileType = type;
    return r;
}

SAMPLEFILEINFO rawSource(uint16_t bits, uint16_t channels, uint16_t format, uint32_t rate = 11025) {
    SAMPLEFILEINFO r = source(SMP_TYPE_RAW);
    r.wBitsPerSample = bits;
    r.wChannels = channels;
    r.wDataFormat = format;
    r.dwSampleRate = rate;
    return r;
}

SAMPLEFILEINFO dest(uint16_t type, uint16_t bits = 0, uint16_t channels = 0, uint16_t format = SMP_FMT_DEFAULT) {
    SAMPLEFILEINFO r{};
    r.wFileType = type;
    r.wBitsPerSample = bits;
    r.wChannels = channels;
    r.wDataFormat = format;
    return r;
}

struct Result {
    int16_t code;
    SAMPLEFILEINFO src, dst;
    Bytes out;
};

Result convert(const Bytes &in, SAMPLEFILEINFO src, SAMPLEFILEINFO dst, uint16_t flags = 0) {
    MemFile from(in), to;
    Result r{};
    r.code = QSCONVERTSAMPLEFD(from.fd(), &src, to.fd(), &dst, 0, flags);
    r.src = src;
    r.dst = dst;
    r.out = to.contents();
    return r;
}

// The body of the "data" chunk of a WAVE image (as far as the file goes).
Bytes waveData(const Bytes &wave) {
    SAMPLEFILEINFO info{};
    MemFile f(wave);
    if (QSREADWAVEINFO(f.fd(), &info, 0, 0) != 0) return {};
    const long long at = ::lseek(f.fd(), 0, SEEK_CUR);
    return Bytes(wave.begin() + at, wave.begin() + std::min<std::size_t>(wave.size(), at + info.dwStoredLength));
}

// A Microsoft ADPCM WAVE image of the samples, encoded in blocks of the given format.
Bytes msAdpcmWave(const std::vector<int16_t> &samples, const smpconv::MsAdpcmFormat &f, std::optional<uint32_t> fact) {
    Bytes data(samples.size() * 2 + 4096);
    data.resize(smpconv::msAdpcmEncode(f, samples.data(), samples.size() / f.channels, data.data()));
    WaveImage w;
    w.tag = 2;
    w.channels = f.channels;
    w.rate = f.sampleRate;
    w.bits = 4;
    w.blockAlign = f.blockAlign;
    w.fmtExtra = msAdpcmFmtExtra(f.samplesPerBlock);
    w.fact = fact;
    w.data = data;
    return w.build();
}

smpconv::MsAdpcmFormat adpcmFormat(uint16_t channels, uint16_t blockAlign, uint32_t rate) {
    smpconv::MsAdpcmFormat f = smpconv::msAdpcmWriterFormat(channels, rate);
    f.blockAlign = blockAlign;
    f.samplesPerBlock = static_cast<uint16_t>((blockAlign - 7 * channels) * 2 / channels + 2);
    return f;
}

double meanAbsError(const std::vector<int16_t> &a, const std::vector<int16_t> &b) {
    double e = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) e += std::abs(a[i] - b[i]);
    return e / std::max<std::size_t>(1, std::min(a.size(), b.size()));
}

std::vector<std::pair<int16_t, int32_t>> gProgress;
int gCancelAt = -1;
int16_t recordProgress(int16_t code, int32_t value) {
    gProgress.emplace_back(code, value);
    return static_cast<int>(gProgress.size()) - 1 == gCancelAt ? 0 : 1;
}

} // namespace

TEST(Engine, StereoWaveToEightBitMonoRawKeepsTheLeftHighBytes) {
    const std::vector<int16_t> samples = {0x1234, -0x2000, -32768, 32767, 0x00FF, 0x0100};
    Result r = convert(WaveImage::pcm(2, 16, toLE16(samples)).build(), source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW, 8, 1), 1);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.out, (Bytes{0x92, 0x00, 0x80}));
    EXPECT_EQ(r.dst.wDataFormat, SMP_FMT_8BIT_UNSIGNED);
    EXPECT_EQ(r.dst.dwSampleRate, 22050u);
    EXPECT_EQ(r.dst.dwDataLength, 3u);
}

TEST(Engine, OddByteOffsetDropsTheFirstByteOfARawSource) {
    Bytes in(1001);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i);
    Result r = convert(in, rawSource(8, 1, SMP_FMT_8BIT_UNSIGNED), dest(SMP_TYPE_RAW), SMPCONV_ODD_BYTE_OFFSET);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.out, Bytes(in.begin() + 1, in.end()));
    EXPECT_EQ(r.dst.dwDataLength, 1000u);

    // An empty file stays empty instead of wrapping its length.
    Result empty = convert({}, rawSource(8, 1, SMP_FMT_8BIT_UNSIGNED), dest(SMP_TYPE_RAW), SMPCONV_ODD_BYTE_OFFSET);
    EXPECT_EQ(empty.code, 0);
    EXPECT_TRUE(empty.out.empty());
}

TEST(Engine, ProgressCountsBlocksAndBytesLeftAndCancels) {
    const Bytes in(100000, 0);
    SAMPLEFILEINFO src = rawSource(16, 1, SMP_FMT_16BIT_SIGNED);
    src.lpfnProgress = recordProgress;
    gProgress.clear();
    gCancelAt = -1;
    ASSERT_EQ(convert(in, src, dest(SMP_TYPE_RAW)).code, 0);
    const std::vector<std::pair<int16_t, int32_t>> expected = {
        {0, 3}, {1, 100000 - 32768}, {1, 100000 - 2 * 32768}, {1, 100000 - 3 * 32768}, {1, 0}};
    EXPECT_EQ(gProgress, expected);

    gProgress.clear();
    gCancelAt = 0;
    Result cancelled = convert(in, src, dest(SMP_TYPE_RAW));
    EXPECT_EQ(cancelled.code, SMPCONV_ERR_CANCEL);
    EXPECT_TRUE(cancelled.out.empty());

    gProgress.clear();
    gCancelAt = 2;
    cancelled = convert(in, src, dest(SMP_TYPE_RAW));
    EXPECT_EQ(cancelled.code, SMPCONV_ERR_CANCEL);
    EXPECT_EQ(cancelled.out.size(), 2u * 32768);
    gCancelAt = -1;
}

TEST(Engine, ShortSourceConvertsWhatIsThereAndSaysSo) {
    // The header claims 1000 bytes; 601 follow (the last half frame is dropped).
    Bytes wave = WaveImage::pcm(1, 16, Bytes(600, 0x11)).build();
    wave.push_back(0x11);
    std::memcpy(&wave[40], "\xE8\x03\x00\x00", 4);
    Result r = convert(wave, source(SMP_TYPE_WAVE), dest(SMP_TYPE_WAVE));
    EXPECT_EQ(r.code, SMPCONV_ERR_READ);
    // What was converted stays under a header that says how much there is: a whole file.
    EXPECT_EQ(r.out, WaveImage::pcm(1, 16, Bytes(600, 0x11)).build());
    EXPECT_EQ(r.dst.dwStoredLength, 600u);

    // The same for a destination whose header counts encoded data.
    Result adpcm = convert(wave, source(SMP_TYPE_WAVE), dest(SMP_TYPE_WAVE, 16, 0, SMP_FMT_MS_ADPCM));
    EXPECT_EQ(adpcm.code, SMPCONV_ERR_READ);
    MemFile back(adpcm.out);
    SAMPLEFILEINFO info{};
    ASSERT_EQ(QSREADWAVEINFO(back.fd(), &info, 0, 0), 0);
    EXPECT_EQ(info.dwStoredLength, adpcm.out.size() - 90);
    EXPECT_EQ(info.dwDataLength, 600u);

    // An odd data size of 16-bit data is not short: its half sample is simply dropped.
    Result odd = convert(WaveImage::pcm(1, 16, Bytes(601, 0x11)).build(), source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW));
    EXPECT_EQ(odd.code, 0);
    EXPECT_EQ(odd.out.size(), 600u);
}

// Sources whose length ends inside a frame: the destination header counts only the whole frames
// that are written (a 4 GiB raw source, clamped to an odd length, is the raw case).
TEST(Engine, HeadersCountOnlyTheWholeFramesWritten) {
    const struct {
        const char *what;
        Bytes image;
        SAMPLEFILEINFO src;
        uint16_t blockAlign; // of the WAVE written from it
    } cases[] = {
        {"8-bit stereo VOC with a continued block",
         fmtimg::vocFile({fmtimg::vocExtended(0xD2C0, 0, 1), fmtimg::vocSound(0, 0, Bytes(5, 0x90)),
                          fmtimg::vocBlock(2, Bytes(2, 0x70))}),
         source(SMP_TYPE_VOC), 2},
        {"A-law stereo NeXT of an odd byte count", fmtimg::nextFile(27, 8000, 2, Bytes(7, 0xD5)), source(SMP_TYPE_NEXT), 4},
        {"16-bit stereo raw of an odd byte count", Bytes(7, 0x11), rawSource(16, 2, SMP_FMT_16BIT_SIGNED), 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Result r = convert(c.image, c.src, dest(SMP_TYPE_WAVE));
        ASSERT_EQ(r.code, 0);
        ASSERT_GE(r.out.size(), 44u);
        const uint32_t announced = orvel::getLE32(&r.out[40]);
        EXPECT_EQ(announced % c.blockAlign, 0u);
        EXPECT_EQ(announced, r.out.size() - 44 - (announced & 1)) << "the header counts the data that follow";
        EXPECT_EQ(r.dst.dwStoredLength, announced);
    }
}

// A conversion that fails on a write or read says why, as the system told it; one whose source
// merely ends early has no such reason.
TEST(Engine, AFailedWriteKeepsItsSystemReason) {
    const Bytes wave = WaveImage::pcm(1, 16, Bytes(600, 0x11)).build();
    MemFile from(wave);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    SAMPLEFILEINFO s = source(SMP_TYPE_WAVE), d = dest(SMP_TYPE_WAVE);
    EXPECT_EQ(QSCONVERTSAMPLEFD(from.fd(), &s, full, &d, 0, 0), SMPCONV_ERR_WRITE);
    EXPECT_EQ(QSLASTSYSTEMERROR(), ENOSPC);
    ::close(full);

    Bytes cut = wave;
    cut.resize(300);
    EXPECT_EQ(convert(cut, source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW)).code, SMPCONV_ERR_READ);
    EXPECT_EQ(QSLASTSYSTEMERROR(), 0);
}

TEST(Engine, ChecksAndRefusalsLeaveTheDestinationUntouched) {
    const Bytes wave16 = WaveImage::pcm(2, 16, Bytes(400, 1)).build();
    const struct {
        const char *name;
        Bytes in;
        SAMPLEFILEINFO src, dst;
        int16_t code;
    } cases[] = {
        {"16-bit Covox V8", wave16, source(SMP_TYPE_WAVE), dest(SMP_TYPE_V8), SMPCONV_ERR_NO_16BIT},
        {"8-bit stereo VOX", wave16, source(SMP_TYPE_WAVE), dest(SMP_TYPE_VOX, 8), SMPCONV_ERR_NO_8BIT},
        {"stereo Sample Vision", wave16, source(SMP_TYPE_WAVE), dest(SMP_TYPE_SMPVISION), SMPCONV_ERR_NO_STEREO},
        {"Yamaha ADPCM in WAVE", wave16, source(SMP_TYPE_WAVE), dest(SMP_TYPE_WAVE, 16, 1, SMP_FMT_YAMAHA_ADPCM),
         SMPCONV_ERR_NO_ADPCM},
        {"NeXT has no writer", wave16, source(SMP_TYPE_WAVE), dest(SMP_TYPE_NEXT), SMPCONV_ERR_OPEN},
        {"type 16 as destination", wave16, source(SMP_TYPE_WAVE), dest(16), SMPCONV_ERR_OPEN},
        {"type 16 as source", wave16, source(16), dest(SMP_TYPE_RAW), SMPCONV_ERR_NO_WAVE},
        {"not a WAVE file", Bytes(100, 7), source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW), SMPCONV_ERR_READ},
        {"CVSD WAVE", [] { WaveImage w = WaveImage::pcm(1, 8, {1}); w.tag = 5; return w.build(); }(),
         source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW), SMPCONV_ERR_READ},
        {"8-bit format for 16-bit data", wave16, source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW, 16, 2, SMP_FMT_8BIT_SIGNED),
         SMPCONV_ERR_UNKNOWN_TYPE},
        {"mu-law is not written", wave16, source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW, 16, 2, SMP_FMT_ULAW),
         SMPCONV_ERR_UNKNOWN_TYPE},
        {"24-bit destination", wave16, source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW, 24), SMPCONV_ERR_UNKNOWN_TYPE},
        {"raw source without channels", Bytes(10, 0), rawSource(8, 0, SMP_FMT_8BIT_UNSIGNED), dest(SMP_TYPE_RAW),
         SMPCONV_ERR_UNKNOWN_TYPE},
        {"raw source in an undecoded format", Bytes(10, 0), rawSource(16, 1, SMP_FMT_IBM_CVSD), dest(SMP_TYPE_RAW),
         SMPCONV_ERR_UNKNOWN_TYPE},
    };
    for (const auto &c : cases) {
        Result r = convert(c.in, c.src, c.dst);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_TRUE(r.out.empty()) << c.name;
    }
}

TEST(Engine, EightBitWaveGetsItsPadByte) {
    Result r = convert(Bytes(11, 0x80), rawSource(8, 1, SMP_FMT_8BIT_UNSIGNED), dest(SMP_TYPE_WAVE));
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.out.size(), 44u + 11 + 1);
    EXPECT_EQ(orvel::getLE32(&r.out[4]), 48u);
    EXPECT_EQ(r.out.back(), 0);
    EXPECT_EQ(r.dst.wDataFormat, SMP_FMT_8BIT_UNSIGNED);
    EXPECT_EQ(r.dst.dwStoredLength, 11u);
}

TEST(Engine, MulawToEightBitSpreadsTheFileRange) {
    // Codes whose values lie within -1000..1000, both ends included.
    Bytes in;
    for (int code = 0; code < 256; ++code)
        if (std::abs(smpconv::kMulawTable[code]) <= 1000) in.push_back(static_cast<uint8_t>(code));
    Result r = convert(in, rawSource(16, 1, SMP_FMT_ULAW), dest(SMP_TYPE_RAW, 8));
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.out.size(), in.size());
    EXPECT_EQ(*std::min_element(r.out.begin(), r.out.end()), 0);
    EXPECT_GE(*std::max_element(r.out.begin(), r.out.end()), 245);

    // To 16 bits the table values themselves, and a header announces twice the stored bytes.
    Result wide = convert(in, rawSource(16, 1, SMP_FMT_ULAW), dest(SMP_TYPE_WAVE));
    ASSERT_EQ(wide.code, 0);
    const std::vector<int16_t> samples = fromLE16(waveData(wide.out));
    ASSERT_EQ(samples.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(samples[i], smpconv::kMulawTable[in[i]]);
}

TEST(Engine, MicrosoftAdpcmSourceIsReadInWholeBlocks) {
    // Block align 300 does not divide the engine's block size: no block may straddle two reads.
    const smpconv::MsAdpcmFormat f = adpcmFormat(1, 300, 11025);
    const std::vector<int16_t> samples = windowedSine(20 * f.samplesPerBlock + 100, 1, 0.013, 20000);
    const Bytes wave = msAdpcmWave(samples, f, samples.size());
    const Bytes data = waveData(wave);
    std::vector<int16_t> expected(data.size() * 2);
    expected.resize(smpconv::msAdpcmDecode(f, data.data(), data.size(), expected.data()));
    expected.resize(samples.size());

    Result r = convert(wave, source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW));
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(fromLE16(r.out), expected);
    EXPECT_LT(meanAbsError(expected, samples), 400);
}

TEST(Engine, MicrosoftAdpcmSourceStopsAtItsFactLength) {
    const smpconv::MsAdpcmFormat f = smpconv::msAdpcmWriterFormat(2, 11025);
    const std::vector<int16_t> samples = windowedSine(3 * f.samplesPerBlock, 2, 0.02, 9000);
    // "fact" says fewer frames than the blocks hold: the output ends there, as its header says.
    Result r = convert(msAdpcmWave(samples, f, 1001), source(SMP_TYPE_WAVE), dest(SMP_TYPE_WAVE));
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(waveData(r.out).size(), 1000u * 4);
    EXPECT_EQ(r.out.size(), 44u + 4000);
    // "fact" says more than there is: what is there, and -12.
    Result longer = convert(msAdpcmWave(samples, f, 5000), source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW));
    EXPECT_EQ(longer.code, SMPCONV_ERR_READ);
    EXPECT_EQ(longer.out.size(), samples.size() * 2);
}

TEST(Engine, MicrosoftAdpcmDestinationHasOnlyWholeBlocksBeforeTheLast) {
    // 8000 Hz stereo: 244 frames per block, which the engine's blocks do not divide.
    const std::vector<int16_t> samples = windowedSine(70000, 2, 0.01, 16000);
    Result r = convert(toLE16(samples), rawSource(16, 2, SMP_FMT_16BIT_SIGNED, 8000),
                       dest(SMP_TYPE_WAVE, 16, 2, SMP_FMT_MS_ADPCM));
    ASSERT_EQ(r.code, 0);
    const smpconv::MsAdpcmFormat f = smpconv::msAdpcmWriterFormat(2, 8000);
    ASSERT_EQ(f.samplesPerBlock, 244);
    Bytes expected(samples.size() * 2);
    expected.resize(smpconv::msAdpcmEncode(f, samples.data(), 70000, expected.data()));
    EXPECT_EQ(waveData(r.out), expected);
    EXPECT_EQ(r.out.size() % 2, 0u); // with its pad byte when the data is odd
}

TEST(Engine, MicrosoftAdpcmToMicrosoftAdpcmWithTheLargestBlocks) {
    // 4096-byte mono blocks, widened to stereo: the source blocks alone decide the block size.
    const smpconv::MsAdpcmFormat f = adpcmFormat(1, 4096, 44100);
    const std::vector<int16_t> samples = windowedSine(5 * f.samplesPerBlock, 1, 0.004, 20000);
    Result r = convert(msAdpcmWave(samples, f, samples.size()), source(SMP_TYPE_WAVE),
                       dest(SMP_TYPE_WAVE, 16, 2, SMP_FMT_MS_ADPCM));
    ASSERT_EQ(r.code, 0);
    Result back = convert(r.out, source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW, 16, 1));
    ASSERT_EQ(back.code, 0);
    EXPECT_EQ(back.out.size(), samples.size() * 2);
    EXPECT_LT(meanAbsError(fromLE16(back.out), samples), 600);
}

TEST(Engine, AdpcmStatesStartAfreshForEveryConversion) {
    // A header that does not state 4 bits: the Ad Lib layout, whose state resets to step 0.
    WaveImage yamaha = WaveImage::pcm(1, 16, Bytes(500, 0x3B));
    yamaha.tag = 0x20;
    const Bytes yamahaBytes = yamaha.build();
    Result first = convert(yamahaBytes, source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW));
    Result second = convert(yamahaBytes, source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW));
    ASSERT_EQ(first.code, 0);
    EXPECT_EQ(first.out.size(), 2000u);
    EXPECT_EQ(first.out, second.out);
    // From the reset state the first code changes nothing.
    EXPECT_EQ(fromLE16(first.out)[0], 0);

    SAMPLEFILEINFO vox = source(SMP_TYPE_VOX);
    vox.wChannels = 1;
    vox.dwSampleRate = 8000;
    Result a = convert(Bytes(300, 0x77), vox, dest(SMP_TYPE_RAW));
    Result b = convert(Bytes(300, 0x77), vox, dest(SMP_TYPE_RAW));
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(a.out.size(), 1200u);
    EXPECT_EQ(fromLE16(a.out)[0], 480); // 0x7 after the reset
    EXPECT_EQ(a.out, b.out);
}

TEST(Engine, RoundTripsThroughTheWorkingForm) {
    const std::vector<int16_t> stereo = windowedSine(30000, 2, 0.005, 30000);
    const Bytes wave = WaveImage::pcm(2, 16, toLE16(stereo), 22050).build();

    // WAVE to the working raw form and back is lossless.
    Result working = convert(wave, source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW));
    ASSERT_EQ(working.code, 0);
    EXPECT_EQ(fromLE16(working.out), stereo);
    SAMPLEFILEINFO raw = rawSource(16, 2, SMP_FMT_16BIT_SIGNED, 22050);
    Result back = convert(working.out, raw, dest(SMP_TYPE_WAVE));
    ASSERT_EQ(back.code, 0);
    EXPECT_EQ(back.out, wave);

    // 8-bit mono: the mix's high byte, back to 16 bits in the high byte.
    Result eight = convert(working.out, raw, dest(SMP_TYPE_WAVE, 8, 1));
    ASSERT_EQ(eight.code, 0);
    Result eightBack = convert(eight.out, source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW, 16, 2));
    ASSERT_EQ(eightBack.code, 0);
    const std::vector<int16_t> wide = fromLE16(eightBack.out);
    ASSERT_EQ(wide.size(), stereo.size());
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
        const int l = (stereo[i] >> 8), r = (stereo[i + 1] >> 8);
        const int mixed = (l + r) / 2;
        ASSERT_EQ(wide[i], mixed * 256) << i;
        ASSERT_EQ(wide[i + 1], mixed * 256) << i;
    }

    // Microsoft ADPCM: the header's length comes back, and the samples stay close.
    Result adpcm = convert(working.out, raw, dest(SMP_TYPE_WAVE, 16, 2, SMP_FMT_MS_ADPCM));
    ASSERT_EQ(adpcm.code, 0);
    Result adpcmBack = convert(adpcm.out, source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW));
    ASSERT_EQ(adpcmBack.code, 0);
    const std::vector<int16_t> decoded = fromLE16(adpcmBack.out);
    EXPECT_EQ(decoded.size(), stereo.size());
    EXPECT_LT(meanAbsError(decoded, stereo), 300);
}

TEST(Engine, FileNamesAndTheDataLoopAlone) {
    TempDir dir;
    SAMPLEFILEINFO src = rawSource(8, 1, SMP_FMT_8BIT_UNSIGNED);
    SAMPLEFILEINFO dst = dest(SMP_TYPE_WAVE);
    EXPECT_EQ(QSCONVERTSAMPLEFILE(dir.path("none").c_str(), &src, dir.path("out.wav").c_str(), &dst, 0, 0),
              SMPCONV_ERR_OPEN_FROM);
    const std::string in = dir.write("in.raw", Bytes(10, 0x90));
    EXPECT_EQ(QSCONVERTSAMPLEFILE(in.c_str(), &src, dir.path("no/such/dir.wav").c_str(), &dst, 0, 0),
              SMPCONV_ERR_OPEN_TO);
    ASSERT_EQ(QSCONVERTSAMPLEFILE(in.c_str(), &src, dir.path("out.wav").c_str(), &dst, 0, 0), 0);
    EXPECT_EQ(readFile(dir.path("out.wav")).size(), 44u + 10);

    // The data loop with both headers already handled: 8-bit unsigned to 8-bit signed.
    MemFile from(Bytes{0x80, 0x81, 0x7F}), to;
    SAMPLEFILEINFO s = rawSource(8, 1, SMP_FMT_8BIT_UNSIGNED);
    s.dwStoredLength = 3;
    SAMPLEFILEINFO d = dest(SMP_TYPE_RAW, 8, 1, SMP_FMT_8BIT_SIGNED);
    d.dwDataLength = 3;
    uint32_t written = 99;
    ASSERT_EQ(QSWRITESAMPLEDATA(from.fd(), &s, to.fd(), &d, 0, 0, 0, &written), 0);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(to.contents(), (Bytes{0x00, 0x01, 0xFF}));

    MemFile plain(Bytes{1, 2, 3});
    uint8_t buf[8];
    EXPECT_EQ(QSREADDATABLOCK(plain.fd(), &s, 8, buf), 3);
    EXPECT_EQ(QSREADDATABLOCK(plain.fd(), &s, 8, buf), 0);
}

namespace {

// The pieces a watcher was shown, checked to follow one another.
struct Watched {
    Bytes data;
    bool inOrder = true;
    static void note(const void *data, uint32_t count, uint32_t offset, void *param) {
        auto *w = static_cast<Watched *>(param);
        w->inOrder = w->inOrder && offset == w->data.size();
        const auto *p = static_cast<const uint8_t *>(data);
        w->data.insert(w->data.end(), p, p + count);
    }
};

Bytes randomBytes(std::size_t n, uint32_t seed) {
    Bytes b(n);
    for (uint8_t &v : b) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<uint8_t>(seed >> 24);
    }
    return b;
}

} // namespace

// Sources of several reads' worth: the output is what the codecs give for the whole data at once
// (the wide formats checked sample by sample), and the watcher is shown all of it, in order.
TEST(Engine, LongSourcesGiveWhatTheCodecsGiveForTheWholeData) {
    const Bytes pcm16 = toLE16(noise(2 * 200000, 5));
    const Bytes pcm24 = randomBytes(6 * 150001, 7);
    const Bytes float32 = randomBytes(8 * 100003, 9);
    const Bytes imaCodes = randomBytes(2048 * 300 + 1000, 11);
    const smpconv::MsAdpcmFormat ms = adpcmFormat(2, 1024, 44100);
    const std::vector<int16_t> sine = windowedSine(700000, 2, 0.003, 30000);

    std::vector<int16_t> from24, fromFloat, fromIma(2 * imaCodes.size()), fromMs;
    for (std::size_t i = 0; i < pcm24.size(); i += 3) {
        const int32_t value = static_cast<int32_t>(pcm24[i] << 8 | pcm24[i + 1] << 16 | pcm24[i + 2] << 24) >> 8;
        from24.push_back(smpconv::roundTo16(value, 24));
    }
    for (std::size_t i = 0; i < float32.size(); i += 4) {
        float f;
        std::memcpy(&f, &float32[i], 4);
        fromFloat.push_back(smpconv::floatTo16(f));
    }
    const smpconv::ImaAdpcmFormat ima{2, 2048, (2048 - 8) / 8 * 8 + 1};
    fromIma.resize(smpconv::imaAdpcmDecode(ima, imaCodes.data(), imaCodes.size(), fromIma.data()));
    const Bytes msWave = msAdpcmWave(sine, ms, sine.size() / 2);
    const Bytes msData = waveData(msWave);
    fromMs.resize(msData.size() * 2);
    fromMs.resize(smpconv::msAdpcmDecode(ms, msData.data(), msData.size(), fromMs.data()));

    WaveImage w24 = WaveImage::pcm(2, 24, pcm24), wFloat = WaveImage::pcm(2, 32, float32), wIma;
    wFloat.tag = 3;
    wIma.tag = 0x11;
    wIma.channels = 2;
    wIma.bits = 4;
    wIma.blockAlign = ima.blockAlign;
    wIma.fmtExtra = ByteWriter().le16(2).le16(ima.samplesPerBlock).take();
    wIma.data = imaCodes;
    const struct {
        const char *what;
        Bytes image;
        std::vector<int16_t> expected;
    } cases[] = {
        {"16-bit stereo", WaveImage::pcm(2, 16, pcm16).build(), fromLE16(pcm16)},
        {"24-bit stereo", w24.build(), from24},
        {"32-bit float stereo", wFloat.build(), fromFloat},
        {"IMA ADPCM stereo", wIma.build(), fromIma},
        {"Microsoft ADPCM stereo", msWave, std::vector<int16_t>(fromMs.begin(), fromMs.begin() + sine.size())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MemFile from(c.image), to;
        SAMPLEFILEINFO s = source(SMP_TYPE_WAVE), d = dest(SMP_TYPE_RAW);
        Watched watched;
        ASSERT_EQ(QSCONVERTSAMPLEFDWATCHED(from.fd(), &s, to.fd(), &d, 0, 0, Watched::note, &watched), 0);
        const Bytes out = to.contents();
        EXPECT_TRUE(fromLE16(out) == c.expected);
        EXPECT_TRUE(watched.data == out);
        EXPECT_TRUE(watched.inOrder);
    }

    // Cut short inside a read: what there is, in whole frames, and the code that says so.
    Bytes cut = WaveImage::pcm(2, 16, pcm16).build();
    cut.resize(44 + 300001);
    Result r = convert(cut, source(SMP_TYPE_WAVE), dest(SMP_TYPE_RAW));
    EXPECT_EQ(r.code, SMPCONV_ERR_READ);
    EXPECT_TRUE(r.out == Bytes(pcm16.begin(), pcm16.begin() + 300000));

    // The data loop alone takes the bytes it is given and reads no further.
    Bytes longer = pcm16;
    longer.resize(pcm16.size() + 100, 0x55);
    MemFile from(longer), to;
    SAMPLEFILEINFO s = rawSource(16, 2, SMP_FMT_16BIT_SIGNED);
    s.dwStoredLength = 700002;
    SAMPLEFILEINFO d = dest(SMP_TYPE_RAW, 16, 2, SMP_FMT_16BIT_SIGNED);
    uint32_t written = 0;
    ASSERT_EQ(QSWRITESAMPLEDATA(from.fd(), &s, to.fd(), &d, 0, 0, 0, &written), 0);
    EXPECT_EQ(::lseek(from.fd(), 0, SEEK_CUR), 700002);
    EXPECT_EQ(written, 700000u);
    EXPECT_TRUE(to.contents() == Bytes(pcm16.begin(), pcm16.begin() + 700000));
}

TEST(Engine, DamagedWavesGiveCodesNotCrashes) {
    // Every prefix of a PCM and a Microsoft ADPCM file, and the ADPCM file with bytes of its
    // headers changed: detection and conversion return one of their codes and write no more
    // than the header announced.
    const std::vector<int16_t> samples = windowedSine(1200, 2, 0.02, 20000);
    const Bytes pcm = WaveImage::pcm(2, 16, toLE16(samples)).build();
    const Bytes adpcm = msAdpcmWave(samples, smpconv::msAdpcmWriterFormat(2, 8000), 1200);
    std::vector<Bytes> damaged;
    for (const Bytes *image : {&pcm, &adpcm})
        for (std::size_t n = 0; n < image->size(); n += (n < 120 ? 1 : 97)) damaged.emplace_back(image->begin(), image->begin() + n);
    uint32_t x = 12345;
    for (int i = 0; i < 400; ++i) {
        Bytes b = adpcm;
        for (int k = 0; k < 3; ++k) {
            x = x * 1103515245 + 12345;
            b[(x >> 8) % 110] = static_cast<uint8_t>(x >> 24);
        }
        damaged.push_back(std::move(b));
    }
    for (const Bytes &image : damaged) {
        SAMPLEFILEINFO info{};
        MemFile f(image);
        const int16_t detected = QSGETSAMPLETYPEFD(f.fd(), &info);
        ASSERT_TRUE(detected >= -1 && detected <= 1);
        Result r = convert(image, source(SMP_TYPE_WAVE), dest(SMP_TYPE_WAVE), SMPCONV_ADPCM_NO_FACT);
        ASSERT_LE(r.code, 0);
        ASSERT_GE(r.code, SMPCONV_ERR_FACT_MISMATCH);
        if (r.out.size() >= 44) {
            EXPECT_LE(r.out.size(), 44u + uint64_t{orvel::getLE32(&r.out[40])} + 1);
        }
    }
}
