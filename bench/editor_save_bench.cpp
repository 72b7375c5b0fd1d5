// Saving a one-hour stereo 44.1 kHz document (about 635 MB of working data) as 16-bit WAVE and as
// Microsoft ADPCM through the editor's own save, each as a ratio to baselines measured in the same
// run on the same bytes: "x_copy" against a plain read()/write() copy of the working data into a
// new file in the same folder, flushed to disk as a save is, and "x_sox" against sox converting
// the same raw data into the same encoding. Goals: the PCM save within 2x of the copy, both faster
// than sox (x_sox below 1). The files live in $TMPDIR (else /var/tmp) and are removed at the end.
#include <benchmark/benchmark.h>

#include "bench_files.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "editor/core/document_window.h"
#include "editor/core/editor_state.h"
#include "editor/core/frame_window.h"
#include "editor/files/loader.h"
#include "editor/files/save_file.h"
#include "editor/settings/settings.h"
#include "smpconv.h"

namespace fs = std::filesystem;
using namespace orvel::editor;

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = kRate * 3600;
constexpr uint64_t kDataBytes = uint64_t{kFrames} * 4;

fs::path g_dir;
std::string g_raw;
std::unique_ptr<FrameWindow> g_frame;
DocumentWindow *g_window = nullptr;

// The working data of the document: a slow sweep in both channels, written in 1 MB pieces.
void writeRaw(const std::string &path) {
    std::ofstream out(path, std::ios::binary);
    std::vector<int16_t> block(1 << 19);
    for (uint64_t frame = 0; frame < kFrames;) {
        const uint64_t n = std::min<uint64_t>(block.size() / 2, kFrames - frame);
        for (uint64_t i = 0; i < n; ++i, ++frame) {
            const auto v = static_cast<int16_t>((frame * 37) % 60000 - 30000);
            block[2 * i] = v;
            block[2 * i + 1] = static_cast<int16_t>(-v / 2);
        }
        out.write(reinterpret_cast<const char *>(block.data()), static_cast<std::streamsize>(n * 4));
    }
}

double seconds(const std::chrono::steady_clock::time_point &t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The baseline: read() and write() of the working data into a new file, then fsync, as the save
// flushes its file before it replaces the old one.
double copySeconds(const std::string &from) {
    std::vector<char> buf(32768);
    const std::string to = (g_dir / "copy").string();
    const auto t0 = std::chrono::steady_clock::now();
    const int in = ::open(from.c_str(), O_RDONLY), out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ssize_t n;
    while ((n = ::read(in, buf.data(), buf.size())) > 0)
        if (::write(out, buf.data(), static_cast<size_t>(n)) != n)
            break;
    ::fsync(out);
    ::close(in);
    ::close(out);
    const double t = seconds(t0);
    ::unlink(to.c_str());
    return t;
}

// sox converting the same raw data into the same encoding; 0 when sox is missing or fails.
double soxSeconds(const std::string &from, const char *encoding) {
    const std::string to = (g_dir / "sox.wav").string();
    const std::string cmd = "sox -D -t raw -r 44100 -c 2 -b 16 -e signed-integer '" + from + "' -e " + encoding +
                            " '" + to + "' 2>/dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    const int r = std::system(cmd.c_str());
    const double t = seconds(t0);
    ::unlink(to.c_str());
    return r == 0 ? t : 0.0;
}

void saveBench(benchmark::State &state, int conversion, const char *soxEncoding) {
    const std::string dataFile = g_window->document()->dataFileName;
    for (auto _ : state) {
        const double copy = copySeconds(dataFile);
        const double sox = soxSeconds(g_raw, soxEncoding);
        SaveTarget target;
        target.path = QString::fromStdString((g_dir / "saved.wav").string());
        target.fileType = SMP_TYPE_WAVE;
        target.conversion = conversion;
        g_window->document()->modified = 1;
        const auto t0 = std::chrono::steady_clock::now();
        const bool saved = saveDocument(g_window, target);
        const double save = seconds(t0);
        if (!saved) {
            state.SkipWithError("the save failed");
            return;
        }
        fs::remove(g_dir / "saved.wav");
        state.SetIterationTime(save);
        state.counters["x_copy"] = save / copy;
        if (sox > 0)
            state.counters["x_sox"] = save / sox;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataBytes));
}

void BM_SaveHourAsPcmWave(benchmark::State &state) { saveBench(state, Conv16BitStereo, "signed-integer"); }
void BM_SaveHourAsMsAdpcm(benchmark::State &state) { saveBench(state, ConvMsAdpcm, "ms-adpcm"); }

BENCHMARK(BM_SaveHourAsPcmWave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SaveHourAsMsAdpcm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    g_dir = orvel::bench::benchFolder("save");
    writeSetting("TmpDir", g_dir.string() + "/");
    g_raw = (g_dir / "hour.raw").string();
    writeRaw(g_raw);

    resetEditorState();
    static const char tag = 0;
    editor().instance = reinterpret_cast<uintptr_t>(&tag);
    editor().settings = readSettings(g_dir.string());
    g_frame = std::make_unique<FrameWindow>();
    g_frame->show();
    QApplication::processEvents();

    // The document: the raw data opened as a 16-bit stereo raw file.
    RawFileChoice &raw = rawFileChoice();
    raw.bits = 16;
    raw.channels = 2;
    raw.isSigned = true;
    raw.rate = kRate;
    OpenRequest request;
    request.path = QString::fromStdString(g_raw);
    request.typeKnown = true;
    request.fileType = SMP_TYPE_RAW;
    QTimer confirm; // OK in the Raw File Type dialog once it is up
    QObject::connect(&confirm, &QTimer::timeout, [] {
        QWidget *d = QApplication::activeModalWidget();
        if (d && d->objectName() == QLatin1String("DLGRAWFILETYPE"))
            if (auto *ok = d->findChild<QWidget *>(QStringLiteral("1")))
                QMetaObject::invokeMethod(ok, "click");
    });
    confirm.start(10);
    g_window = openDocument(request);
    confirm.stop();
    if (!g_window || g_window->document()->frames != kFrames) {
        std::fprintf(stderr, "the document did not open\n");
        fs::remove_all(g_dir);
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    editor().keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier); };
    g_window->document()->modified = 0;
    g_frame.reset();
    fs::remove_all(g_dir);
    return 0;
}
