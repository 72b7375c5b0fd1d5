// Opening a one-hour stereo 44.1 kHz WAVE (about 635 MB) in the editor, and drawing its window at
// the widest zoom, each as a ratio to reading the same file with read() in the same run
// ("x_read": 1.0 is as fast as the plain read; the open also reports "x_copy", against a plain
// read()/write() copy of the file). The file is made in $TMPDIR (else /var/tmp) and
// removed at the end. Goals: opening within 2x, a full redraw at the widest zoom within 1x.
// The open also reports "summary_x": the load that makes the peak summary on the way against the
// same load without it (goal: under 1.1; "summary_x_cpu" the same in processor time); the redraw "exact_x_read": the same picture drawn from
// every frame of the data instead of the summary.
#include <benchmark/benchmark.h>

#include "bench_files.h"

#include <QApplication>
#include <QMdiSubWindow>

#include <chrono>
#include <ctime>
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
#include "editor/settings/settings.h"
#include "editor/app/startup.h"

namespace fs = std::filesystem;
using namespace orvel::editor;

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = kRate * 3600;
constexpr uint64_t kDataBytes = uint64_t{kFrames} * 4;

fs::path g_dir;
std::string g_wave;
std::unique_ptr<FrameWindow> g_frame;

void le32(std::ofstream &out, uint32_t v) {
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.write(b, 4);
}
void le16(std::ofstream &out, uint16_t v) {
    const char b[2] = {char(v), char(v >> 8)};
    out.write(b, 2);
}

// A plain 16-bit stereo WAVE of a slow sweep, written in 1 MB pieces.
void writeWave(const std::string &path) {
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    le32(out, static_cast<uint32_t>(36 + kDataBytes));
    out.write("WAVEfmt ", 8);
    le32(out, 16);
    le16(out, 1);
    le16(out, 2);
    le32(out, kRate);
    le32(out, kRate * 4);
    le16(out, 4);
    le16(out, 16);
    out.write("data", 4);
    le32(out, static_cast<uint32_t>(kDataBytes));
    std::vector<int16_t> block(1 << 19);
    for (uint64_t frame = 0; frame < kFrames;) {
        const uint64_t n = std::min<uint64_t>(block.size() / 2, kFrames - frame);
        for (uint64_t i = 0; i < n; ++i, ++frame) {
            const auto v = static_cast<int16_t>((frame * 37) % 60000 - 30000);
            block[2 * i] = v;
            block[2 * i + 1] = static_cast<int16_t>(-v);
        }
        out.write(reinterpret_cast<const char *>(block.data()), static_cast<std::streamsize>(n * 4));
    }
}

// The baseline: read() of the whole file in 32768-byte blocks.
double readSeconds(const std::string &path) {
    std::vector<char> buf(32768);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const auto t0 = std::chrono::steady_clock::now();
    while (::read(fd, buf.data(), buf.size()) > 0) {
    }
    const auto t1 = std::chrono::steady_clock::now();
    ::close(fd);
    return std::chrono::duration<double>(t1 - t0).count();
}

// A second reference for the open: read() and write() of the file into a new one, as the load
// must write the whole working file.
double copySeconds(const std::string &path) {
    std::vector<char> buf(32768);
    const std::string to = (g_dir / "copy").string();
    const int in = ::open(path.c_str(), O_RDONLY), out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto t0 = std::chrono::steady_clock::now();
    ssize_t n;
    while ((n = ::read(in, buf.data(), buf.size())) > 0)
        if (::write(out, buf.data(), static_cast<size_t>(n)) != n)
            break;
    const auto t1 = std::chrono::steady_clock::now();
    ::close(in);
    ::close(out);
    ::unlink(to.c_str());
    return std::chrono::duration<double>(t1 - t0).count();
}

double seconds(const std::chrono::steady_clock::time_point &t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Seconds to open the file (with or without the peak summary made on the way), or -1; cpu gets
// the processor time the open took, which a busy machine disturbs less than the wall time.
double openSeconds(bool summary, double *cpu) {
    editor().summaryWhileLoading = summary;
    const double cpu0 = threadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    DocumentWindow *w = openDocumentFile(QString::fromStdString(g_wave));
    const double open = seconds(t0);
    *cpu = threadCpuSeconds() - cpu0;
    editor().summaryWhileLoading = true;
    if (!w || w->document()->frames != kFrames)
        return -1;
    w->destroyWindow();
    QApplication::processEvents();
    return open;
}

void BM_OpenLongWave(benchmark::State &state) {
    bool summaryFirst = false;
    for (auto _ : state) {
        const double baseline = readSeconds(g_wave);
        const double copy = copySeconds(g_wave);
        // Each order in turn, so that neither load always meets the other's dirty pages.
        double without = 0, open = 0, withoutCpu = 0, openCpu = 0;
        if (summaryFirst) {
            open = openSeconds(true, &openCpu);
            without = openSeconds(false, &withoutCpu);
        } else {
            without = openSeconds(false, &withoutCpu);
            open = openSeconds(true, &openCpu);
        }
        summaryFirst = !summaryFirst;
        if (open < 0 || without < 0) {
            state.SkipWithError("the file did not open");
            return;
        }
        state.SetIterationTime(open);
        state.counters["x_read"] = open / baseline;
        state.counters["x_copy"] = open / copy;
        state.counters["summary_x"] = open / without;
        state.counters["summary_x_cpu"] = openCpu / withoutCpu;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataBytes));
}

void BM_RedrawAtWidestZoom(benchmark::State &state) {
    DocumentWindow *w = openDocumentFile(QString::fromStdString(g_wave));
    if (!w) {
        state.SkipWithError("the file did not open");
        return;
    }
    w->subWindow()->resize(1000, 400);
    QApplication::processEvents();
    DataWindow *data = w->dataWindow();
    data->zoomOut();
    const double baseline = readSeconds(g_wave);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        sendMessage(data, DWM_REPAINT);
        data->repaint();
        const double redraw = seconds(t0);
        state.SetIterationTime(redraw);
        state.counters["x_read"] = redraw / baseline;
    }
    // The same picture from every frame of the data.
    data->setPeakSummary(false);
    const auto exact0 = std::chrono::steady_clock::now();
    data->repaint();
    state.counters["exact_x_read"] = seconds(exact0) / baseline;
    data->setPeakSummary(true);
    data->repaint();
    // A partial repaint after scrolling draws only the new columns.
    const auto t0 = std::chrono::steady_clock::now();
    sendMessage(data, DWM_SCROLL, 1, 10);
    data->repaint();
    state.counters["scroll10_x_read"] = seconds(t0) / baseline;
    state.counters["samples_per_pixel"] = data->view().samplesPerPixel;
    w->destroyWindow();
    QApplication::processEvents();
}

BENCHMARK(BM_OpenLongWave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_RedrawAtWidestZoom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    g_dir = orvel::bench::benchFolder("open");
    writeSetting("TmpDir", g_dir.string() + "/");
    g_wave = (g_dir / "hour.wav").string();
    writeWave(g_wave);

    resetEditorState();
    static const char tag = 0;
    editor().instance = reinterpret_cast<uintptr_t>(&tag);
    editor().settings = readSettings(g_dir.string());
    g_frame = std::make_unique<FrameWindow>();
    installCommands(g_frame.get());
    g_frame->resize(1100, 600);
    g_frame->show();
    QApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    editor().keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier); };
    g_frame.reset();
    fs::remove_all(g_dir);
    return 0;
}
