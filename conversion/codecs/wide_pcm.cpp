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

// 24-bit samples to words: the upper two bytes are the word and the low byte's top bit rounds it
// up (half up, as from32() does), clipped at the top. In either byte order the word's low byte is
// the middle one.
constexpr int highByte(bool bigEndian) { return bigEndian ? 0 : 2; }
constexpr int roundingByte(bool bigEndian) { return bigEndian ? 2 : 0; }

template <bool BigEndian>
__attribute__((always_inline)) inline void pcm24Words(const uint8_t *__restrict in, std::size_t n,
                                                      int16_t *__restrict out) {
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t *p = in + 3 * i;
        const int32_t v = static_cast<int16_t>(p[1] | p[highByte(BigEndian)] << 8) + (p[roundingByte(BigEndian)] >> 7);
        out[i] = static_cast<int16_t>(v > 32767 ? 32767 : v);
    }
}

__attribute__((target_clones("avx2", "default")))
void pcm24LeTo16Plain(const uint8_t *in, std::size_t samples, int16_t *out) {
    convertApart<3, pcm24Words<false>>(in, samples, out);
}

#ifdef ORVEL_WIDE_SHUFFLES
// Byte shuffles that build 8 words from the 24 bytes of 8 samples, loaded as the 16 at 0 (A) and
// the 16 at 8 (B): the words' bytes, and the rounding bytes in the words' high bytes. Each output
// byte comes from A where it can, else from B; -1 gives a zero byte.
struct Pcm24Shuffles {
    int8_t wordA[16], wordB[16], roundA[16], roundB[16];
};

constexpr Pcm24Shuffles pcm24Shuffles(bool bigEndian) {
    Pcm24Shuffles m{};
    for (int k = 0; k < 16; ++k) m.wordA[k] = m.wordB[k] = m.roundA[k] = m.roundB[k] = -1;
    const auto place = [](int8_t *a, int8_t *b, int at, int byte) {
        if (byte < 16) a[at] = static_cast<int8_t>(byte);
        else b[at] = static_cast<int8_t>(byte - 8);
    };
    for (int j = 0; j < 8; ++j) {
        place(m.wordA, m.wordB, 2 * j, 3 * j + 1);
        place(m.wordA, m.wordB, 2 * j + 1, 3 * j + highByte(bigEndian));
        place(m.roundA, m.roundB, 2 * j + 1, 3 * j + roundingByte(bigEndian));
    }
    return m;
}
constexpr Pcm24Shuffles kPcm24Shuffles[2] = {pcm24Shuffles(false), pcm24Shuffles(true)};

inline __m128i shuffleOf(const int8_t *m) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(m)); }

// pcm24Words 8 samples at a time: the rounding bit is the top of each word's high byte after the
// shuffle, and a saturating add clips it at the top. The last few samples go the plain way.
template <bool BigEndian>
__attribute__((target("ssse3"))) void pcm24Shuffled(const uint8_t *__restrict in, std::size_t n,
                                                    int16_t *__restrict out) {
    const Pcm24Shuffles &m = kPcm24Shuffles[BigEndian];
    const __m128i wordA = shuffleOf(m.wordA), wordB = shuffleOf(m.wordB);
    const __m128i roundA = shuffleOf(m.roundA), roundB = shuffleOf(m.roundB);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 3 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 3 * i + 8));
        const __m128i words = _mm_or_si128(_mm_shuffle_epi8(a, wordA), _mm_shuffle_epi8(b, wordB));
        const __m128i rounding = _mm_or_si128(_mm_shuffle_epi8(a, roundA), _mm_shuffle_epi8(b, roundB));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_adds_epi16(words, _mm_srli_epi16(rounding, 15)));
    }
    pcm24Words<BigEndian>(in + 3 * i, n - i, out + i);
}

// The 16 bytes at p and the 16 at p + 24, for the two halves of a wide register.
__attribute__((target("avx2"))) inline __m256i twoPieces(const uint8_t *p) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 24)), 1);
}

__attribute__((target("avx2"))) inline __m256i wideShuffleOf(const int8_t *m) {
    return _mm256_broadcastsi128_si256(shuffleOf(m));
}

// The same 16 at a time, two groups of 8 in the two halves of the wider registers.
template <bool BigEndian>
__attribute__((target("avx2"))) void pcm24Wide(const uint8_t *__restrict in, std::size_t n, int16_t *__restrict out) {
    const Pcm24Shuffles &m = kPcm24Shuffles[BigEndian];
    const __m256i wordA = wideShuffleOf(m.wordA), wordB = wideShuffleOf(m.wordB);
    const __m256i roundA = wideShuffleOf(m.roundA), roundB = wideShuffleOf(m.roundB);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a = twoPieces(in + 3 * i), b = twoPieces(in + 3 * i + 8);
        const __m256i words = _mm256_or_si256(_mm256_shuffle_epi8(a, wordA), _mm256_shuffle_epi8(b, wordB));
        const __m256i rounding = _mm256_or_si256(_mm256_shuffle_epi8(a, roundA), _mm256_shuffle_epi8(b, roundB));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i),
                            _mm256_adds_epi16(words, _mm256_srli_epi16(rounding, 15)));
    }
    pcm24Shuffled<BigEndian>(in + 3 * i, n - i, out + i);
}

template <bool BigEndian>
__attribute__((target("ssse3"))) void pcm24To16Shuffled(const uint8_t *in, std::size_t samples, int16_t *out) {
    convertApart<3, pcm24Shuffled<BigEndian>>(in, samples, out);
}

template <bool BigEndian>
__attribute__((target("avx2"))) void pcm24To16Wide(const uint8_t *in, std::size_t samples, int16_t *out) {
    convertApart<3, pcm24Wide<BigEndian>>(in, samples, out);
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

template <bool BigEndian> void pcm24To16(const uint8_t *in, std::size_t samples, int16_t *out) {
#ifdef ORVEL_WIDE_SHUFFLES
    if (haveWide()) return pcm24To16Wide<BigEndian>(in, samples, out);
    if (haveShuffles()) return pcm24To16Shuffled<BigEndian>(in, samples, out);
#endif
    if (BigEndian) convertApart<3, pcm24Words<true>>(in, samples, out);
    else pcm24LeTo16Plain(in, samples, out);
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
    case SMP_FMT_24BIT_SIGNED: pcm24To16<false>(in, samples, out); break;
    case SMP_FMT_24BIT_SIGNED_BE: pcm24To16<true>(in, samples, out); break;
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
