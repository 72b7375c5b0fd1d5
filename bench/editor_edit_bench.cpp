// Latency of the editor's cut, paste and mix of 10 seconds in the middle of a one-hour 44.1 kHz
// stereo sound (635 MB of working data), and of undoing each, through the same commands the Edit
// menu runs (undo recording and progress dialogs included). Each is reported as a ratio to
// copying the sound's bytes with read()/write() in the same run ("x_copy"; "undo_x_copy" for the
// undo): 1.0 is as fast as the plain copy.
#include <benchmark/benchmark.h>

#include "bench_files.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <fcntl.h>

#include "editor/core/commands.h"
#include "editor/core/document_window.h"
#include "editor/core/editor_state.h"
#include "editor/core/frame_window.h"
#include "orvellib.h"
#include "editor/settings/settings.h"
#include "editor/app/startup.h"

namespace fs = std::filesystem;
using namespace orvel::editor;

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = kRate * 3600;
constexpr int32_t kEditFrames = kRate * 10;
constexpr int32_t kMiddle = kFrames / 2;

struct Session {
    fs::path dir;
    std::unique_ptr<FrameWindow> frame;
    SampleDocument *doc = nullptr;

    Session() {
        dir = orvel::bench::benchFolder("edit");
        fs::create_directories(dir / "tmp");
        writeSetting("TmpDir", (dir / "tmp").string());
        resetEditorState();
        EditorState &ed = editor();
        static const char tag = 0;
        ed.instance = reinterpret_cast<uintptr_t>(&tag);
        ed.settings = readSettings(dir.string());
        ed.clipboardFile = clipboardFilePath(ed.settings);
        frame = std::make_unique<FrameWindow>();
        installCommands(frame.get());
        frame->show();
        orvel::editor::newDocument(); // File > New without its dialog
        doc = ed.activeDocument;
        doc->channels = 2;
        doc->rate = kRate;
        doc->bitsPerSample = 16;
        writeSound();
        // A 10-second clip for paste and mix.
        select(kMiddle);
        frame->routeCommand(CmdCopy);
    }
    ~Session() {
        editor().keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier); };
        frame.reset();
        fs::remove_all(dir);
    }

    void writeSound() {
        std::vector<int16_t> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<int16_t>(i * 7 + 3);
        std::ofstream out(doc->dataFileName, std::ios::binary | std::ios::trunc);
        const long long words = 2LL * kFrames;
        for (long long done = 0; done < words; done += static_cast<long long>(block.size()))
            out.write(reinterpret_cast<const char *>(block.data()),
                      static_cast<std::streamsize>(2 * std::min<long long>(static_cast<long long>(block.size()), words - done)));
        doc->sampleWords = static_cast<uint32_t>(words);
        doc->frames = kFrames;
        doc->contentState = ORVEL_CONTENT_LOADED;
        ReadSampleWord(doc, 0, 0, 1);
    }

    void select(int32_t start) {
        doc->selChannel = 2;
        doc->selStart = start;
        doc->selEnd = start + kEditFrames - 1;
        doc->cursorPos = start;
    }

    long long bytes() const { return 2LL * doc->sampleWords; }
};

// Made on first use and ended by main() while the application object still exists: the frame's
// windows cannot outlive it.
std::unique_ptr<Session> g_session;

Session &session() {
    if (!g_session)
        g_session = std::make_unique<Session>();
    return *g_session;
}

// The baseline: read() and write() of the sound's bytes in 32768-byte blocks into a new file.
double copySeconds(const std::string &from, long long bytes) {
    return orvel::bench::plainCopySeconds(from, (session().dir / "copy_to").string(), bytes);
}

double secondsOf(int command) {
    auto t0 = std::chrono::steady_clock::now();
    session().frame->routeCommand(command);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration: the baseline copy, the edit, and its undo (which also puts the sound back).
void editAndUndo(benchmark::State &state, int command, bool withSelection) {
    Session &s = session();
    double copyTotal = 0, editTotal = 0, undoTotal = 0;
    for (auto _ : state) {
        copyTotal += copySeconds(s.doc->dataFileName, s.bytes());
        s.select(kMiddle);
        if (!withSelection)
            s.doc->selStart = s.doc->selEnd = -1;
        const double edit = secondsOf(command);
        undoTotal += secondsOf(CmdUndo);
        editTotal += edit;
        state.SetIterationTime(edit);
    }
    if (s.doc->frames != kFrames)
        state.SkipWithError("the undo did not restore the sound's length");
    state.counters["x_copy"] = editTotal / copyTotal;
    state.counters["undo_x_copy"] = undoTotal / copyTotal;
}

void BM_Cut(benchmark::State &state) { editAndUndo(state, CmdCut, true); }
void BM_Paste(benchmark::State &state) { editAndUndo(state, CmdPaste, false); }
void BM_Mix(benchmark::State &state) { editAndUndo(state, CmdMix, false); }

} // namespace

BENCHMARK(BM_Cut)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_session.reset();
    return 0;
}
