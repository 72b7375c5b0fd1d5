// The wave service over real ALSA, through a configuration of the test's own (file and null
// plugins), so it runs on machines without a sound card and never reads the user's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <unistd.h>

#include "mm_test_support.h"

using namespace orvel::mm;
using orvel::mm::test::Completions;
using orvel::mm::test::pcm;

namespace {

// Reads in binary so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, which the size check after playback then reports.
std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The tests share one temporary folder and one block of input bytes, made once before the first
// test runs. The environment is set in the same step, so it is in place before a test here makes
// its first wave call.
class AlsaWave : public ::testing::Test {
protected:
    static std::string dir;
    static std::string input; // what the capture PCM delivers

    static void SetUpTestSuite() {
        // mkdtemp writes the chosen name over the X characters, so the template must be a writable
        // array and not a string literal.
        char tmpl[] = "/tmp/orvel_alsa_XXXXXX";
        dir = mkdtemp(tmpl);
        // The fixed seed gives the same bytes on each run. Noise is used because a lost, repeated
        // or shifted block would show up in the comparison, which it would not in silence.
        std::mt19937 gen(7);
        // 35280 bytes, or 8820 frames of 4 bytes; the recording test's four buffers of 8820 bytes
        // take up exactly this much.
        input.resize(44100 * 4 / 5); // 0.2 s of 16-bit stereo at 44.1 kHz
        for (auto &c : input)
            c = static_cast<char>(gen());
        // The temporary stream closes at the end of the statement, so the input is complete on
        // disk before a PCM opens it.
        std::ofstream(dir + "/in.raw", std::ios::binary) << input;
        std::ofstream conf(dir + "/asound.conf");
        // The null PCM has to be defined here because ALSA_CONFIG_PATH replaces the system
        // configuration that would normally supply it. The file plugin copies what is played to
        // its file and, with infile, replaces what the null slave captures. The hints are what
        // make the two named PCMs show up in a device listing.
        conf << "pcm.null { type null }\n"
             << "pcm.!default { type file slave.pcm \"null\" file \"" << dir << "/default.raw\" format \"raw\" }\n"
             << "pcm.orvelplay { type file slave.pcm \"null\" file \"" << dir << "/out.raw\" format \"raw\"\n"
             << "  hint { show on description \"Orvel Test Output\" } }\n"
             << "pcm.orvelrec { type file slave.pcm \"null\" file \"" << dir << "/tee.raw\" infile \"" << dir
             << "/in.raw\" format \"raw\"\n  hint { show on description \"Orvel Test Input\" } }\n";
        // Closing flushes the text, so the library does not parse a half-written configuration.
        conf.close();
        setenv("ALSA_CONFIG_PATH", (dir + "/asound.conf").c_str(), 1);
        setenv("ORVEL_AUDIO", "alsa", 1);
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }

    // Gives the index of the first device with this readable name, or -1, which the callers check
    // with ASSERT_GE before casting it to an unsigned id.
    static int find(bool output, const std::string &name) {
        uint32_t n = output ? waveOutGetNumDevs() : waveInGetNumDevs();
        for (uint32_t i = 0; i < n; ++i) {
            WAVEOUTCAPS oc{};
            WAVEINCAPS ic{};
            // The comma operator runs the query first and then yields the name it filled in. The
            // structures are cleared on each round, so a name from the previous device cannot
            // match again.
            const char *got = output ? (waveOutGetDevCaps(i, &oc, sizeof oc), oc.szPname)
                                     : (waveInGetDevCaps(i, &ic, sizeof ic), ic.szPname);
            if (name == got)
                return static_cast<int>(i);
        }
        return -1;
    }
};
std::string AlsaWave::dir;
std::string AlsaWave::input;

TEST_F(AlsaWave, ListsHintedPcmsByTheirReadableNames) {
    EXPECT_STREQ(backendName(), "alsa");
    int out = find(true, "Orvel Test Output");
    ASSERT_GE(out, 0);
    // The hint's description is what users see, while the name of the PCM definition is what gets
    // opened; both must lead to the same device.
    EXPECT_EQ(deviceAlsaName(true, static_cast<uint32_t>(out)), "orvelplay");
    EXPECT_EQ(deviceAlsaName(true, WAVE_MAPPER), "default");
    EXPECT_GE(find(false, "Orvel Test Input"), 0);
    WAVEOUTCAPS caps{};
    ASSERT_EQ(waveOutGetDevCaps(static_cast<uint32_t>(out), &caps, sizeof caps), MMSYSERR_NOERROR);
    // Masking leaves other format bits free to be set or not; only these two are required.
    EXPECT_EQ(caps.dwFormats & (WAVE_FORMAT_4S16 | WAVE_FORMAT_1M08), WAVE_FORMAT_4S16 | WAVE_FORMAT_1M08);
    EXPECT_EQ(caps.wChannels, 2);
}

// Plays the shared noise and compares it with what the file plugin wrote, which covers order,
// content and the reported position in one pass.
TEST_F(AlsaWave, PlaybackArrivesByteForByteInTheFilePlugin) {
    int out = find(true, "Orvel Test Output");
    ASSERT_GE(out, 0);
    Completions c;
    HWAVEOUT h = 0;
    auto f = pcm(2, 16, 44100);
    ASSERT_EQ(waveOutOpen(&h, static_cast<uint32_t>(out), &f, Completions::callback, reinterpret_cast<uintptr_t>(&c),
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // Three buffers, the last one short, as a transfer's final buffer is.
    std::vector<WAVEHDR> headers(3);
    const uint32_t size = 16384;
    size_t offset = 0;
    for (auto &hdr : headers) {
        hdr.lpData = reinterpret_cast<uint8_t *>(input.data() + offset);
        // The 35280 bytes split into 16384, 16384 and 2512, the last being 628 whole frames.
        hdr.dwBufferLength = static_cast<uint32_t>(std::min<size_t>(size, input.size() - offset));
        offset += hdr.dwBufferLength;
        waveOutPrepareHeader(h, &hdr, sizeof hdr);
        waveOutWrite(h, &hdr, sizeof hdr);
    }
    // With all three completions in, no further callback is due, so done can be read below without
    // its lock.
    c.waitFor(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.done[i], &headers[i]);
    MMTIME t{TIME_BYTES, 0};
    waveOutGetPosition(h, &t, sizeof t);
    EXPECT_EQ(t.cb, offset);
    EXPECT_EQ(waveGetXrunCount(h), 0u);
    // The output is read only after the close, when the device no longer writes to it.
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    std::string played = readAll(dir + "/out.raw");
    // The file may be longer than the data, for instance through padding after the short last
    // buffer, so only the first offset bytes are compared.
    ASSERT_GE(played.size(), offset);
    EXPECT_EQ(played.substr(0, offset), input.substr(0, offset));
}

TEST_F(AlsaWave, RecordingFromAFileBackedCaptureDeliversThoseSamples) {
    int in = find(false, "Orvel Test Input");
    ASSERT_GE(in, 0);
    Completions c;
    HWAVEIN h = 0;
    auto f = pcm(2, 16, 44100);
    ASSERT_EQ(waveInOpen(&h, static_cast<uint32_t>(in), &f, Completions::callback, reinterpret_cast<uintptr_t>(&c),
                         CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // Each buffer holds 2205 frames, 50 ms of sound, and the four together match the length of the
    // input.
    std::vector<std::vector<uint8_t>> memory(4, std::vector<uint8_t>(8820));
    std::vector<WAVEHDR> headers(4);
    // The buffers are queued before waveInStart, so the first samples already have somewhere to
    // go.
    for (int i = 0; i < 4; ++i) {
        headers[i].lpData = memory[i].data();
        headers[i].dwBufferLength = 8820;
        waveInPrepareHeader(h, &headers[i], sizeof(WAVEHDR));
        waveInAddBuffer(h, &headers[i], sizeof(WAVEHDR));
    }
    waveInStart(h);
    c.waitFor(4);
    std::string got;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.done[i], &headers[i]);
        // Only the bytes reported as recorded are joined, so a short buffer makes the total fall
        // below the 35280 checked below.
        got.append(reinterpret_cast<char *>(memory[i].data()), headers[i].dwBytesRecorded);
    }
    EXPECT_EQ(got, input.substr(0, got.size()));
    EXPECT_EQ(got.size(), 4u * 8820);
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

TEST_F(AlsaWave, OpenErrorsMapToTheServiceCodes) {
    HWAVEOUT h = 0;
    auto f = pcm(2, 16, 44100);
    EXPECT_EQ(waveOutOpen(&h, 9999, &f, nullptr, 0, CALLBACK_FUNCTION), MMSYSERR_BADDEVICEID);
    // The block size works out as 2 * 12 / 8 = 3 bytes, so the record agrees with itself and is
    // refused for the kind of samples it describes.
    auto odd = pcm(2, 12, 44100);
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &odd, nullptr, 0, CALLBACK_FUNCTION), WAVERR_BADFORMAT);
    // A mapper query with a good format opens and closes at once.
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &f, nullptr, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
}

} // namespace
