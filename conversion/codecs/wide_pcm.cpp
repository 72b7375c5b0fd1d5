// Wider PCM and floating-point samples to the 16-bit working form.
#include <algorithm>
#include <cstring>

#include "codecs.h"
#include "smpconv.h"

namespace smpconv {
namespace {

inline int16_t clip16(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v); }

// Rounds half up: the step between two words lands on the upper one.
inline int16_t from32(int64_t v) { return clip16(static_cast<int32_t>((v + 0x8000) >> 16)); }

template <typename F> inline int16_t fromFloat(F x) {
    F v = x * F(32768);
    // NaN fails both comparisons and gives 0.
    if (v >= F(32767)) return 32767;
    if (v >= F(-32768)) return static_cast<int16_t>(__builtin_lrint(v));
    return v < F(0) ? int16_t{-32768} : int16_t{0};
}

inline uint32_t le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
inline uint32_t be32(const uint8_t *p) { return p[3] | p[2] << 8 | p[1] << 16 | uint32_t{p[0]} << 24; }
inline uint64_t le64(const uint8_t *p) { return le32(p) | uint64_t{le32(p + 4)} << 32; }
inline uint64_t be64(const uint8_t *p) { return be32(p + 4) | uint64_t{be32(p)} << 32; }

// Narrows through a small local buffer a piece at a time: the compiler then sees no overlap of
// input and output (which share the block buffer) and can keep the loop tight. A piece is read
// whole before it is stored, and the output never reaches the input of a later piece.
template <typename Make> inline void each(const uint8_t *in, std::size_t samples, unsigned width, int16_t *out, Make make) {
    constexpr std::size_t kPiece = 1024;
    int16_t piece[kPiece];
    for (std::size_t first = 0; first < samples; first += kPiece) {
        const std::size_t n = std::min(kPiece, samples - first);
        const uint8_t *p = in + first * width;
        for (std::size_t i = 0; i < n; ++i) piece[i] = make(p + i * width);
        std::memcpy(out + first, piece, n * sizeof(int16_t));
    }
}

} // namespace

unsigned widePcmBytes(uint16_t format) {
    switch (format) {
    case SMP_FMT_24BIT_SIGNED:
    case SMP_FMT_24BIT_SIGNED_BE: return 3;
    case SMP_FMT_32BIT_SIGNED:
    case SMP_FMT_32BIT_SIGNED_BE:
    case SMP_FMT_FLOAT32:
    case SMP_FMT_FLOAT32_BE: return 4;
    case SMP_FMT_FLOAT64:
    case SMP_FMT_FLOAT64_BE: return 8;
    default: return 0;
    }
}

void widePcmTo16(uint16_t format, const uint8_t *in, std::size_t samples, int16_t *out) {
    switch (format) {
    // The upper two bytes are the word; the low byte's top bit rounds it up.
    case SMP_FMT_24BIT_SIGNED:
        each(in, samples, 3, out, [](const uint8_t *p) {
            return clip16(static_cast<int16_t>(p[1] | p[2] << 8) + (p[0] >> 7));
        });
        break;
    case SMP_FMT_24BIT_SIGNED_BE:
        each(in, samples, 3, out, [](const uint8_t *p) {
            return clip16(static_cast<int16_t>(p[1] | p[0] << 8) + (p[2] >> 7));
        });
        break;
    case SMP_FMT_32BIT_SIGNED:
        each(in, samples, 4, out, [](const uint8_t *p) { return from32(static_cast<int32_t>(le32(p))); });
        break;
    case SMP_FMT_32BIT_SIGNED_BE:
        each(in, samples, 4, out, [](const uint8_t *p) { return from32(static_cast<int32_t>(be32(p))); });
        break;
    case SMP_FMT_FLOAT32:
    case SMP_FMT_FLOAT32_BE: {
        const bool big = format == SMP_FMT_FLOAT32_BE;
        each(in, samples, 4, out, [big](const uint8_t *p) {
            const uint32_t bits = big ? be32(p) : le32(p);
            float x;
            std::memcpy(&x, &bits, 4);
            return fromFloat(x);
        });
        break;
    }
    case SMP_FMT_FLOAT64:
    case SMP_FMT_FLOAT64_BE: {
        const bool big = format == SMP_FMT_FLOAT64_BE;
        each(in, samples, 8, out, [big](const uint8_t *p) {
            const uint64_t bits = big ? be64(p) : le64(p);
            double x;
            std::memcpy(&x, &bits, 8);
            return fromFloat(x);
        });
        break;
    }
    default: break;
    }
}

} // namespace smpconv
