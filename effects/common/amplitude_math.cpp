/*
 * Integer arithmetic for gain, pan, smoothing, reversal and peak measurement over 16-bit words in
 * memory. A ChannelMask decides which words of an interleaved frame may change, and a GainRamp
 * supplies the numerator that the fade and pan loops apply before advancing it once per frame. The
 * ramp, the Smoother and the PeakScan carry their state from call to call, so consecutive blocks
 * must go through the same object, in order, to give the result of one long run.
 */
#include "effects/common/amplitude_math.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace orvel::fx {

ChannelMask ChannelMask::of(int channels, int selChannel) {
    ChannelMask m;
    m.channels = channels == 2 ? 2 : 1;
    if (m.channels == 2 && (selChannel == 0 || selChannel == 1)) {
        m.word[0] = selChannel == 0;
        m.word[1] = selChannel == 1;
    }
    return m;
}

int16_t clampWord(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

void PeakScan::scan(const int16_t *words, long count, long first, long stride) {
    int32_t lo = smallest, hi = largest;
    for (long i = first; i < count; i += stride) {
        lo = std::min<int32_t>(lo, words[i]);
        hi = std::max<int32_t>(hi, words[i]);
    }
    smallest = lo;
    largest = hi;
}

int32_t PeakScan::peak() const { return std::max(std::abs(smallest), std::abs(largest)); }

// Adding 1 avoids a division by zero for silence and keeps the scaled peak under 32768: peak 32768
// gives 3276800 / 32769 = 99 percent.
int32_t normalizePercent(int32_t peak) { return 3276800 / (std::max(peak, 0) + 1); }

GainRamp::GainRamp(int32_t frames, int a, int b) {
    // Below 512 frames there is one step per frame; zero or negative counts give 1, which keeps
    // the divisions by steps_ defined.
    steps_ = frames >= 1024 ? 1024 : frames >= 512 ? 512 : std::max<int32_t>(frames, 1);
    const int d = std::abs(b - a);
    // The integer division can bring the ramp to its end early, where it then holds: 5000 frames
    // from 100 to 0 give 5000 / 1024 = 4 frames per step, so the gain is 0 after 4096 frames.
    perStep_ = frames / steps_;
    if (d > 0)
        perStep_ = perStep_ * 100 / d;
    perStep_ = std::max<int32_t>(perStep_, 1);
    gain_ = steps_ * a / 100;
    end_ = steps_ * b / 100;
}

GainRamp GainRamp::mirrored(int32_t frames, int a, int b) { return GainRamp(frames, b, a); }

void GainRamp::advance() {
    if (++count_ < perStep_)
        return;
    count_ = 0;
    if (gain_ < end_)
        ++gain_;
    else if (gain_ > end_)
        --gain_;
}

void fadeFrames(int16_t *words, long frames, const ChannelMask &mask, GainRamp &ramp) {
    const int c = mask.channels;
    const int32_t s = ramp.steps();
    for (long f = 0; f < frames; ++f) {
        int16_t *frame = words + f * c;
        for (int ch = 0; ch < c; ++ch)
            if (mask.word[ch])
                frame[ch] = applyGain(frame[ch], ramp.gain(), s);
        ramp.advance();
    }
}

void panFrames(int16_t *words, long frames, GainRamp &left, GainRamp &right, int32_t mixDivisor) {
    // The left ramp's step count divides both sides, so both ramps must be built for the same
    // number of frames.
    const int32_t s = left.steps();
    for (long f = 0; f < frames; ++f) {
        int16_t *frame = words + 2 * f;
        const int32_t m = (static_cast<int32_t>(frame[0]) + frame[1]) / mixDivisor;
        frame[0] = clampWord(m * left.gain() / s);
        frame[1] = clampWord(m * right.gain() / s);
        left.advance();
        right.advance();
    }
}

void Smoother::run(int16_t *words, long frames, const ChannelMask &mask) {
    const int c = mask.channels;
    for (long f = 0; f < frames; ++f)
        for (int ch = 0; ch < c; ++ch)
            if (mask.word[ch]) {
                int16_t &w = words[f * c + ch];
                // The state keeps its fraction and only the stored word is truncated: after 875,
                // an input of 1000 gives 937.5, stored as 937, and the next result is 968.75.
                y[ch] = 0.5 * y[ch] + 0.5 * w;
                w = static_cast<int16_t>(y[ch]); // truncates toward zero
            }
}

void reverseFrames(int16_t *words, long frames, const ChannelMask &mask) {
    const int c = mask.channels;
    for (long j = 0, i = frames - 1; j < i; ++j, --i)
        for (int ch = 0; ch < c; ++ch)
            if (mask.word[ch])
                std::swap(words[j * c + ch], words[i * c + ch]);
}

// The two blocks must not overlap: with head equal to tail, each pair would be swapped twice and
// end where it began.
void swapReversed(int16_t *head, int16_t *tail, long frames, const ChannelMask &mask) {
    const int c = mask.channels;
    if (c == 1 || (mask.word[0] && mask.word[1])) {
        // Every word moves: a straight word loop the compiler can keep simple.
        for (long i = 0; i < frames; ++i)
            for (int ch = 0; ch < c; ++ch)
                std::swap(head[i * c + ch], tail[(frames - 1 - i) * c + ch]);
        return;
    }
    const int ch = mask.word[0] ? 0 : 1;
    for (long i = 0; i < frames; ++i)
        std::swap(head[i * c + ch], tail[(frames - 1 - i) * c + ch]);
}

} // namespace orvel::fx
