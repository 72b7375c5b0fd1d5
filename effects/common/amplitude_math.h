// The arithmetic of the amplitude effects over blocks of 16-bit words, without files or windows,
// so that it is tested on its own and the block loops only move data.
#pragma once

#include <cstdint>

namespace orvel::fx {

// Which words of a frame an effect touches: every word of a mono sound, both words of a stereo
// frame for channel choice 2, else only the chosen channel's word.
struct ChannelMask {
    int channels = 1;
    bool word[2] = {true, true};
    static ChannelMask of(int channels, int selChannel);
};

int16_t clampWord(int32_t v);

// Normalize: the peak of the scanned words as a magnitude (-32768 counts as 32768).
struct PeakScan {
    int32_t smallest = 32767;
    int32_t largest = -32767;
    // Visits count words from first in steps of stride.
    void scan(const int16_t *words, long count, long first, long stride);
    int32_t peak() const;
};

// The percentage that brings peak just below full scale: 3276800 / (peak + 1).
int32_t normalizePercent(int32_t peak);
// A quiet sound (peak below 99) asks for more than the 16-bit percentage of the scale operation
// holds. Such a sound is scaled by the same ratio without the percentage, x * 32768 / (peak + 1),
// so its peak too ends just below full scale, as the user asked for.
constexpr int32_t kLargestPercent = 32767;
inline int16_t scaleQuiet(int16_t x, int32_t peak) { return static_cast<int16_t>(static_cast<int32_t>(x) * 32768 / (peak + 1)); }

// The linear gain ramp of the fades and pans over a selection of n frames from level a to b
// (percent): S steps, the numerator moving one unit toward its end every P frames.
class GainRamp {
public:
    GainRamp(int32_t frames, int a, int b);
    int32_t steps() const { return steps_; }
    int32_t framesPerStep() const { return perStep_; }
    int32_t gain() const { return gain_; }
    // After a frame: every P frames the gain moves one unit toward its end without passing it.
    void advance();
    // For the right channel of a pan, which runs from b to a at the same pace.
    static GainRamp mirrored(int32_t frames, int a, int b);

private:
    GainRamp() = default;
    int32_t steps_ = 1, perStep_ = 1, gain_ = 0, end_ = 0, count_ = 0;
};

// x * g / S, truncating toward zero.
inline int16_t applyGain(int16_t x, int32_t g, int32_t s) { return clampWord(static_cast<int32_t>(x) * g / s); }

// A fade over frames of interleaved words, continuing the ramp across blocks.
void fadeFrames(int16_t *words, long frames, const ChannelMask &mask, GainRamp &ramp);
// A pan of stereo frames: m = (left + right) / mixDivisor, left = m x gl / S, right = m x gr / S,
// each clipped. Without halving (divisor 1) a loud mix clips where one side takes it all.
void panFrames(int16_t *words, long frames, GainRamp &left, GainRamp &right, int32_t mixDivisor = 2);

// One-pole low-pass per channel, y = y / 2 + x / 2 in double precision, kept across blocks.
struct Smoother {
    double y[2] = {0.0, 0.0};
    void run(int16_t *words, long frames, const ChannelMask &mask);
};

// Reverse: the frames of a block in place, and the exchange of a head block with a tail block
// of the same number of frames (head frame i with tail frame n - 1 - i); only the words of the
// mask move.
void reverseFrames(int16_t *words, long frames, const ChannelMask &mask);
void swapReversed(int16_t *head, int16_t *tail, long frames, const ChannelMask &mask);

} // namespace orvel::fx
