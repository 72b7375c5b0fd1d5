// The virtual back end: one output and one input device without hardware, deterministic so that
// tests can check every byte and every completion. Output is "heard" as soon as it is taken.
#include "backend.h"
#include "mmsystem.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace orvel::mm {

namespace {

// 64 MiB of output are kept for virtualPlayed; later bytes are dropped from memory but still go to
// the ORVEL_AUDIO_OUT file.
constexpr size_t kPlayedLimit = size_t(64) << 20;

// Shared by all streams and by the control functions below. Streams may run on another thread than
// the caller of those functions, so every field is read and written under m.
struct VirtualState {
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    // Transfers still allowed through while held; each one that passes takes one off.
    int released = 0;
    std::string played;
    std::string inputPath;
    // Set once the input path is decided, by virtualSetInputFile or from the environment, so the
    // environment is read at most once.
    bool inputChosen = false;
    FILE *input = nullptr;
    // Keeps a file that has been read to its end from being opened again, so it is delivered once
    // and followed by silence.
    bool inputDrained = false;
    // Counts the frames generated so far, across blocks and streams, so the tone goes on without a
    // jump.
    uint64_t generatorPhase = 0;
};

VirtualState &state() {
    static VirtualState s;
    return s;
}

// Waits while held; false when aborted first.
bool passHold(const std::atomic<bool> &abort) {
    auto &s = state();
    std::unique_lock lk(s.m);
    while (s.held && s.released == 0) {
        if (abort)
            return false;
        // The abort flag is not part of this condition, so the wait ends every 5 ms to look at it
        // again even if nobody notifies.
        s.cv.wait_for(lk, std::chrono::milliseconds(5));
    }
    // Only a held device uses up a release. After virtualHold(true) and virtualRelease(1), the
    // first transfer passes and the second waits.
    if (s.held)
        --s.released;
    return !abort;
}

class VirtualStream : public Stream {
public:
    VirtualStream(bool output, const PCMWAVEFORMAT &f) : output_(output), format_(f) {
        if (output) {
            // Append mode lets several streams in turn add to the same file. If it cannot be
            // opened, file_ stays null and playback goes on without it.
            if (const char *path = std::getenv("ORVEL_AUDIO_OUT"); path && *path)
                file_ = std::fopen(path, "ab");
        }
    }
    ~VirtualStream() override {
        if (file_)
            std::fclose(file_);
    }

    // Moves the whole block or reports 0 frames after an abort; there is no partial count. The
    // hold is passed first, so a held output leaves played untouched.
    long transfer(uint8_t *data, size_t frames, const std::atomic<bool> &abort) override {
        if (!passHold(abort))
            return 0;
        size_t bytes = frames * format_.nBlockAlign;
        if (output_) {
            auto &s = state();
            {
                std::lock_guard lk(s.m);
                // The inner min keeps the unsigned subtraction from wrapping. With 67108800 bytes
                // kept, room is 64, so a block of 400 bytes adds only its first 64.
                size_t room = kPlayedLimit - std::min(kPlayedLimit, s.played.size());
                s.played.append(reinterpret_cast<const char *>(data), std::min(room, bytes));
            }
            // Written outside the lock because file_ belongs to this stream alone.
            if (file_)
                std::fwrite(data, 1, bytes, file_);
            return static_cast<long>(frames);
        }
        return fill(data, bytes, abort) ? static_cast<long>(frames) : 0;
    }

    // Output counts as heard the moment transfer takes it, so no frames are ever pending, and
    // there is no progress to wait for or data to drop.
    long delayFrames() override { return 0; }
    void waitProgress(int) override {}
    void pause(bool) override {}
    void drop() override {}
    uint32_t xruns() const override { return 0; }

private:
    // Input: the chosen file's bytes, then silence paced at the real rate; or the generator, paced.
    bool fill(uint8_t *data, size_t bytes, const std::atomic<bool> &abort) {
        auto &s = state();
        // The open file and the tone's phase are shared, so the lock stays held until the block is
        // filled.
        std::unique_lock lk(s.m);
        if (!s.inputChosen) {
            const char *path = std::getenv("ORVEL_AUDIO_IN");
            s.inputPath = path ? path : "";
            s.inputChosen = true;
        }
        // A path that cannot be opened is tried again on each block, with silence delivered in the
        // meantime.
        if (!s.inputPath.empty() && !s.input && !s.inputDrained)
            s.input = std::fopen(s.inputPath.c_str(), "rb");
        // 8-bit samples are unsigned with their midpoint at 0x80, while 16-bit samples are signed
        // around 0.
        const uint8_t silence = format_.wBitsPerSample == 8 ? 0x80 : 0;
        if (s.input) {
            size_t got = std::fread(data, 1, bytes, s.input);
            std::memset(data + got, silence, bytes - got);
            // A 600-byte file read in blocks of 400 gives 400 bytes, then 200 and 200 of silence,
            // and is closed. If the length is an exact multiple of the block, the end only shows
            // on the next read, which gets 0 bytes.
            if (got < bytes || std::feof(s.input)) {
                std::fclose(s.input);
                s.input = nullptr;
                s.inputDrained = true;
            }
            // Blocks holding file data return at once, without pacing, so tests need not wait; an
            // empty read goes on to the paced silence.
            if (got > 0)
                return true;
        } else if (s.inputPath.empty()) {
            generate(data, bytes, s.generatorPhase);
        } else {
            std::memset(data, silence, bytes);
        }
        // Without the unlock, the control functions and any other stream would be blocked for as
        // long as the block lasts.
        lk.unlock();
        // Past the file, and for the generator, pace at the real rate so that a recording left
        // running does not fill the disk at processor speed.
        auto until = std::chrono::steady_clock::now() +
                     std::chrono::microseconds(uint64_t(bytes) * 1000000 / std::max<uint32_t>(1, format_.nAvgBytesPerSec));
        // A block of 400 bytes at 176400 bytes per second lasts 2267 microseconds. Sleeping in
        // steps of 2 ms lets an abort end a long block early, and transfer then reports 0 frames
        // although data was filled.
        while (std::chrono::steady_clock::now() < until) {
            if (abort)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Writes a 440 Hz sine at half amplitude, the same in every channel. The phase is passed by
    // reference and advances once per frame, not per sample, so the pitch does not depend on the
    // channel count.
    void generate(uint8_t *data, size_t bytes, uint64_t &phase) {
        const size_t frames = bytes / format_.nBlockAlign;
        for (size_t i = 0; i < frames; ++i, ++phase) {
            double v = 0.5 * std::sin(2 * M_PI * 440.0 * double(phase) / format_.nSamplesPerSec);
            for (int c = 0; c < format_.nChannels; ++c) {
                // The 8-bit samples swing around 128, between 64 and 192.
                if (format_.wBitsPerSample == 8)
                    *data++ = static_cast<uint8_t>(128 + std::lround(v * 127));
                else {
                    // 16-bit samples go out low byte first, whatever the byte order of the
                    // processor.
                    auto w = static_cast<int16_t>(std::lround(v * 32767));
                    *data++ = static_cast<uint8_t>(w & 0xFF);
                    *data++ = static_cast<uint8_t>((w >> 8) & 0xFF);
                }
            }
        }
    }

    bool output_;
    PCMWAVEFORMAT format_;
    FILE *file_ = nullptr;
};

class VirtualBackend : public Backend {
public:
    const char *name() const override { return "virtual"; }
    std::vector<WaveDeviceInfo> waveDevices(bool output) override {
        return {{output ? "Virtual Output" : "Virtual Input", "virtual"}};
    }
    std::string mapperPcm(bool) override { return "virtual"; }
    MMRESULT open(bool output, const std::string &, const PCMWAVEFORMAT &format,
                  std::unique_ptr<Stream> &stream) override {
        // Rates from 1000 to 192000 are accepted, both ends included; on refusal the caller's
        // stream is left as it was.
        if (format.nSamplesPerSec < 1000 || format.nSamplesPerSec > 192000)
            return WAVERR_BADFORMAT;
        stream = std::make_unique<VirtualStream>(output, format);
        return MMSYSERR_NOERROR;
    }
    uint32_t formats(bool, const std::string &, uint16_t &channels) override {
        channels = 2;
        return 0xFFF;
    }
    std::vector<MIDIOUTCAPS> midiOut() override { return {}; }
    std::vector<MIDIINCAPS> midiIn() override { return {}; }
    std::vector<AUXCAPS> aux() override { return {}; }
};

} // namespace

std::unique_ptr<Backend> makeVirtualBackend() { return std::make_unique<VirtualBackend>(); }

// Clears earlier releases, so a new hold starts with none left over. The wake-up lets waiting
// transfers go on at once when the hold ends.
void virtualHold(bool held) {
    auto &s = state();
    {
        std::lock_guard lk(s.m);
        s.held = held;
        s.released = 0;
    }
    s.cv.notify_all();
}

// Releases add up while held. Without a hold they have no effect, and the next virtualHold
// discards them.
void virtualRelease(int buffers) {
    auto &s = state();
    {
        std::lock_guard lk(s.m);
        s.released += buffers;
    }
    s.cv.notify_all();
}

// Returns a copy made under the lock, since a stream may be appending at the same time.
std::string virtualPlayed() {
    auto &s = state();
    std::lock_guard lk(s.m);
    return s.played;
}

void virtualClearPlayed() {
    auto &s = state();
    std::lock_guard lk(s.m);
    s.played.clear();
}

// Closing the open file and clearing inputDrained make the next block start at the beginning of
// the new path, even if it is the same file again. Setting inputChosen keeps ORVEL_AUDIO_IN from
// replacing the choice.
void virtualSetInputFile(const std::string &path) {
    auto &s = state();
    std::lock_guard lk(s.m);
    if (s.input)
        std::fclose(s.input);
    s.input = nullptr;
    s.inputPath = path;
    s.inputChosen = true;
    s.inputDrained = false;
}

// Becomes true with the read that meets the end of the file, which may be one block after its last
// byte was delivered.
bool virtualInputDrained() {
    auto &s = state();
    std::lock_guard lk(s.m);
    return s.inputDrained;
}

} // namespace orvel::mm
