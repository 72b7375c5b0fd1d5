// Wide PCM and float to 16 bits. The block loops run over whole blocks of a conversion; each
// sample is read before its word is stored and words are never wider than samples, so the
// conversion can run in place.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize")
#endif

#include "wide_pcm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "smpconv.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVEL_WIDE_SHUFFLES 1
#endif

namespace smpconv {
namespace {

inline int16_t clip16(int64_t v) {
    return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

template <bool BigEndian> inline uint32_t read32(const uint8_t *p) {
    return BigEndian ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
                     : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

template <bool BigEndian> inline uint64_t read64(const uint8_t *p) {
    const uint64_t a = read32<BigEndian>(p), b = read32<BigEndian>(p + 4);
    return BigEndian ? (a << 32) | b : (b << 32) | a;
}

// Round half up, as the common 16-bit decoders of wide PCM do.
inline int16_t from32(int32_t v) { return clip16((int64_t{v} + 0x8000) >> 16); }

template <typename F> void each(const uint8_t *in, std::size_t samples, unsigned width, int16_t *out, F make) {
    // Small pieces through a local buffer: the compiler sees no overlap between in and out.
    constexpr std::size_t kPiece = 512;
    int16_t piece[kPiece];
    for (std::size_t first = 0; first < samples; first += kPiece) {
        const std::size_t n = std::min(kPiece, samples - first);
        const uint8_t *p = in + first * width;
        for (std::size_t i = 0; i < n; ++i) piece[i] = make(p + i * width);
        std::memcpy(out + first, piece, n * sizeof(int16_t));
    }
}

// Whether the words of samples at out leave the samples (of width bytes) at in alone.
inline bool apart(const uint8_t *in, std::size_t width, std::size_t samples, const int16_t *out) {
    const auto i = reinterpret_cast<std::uintptr_t>(in), o = reinterpret_cast<std::uintptr_t>(out);
    return o + 2 * samples <= i || i + width * samples <= o;
}

// Runs a conversion loop (plain, for the compiler to vectorise, with wider registers where the
// processor has them) from in to out where the two lie apart; in place, through local pieces, so
// that the loop still sees no overlap.
template <std::size_t Width, void (*Words)(const uint8_t *, std::size_t, int16_t *)>
__attribute__((always_inline)) inline void convertApart(const uint8_t *in, std::size_t samples, int16_t *out) {
    if (apart(in, Width, samples, out)) {
        Words(in, samples, out);
        return;
    }
    constexpr std::size_t kPiece = 1024;
    uint8_t bytes[Width * kPiece];
    int16_t words[kPiece];
    for (std::size_t first = 0; first < samples; first += kPiece) {
        const std::size_t n = std::min(kPiece, samples - first);
        std::memcpy(bytes, in + Width * first, Width * n);
        Words(bytes, n, words);
        std::memcpy(out + first, words, n * sizeof(int16_t));
    }
}

// 24-bit little-endian samples to words: the upper two bytes are the word and the low byte's top
// bit rounds it up (half up, as from32() does), clipped at the top.
__attribute__((always_inline)) inline void pcm24Words(const uint8_t *__restrict in, std::size_t n,
                                                      int16_t *__restrict out) {
    for (std::size_t i = 0; i < n; ++i) {
        const int32_t v = static_cast<int16_t>(in[3 * i + 1] | in[3 * i + 2] << 8) + (in[3 * i] >> 7);
        out[i] = static_cast<int16_t>(v > 32767 ? 32767 : v);
    }
}

__attribute__((target_clones("avx2", "default")))
void pcm24To16Plain(const uint8_t *in, std::size_t samples, int16_t *out) { convertApart<3, pcm24Words>(in, samples, out); }

#ifdef ORVEL_WIDE_SHUFFLES
// pcm24Words 8 samples at a time with byte shuffles: the upper two bytes make the words, the low
// bytes land in the words' high bytes, whose top bit is the rounding; a saturating add clips it
// at the top. The last few samples go the plain way.
__attribute__((target("ssse3"))) void pcm24Shuffled(const uint8_t *__restrict in, std::size_t n,
                                                    int16_t *__restrict out) {
    // Samples 0 to 5 from the 16 bytes at 3i, 5 to 7 from the 16 at 3i + 8 (-1 gives a zero byte).
    const __m128i upperA = _mm_setr_epi8(1, 2, 4, 5, 7, 8, 10, 11, 13, 14, -1, -1, -1, -1, -1, -1);
    const __m128i upperB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 8, 9, 11, 12, 14, 15);
    const __m128i lowA = _mm_setr_epi8(-1, 0, -1, 3, -1, 6, -1, 9, -1, 12, -1, 15, -1, -1, -1, -1);
    const __m128i lowB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, -1, 13);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 3 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 3 * i + 8));
        const __m128i words = _mm_or_si128(_mm_shuffle_epi8(a, upperA), _mm_shuffle_epi8(b, upperB));
        const __m128i lows = _mm_or_si128(_mm_shuffle_epi8(a, lowA), _mm_shuffle_epi8(b, lowB));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_adds_epi16(words, _mm_srli_epi16(lows, 15)));
    }
    pcm24Words(in + 3 * i, n - i, out + i);
}

// The 16 bytes at p and the 16 at p + 24, for the two halves of a wide register.
__attribute__((target("avx2"))) inline __m256i twoPieces(const uint8_t *p) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 24)), 1);
}

__attribute__((target("avx2"))) inline __m256i both(__m128i m) { return _mm256_broadcastsi128_si256(m); }

// The same 16 at a time, two groups of 8 in the two halves of the wider registers.
__attribute__((target("avx2"))) void pcm24Wide(const uint8_t *__restrict in, std::size_t n, int16_t *__restrict out) {
    const __m256i upperA = both(_mm_setr_epi8(1, 2, 4, 5, 7, 8, 10, 11, 13, 14, -1, -1, -1, -1, -1, -1));
    const __m256i upperB = both(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 8, 9, 11, 12, 14, 15));
    const __m256i lowA = both(_mm_setr_epi8(-1, 0, -1, 3, -1, 6, -1, 9, -1, 12, -1, 15, -1, -1, -1, -1));
    const __m256i lowB = both(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, -1, 13));
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a = twoPieces(in + 3 * i), b = twoPieces(in + 3 * i + 8);
        const __m256i words = _mm256_or_si256(_mm256_shuffle_epi8(a, upperA), _mm256_shuffle_epi8(b, upperB));
        const __m256i lows = _mm256_or_si256(_mm256_shuffle_epi8(a, lowA), _mm256_shuffle_epi8(b, lowB));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_adds_epi16(words, _mm256_srli_epi16(lows, 15)));
    }
    pcm24Shuffled(in + 3 * i, n - i, out + i);
}

__attribute__((target("ssse3"))) void pcm24To16Shuffled(const uint8_t *in, std::size_t samples, int16_t *out) {
    convertApart<3, pcm24Shuffled>(in, samples, out);
}

__attribute__((target("avx2"))) void pcm24To16Wide(const uint8_t *in, std::size_t samples, int16_t *out) {
    convertApart<3, pcm24Wide>(in, samples, out);
}

bool haveShuffles() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

bool haveWide() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

void pcm24To16(const uint8_t *in, std::size_t samples, int16_t *out) {
#ifdef ORVEL_WIDE_SHUFFLES
    if (haveWide()) return pcm24To16Wide(in, samples, out);
    if (haveShuffles()) return pcm24To16Shuffled(in, samples, out);
#endif
    pcm24To16Plain(in, samples, out);
}

// The float loop's compares may not trap, or GCC keeps them as branches and the loop scalar;
// the values are the same either way.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-trapping-math")
#endif

// Floats to words as floatTo16() does (NaN to 0, clip, round to nearest with ties to even), but
// in float: scaling by 32768 is exact, clipping first gives the same word, and adding 1.5 x 2^23
// rounds to an integer where floats step by one (the default rounding, ties to even), whose bits
// less those of 1.5 x 2^23 are the word.
template <bool BigEndian>
__attribute__((always_inline)) inline void floatWords(const uint8_t *__restrict in, std::size_t n,
                                                      int16_t *__restrict out) {
    constexpr float kMagic = 12582912.0f; // 1.5 x 2^23
    constexpr int32_t kMagicBits = 0x4B400000;
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t b;
        std::memcpy(&b, in + 4 * i, sizeof b);
        if (BigEndian) b = __builtin_bswap32(b);
        float x;
        std::memcpy(&x, &b, sizeof x);
        x *= 32768.0f;
        x = x == x ? x : 0.0f;
        x = x < -32768.0f ? -32768.0f : x;
        x = x > 32767.0f ? 32767.0f : x;
        const float y = x + kMagic;
        int32_t r;
        std::memcpy(&r, &y, sizeof r);
        out[i] = static_cast<int16_t>(r - kMagicBits);
    }
}

#ifdef __SSE2__
// Little-endian floats as floatWords does, 8 at a time in vector registers: NaN masked to 0,
// clipped in float, then converted with the default rounding (to nearest, ties to even), as the
// plain loop rounds. The last few go the plain way.
void floatLeVectors(const uint8_t *__restrict in, std::size_t n, int16_t *__restrict out) {
    const __m128 scale = _mm_set1_ps(32768.0f), bottom = _mm_set1_ps(-32768.0f), top = _mm_set1_ps(32767.0f);
    const auto word = [&](__m128 x) {
        x = _mm_mul_ps(x, scale);
        x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
        return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(x, bottom), top));
    };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i a = word(_mm_loadu_ps(reinterpret_cast<const float *>(in + 4 * i)));
        const __m128i b = word(_mm_loadu_ps(reinterpret_cast<const float *>(in + 4 * i + 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packs_epi32(a, b));
    }
    floatWords<false>(in + 4 * i, n - i, out + i);
}

// 8 floats at p to 32-bit words, as floatLeVectors does.
__attribute__((target("avx2"))) inline __m256i wideWords(const uint8_t *p) {
    __m256 x = _mm256_mul_ps(_mm256_loadu_ps(reinterpret_cast<const float *>(p)), _mm256_set1_ps(32768.0f));
    x = _mm256_and_ps(x, _mm256_cmp_ps(x, x, _CMP_ORD_Q));
    return _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f)));
}

// The same 16 at a time in the wider registers, where the processor has them.
__attribute__((target("avx2"))) void floatLeWide(const uint8_t *__restrict in, std::size_t n, int16_t *__restrict out) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a = wideWords(in + 4 * i), b = wideWords(in + 4 * i + 32);
        // The pack works within each half: put the quarters back in order.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), words);
    }
    floatLeVectors(in + 4 * i, n - i, out + i);
}

__attribute__((target("avx2"))) void float32LeTo16Wide(const uint8_t *in, std::size_t samples, int16_t *out) {
    convertApart<4, floatLeWide>(in, samples, out);
}

void float32LeTo16(const uint8_t *in, std::size_t samples, int16_t *out) {
#ifdef ORVEL_WIDE_SHUFFLES
    if (haveWide()) return float32LeTo16Wide(in, samples, out);
#endif
    convertApart<4, floatLeVectors>(in, samples, out);
}
#else
// One clone set per byte order: the loop above is inlined into each, so it is built for every
// target (some compilers take no clones of a template).
__attribute__((target_clones("avx2", "default")))
void float32LeTo16(const uint8_t *in, std::size_t samples, int16_t *out) {
    convertApart<4, floatWords<false>>(in, samples, out);
}
#endif
__attribute__((target_clones("avx2", "default")))
void float32BeTo16(const uint8_t *in, std::size_t samples, int16_t *out) {
    convertApart<4, floatWords<true>>(in, samples, out);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

constexpr std::array<int16_t, 256> makeAlawTable() {
    std::array<int16_t, 256> t{};
    for (int code = 0; code < 256; ++code) {
        const int a = code ^ 0x55;
        int v = (a & 0x0F) << 4;
        const int segment = (a & 0x70) >> 4;
        if (segment == 0) v += 8;
        else v = (v + 0x108) << (segment - 1);
        t[static_cast<std::size_t>(code)] = static_cast<int16_t>((a & 0x80) ? v : -v);
    }
    return t;
}
constexpr std::array<int16_t, 256> kAlawTable = makeAlawTable();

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

int16_t roundTo16(int64_t value, unsigned bits) {
    if (bits <= 16) return clip16(value << (16 - bits));
    const unsigned shift = bits - 16;
    return clip16((value + (int64_t{1} << (shift - 1))) >> shift);
}

int16_t floatTo16(double value) {
    if (!(value == value)) return 0; // NaN
    const double scaled = std::nearbyint(value * 32768.0);
    return static_cast<int16_t>(scaled >= 32767.0 ? 32767 : scaled <= -32768.0 ? -32768 : scaled);
}

void widePcmTo16(uint16_t format, const uint8_t *in, std::size_t samples, int16_t *out) {
    switch (format) {
    case SMP_FMT_24BIT_SIGNED: pcm24To16(in, samples, out); break;
    case SMP_FMT_24BIT_SIGNED_BE:
        each(in, samples, 3, out, [](const uint8_t *p) { return clip16(static_cast<int16_t>(p[1] | p[0] << 8) + (p[2] >> 7)); });
        break;
    case SMP_FMT_32BIT_SIGNED:
        each(in, samples, 4, out, [](const uint8_t *p) { return from32(static_cast<int32_t>(read32<false>(p))); });
        break;
    case SMP_FMT_32BIT_SIGNED_BE:
        each(in, samples, 4, out, [](const uint8_t *p) { return from32(static_cast<int32_t>(read32<true>(p))); });
        break;
    case SMP_FMT_FLOAT32: float32LeTo16(in, samples, out); break;
    case SMP_FMT_FLOAT32_BE: float32BeTo16(in, samples, out); break;
    case SMP_FMT_FLOAT64:
    case SMP_FMT_FLOAT64_BE: {
        const bool big = format == SMP_FMT_FLOAT64_BE;
        each(in, samples, 8, out, [big](const uint8_t *p) {
            const uint64_t bits = big ? read64<true>(p) : read64<false>(p);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return floatTo16(d);
        });
        break;
    }
    default: break;
    }
}

int16_t alawDecode(uint8_t code) { return kAlawTable[code]; }

} // namespace smpconv
