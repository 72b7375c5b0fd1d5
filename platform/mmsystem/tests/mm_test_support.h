// Helpers of the wave service tests: a collector of completions and a PCM format record.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/mmsystem/mmsystem.h"

namespace orvel::mm::test {

struct Completions {
    std::mutex m;
    std::condition_variable cv;
    std::vector<WAVEHDR *> done;
    std::vector<uint32_t> messages;

    static void callback(uintptr_t, uint32_t msg, uintptr_t instance, uintptr_t p1, uintptr_t) {
        auto *self = reinterpret_cast<Completions *>(instance);
        std::lock_guard lk(self->m);
        self->done.push_back(reinterpret_cast<WAVEHDR *>(p1));
        self->messages.push_back(msg);
        self->cv.notify_all();
    }
    // Waits (without a time limit that a test could depend on) until n buffers are back.
    void waitFor(size_t n) {
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return done.size() >= n; });
    }
    size_t count() {
        std::lock_guard lk(m);
        return done.size();
    }
};

inline PCMWAVEFORMAT pcm(uint16_t channels, uint16_t bits, uint32_t rate) {
    PCMWAVEFORMAT f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    f.wBitsPerSample = bits;
    return f;
}

} // namespace orvel::mm::test
