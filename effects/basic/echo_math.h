// The arithmetic of the echoes and of resampling over blocks of 16-bit words, without files or
// windows: the block loops of echo.cpp only move data through it.
#pragma once

#include <cstdint>

#include "effects/common/amplitude_math.h"

namespace orvel::fx {

// A word receiving an echo: w + e x fb / 100 (32-bit product, truncating toward zero), clipped.
inline int16_t mixEcho(int16_t w, int16_t e, int32_t fb) {
    const int32_t v = w + static_cast<int32_t>(e) * fb / 100;
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// dst frame i receives src frame i as its echo, for the words of the mask, in increasing order.
// The two may lie in one buffer: a source behind the destination then gives the recursive echo
// (it has already received its own), a source ahead of it the single one.
void mixFrames(int16_t *dst, const int16_t *src, long frames, const ChannelMask &mask, int32_t fb);

// Down: output frame i is the average, per channel, of input frames 2i and 2i + 1 ((a + b) / 2,
// truncating toward zero). in holds 2 x outFrames frames; out may be in.
void halveFrames(const int16_t *in, int16_t *out, long outFrames, int channels);

// Up: each input frame g gives two output frames, p + (g - p) / 2 and g, per channel, with p
// the previous input frame, carried across blocks; the first frame is its own previous one.
class Doubler {
public:
    explicit Doubler(int channels) : channels_(channels == 2 ? 2 : 1) {}
    // out holds 2 x inFrames frames and must not overlap in.
    void run(const int16_t *in, int16_t *out, long inFrames);

private:
    int channels_;
    bool started_ = false;
    int16_t previous_[2] = {0, 0};
};

} // namespace orvel::fx
