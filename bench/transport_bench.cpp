// Processor time of playing and of recording one minute of 44.1 kHz stereo through ALSA's null
// device, as a ratio to the audio's duration ("cpu_per_audio": goal below 0.02), and the start
// latency of a play on the default buffer settings, from the command to the first frames the
// device reports as heard ("ms", and "x_goal" as a ratio to the 50 ms goal). The ALSA
// configuration is the benchmark's own.
#include <benchmark/benchmark.h>

#include "bench_files.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "editor/core/commands.h"
#include "editor/core/data_window.h"
#include "editor/core/document_window.h"
#include "editor/core/editor_state.h"
#include "editor/core/frame_window.h"
#include "platform/mmsystem/mmsystem.h"
#include "orvellib.h"
#include "editor/settings/settings.h"
#include "editor/app/startup.h"
#include "editor/transport/transport.h"

namespace fs = std::filesystem;
using namespace orvel;
using namespace orvel::editor;

namespace {

// One minute at this rate is 2,646,000 frames, or 5,292,000 sample words in stereo.
constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = kRate * 60;
constexpr double kSeconds = 60.0;

// CPU time summed over the threads of the process, so time spent asleep or blocked on the device
// does not count. Only the difference between two calls is meaningful.
double processSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Session {
    fs::path dir;
    std::unique_ptr<FrameWindow> frame;
    SampleDocument *doc = nullptr;

    // The order matters: the environment variables and settings are written before readSettings()
    // and the first window, so that the editor starts on this configuration.
    Session() {
        dir = orvel::bench::benchFolder("transport");
        fs::create_directories(dir / "tmp");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before ALSA can read it.
        std::ofstream(dir / "asound.conf") << "pcm.null { type null }\npcm.!default { type null }\n";
        ::setenv("ALSA_CONFIG_PATH", (dir / "asound.conf").c_str(), 1);
        ::setenv("ORVEL_AUDIO", "alsa", 1);
        writeSetting("TmpDir", (dir / "tmp").string());
        writeSetting("WaveOut", "Wave Mapper");
        writeSetting("WaveIn", "Wave Mapper");
        resetEditorState();
        EditorState &ed = orvel::editor::editor();
        // The address of a static serves as an instance value that is nonzero and unique within
        // the process.
        static const char tag = 0;
        ed.instance = reinterpret_cast<uintptr_t>(&tag);
        ed.settings = readSettings(dir.string());
        ed.clipboardFile = clipboardFilePath(ed.settings);
        ed.keyboardModifiers = [] { return Qt::KeyboardModifiers(); };
        frame = std::make_unique<FrameWindow>();
        installCommands(frame.get());
        frame->show();
        orvel::editor::newDocument(); // File > New without its dialog
        doc = ed.activeDocument;
        doc->channels = 2;
        doc->rate = kRate;
        doc->bitsPerSample = 16;
        // One second of interleaved stereo, 88,200 words. The loop below writes it 60 times, the
        // last time at word 59 * 88,200 = 5,203,800, well inside int32_t.
        std::vector<int16_t> block(2 * kRate);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<int16_t>((i * 37) & 0x7FFF);
        for (uint32_t s = 0; s < 60; ++s)
            ORVELWRITEWORDS(doc, static_cast<int32_t>(s * block.size()), static_cast<int32_t>(block.size()), block.data());
        // sampleWords counts both channels and frames counts pairs, so the first must stay twice
        // the second here.
        doc->sampleWords = 2 * kFrames;
        doc->frames = kFrames;
        doc->contentState = ORVEL_CONTENT_EDITED;
        orvel::editor::editor().activeDataWindow->documentChanged(true);
    }
    ~Session() {
        // Set before the frame goes, so that a query through this hook during teardown sees Shift
        // and Ctrl held.
        orvel::editor::editor().keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier); };
        // The windows go before the directory, which holds the temporary files they work on.
        frame.reset();
        fs::remove_all(dir);
    }
};

// Made by the first benchmark and ended in main(), while the application (which its windows
// need) still exists.
std::unique_ptr<Session> &sessionSlot() {
    static std::unique_ptr<Session> s;
    return s;
}

// Built on first use, not at static initialization, because its widgets need the QApplication that
// main() creates.
Session &session() {
    if (!sessionSlot())
        sessionSlot() = std::make_unique<Session>();
    return *sessionSlot();
}

void BM_PlayOneMinute(benchmark::State &state) {
    Session &s = session();
    double ratio = 0;
    for (auto _ : state) {
        // Back to the start, so that each iteration plays the whole minute.
        sendMessage(orvel::editor::editor().activeDataWindow, DWM_SETCURSOR, 0, 0);
        const double before = processSeconds();
        s.frame->routeCommand(CmdPlay);
        ratio = (processSeconds() - before) / kSeconds;
        // The ratio is reported as if it were seconds: a ratio of 0.02 shows as 20 ms in the time
        // column. The counter holds the last iteration's value.
        state.SetIterationTime(ratio);
    }
    state.counters["cpu_per_audio"] = ratio;
}

void BM_RecordOneMinute(benchmark::State &state) {
    Session &s = session();
    double ratio = 0;
    for (auto _ : state) {
        const double before = processSeconds();
        // Four bytes per 16-bit stereo frame, so 10,584,000 bytes make up the minute that the
        // ratio is divided by.
        startRecordingInto(s.doc, 0, kFrames * 4);
        ratio = (processSeconds() - before) / kSeconds;
        state.SetIterationTime(ratio);
    }
    state.counters["cpu_per_audio"] = ratio;
}

void BM_StartLatency(benchmark::State &state) {
    Session &s = session();
    double ms = 0;
    for (auto _ : state) {
        sendMessage(orvel::editor::editor().activeDataWindow, DWM_SETCURSOR, 0, 0);
        auto start = std::chrono::steady_clock::now();
        // Measured from inside the play loop: the first position past 0 is the first frame heard.
        QTimer poll;
        // The lambda captures locals by reference. That holds because poll is destroyed at the end
        // of each iteration, which also drops the connection.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            WAVEDEVICE *d = sharedWaveDevice();
            MMTIME t{TIME_BYTES, 0};
            // The device handle is used only while a play is running. A return of 0 means the
            // position was obtained, and t.cb is then a byte count.
            if (isPlaying() && mm::waveOutGetPosition(d->hWaveOut, &t, sizeof t) == 0 && t.cb > 0) {
                ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                poll.stop();
                // Ends the play, which lets the routeCommand(CmdPlay) call below return.
                s.frame->routeCommand(CmdTransportStop);
            }
        });
        // Started before the play command, since that call runs the play loop and returns only
        // afterwards. An interval of 0 fires on every pass of the event loop.
        poll.start(0);
        s.frame->routeCommand(CmdPlay);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms"] = ms;
    // A latency of 25 ms gives 0.5; values above 1 miss the goal.
    state.counters["x_goal"] = ms / 50.0;
}

} // namespace

BENCHMARK(BM_PlayOneMinute)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordOneMinute)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartLatency)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The platform variable is set before QApplication reads it, and without overwriting, so a value
// from the caller's environment wins. Resetting the session slot does nothing if a filter left
// every benchmark out.
int main(int argc, char **argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    sessionSlot().reset();
    benchmark::Shutdown();
    return 0;
}
