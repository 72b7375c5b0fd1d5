// WAVE files of today's encodings, as sox, ffmpeg and sndfile-convert write them: this library
// reads each with the rate and channels the program wrote and decodes it to the 16-bit samples
// the program itself decodes it to (exactly where the narrowing is exact, else within one step
// of rounding, since the programs truncate or scale by 32767 where this library rounds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <string>

#include "external_tools.h"
#include "test_images.h"

using namespace tools;
using testimg::TempDir;

namespace {

struct Written {
    const char *name;
    const char *program;
    // The command after the program's name; {out} is the file, {src} a 64-bit float WAVE of two
    // tones (sndfile-convert converts files only).
    const char *command;
    uint16_t format;
    uint16_t channels;
    uint32_t rate;
    int tolerance = 0;       // largest difference from their decode
    std::size_t slack = 0;   // samples their decode may give past ours (a padded last block)
    // The program whose decode is compared, when not the writer: ffmpeg's IMA ADPCM decoder
    // computes each difference in one product where the published decoder (and sox and
    // libsndfile) sums the truncated step fractions, so it comes out a few steps apart.
    const char *decoder = nullptr;
};
void PrintTo(const Written &c, std::ostream *os) { *os << c.name; }

std::string substitute(std::string s, const std::string &key, const std::string &value) {
    for (std::size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
    return s;
}

// Two tones that use every bit of the wider formats.
constexpr const char *kSoxTones = " synth 0.25 sine 300 sine 523 gain -1";
constexpr const char *kFfTones = "-f lavfi -i 'aevalsrc=0.8*sin(2*PI*440*t)|0.6*sin(2*PI*523*t)+0.2*sin(2*PI*3000*t):d=0.25:s=";

const Written kWritten[] = {
    {"sox_pcm24_stereo", "sox", "-D -n -r 48000 -c 2 -b 24 -e signed {out}", SMP_FMT_24BIT_SIGNED, 2, 48000, 1},
    {"sox_pcm32_mono", "sox", "-D -n -r 96000 -c 1 -b 32 -e signed {out}", SMP_FMT_32BIT_SIGNED, 1, 96000, 1},
    {"sox_float32_stereo", "sox", "-D -n -r 44100 -c 2 -b 32 -e float {out}", SMP_FMT_FLOAT32, 2, 44100, 1},
    {"sox_float64_mono", "sox", "-D -n -r 22050 -c 1 -b 64 -e float {out}", SMP_FMT_FLOAT64, 1, 22050, 1},
    {"sox_pcm24_plain_header", "sox", "-D -n -r 32000 -c 1 -b 24 -e signed -t wavpcm {out}", SMP_FMT_24BIT_SIGNED,
     1, 32000, 1},
    {"sox_mulaw", "sox", "-D -n -r 8000 -c 1 -e mu-law {out}", SMP_FMT_ULAW, 1, 8000},
    {"sox_alaw_stereo", "sox", "-D -n -r 8000 -c 2 -e a-law {out}", SMP_FMT_ALAW, 2, 8000},
    {"sox_ima_mono", "sox", "-D -n -r 22050 -c 1 -e ima-adpcm {out}", SMP_FMT_DVI_ADPCM, 1, 22050, 0, 1024},
    {"sox_ima_stereo", "sox", "-D -n -r 44100 -c 2 -e ima-adpcm {out}", SMP_FMT_DVI_ADPCM, 2, 44100, 0, 4096},

    {"ffmpeg_pcm24", "ffmpeg", "{ff}48000' -c:a pcm_s24le {out}", SMP_FMT_24BIT_SIGNED, 2, 48000, 1},
    {"ffmpeg_pcm32", "ffmpeg", "{ff}44100' -c:a pcm_s32le {out}", SMP_FMT_32BIT_SIGNED, 2, 44100, 1},
    {"ffmpeg_float32", "ffmpeg", "{ff}22050' -c:a pcm_f32le {out}", SMP_FMT_FLOAT32, 2, 22050, 1},
    {"ffmpeg_float64_mono", "ffmpeg", "{ff}11025' -ac 1 -c:a pcm_f64le {out}", SMP_FMT_FLOAT64, 1, 11025, 1},
    // Past full scale: clipped, not wrapped.
    {"ffmpeg_float32_over_full_scale", "ffmpeg",
     "-f lavfi -i 'aevalsrc=1.7*sin(2*PI*200*t):d=0.2:s=16000' -c:a pcm_f32le {out}", SMP_FMT_FLOAT32, 1, 16000, 1},
    {"ffmpeg_mulaw", "ffmpeg", "{ff}8000' -c:a pcm_mulaw {out}", SMP_FMT_ULAW, 2, 8000},
    {"ffmpeg_alaw", "ffmpeg", "{ff}8000' -ac 1 -c:a pcm_alaw {out}", SMP_FMT_ALAW, 1, 8000},
    {"ffmpeg_ima_stereo", "ffmpeg", "{ff}22050' -c:a adpcm_ima_wav {out}", SMP_FMT_DVI_ADPCM, 2, 22050, 0, 4096,
     "sox"},
    {"ffmpeg_ima_mono_small_blocks", "ffmpeg", "{ff}16000' -ac 1 -c:a adpcm_ima_wav -block_size 64 {out}",
     SMP_FMT_DVI_ADPCM, 1, 16000, 0, 1024, "sndfile-convert"},
    {"ffmpeg_ima_stereo_large_blocks", "ffmpeg", "{ff}44100' -c:a adpcm_ima_wav -block_size 4096 {out}",
     SMP_FMT_DVI_ADPCM, 2, 44100, 0, 8192, "sox"},
    {"ffmpeg_ms_adpcm_mono", "ffmpeg", "{ff}22050' -ac 1 -c:a adpcm_ms {out}", SMP_FMT_MS_ADPCM, 1, 22050, 0, 2048},
    {"ffmpeg_yamaha_mono", "ffmpeg", "{ff}22050' -ac 1 -c:a adpcm_yamaha {out}", SMP_FMT_YAMAHA_ADPCM, 1, 22050},
    {"ffmpeg_yamaha_stereo", "ffmpeg", "{ff}44100' -c:a adpcm_yamaha {out}", SMP_FMT_YAMAHA_ADPCM, 2, 44100},

    {"sndfile_pcm24", "sndfile-convert", "-pcm24 {src} {out}", SMP_FMT_24BIT_SIGNED, 2, 32000, 1},
    {"sndfile_pcm32", "sndfile-convert", "-pcm32 {src} {out}", SMP_FMT_32BIT_SIGNED, 2, 32000, 1},
    {"sndfile_float32", "sndfile-convert", "-float32 {src} {out}", SMP_FMT_FLOAT32, 2, 32000, 1},
    {"sndfile_float64", "sndfile-convert", "-float64 {src} {out}", SMP_FMT_FLOAT64, 2, 32000, 1},
    {"sndfile_mulaw", "sndfile-convert", "-ulaw {src} {out}", SMP_FMT_ULAW, 2, 32000},
    {"sndfile_alaw", "sndfile-convert", "-alaw {src} {out}", SMP_FMT_ALAW, 2, 32000},
    {"sndfile_ima", "sndfile-convert", "-ima-adpcm {src} {out}", SMP_FMT_DVI_ADPCM, 2, 32000, 0, 4096},
    {"sndfile_ms_adpcm", "sndfile-convert", "-ms-adpcm {src} {out}", SMP_FMT_MS_ADPCM, 2, 32000, 0, 4096},
};

class TheirWaves : public ::testing::TestWithParam<Written> {
protected:
    void SetUp() override {
        if (!installed(GetParam().program)) GTEST_SKIP() << GetParam().program << " is not installed";
    }
    TempDir dir;
};

} // namespace

TEST_P(TheirWaves, DecodeAsTheProgramDecodesThem) {
    const Written &c = GetParam();
    const std::string file = dir.path("their.wav");
    std::string command = substitute(c.command, "{out}", quoted(file));
    command = substitute(command, "{ff}", kFfTones);
    if (command.find("{src}") != std::string::npos) {
        ASSERT_TRUE(installed("sox"));
        const std::string src = dir.path("source.wav");
        ASSERT_TRUE(run("sox -D -n -r 32000 -c 2 -b 64 -e float " + quoted(src) + kSoxTones));
        command = substitute(command, "{src}", quoted(src));
    }
    if (std::string(c.program) == "sox" && command.find(" -n ") != std::string::npos) command += kSoxTones;
    if (std::string(c.program) == "ffmpeg") command = "-v error -y " + command;
    ASSERT_TRUE(run(std::string(c.program) + " " + command)) << command;

    SAMPLEFILEINFO info{};
    const std::vector<int16_t> ours = ourDecode(file, &info);
    EXPECT_EQ(info.wFileType, SMP_TYPE_WAVE);
    EXPECT_EQ(info.wDataFormat, c.format);
    EXPECT_EQ(info.wChannels, c.channels);
    EXPECT_EQ(info.dwSampleRate, c.rate);
    EXPECT_EQ(info.wBitsPerSample, 16);
    EXPECT_EQ(ours.size(), info.dwDataLength / 2);

    const std::string decoder = c.decoder ? c.decoder : c.program;
    if (!installed(decoder)) GTEST_SKIP() << decoder << " is not installed";
    const std::vector<int16_t> theirs = theirDecode(decoder, dir, file);
    ASSERT_GE(theirs.size(), ours.size());
    EXPECT_LE(theirs.size(), ours.size() + c.slack);
    ASSERT_GT(ours.size(), 1000u);
    int worst = 0;
    std::size_t firstOff = ours.size();
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const int d = std::abs(ours[i] - theirs[i]);
        if (d > c.tolerance && firstOff == ours.size()) firstOff = i;
        worst = std::max(worst, d);
    }
    EXPECT_LE(worst, c.tolerance) << "first beyond it at sample " << firstOff;
}

INSTANTIATE_TEST_SUITE_P(Wave, TheirWaves, ::testing::ValuesIn(kWritten),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// The file's bytes without its chunks of the id, RIFF size corrected.
testimg::Bytes withoutChunk(const testimg::Bytes &file, const char *id) {
    testimg::Bytes out(file.begin(), file.begin() + 12);
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | uint32_t{file[at + 7]} << 24;
        const std::size_t end = std::min<std::size_t>(file.size(), at + 8 + size + (size & 1));
        if (std::memcmp(&file[at], id, 4) != 0) out.insert(out.end(), file.begin() + at, file.begin() + end);
        at = end;
    }
    const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    return out;
}

} // namespace

TEST(WaveInterop, MicrosoftAdpcmWithoutFactReadsInMonoAndStereo) {
    if (!installed("sox")) GTEST_SKIP() << "sox is not installed";
    TempDir dir;
    for (const char *channels : {"1", "2"}) {
        SCOPED_TRACE(channels);
        const std::string withFact = dir.path("fact.wav");
        ASSERT_TRUE(run("sox -D -n -r 22050 -c " + std::string(channels) + " -e ms-adpcm " + quoted(withFact) + kSoxTones));
        const std::vector<int16_t> theirs = theirDecode("sox", dir, withFact);
        const std::string bare = dir.write("bare.wav", withoutChunk(testimg::readFile(withFact), "fact"));

        SAMPLEFILEINFO info{};
        info.wFileType = SMP_TYPE_WAVE;
        EXPECT_EQ(QSREADSAMPLEINFO(SMP_TYPE_WAVE, testimg::MemFile(testimg::readFile(bare)).fd(), &info, 0),
                  SMPCONV_ERR_NO_FACT);
        const std::vector<int16_t> ours = ourDecodeAs(bare, info, SMPCONV_ADPCM_NO_FACT);
        // Without "fact" the padding of the last block counts as sound.
        ASSERT_GE(ours.size(), theirs.size());
        EXPECT_LT(ours.size(), theirs.size() + 2048);
        EXPECT_TRUE(std::equal(theirs.begin(), theirs.end(), ours.begin()));
    }
}

// Yamaha ADPCM in the Ad Lib layout (this library's own encoder) inside a WAVE file decodes as
// the Ad Lib file does. Mono: the data decides, even against a header stating 4 bits as today's
// files do. Stereo: this signal leaves the data undecided, and the header's 16 bits decide.
// Today's layout is covered by ffmpeg's files above.
TEST(WaveInterop, YamahaAdpcmInTheAdLibLayoutKeepsItsOrder) {
    TempDir dir;
    for (uint16_t channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const std::vector<int16_t> signal = testimg::windowedSine(6000, channels, 0.013, 20000);
        const std::string raw = dir.write("signal.raw", testimg::toLE16(signal));
        SAMPLEFILEINFO source{};
        source.wFileType = SMP_TYPE_RAW;
        source.wBitsPerSample = 16;
        source.wChannels = channels;
        source.dwSampleRate = 22050;
        source.wDataFormat = SMP_FMT_16BIT_SIGNED;
        SAMPLEFILEINFO dest{};
        dest.wFileType = SMP_TYPE_ADLIB;
        dest.wBitsPerSample = 16;
        dest.wDataFormat = SMP_FMT_YAMAHA_ADPCM;
        const std::string adlib = dir.path("signal.smp");
        ASSERT_EQ(QSCONVERTSAMPLEFILE(raw.c_str(), &source, adlib.c_str(), &dest, 0, 0), 0);
        const testimg::Bytes adlibBytes = testimg::readFile(adlib);

        testimg::WaveImage w;
        w.tag = 0x20;
        w.channels = channels;
        w.bits = channels == 1 ? 4 : 16;
        w.blockAlign = channels;
        w.data.assign(adlibBytes.begin() + 44, adlibBytes.end());
        const std::string wave = dir.write("adlib-layout.wav", w.build());
        const std::vector<int16_t> fromAdlib = ourDecode(adlib);
        ASSERT_EQ(fromAdlib.size(), signal.size());
        EXPECT_EQ(ourDecode(wave), fromAdlib);
    }
}
