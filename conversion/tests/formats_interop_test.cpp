// Interoperation of the other file types with independent programs (sox, ffmpeg, libsndfile's
// sndfile-convert): files they write open in this library with their rate, channels and samples,
// and the files this library writes decode in them to the samples it decodes them to. A case
// skips only when its program is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "format_images.h"

using namespace fmtimg;
using testimg::TempDir;

namespace {

bool installed(const std::string &program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

bool run(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string q(const std::string &path) { return "'" + path + "'"; }

// A program's own decode of a file, as 16-bit signed little-endian samples.
std::vector<int16_t> theirDecode(const std::string &program, const TempDir &dir, const std::string &file,
                                 const std::string &inputOptions = "") {
    const std::string out = dir.path("theirs.raw");
    std::string command =
        program == "ffmpeg"            ? "ffmpeg -v error -y " + inputOptions + " -i " + q(file) + " -f s16le " + q(out)
        : program == "sndfile-convert" ? "sndfile-convert -pcm16 " + q(file) + " " + q(out)
                                       : "sox -D " + inputOptions + " " + q(file) + " -t raw -e signed -b 16 -L " + q(out);
    EXPECT_TRUE(run(command)) << command;
    return testimg::fromLE16(testimg::readFile(out));
}

// Our decode: the file converted to the working form.
std::vector<int16_t> ourDecode(const std::string &file, SAMPLEFILEINFO source) {
    TempDir dir;
    SAMPLEFILEINFO dest = workingDest();
    EXPECT_EQ(QSCONVERTSAMPLEFILE(file.c_str(), &source, dir.path("ours.raw").c_str(), &dest, 0, 0), 0) << file;
    return testimg::fromLE16(testimg::readFile(dir.path("ours.raw")));
}

// A 16-bit stereo WAVE of a test signal, as input for the other programs.
std::string signalWave(const TempDir &dir, uint16_t channels) {
    testimg::WaveImage w;
    w.channels = channels;
    w.rate = 22050;
    w.data = testimg::toLE16(testimg::windowedSine(4001, channels, 0.011, 28000));
    return dir.write("signal.wav", w.build());
}

struct TheirFile {
    const char *name;
    const char *program;
    const char *options; // between the input and the output file
    const char *extension;
    uint16_t type;       // what detection finds (VOX is named, with rate and channels)
    uint16_t channels;
    uint32_t rate;
    uint16_t format;
    const char *decodeOptions = ""; // what their decoder needs to read the file back (VOX)
    // Dialogic ADPCM: sox adds each code's exact (2m + 1) x step / 8, where this library sums the
    // truncated step fractions of the published decoder; the two drift apart by a few per cent of
    // the signal. The bound is relative to the level of their decode.
    double relativeTolerance = 0;
};
// Test names show the case, not the bytes of the record.
void PrintTo(const TheirFile &c, std::ostream *os) { *os << c.name; }

double rmsDifference(const std::vector<int16_t> &a, const std::vector<int16_t> &b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return a.empty() ? 0 : std::sqrt(sum / double(a.size()));
}

// sox puts 16-bit data in a newer sound block of a file of the older version and counts that
// block 8 bytes short (its own reader and ffmpeg then lose the last bytes): every sample it was
// given is read back.
TEST(TheirVocFiles, SoxSixteenBitVocReadsWithEverySample) {
    if (!installed("sox")) GTEST_SKIP() << "sox is not installed";
    for (uint16_t channels : {1, 2}) {
        SCOPED_TRACE(channels);
        TempDir dir;
        const std::string in = signalWave(dir, channels), out = dir.path("theirs.voc");
        ASSERT_TRUE(run("sox -D " + q(in) + " -b 16 " + q(out)));
        SAMPLEFILEINFO info{};
        ASSERT_EQ(QSGETSAMPLETYPE(out.c_str(), &info), 0);
        EXPECT_EQ(info.wDataFormat, SMP_FMT_16BIT_SIGNED);
        EXPECT_EQ(info.wChannels, channels);
        EXPECT_EQ(info.dwSampleRate, 22050u);
        EXPECT_EQ(ourDecode(out, info), testimg::windowedSine(4001, channels, 0.011, 28000));
    }
}

class TheirFiles : public ::testing::TestWithParam<TheirFile> {};

TEST_P(TheirFiles, OpenWithTheirRateChannelsAndSamples) {
    const TheirFile &c = GetParam();
    const std::string maker = c.program;
    if (!installed(maker)) GTEST_SKIP() << maker << " is not installed";
    TempDir dir;
    // sndfile-convert keeps the channels of its input; sox and ffmpeg are told to mix down.
    const std::string in = signalWave(dir, maker == "sndfile-convert" ? c.channels : 2), out = dir.path(std::string("theirs.") + c.extension);
    std::string command = maker == "ffmpeg" ? "ffmpeg -v error -y -i " + q(in) + " " + c.options + " " + q(out)
                          : maker == "sox" ? "sox -D " + q(in) + " " + c.options + " " + q(out)
                                           : "sndfile-convert " + std::string(c.options) + " " + q(in) + " " + q(out);
    ASSERT_TRUE(run(command)) << command;

    SAMPLEFILEINFO info{};
    if (c.type == SMP_TYPE_VOX) {
        info = record(SMP_TYPE_VOX, c.rate, c.channels, 16, SMP_FMT_DIALOGIC_ADPCM, 0);
    } else if (c.type == SMP_TYPE_SOUNDER) { // no signature: named, and its header read as such
        testimg::MemFile file(testimg::readFile(out));
        ASSERT_EQ(QSREADSOUNDERINFO(file.fd(), &info), 0);
        EXPECT_EQ(info.dwSampleRate, c.rate);
        info = SAMPLEFILEINFO{};
        info.wFileType = SMP_TYPE_SOUNDER;
    } else {
        ASSERT_EQ(QSGETSAMPLETYPE(out.c_str(), &info), 0) << command;
        EXPECT_EQ(info.wFileType, c.type);
        EXPECT_EQ(info.wChannels, c.channels);
        EXPECT_EQ(info.dwSampleRate, c.rate);
        EXPECT_EQ(info.wDataFormat, c.format);
    }
    std::vector<int16_t> ours = ourDecode(out, info);
    std::vector<int16_t> theirs = theirDecode(maker == "ffmpeg" ? "ffmpeg" : "sox", dir, out, c.decodeOptions);
    ASSERT_FALSE(theirs.empty());
    if (c.relativeTolerance > 0) {
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_LT(rmsDifference(ours, theirs), c.relativeTolerance * rmsDifference(theirs, std::vector<int16_t>(theirs.size())));
        return;
    }
    EXPECT_EQ(ours, theirs);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, TheirFiles,
    ::testing::Values(
        TheirFile{"SoxAiff", "sox", "", "aiff", SMP_TYPE_AIFF, 2, 22050, SMP_FMT_16BIT_SIGNED_BE},
        TheirFile{"SoxAifc", "sox", "", "aifc", SMP_TYPE_AIFF, 2, 22050, SMP_FMT_16BIT_SIGNED_BE},
        TheirFile{"SoxAiff8", "sox", "-c 1 -b 8", "aiff", SMP_TYPE_AIFF, 1, 22050, SMP_FMT_8BIT_SIGNED},
        TheirFile{"SoxSunMulaw", "sox", "-c 1 -e mu-law", "au", SMP_TYPE_NEXT, 1, 22050, SMP_FMT_ULAW},
        TheirFile{"SoxSun8", "sox", "-b 8 -e signed", "au", SMP_TYPE_NEXT, 2, 22050, SMP_FMT_8BIT_SIGNED},
        TheirFile{"SoxSun16", "sox", "", "au", SMP_TYPE_NEXT, 2, 22050, SMP_FMT_16BIT_SIGNED_BE},
        TheirFile{"SoxVoc", "sox", "-c 1 -b 8 -e unsigned", "voc", SMP_TYPE_VOC, 1, 22222, SMP_FMT_8BIT_UNSIGNED},
        // sox rounds the extended block's divisor (5805 for 22050 stereo), which the library's
        // truncating rule reads as 22049 (sox itself says 22050).
        TheirFile{"SoxVocStereo", "sox", "-b 8 -e unsigned", "voc", SMP_TYPE_VOC, 2, 22049, SMP_FMT_8BIT_UNSIGNED},
        TheirFile{"Sox8svx", "sox", "-c 1 -b 8", "8svx", SMP_TYPE_SVX, 1, 22050, SMP_FMT_8BIT_SIGNED},
        TheirFile{"SoxSampleVision", "sox", "-c 1", "smp", SMP_TYPE_SMPVISION, 1, 22050, SMP_FMT_16BIT_SIGNED},
        TheirFile{"SoxSoundTool", "sox", "-c 1 -b 8", "sndt", SMP_TYPE_SNDTOOL, 1, 22050, SMP_FMT_8BIT_UNSIGNED},
        TheirFile{"SoxSounder", "sox", "-c 1 -b 8", "sndr", SMP_TYPE_SOUNDER, 1, 22050, SMP_FMT_8BIT_UNSIGNED},
        TheirFile{"SoxVox", "sox", "-c 1 -r 8000", "vox", SMP_TYPE_VOX, 1, 8000, SMP_FMT_DIALOGIC_ADPCM,
                  "-r 8000", 0.05},
        TheirFile{"FfmpegAiff", "ffmpeg", "-f aiff", "aiff", SMP_TYPE_AIFF, 2, 22050, SMP_FMT_16BIT_SIGNED_BE},
        TheirFile{"FfmpegAifcLittleEndian", "ffmpeg", "-c:a pcm_s16le -f aiff", "aiff", SMP_TYPE_AIFF, 2, 22050,
                  SMP_FMT_16BIT_SIGNED},
        TheirFile{"FfmpegSunMulaw", "ffmpeg", "-c:a pcm_mulaw", "au", SMP_TYPE_NEXT, 2, 22050, SMP_FMT_ULAW},
        TheirFile{"FfmpegSun8", "ffmpeg", "-c:a pcm_s8", "au", SMP_TYPE_NEXT, 2, 22050, SMP_FMT_8BIT_SIGNED},
        TheirFile{"FfmpegVoc", "ffmpeg", "-ac 1 -c:a pcm_u8", "voc", SMP_TYPE_VOC, 1, 22222, SMP_FMT_8BIT_UNSIGNED},
        TheirFile{"SndfileAiff", "sndfile-convert", "", "aiff", SMP_TYPE_AIFF, 2, 22050, SMP_FMT_16BIT_SIGNED_BE},
        TheirFile{"SndfileSunMulaw", "sndfile-convert", "-ulaw", "au", SMP_TYPE_NEXT, 2, 22050, SMP_FMT_ULAW},
        TheirFile{"SndfileVoc", "sndfile-convert", "-pcmu8", "voc", SMP_TYPE_VOC, 2, 22050, SMP_FMT_8BIT_UNSIGNED},
        TheirFile{"Sndfile8svx", "sndfile-convert", "-pcms8", "svx", SMP_TYPE_SVX, 1, 22050, SMP_FMT_8BIT_SIGNED}),
    [](const auto &info) { return std::string(info.param.name); });

struct OurFile {
    const char *name;
    uint16_t type, bits, channels, format;
    uint32_t rate;
    const char *extension;
    const char *readers; // programs that read the type, by their decode routine
};
// Test names show the case, not the bytes of the record.
void PrintTo(const OurFile &c, std::ostream *os) { *os << c.name; }

class OurFiles : public ::testing::TestWithParam<OurFile> {};

TEST_P(OurFiles, DecodeInTheirsToOurSamples) {
    const OurFile &c = GetParam();
    TempDir dir;
    const std::string working = dir.write("working.raw", testimg::toLE16(testimg::windowedSine(3001, c.channels, 0.013, 30000)));
    SAMPLEFILEINFO src = workingSource(c.rate, c.channels);
    SAMPLEFILEINFO dst = record(c.type, 0, c.channels, c.bits, c.format, 0);
    const std::string ours = dir.path(std::string("ours.") + c.extension);
    ASSERT_EQ(QSCONVERTSAMPLEFILE(working.c_str(), &src, ours.c_str(), &dst, 0, 0), 0);

    SAMPLEFILEINFO back{};
    back.wFileType = c.type;
    std::vector<int16_t> expected = ourDecode(ours, back);
    int checked = 0;
    for (std::string program : {"sox", "ffmpeg", "sndfile-convert"}) {
        if (std::string(c.readers).find(program) == std::string::npos || !installed(program)) continue;
        std::vector<int16_t> theirs = theirDecode(program, dir, ours);
        // libsndfile takes an 8SVX body to the end of the file, so it decodes the pad byte after
        // odd data as one more sample of silence.
        if (program == "sndfile-convert" && c.type == SMP_TYPE_SVX && theirs.size() == expected.size() + 1 &&
            theirs.back() == 0)
            theirs.pop_back();
        EXPECT_EQ(theirs, expected) << program;
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no program that reads this type is installed";
}

INSTANTIATE_TEST_SUITE_P(
    Types, OurFiles,
    ::testing::Values(
        OurFile{"Aiff16Stereo", SMP_TYPE_AIFF, 16, 2, SMP_FMT_DEFAULT, 44100, "aiff", "sox ffmpeg sndfile-convert"},
        OurFile{"Aiff8", SMP_TYPE_AIFF, 8, 1, SMP_FMT_DEFAULT, 8000, "aiff", "sox ffmpeg sndfile-convert"},
        OurFile{"Voc", SMP_TYPE_VOC, 8, 1, SMP_FMT_DEFAULT, 11025, "voc", "sox ffmpeg sndfile-convert"},
        OurFile{"VocExtendedStereo", SMP_TYPE_VOC, 8, 2, SMP_FMT_DEFAULT, 22050, "voc", "sox sndfile-convert"},
        OurFile{"Voc16Stereo", SMP_TYPE_VOC, 16, 2, SMP_FMT_DEFAULT, 44100, "voc", "sox ffmpeg sndfile-convert"},
        OurFile{"Svx", SMP_TYPE_SVX, 8, 1, SMP_FMT_DEFAULT, 16000, "8svx", "sox sndfile-convert"},
        OurFile{"SampleVision", SMP_TYPE_SMPVISION, 16, 1, SMP_FMT_DEFAULT, 32000, "smp", "sox"},
        OurFile{"Sounder", SMP_TYPE_SOUNDER, 8, 1, SMP_FMT_DEFAULT, 11025, "sndr", "sox"},
        OurFile{"SoundTool", SMP_TYPE_SNDTOOL, 8, 1, SMP_FMT_DEFAULT, 22050, "sndt", "sox"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
