/*
 * Does the per-word arithmetic on interleaved 16-bit frames: mixing an echo source into a
 * destination, averaging frame pairs, and interpolating midpoints, where only the doubling carries
 * state between blocks.
 */
#include "echo_math.h"

namespace orvel::fx {

void mixFrames(int16_t *dst, const int16_t *src, long frames, const ChannelMask &mask, int32_t fb) {
    const int c = mask.channels;
    if (c == 1 || (mask.word[0] && mask.word[1])) {
        const long words = frames * c;
        // Ascending order matters when the buffers overlap: with src behind dst, later words read
        // sources already mixed, which makes the echo recursive.
        for (long i = 0; i < words; ++i)
            dst[i] = mixEcho(dst[i], src[i], fb);
        return;
    }
    const long first = mask.word[0] ? 0 : 1;
    for (long i = first; i < frames * 2; i += 2)
        dst[i] = mixEcho(dst[i], src[i], fb);
}

void halveFrames(const int16_t *in, int16_t *out, long outFrames, int channels) {
    if (channels == 2) {
        for (long i = 0; i < outFrames; ++i) {
            // The sum is formed in int, so it cannot overflow; division truncates toward zero, so
            // -3 and 0 give -1.
            out[2 * i] = static_cast<int16_t>((in[4 * i] + in[4 * i + 2]) / 2);
            out[2 * i + 1] = static_cast<int16_t>((in[4 * i + 1] + in[4 * i + 3]) / 2);
        }
        return;
    }
    for (long i = 0; i < outFrames; ++i)
        out[i] = static_cast<int16_t>((in[2 * i] + in[2 * i + 1]) / 2);
}

void Doubler::run(const int16_t *in, int16_t *out, long inFrames) {
    const int c = channels_;
    // The first frame serves as its own predecessor, so the output starts at its value; later
    // blocks continue from the last frame seen.
    if (!started_ && inFrames > 0) {
        for (int ch = 0; ch < c; ++ch)
            previous_[ch] = in[ch];
        started_ = true;
    }
    for (long i = 0; i < inFrames; ++i)
        for (int ch = 0; ch < c; ++ch) {
            const int32_t p = previous_[ch], g = in[i * c + ch];
            // Midpoint first, then the input frame: 100 followed by 200 writes 150, 200.
            out[2 * i * c + ch] = static_cast<int16_t>(p + (g - p) / 2);
            out[(2 * i + 1) * c + ch] = static_cast<int16_t>(g);
            previous_[ch] = static_cast<int16_t>(g);
        }
}

} // namespace orvel::fx
