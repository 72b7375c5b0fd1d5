// Normalize, Reverse, Volume, Delay/Echo and Resample > Down of ORVELFX on a one-hour 44.1 kHz
// stereo sound (635 MB of working data), run as the Effects menu runs them (Shift held, so with the last settings and no dialog;
// progress dialog included), with and without saving the undo data first. Each is reported as a
// ratio to sox doing the same to the same bytes in the same run ("x_sox": below 0.5 is at least
// twice as fast as sox) and to copying the bytes with read()/write() ("x_copy").
#include <benchmark/benchmark.h>

#include "bench_files.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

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
#include "editor/core/data_window.h"
#include "editor/core/document_window.h"
#include "editor/core/editor_state.h"
#include "editor/effects_host/effects_host.h"
#include "editor/core/frame_window.h"
#include "platform/gui/menu_helpers.h"
#include "orvellib.h"
#include "platform/profile.h"
#include "editor/settings/settings.h"
#include "editor/app/startup.h"

namespace fs = std::filesystem;
using orvel::programDirectory;
using orvel::writePrivateProfileString;
using orvel::findMenuItemByText;
using orvel::sendMessage;
using orvel::LParam;
using namespace orvel::editor;

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = kRate * 3600;

struct Session {
    fs::path dir;
    std::unique_ptr<FrameWindow> frame;
    std::unique_ptr<EffectsHost> host;
    DocumentWindow *window = nullptr;
    SampleDocument *doc = nullptr;
    std::string soxInput;

    Session() {
        dir = orvel::bench::benchFolder("effects");
        fs::create_directories(dir / "tmp");
        writeSetting("TmpDir", (dir / "tmp").string());
        writeSetting("Extender01", QDir(programDirectory()).filePath("liborvelfx.so").toStdString());
        writePrivateProfileString("orvelfx.dll", "Volume", std::string("50"), "QSSOUND.INI");
        resetEditorState();
        EditorState &ed = editor();
        static const char tag = 0;
        ed.instance = reinterpret_cast<uintptr_t>(&tag);
        ed.settings = readSettings(dir.string());
        ed.clipboardFile = clipboardFilePath(ed.settings);
        frame = std::make_unique<FrameWindow>();
        installCommands(frame.get());
        host = std::make_unique<EffectsHost>();
        startEffectsHost(*host, *frame);
        frame->show();
        orvel::editor::newDocument(); // File > New without its dialog
        window = ed.activeDocumentWindow;
        doc = ed.activeDocument;
        doc->channels = 2;
        doc->rate = kRate;
        doc->bitsPerSample = 16;
        writeSound();
        soxInput = (dir / "sox_in.raw").string();
        fs::copy_file(doc->dataFileName, soxInput);
        // Effects run as with Shift held: the stored settings, no dialog.
        ed.keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier); };
    }
    ~Session() {
        editor().keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier); };
        frame.reset();
        setEffectsHost(nullptr);
        host.reset();
        fs::remove_all(dir);
    }

    void writeSound() {
        std::vector<int16_t> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<int16_t>(((i * 7919) % 40000) - 20000);
        std::ofstream out(doc->dataFileName, std::ios::binary | std::ios::trunc);
        const long long words = 2LL * kFrames;
        for (long long done = 0; done < words; done += static_cast<long long>(block.size()))
            out.write(reinterpret_cast<const char *>(block.data()),
                      static_cast<std::streamsize>(2 * std::min<long long>(static_cast<long long>(block.size()), words - done)));
        doc->sampleWords = static_cast<uint32_t>(words);
        doc->frames = kFrames;
        doc->contentState = ORVEL_CONTENT_LOADED;
        ReadSampleWord(doc, 0, 0, 1);
        window->dataWindow()->documentChanged(true);
    }

    void selectAll() {
        const int32_t range[2] = {0, static_cast<int32_t>(kFrames) - 1};
        sendMessage(window->dataWindow(), DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
    }
    long long bytes() const { return 2LL * doc->sampleWords; }
};

// Made at the first benchmark and ended before the application: its windows must go first, and
// its folder of several gigabytes must not stay behind.
std::unique_ptr<Session> g_session;

Session &session() {
    if (!g_session)
        g_session = std::make_unique<Session>();
    return *g_session;
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The baseline: read() and write() of the sound's bytes in 32768-byte blocks into a new file.
double copySeconds(const std::string &from, long long bytes) {
    return orvel::bench::plainCopySeconds(from, (session().dir / "copy_to").string(), bytes);
}

// sox reading the same words as raw 16-bit stereo and writing the result as raw.
double soxSeconds(const std::string &effect) {
    Session &s = session();
    const std::string out = (s.dir / "sox_out.raw").string();
    const std::string raw = "-t raw -r 44100 -e signed -b 16 -c 2";
    const std::string cmd = "sox -D " + raw + " '" + s.soxInput + "' " + raw + " '" + out + "' " + effect;
    auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    const double seconds = secondsSince(t0);
    fs::remove(out);
    return rc == 0 ? seconds : -1;
}

// Answers the undo buffer's question with OK while it lives, so that the effect runs without undo.
struct AnswerOk {
    QTimer timer;
    AnswerOk() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                for (QPushButton *b : w->findChildren<QPushButton *>())
                    if (b->text().remove('&') == QLatin1String("OK")) {
                        b->click();
                        return;
                    }
        });
        timer.start();
    }
};

// restore: the effect changes the length, so the sound is written anew after each run.
void runEffect(benchmark::State &state, const char *item, const char *soxEffect, bool restore = false) {
    Session &s = session();
    const bool withUndo = state.range(0) != 0;
    QAction *action = findMenuItemByText(s.frame->documentMenu(), QString::fromLatin1(item));
    if (!action) {
        state.SkipWithError("the effect is not in the menu");
        return;
    }
    double ours = 0, copy = 0, sox = 0;
    for (auto _ : state) {
        copy += copySeconds(s.doc->dataFileName, s.bytes());
        const double theirs = soxSeconds(soxEffect);
        if (theirs < 0) {
            state.SkipWithError("sox failed");
            return;
        }
        sox += theirs;
        s.selectAll();
        s.doc->undoBufferSize = withUndo ? 0xFFFFFFFFu : 0;
        std::unique_ptr<AnswerOk> answer;
        if (!withUndo)
            answer = std::make_unique<AnswerOk>();
        auto t0 = std::chrono::steady_clock::now();
        s.frame->routeCommand(action->data().toInt());
        const double t = secondsSince(t0);
        ours += t;
        state.SetIterationTime(t);
        if (restore)
            s.writeSound();
    }
    state.counters["x_sox"] = ours / sox;
    state.counters["x_copy"] = ours / copy;
}

void BM_Normalize(benchmark::State &state) { runEffect(state, "Normalize", "norm"); }
void BM_Reverse(benchmark::State &state) { runEffect(state, "Reverse", "reverse"); }
void BM_Volume(benchmark::State &state) { runEffect(state, "Set...", "vol 0.5"); }
// The delay's settings as they start: 0.1 s, feedback 50 %, one echo; the sound grows by 0.1 s.
void BM_Delay(benchmark::State &state) { runEffect(state, "Delay/Echo...", "echo 1 1 100 0.5", true); }
// Half the frames at the same rate: sox's speed 2 resamples to the same end.
void BM_ResampleDown(benchmark::State &state) { runEffect(state, "Down", "speed 2", true); }

} // namespace

// Argument: 1 saves the undo data first (what a user with a large undo buffer gets), 0 not.
BENCHMARK(BM_Normalize)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reverse)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Volume)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delay)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleDown)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_session.reset();
    return 0;
}
