// Playback and recording through real ALSA, with a configuration the test writes itself: the
// output device is the file plugin, the input device a file-backed capture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "editor/core/commands.h"
#include "editor/core/editor_state.h"
#include "editor/core/frame_window.h"
#include "platform/mmsystem/mmsystem.h"
#include "transport_test_support.h"

namespace orvel::editor::test {
namespace {

// The back end is chosen once per process, before the first device call.
const bool backendChosen = (::setenv("ORVEL_AUDIO", "alsa", 1), true);

// Plays and records through ALSA and compares the bytes with a known input. The fixture writes
// pseudo-random stereo data and an ALSA configuration into the test folder, points
// ALSA_CONFIG_PATH at it and selects the devices by name, all before the frame starts. Playback
// then lands in out.raw, and recording takes its samples from in.raw.
std::string readAll(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AlsaTransport : public TransportFixture {
protected:
    void SetUp() override {
        TransportFixture::SetUp();
        // The fixed seed gives the same bytes on every run, so a failed comparison can be
        // repeated.
        std::mt19937 gen(11);
        input.resize(2 * 2 * 5000); // 5000 stereo frames
        for (auto &c : input)
            c = static_cast<char>(gen());
        std::ofstream(dir / "in.raw", std::ios::binary) << input;
        std::ofstream conf(dir / "asound.conf");
        // Both test devices sit on the null device, so no sound hardware is needed. The file
        // plugin copies what is played to its file and replaces captured data with the contents of
        // infile.
        conf << "pcm.null { type null }\n"
             << "pcm.!default { type null }\n"
             << "pcm.orvelplay { type file slave.pcm \"null\" file \"" << (dir / "out.raw").string()
             << "\" format \"raw\" hint { show on description \"Orvel Test Output\" } }\n"
             << "pcm.orvelrec { type file slave.pcm \"null\" file \"" << (dir / "tee.raw").string() << "\" infile \""
             << (dir / "in.raw").string() << "\" format \"raw\" hint { show on description \"Orvel Test Input\" } }\n";
        conf.close();
        ::setenv("ALSA_CONFIG_PATH", (dir / "asound.conf").c_str(), 1);
        // These names must match the hint descriptions above. An unmatched name falls back to the
        // wave mapper, which the assertions below rule out.
        writeSettingLine("WaveOut", "Orvel Test Output");
        writeSettingLine("WaveIn", "Orvel Test Input");
        startWithBuffers(4, 4);
        ASSERT_STREQ(mm::backendName(), "alsa");
        ASSERT_NE(outputDevice(), kWaveMapper);
        ASSERT_NE(inputDevice(), kWaveMapper);
    }
    std::string input;
};

TEST_F(AlsaTransport, PlaybackArrivesByteForByteInTheFilePlugin) {
    std::vector<int16_t> w(input.size() / 2);
    std::memcpy(w.data(), input.data(), input.size());
    DocumentWindow *win = sound(w, 2, 16, 44100);
    sendMessage(win->dataWindow(), DWM_SETCURSOR, 0, 0);
    editor().keyboardModifiers = [] { return Qt::KeyboardModifiers(); };
    frame->routeCommand(CmdPlay);
    EXPECT_FALSE(isPlaying());
    const std::string played = readAll(dir / "out.raw");
    // The file may run on past the sound, so only its first input.size() bytes are compared.
    ASSERT_GE(played.size(), input.size());
    EXPECT_EQ(played.substr(0, input.size()), input);
}

TEST_F(AlsaTransport, RecordingFromAFileBackedCapturePutsExactlyThoseSamplesIntoTheDocument) {
    DocumentWindow *win = sound({}, 2, 16, 44100);
    SampleDocument *doc = win->document();
    // The limit equals the input, 20000 bytes, so the recording ends by itself after 10000 words,
    // or 5000 stereo frames.
    ASSERT_TRUE(startRecordingInto(doc, 0, static_cast<uint32_t>(input.size())));
    EXPECT_FALSE(isRecording());
    ASSERT_EQ(doc->sampleWords * 2, input.size());
    EXPECT_EQ(doc->frames, 5000u);
    EXPECT_EQ(bytesOf(words(doc)), input);
}

} // namespace
} // namespace orvel::editor::test
