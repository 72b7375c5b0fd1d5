// Interoperation with independent programs: files that sox and ffmpeg write decode in this
// library to the samples they decode them to, and the files this library writes decode in them to
// the samples it decodes them to. A test skips only when its program is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "smpconv.h"
#include "test_images.h"

using namespace testimg;

namespace {

bool installed(const char *program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command quietly; true when it exits with 0.
bool run(const std::string &command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

std::string q(const std::string &path) { return "'" + path + "'"; }

// What a program decodes a file to, as 16-bit signed little-endian samples.
std::vector<int16_t> soxDecode(const TempDir &dir, const std::string &file, const std::string &inputOptions = "") {
    const std::string out = dir.path("sox.raw");
    EXPECT_TRUE(run("sox -D " + inputOptions + " " + q(file) + " -t raw -e signed -b 16 -L " + q(out))) << file;
    return fromLE16(readFile(out));
}

std::vector<int16_t> ffmpegDecode(const TempDir &dir, const std::string &file, const std::string &inputOptions = "") {
    const std::string out = dir.path("ffmpeg.raw");
    EXPECT_TRUE(run("ffmpeg -v error -y " + inputOptions + " -i " + q(file) + " -f s16le " + q(out))) << file;
    return fromLE16(readFile(out));
}

// What this library decodes a file to: a conversion to the working raw form.
std::vector<int16_t> ourDecode(const std::string &file, SAMPLEFILEINFO source) {
    TempDir dir;
    SAMPLEFILEINFO dest{};
    dest.wFileType = SMP_TYPE_RAW;
    dest.wBitsPerSample = 16;
    dest.wDataFormat = SMP_FMT_DEFAULT;
    EXPECT_EQ(QSCONVERTSAMPLEFILE(file.c_str(), &source, dir.path("ours.raw").c_str(), &dest, 0, 0), 0) << file;
    return fromLE16(readFile(dir.path("ours.raw")));
}

std::vector<int16_t> ourDecode(const std::string &file) {
    SAMPLEFILEINFO source{};
    EXPECT_EQ(QSGETSAMPLETYPE(file.c_str(), &source), 0) << file;
    return ourDecode(file, source);
}

// Writes a WAVE of the samples with this library, from the working raw form.
std::string ourWave(const TempDir &dir, const std::string &name, const std::vector<int16_t> &samples,
                    uint16_t channels, uint32_t rate, uint16_t format) {
    const std::string raw = dir.write(name + ".raw", toLE16(samples));
    SAMPLEFILEINFO source{};
    source.wFileType = SMP_TYPE_RAW;
    source.wBitsPerSample = 16;
    source.wChannels = channels;
    source.dwSampleRate = rate;
    source.wDataFormat = SMP_FMT_16BIT_SIGNED;
    SAMPLEFILEINFO dest{};
    dest.wFileType = SMP_TYPE_WAVE;
    dest.wDataFormat = format;
    const std::string wave = dir.path(name + ".wav");
    EXPECT_EQ(QSCONVERTSAMPLEFILE(raw.c_str(), &source, wave.c_str(), &dest, 0, 0), 0);
    return wave;
}

// Microsoft ADPCM decoders differ in how much of a padded last block they give back: compare
// what both give, which must be all but the last block's padding.
void expectSamePrefix(const std::vector<int16_t> &ours, const std::vector<int16_t> &theirs, std::size_t atLeast) {
    const std::size_t n = std::min(ours.size(), theirs.size());
    EXPECT_GE(n, atLeast);
    ASSERT_TRUE(std::equal(ours.begin(), ours.begin() + n, theirs.begin()))
        << "first difference at sample "
        << std::mismatch(ours.begin(), ours.begin() + n, theirs.begin()).first - ours.begin();
}

// Both programs are installed by the project's bootstrap; without them there is nothing to compare.
class Interop : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *program : {"sox", "ffmpeg"})
            if (!installed(program)) GTEST_SKIP() << program << " is not installed";
    }
    TempDir dir;
};

} // namespace

TEST_F(Interop, PcmWavesOfOtherProgramsDecodeAlike) {
    const std::string soxWave = dir.path("sox.wav");
    ASSERT_TRUE(run("sox -D -n -r 22050 -c 2 -b 16 " + q(soxWave) + " synth 0.7 sine 300 sine 523 gain -3"));
    const std::vector<int16_t> fromSox = soxDecode(dir, soxWave);
    ASSERT_EQ(fromSox.size(), 2u * 15435);
    EXPECT_EQ(ourDecode(soxWave), fromSox);

    // ffmpeg adds a LIST chunk before "data"; an 8-bit mono file tests the other path.
    const std::string ffWave = dir.path("ff.wav");
    ASSERT_TRUE(run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=11025:duration=0.5 -c:a pcm_u8 " +
                    q(ffWave)));
    const std::vector<int16_t> fromFfmpeg = ffmpegDecode(dir, ffWave);
    ASSERT_FALSE(fromFfmpeg.empty());
    EXPECT_EQ(ourDecode(ffWave), fromFfmpeg);
}

TEST_F(Interop, MicrosoftAdpcmWavesOfOtherProgramsDecodeAlike) {
    const std::string pcm = dir.path("pcm.wav");
    ASSERT_TRUE(run("sox -D -n -r 22050 -c 2 -b 16 " + q(pcm) + " synth 1.3 sine 200-2000 sine 700 gain -2"));

    const std::string bySox = dir.path("sox-adpcm.wav");
    ASSERT_TRUE(run("sox -D " + q(pcm) + " -e ms-adpcm " + q(bySox)));
    expectSamePrefix(ourDecode(bySox), soxDecode(dir, bySox), 2 * 28000);

    // ffmpeg's block sizes other than the ones this library writes, mono and stereo.
    for (const char *options : {"-block_size 2048", "-block_size 128 -ac 1", "-block_size 4096 -ac 1"}) {
        SCOPED_TRACE(options);
        const std::string byFfmpeg = dir.path("ff-adpcm.wav");
        ASSERT_TRUE(run("ffmpeg -v error -y -i " + q(pcm) + " -c:a adpcm_ms " + options + " " + q(byFfmpeg)));
        const std::vector<int16_t> theirs = ffmpegDecode(dir, byFfmpeg);
        expectSamePrefix(ourDecode(byFfmpeg), theirs, theirs.size() - 8192);
    }
}

TEST_F(Interop, MulawDataDecodesAlike) {
    // WAVE files with mu-law data are refused by the WAVE reader, so the mu-law decoder is
    // checked on headerless mu-law data, which both programs read with the format named.
    const std::string ulaw = dir.path("data.ul");
    ASSERT_TRUE(run("sox -D -n -r 8000 -c 1 -t raw -e mu-law -b 8 " + q(ulaw) + " synth 0.5 sine 300-3000"));
    SAMPLEFILEINFO source{};
    source.wFileType = SMP_TYPE_RAW;
    source.wDataFormat = SMP_FMT_ULAW;
    source.wBitsPerSample = 16;
    source.wChannels = 1;
    source.dwSampleRate = 8000;
    const std::vector<int16_t> ours = ourDecode(ulaw, source);
    ASSERT_EQ(ours.size(), 4000u);
    EXPECT_EQ(ours, soxDecode(dir, ulaw, "-t raw -e mu-law -b 8 -r 8000 -c 1"));
    EXPECT_EQ(ours, ffmpegDecode(dir, ulaw, "-f mulaw -ar 8000 -ac 1"));
}

TEST_F(Interop, OurWavesDecodeAlikeInOtherPrograms) {
    const std::vector<int16_t> stereo = windowedSine(20011, 2, 0.0123, 28000);
    const std::string pcm = ourWave(dir, "pcm", stereo, 2, 44100, SMP_FMT_16BIT_SIGNED);
    EXPECT_EQ(soxDecode(dir, pcm), stereo);
    EXPECT_EQ(ffmpegDecode(dir, pcm), stereo);

    // Microsoft ADPCM at the three block sizes, mono and stereo, and 8000 Hz stereo whose 244
    // frames per block the engine's block size does not divide.
    const struct {
        uint16_t channels;
        uint32_t rate;
    } cases[] = {{1, 11025}, {1, 22050}, {1, 44100}, {2, 22050}, {2, 8000}};
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " x " + std::to_string(c.rate));
        const std::vector<int16_t> samples =
            c.channels == 2 ? stereo : windowedSine(40001, 1, 0.0071, 25000);
        const std::string adpcm = ourWave(dir, "adpcm", samples, c.channels, c.rate, SMP_FMT_MS_ADPCM);
        const std::vector<int16_t> ours = ourDecode(adpcm);
        ASSERT_GE(ours.size(), samples.size() - 2 * c.channels);
        expectSamePrefix(ours, soxDecode(dir, adpcm), ours.size());
        // ffmpeg divides the prediction with quartered coefficients by 64, which rounds negative
        // predictions toward zero where the standard decoder (and sox) shifts: its samples of
        // blocks that use the other coefficient pairs come out a little apart.
        const std::vector<int16_t> theirs = ffmpegDecode(dir, adpcm);
        ASSERT_GE(theirs.size(), ours.size());
        double sum = 0;
        int worst = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            sum += std::abs(ours[i] - theirs[i]);
            worst = std::max(worst, std::abs(ours[i] - theirs[i]));
        }
        EXPECT_LT(sum / ours.size(), 4.0);
        EXPECT_LT(worst, 512);
    }
}
