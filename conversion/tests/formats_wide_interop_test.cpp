// Wide, float and A-law encodings of the AIFF, NeXT/Sun, VOC and 8SVX types as sox, ffmpeg and
// libsndfile write them: this library opens them with their rate and channels and decodes them to
// the 16-bit samples the program itself decodes them to (exactly for 16-bit PCM and A-law; within
// one step for wider samples and floats, where the programs round or truncate differently). And a
// VOC sound longer than one sound block written here reads back whole in sox.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "external_tools.h"
#include "format_images.h"

using testimg::TempDir;

namespace {

struct WideFile {
    const char *name;
    const char *program;
    const char *options;   // for the output file
    const char *extension;
    uint16_t type;
    uint16_t channels;
    uint16_t format;
    int tolerance;         // steps of 16-bit difference allowed per sample
    uint32_t rate = 96000;
};
void PrintTo(const WideFile &c, std::ostream *os) { *os << c.name; }

class WideFiles : public ::testing::TestWithParam<WideFile> {};

TEST_P(WideFiles, OpenWithTheirRateChannelsAndSamples) {
    const WideFile &c = GetParam();
    const std::string missing = tools::firstMissing({"sox", c.program});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    TempDir dir;
    // A float source with detail below 16 bits, so that rounding shows; the channels differ.
    const std::string source = dir.path("source.wav");
    ASSERT_TRUE(tools::run("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                           " -e floating-point -b 32 " + tools::quoted(source) +
                           " synth 0.05 sine 441 sine 1003 vol 0.93"));
    const std::string program = c.program, out = dir.path(std::string("theirs.") + c.extension);
    const std::string command =
        program == "ffmpeg" ? "ffmpeg -v error -y -i " + tools::quoted(source) + " " + c.options + " " + tools::quoted(out)
        : program == "sox"  ? "sox -D " + tools::quoted(source) + " " + c.options + " " + tools::quoted(out)
                            : "sndfile-convert " + std::string(c.options) + " " + tools::quoted(source) + " " +
                                 tools::quoted(out);
    ASSERT_TRUE(tools::run(command)) << command;

    SAMPLEFILEINFO info{};
    std::vector<int16_t> ours = tools::ourDecode(out, &info);
    EXPECT_EQ(info.wFileType, c.type);
    EXPECT_EQ(info.wChannels, c.channels);
    EXPECT_EQ(info.dwSampleRate, c.rate);
    EXPECT_EQ(info.wDataFormat, c.format);
    std::vector<int16_t> theirs = tools::theirDecode(program, dir, out);
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_EQ(ours.size(), (std::size_t{c.rate} + 10) / 20 * c.channels) << "0.05 s";
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
    EXPECT_LE(worst, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WideFiles,
    ::testing::Values(
        WideFile{"SoxAiff24", "sox", "-e signed -b 24", "aiff", SMP_TYPE_AIFF, 2, SMP_FMT_24BIT_SIGNED_BE, 1},
        WideFile{"SoxAiff32", "sox", "-e signed -b 32", "aiff", SMP_TYPE_AIFF, 1, SMP_FMT_32BIT_SIGNED_BE, 1},
        WideFile{"SoxAifcFloat", "sox", "-e floating-point -b 32", "aifc", SMP_TYPE_AIFF, 2, SMP_FMT_FLOAT32_BE, 1},
        WideFile{"SoxAifcDouble", "sox", "-e floating-point -b 64", "aifc", SMP_TYPE_AIFF, 1, SMP_FMT_FLOAT64_BE, 1},
        WideFile{"SoxSun24", "sox", "-e signed -b 24", "au", SMP_TYPE_NEXT, 2, SMP_FMT_24BIT_SIGNED_BE, 1},
        WideFile{"SoxSun32", "sox", "-e signed -b 32", "au", SMP_TYPE_NEXT, 1, SMP_FMT_32BIT_SIGNED_BE, 1},
        WideFile{"SoxSunFloat", "sox", "-e floating-point -b 32", "au", SMP_TYPE_NEXT, 2, SMP_FMT_FLOAT32_BE, 1},
        WideFile{"SoxSunDouble", "sox", "-e floating-point -b 64", "au", SMP_TYPE_NEXT, 1, SMP_FMT_FLOAT64_BE, 1},
        WideFile{"SoxSunAlaw", "sox", "-e a-law", "au", SMP_TYPE_NEXT, 2, SMP_FMT_ALAW, 0, 8000},
        // Not compared: sox's VOC writer states a newer sound block 8 bytes shorter than it
        // writes (its own reader then loses the last frames and reads on into the samples), and
        // libsndfile counts the terminator into an A-law block, leaving the file without one.
        WideFile{"Sox8svxStereo", "sox", "-b 8", "8svx", SMP_TYPE_SVX, 2, SMP_FMT_8BIT_SIGNED, 0, 22050},
        WideFile{"FfmpegAiff24", "ffmpeg", "-c:a pcm_s24be", "aiff", SMP_TYPE_AIFF, 2, SMP_FMT_24BIT_SIGNED_BE, 1},
        WideFile{"FfmpegAiff32", "ffmpeg", "-c:a pcm_s32be", "aiff", SMP_TYPE_AIFF, 1, SMP_FMT_32BIT_SIGNED_BE, 1},
        WideFile{"FfmpegAifcFloat", "ffmpeg", "-c:a pcm_f32be", "aiff", SMP_TYPE_AIFF, 2, SMP_FMT_FLOAT32_BE, 1},
        WideFile{"FfmpegAifcDouble", "ffmpeg", "-c:a pcm_f64be", "aiff", SMP_TYPE_AIFF, 1, SMP_FMT_FLOAT64_BE, 1},
        WideFile{"FfmpegSun24", "ffmpeg", "-c:a pcm_s24be", "au", SMP_TYPE_NEXT, 2, SMP_FMT_24BIT_SIGNED_BE, 1},
        WideFile{"FfmpegSun32", "ffmpeg", "-c:a pcm_s32be", "au", SMP_TYPE_NEXT, 1, SMP_FMT_32BIT_SIGNED_BE, 1},
        WideFile{"FfmpegSunFloat", "ffmpeg", "-c:a pcm_f32be", "au", SMP_TYPE_NEXT, 2, SMP_FMT_FLOAT32_BE, 1},
        WideFile{"FfmpegSunDouble", "ffmpeg", "-c:a pcm_f64be", "au", SMP_TYPE_NEXT, 1, SMP_FMT_FLOAT64_BE, 1},
        WideFile{"FfmpegSunAlaw", "ffmpeg", "-c:a pcm_alaw", "au", SMP_TYPE_NEXT, 1, SMP_FMT_ALAW, 0, 8000},
        WideFile{"FfmpegVoc16", "ffmpeg", "-c:a pcm_s16le", "voc", SMP_TYPE_VOC, 2, SMP_FMT_16BIT_SIGNED, 0},
        WideFile{"FfmpegVocAlaw", "ffmpeg", "-c:a pcm_alaw", "voc", SMP_TYPE_VOC, 1, SMP_FMT_ALAW, 0, 8000},
        WideFile{"SndfileAiff24", "sndfile-convert", "-pcm24", "aiff", SMP_TYPE_AIFF, 2, SMP_FMT_24BIT_SIGNED_BE, 1},
        WideFile{"SndfileAiff32", "sndfile-convert", "-pcm32", "aiff", SMP_TYPE_AIFF, 1, SMP_FMT_32BIT_SIGNED_BE, 1},
        WideFile{"SndfileAifcFloat", "sndfile-convert", "-float32", "aiff", SMP_TYPE_AIFF, 2, SMP_FMT_FLOAT32_BE, 1},
        WideFile{"SndfileAifcDouble", "sndfile-convert", "-float64", "aiff", SMP_TYPE_AIFF, 1, SMP_FMT_FLOAT64_BE, 1},
        WideFile{"SndfileSun24", "sndfile-convert", "-pcm24", "au", SMP_TYPE_NEXT, 2, SMP_FMT_24BIT_SIGNED_BE, 1},
        WideFile{"SndfileSun32", "sndfile-convert", "-pcm32", "au", SMP_TYPE_NEXT, 1, SMP_FMT_32BIT_SIGNED_BE, 1},
        WideFile{"SndfileSunFloat", "sndfile-convert", "-float32", "au", SMP_TYPE_NEXT, 2, SMP_FMT_FLOAT32_BE, 1},
        WideFile{"SndfileSunDouble", "sndfile-convert", "-float64", "au", SMP_TYPE_NEXT, 1, SMP_FMT_FLOAT64_BE, 1},
        WideFile{"SndfileSunAlaw", "sndfile-convert", "-alaw", "au", SMP_TYPE_NEXT, 2, SMP_FMT_ALAW, 0, 8000},
        WideFile{"SndfileVoc16", "sndfile-convert", "-pcm16", "voc", SMP_TYPE_VOC, 2, SMP_FMT_16BIT_SIGNED, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Ten minutes at 44.1 kHz is more than one sound block holds: saved as VOC, it reads back whole
// here and in sox.
TEST(LongVoc, TenMinutesSaveAndReadBackInSox) {
    if (!tools::installed("sox")) GTEST_SKIP() << "sox is not installed";
    TempDir dir;
    testimg::Bytes data(44100u * 600);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + (i >> 12));
    const std::string raw = dir.write("long.raw", data), voc = dir.path("long.voc");
    SAMPLEFILEINFO src = fmtimg::record(SMP_TYPE_RAW, 44100, 1, 8, SMP_FMT_8BIT_UNSIGNED, 0);
    SAMPLEFILEINFO dst = fmtimg::record(SMP_TYPE_VOC, 0, 0, 0, SMP_FMT_DEFAULT, 0);
    ASSERT_EQ(QSCONVERTSAMPLEFILE(raw.c_str(), &src, voc.c_str(), &dst, 0, 0), 0);

    SAMPLEFILEINFO back = fmtimg::record(SMP_TYPE_VOC, 0, 0, 0, 0, 0);
    const std::string ours = dir.path("ours.raw"), theirs = dir.path("theirs.raw");
    SAMPLEFILEINFO eightBit = fmtimg::record(SMP_TYPE_RAW, 0, 0, 8, SMP_FMT_8BIT_UNSIGNED, 0);
    ASSERT_EQ(QSCONVERTSAMPLEFILE(voc.c_str(), &back, ours.c_str(), &eightBit, 0, 0), 0);
    EXPECT_TRUE(testimg::readFile(ours) == data);
    ASSERT_TRUE(tools::run("sox " + tools::quoted(voc) + " -t raw -e unsigned -b 8 " + tools::quoted(theirs)));
    EXPECT_TRUE(testimg::readFile(theirs) == data);
}

} // namespace
