// Conversion throughput on a generated 16-bit stereo WAVE of 100 MB or more: to the working raw
// form and back, to 8-bit mono and to Microsoft ADPCM. Each figure is also given as a ratio to
// reading the same source bytes with read(), measured in the same run just before each figure
// (x_read: 1.0 is as fast as the plain read, 2.0 twice its time), and to a plain read()/write()
// copy of them (x_copy), the floor of any conversion that writes a file. The *_cpu ratios compare
// processor time (user and system) instead of wall time, which a busy machine distorts less.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "smpconv.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kRate = 44100;
constexpr std::size_t kFrames = 26'500'000; // 106 MB of 16-bit stereo

struct Files {
    fs::path dir;
    std::string wave, raw, out;
    uint64_t waveBytes = 0, rawBytes = 0;
};

void put32(std::vector<uint8_t> &b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Processor time of this thread (user and system): steadier than wall time on a busy machine.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

struct Timing {
    double wall = 1e9;
    double cpu = 1e9;
};

// Best of three passes of read() over the whole file in conversion-sized blocks.
Timing timeRead(const std::string &path) {
    std::vector<char> buf(SMPCONV_BLOCK_SIZE);
    Timing best;
    for (int pass = 0; pass < 3; ++pass) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        const auto start = Clock::now();
        const double cpuStart = cpuSeconds();
        while (::read(fd, buf.data(), buf.size()) > 0) {
        }
        best.cpu = std::min(best.cpu, cpuSeconds() - cpuStart);
        best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - start).count());
        ::close(fd);
    }
    return best;
}

// Best of three plain copies with read() and write() in the same blocks: what any conversion
// that writes its whole output to a file costs at least.
Timing timeCopy(const std::string &from, const std::string &to) {
    std::vector<char> buf(SMPCONV_BLOCK_SIZE);
    Timing best;
    for (int pass = 0; pass < 3; ++pass) {
        fs::remove(to);
        const int in = ::open(from.c_str(), O_RDONLY);
        const auto start = Clock::now();
        const double cpuStart = cpuSeconds();
        const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (ssize_t n; (n = ::read(in, buf.data(), buf.size())) > 0;)
            if (::write(out, buf.data(), static_cast<std::size_t>(n)) != n) break;
        ::close(out);
        best.cpu = std::min(best.cpu, cpuSeconds() - cpuStart);
        best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - start).count());
        ::close(in);
    }
    return best;
}

const Files &files() {
    static Files f = [] {
        Files f;
        const char *tmp = std::getenv("TMPDIR");
        f.dir = fs::path(tmp ? tmp : "/tmp") / ("orvel-bench-" + std::to_string(::getpid()));
        fs::create_directories(f.dir);
        f.wave = (f.dir / "source.wav").string();
        f.raw = (f.dir / "source.raw").string();
        f.out = (f.dir / "out").string();

        // A two-tone signal with a slow sweep, so the encoders see varied blocks.
        std::vector<uint8_t> header(44);
        const uint32_t dataBytes = static_cast<uint32_t>(kFrames * 4);
        std::copy_n("RIFF", 4, header.begin());
        put32(header, 4, dataBytes + 36);
        std::copy_n("WAVEfmt ", 8, header.begin() + 8);
        put32(header, 16, 16);
        put32(header, 20, 1 | (2u << 16));
        put32(header, 24, kRate);
        put32(header, 28, kRate * 4);
        put32(header, 32, 4 | (16u << 16));
        std::copy_n("data", 4, header.begin() + 36);
        put32(header, 40, dataBytes);
        FILE *wave = std::fopen(f.wave.c_str(), "wb");
        FILE *raw = std::fopen(f.raw.c_str(), "wb");
        std::fwrite(header.data(), 1, header.size(), wave);
        std::vector<int16_t> chunk(2 * 65536);
        double phase1 = 0, phase2 = 0;
        for (std::size_t done = 0; done < kFrames;) {
            const std::size_t n = std::min<std::size_t>(65536, kFrames - done);
            for (std::size_t i = 0; i < n; ++i) {
                phase1 += 0.031 + 0.02 * std::sin((done + i) * 1e-6);
                phase2 += 0.0123;
                chunk[2 * i] = static_cast<int16_t>(14000 * std::sin(phase1) + 6000 * std::sin(phase2));
                chunk[2 * i + 1] = static_cast<int16_t>(12000 * std::sin(phase2 * 1.5) + 5000 * std::sin(phase1));
            }
            std::fwrite(chunk.data(), 4, n, wave);
            std::fwrite(chunk.data(), 4, n, raw);
            done += n;
        }
        std::fclose(wave);
        std::fclose(raw);
        f.waveBytes = fs::file_size(f.wave);
        f.rawBytes = fs::file_size(f.raw);
        return f;
    }();
    return f;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        if (!files().dir.empty()) fs::remove_all(files().dir, ec);
    }
};

SAMPLEFILEINFO waveSource() {
    SAMPLEFILEINFO s{};
    s.wFileType = SMP_TYPE_WAVE;
    return s;
}

SAMPLEFILEINFO rawSource() {
    SAMPLEFILEINFO s{};
    s.wFileType = SMP_TYPE_RAW;
    s.wBitsPerSample = 16;
    s.wChannels = 2;
    s.dwSampleRate = kRate;
    s.wDataFormat = SMP_FMT_16BIT_SIGNED;
    return s;
}

SAMPLEFILEINFO dest(uint16_t type, uint16_t bits = 0, uint16_t channels = 0, uint16_t format = SMP_FMT_DEFAULT) {
    SAMPLEFILEINFO d{};
    d.wFileType = type;
    d.wBitsPerSample = bits;
    d.wChannels = channels;
    d.wDataFormat = format;
    return d;
}

void runConversion(benchmark::State &state, bool fromWave, SAMPLEFILEINFO (*makeDest)()) {
    const Files &f = files();
    const std::string &source = fromWave ? f.wave : f.raw;
    const std::string &target = f.out;
    const uint64_t bytes = fromWave ? f.waveBytes : f.rawBytes;
    // The baselines just before the conversion, under the same conditions.
    const Timing read = timeRead(source);
    const Timing copy = timeCopy(source, target);
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        SAMPLEFILEINFO s = fromWave ? waveSource() : rawSource();
        SAMPLEFILEINFO d = makeDest();
        fs::remove(target); // truncating the last output is not part of a conversion
        const auto start = Clock::now();
        const double cpuStart = cpuSeconds();
        const int16_t r = QSCONVERTSAMPLEFILE(source.c_str(), &s, target.c_str(), &d, 0, 0);
        cpu += cpuSeconds() - cpuStart;
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (r != 0) state.SkipWithError("conversion failed");
    }
    const double n = static_cast<double>(state.iterations());
    const double perIteration = seconds / n, cpuPerIteration = cpu / n;
    state.counters["MB/s"] = bytes / 1e6 / perIteration;
    state.counters["read_MB/s"] = bytes / 1e6 / read.wall;
    state.counters["x_read"] = perIteration / read.wall;
    state.counters["x_read_cpu"] = cpuPerIteration / read.cpu;
    state.counters["x_copy"] = perIteration / copy.wall;
    state.counters["x_copy_cpu"] = cpuPerIteration / copy.cpu;
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}

SAMPLEFILEINFO toWorkingRaw() { return dest(SMP_TYPE_RAW); }
SAMPLEFILEINFO toWave() { return dest(SMP_TYPE_WAVE); }
SAMPLEFILEINFO to8BitMono() { return dest(SMP_TYPE_WAVE, 8, 1); }
SAMPLEFILEINFO toMsAdpcm() { return dest(SMP_TYPE_WAVE, 16, 2, SMP_FMT_MS_ADPCM); }

#define CONVERSION(name, fromWave, makeDest, iterations)                                                        \
    BENCHMARK_CAPTURE(runConversion, name, fromWave, makeDest)->Unit(benchmark::kMillisecond)->Iterations(iterations) \
        ->UseRealTime()

CONVERSION(wave_to_working_raw, true, toWorkingRaw, 3);
CONVERSION(working_raw_to_wave, false, toWave, 3);
CONVERSION(wave_to_8bit_mono, true, to8BitMono, 3);
CONVERSION(wave_to_ms_adpcm, true, toMsAdpcm, 1);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Cleanup cleanup;
    files();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
