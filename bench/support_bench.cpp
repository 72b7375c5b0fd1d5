// Throughput of the support library's block operations on a 200 MB data file, each reported as
// a ratio to copying the same bytes with read()/write() through a buffer of the same size, timed
// in the same run ("x_copy": 1.0 is as fast as the plain copy).
#include <benchmark/benchmark.h>

#include "bench_files.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <fcntl.h>

#include "orvellib.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

constexpr long long kBytes = 200LL * 1024 * 1024;
constexpr uint32_t kWords = static_cast<uint32_t>(kBytes / 2);

fs::path benchDir() {
    static fs::path dir = [] {
        fs::path d = orvel::bench::benchFolder("support");
        orvel::writePrivateProfileString("Orvel 2.0", "TmpDir", d.string() + "/", "QSSOUND.INI");
        std::atexit([] { fs::remove_all(dir); });
        return d;
    }();
    return dir;
}

void writePattern(const std::string &path, long long bytes, long long offset = 0) {
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + 3);
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) out.open(path, std::ios::binary | std::ios::out);
    out.seekp(offset);
    for (long long done = 0; done < bytes; done += static_cast<long long>(block.size()))
        out.write(block.data(), static_cast<std::streamsize>(std::min<long long>(block.size(), bytes - done)));
}

// The baseline: read() and write() of bytes in 32768-byte blocks from one file into a new one.
double copySeconds(const std::string &from, long long bytes) {
    return orvel::bench::plainCopySeconds(from, (benchDir() / "copy_to").string(), bytes);
}

// A mono document over a 200 MB data file.
struct BenchDocument {
    SampleDocument doc{};
    std::vector<uint8_t> cache = std::vector<uint8_t>(ORVEL_CACHE_SIZE);
    BenchDocument() {
        benchDir();
        doc.rate = 44100;
        doc.channels = 1;
        doc.bitsPerSample = 16;
        doc.storedBits = 16;
        doc.selStart = doc.selEnd = -1;
        doc.cacheBuffer = cache.data();
        doc.cacheSize = ORVEL_CACHE_SIZE;
        doc.cacheEnd = ORVEL_CACHE_SIZE - 1;
        MAKETMPNAMES(0, &doc, "Orvel 2.0");
        writePattern(doc.dataFileName, kBytes);
        doc.sampleWords = kWords;
        doc.frames = kWords;
    }
    ~BenchDocument() { CLEANUPFILES(0, &doc, "OrvelFrame", 1); }
};

// Times op per iteration, each next to a plain copy of the same bytes of the document's data
// file, so that both see the same load on the machine.
template <typename Op>
void timed(benchmark::State &state, const SampleDocument &doc, long long bytes, Op op) {
    double opTotal = 0, copyTotal = 0;
    for (auto _ : state) {
        copyTotal += copySeconds(doc.dataFileName, bytes);
        auto t0 = std::chrono::steady_clock::now();
        op();
        auto t1 = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        opTotal += s;
    }
    state.counters["x_copy"] = opTotal / copyTotal;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void BM_InsertSpace(benchmark::State &state) {
    BenchDocument d;
    bool insert = true;
    timed(state, d.doc, kBytes, [&] {
        // Alternate with deleting the gap again, so the file keeps its size.
        if (insert) INSERTSPACEINTMPFILE(&d.doc, 16, 16, nullptr);
        else CUTFROMTMPFILE(&d.doc, 16, 31, ORVEL_DELETE, nullptr);
        insert = !insert;
    });
}

void BM_CutNearStart(benchmark::State &state) {
    BenchDocument d;
    timed(state, d.doc, kBytes, [&] {
        CUTFROMTMPFILE(&d.doc, 16, 31, ORVEL_DELETE, nullptr);
        d.doc.sampleWords += 16; // the bytes are still in the file: give them back untimed
        d.doc.frames += 16;
    });
}

void BM_MixClip(benchmark::State &state) {
    BenchDocument d;
    // A clip as long as the sound, mixed over all of it.
    SampleDocument header = d.doc;
    uint8_t image[ORVEL_CLIP_HEADER_SIZE];
    orvelClipHeaderWrite(&header, image);
    {
        std::ofstream clip(d.doc.cutFileName, std::ios::binary);
        clip.write(reinterpret_cast<const char *>(image), sizeof image);
    }
    writePattern(d.doc.cutFileName, kBytes, ORVEL_CLIP_HEADER_SIZE);
    timed(state, d.doc, kBytes, [&] { WRITECUTFILETOTMPFILE(nullptr, nullptr, &d.doc, 0, 0, ORVEL_MIX, 0, nullptr, nullptr); });
}

void BM_SampleModify(benchmark::State &state) {
    BenchDocument d;
    timed(state, d.doc, kBytes, [&] { SAMPLEMODIFY(&d.doc, ORVEL_MOD_GAIN, 0, static_cast<int32_t>(kWords), 2, 90, 0, nullptr); });
}

void BM_AddUndoOperation(benchmark::State &state) {
    BenchDocument d;
    timed(state, d.doc, kBytes, [&] {
        UndoEntry start{ORVEL_UNDO_START, 0, 0};
        ADDUNDOOPERATION(&d.doc, &start, 0, nullptr);
        UndoEntry saved{ORVEL_UNDO_OVERWRITTEN, 0, kWords};
        ADDUNDOOPERATION(&d.doc, &saved, 0, nullptr);
    });
}

} // namespace

BENCHMARK(BM_InsertSpace)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutNearStart)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixClip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleModify)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddUndoOperation)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
