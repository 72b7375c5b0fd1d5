// Microsoft ADPCM in the standard WAVE block layout: per block a header of predictor indices,
// deltas, sample 1 and sample 2 for every channel, then 4-bit codes, high nibble first, with the
// channels interleaved.
#include "codec_state.h"
#include "codecs.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVEL_MS_ADPCM_LANES 1
#endif

#include "platform/endian.h"

namespace smpconv {
namespace {

constexpr int32_t kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                     768, 614, 512, 409, 307, 230, 230, 230};
// A code's signed value.
constexpr int32_t kSigned[16] = {0, 1, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2, -1};
// A damaged stream of extreme codes would otherwise grow the delta past 32 bits.
constexpr int32_t kMaxDelta = INT32_MAX / 768;
// Pairs a format can hold; a count above it in a file is not trusted further.
constexpr unsigned kMaxCoefs = sizeof(MsAdpcmFormat::coef) / sizeof(MsAdpcmFormat::coef[0]);

struct Channel {
    int32_t coef1 = 0;
    int32_t coef2 = 0;
    int32_t delta = 16;
    int32_t sample1 = 0; // newer
    int32_t sample2 = 0; // older
};

inline int32_t predict(const Channel &c) {
    // Coefficients from a file may be any 16-bit values: sum in 64 bits, the result fits 32.
    return static_cast<int32_t>((int64_t{c.sample1} * c.coef1 + int64_t{c.sample2} * c.coef2) >> 8);
}

// Reconstructs the sample of code n (-8..7) and moves the channel on; the decoder's step.
inline int32_t advance(Channel &c, int32_t prediction, int32_t n) {
    const int32_t v = std::clamp(prediction + n * c.delta, -32768, 32767);
    c.delta = std::clamp((c.delta * kAdaptation[n & 15]) >> 8, 16, kMaxDelta);
    c.sample2 = c.sample1;
    c.sample1 = v;
    return v;
}

inline int32_t encodeCode(const Channel &c, int32_t prediction, int32_t sample) {
    return std::clamp((sample - prediction) / c.delta, -8, 7);
}

unsigned usableCoefs(const MsAdpcmFormat &f) { return std::min<unsigned>(f.numCoef, kMaxCoefs); }

bool channelsSupported(const MsAdpcmFormat &f) {
    return f.channels >= 1 && f.channels <= kMsAdpcmMaxChannels;
}

// Frames per block as the encoder writes them: never more than the block align can carry. Below
// 2 the format cannot be encoded.
std::size_t encodeFramesPerBlock(const MsAdpcmFormat &f) {
    const std::size_t h = f.channels;
    if (!channelsSupported(f) || usableCoefs(f) == 0 || f.blockAlign < 7 * h)
        return 0;
    return std::min<std::size_t>(f.samplesPerBlock, 2 + (f.blockAlign - 7 * h) * 2 / h);
}

// Initial delta of a block: a quarter of the mean error of the first predictions, at least 16.
// Blocks of fewer than five frames average what they have.
int32_t initialDelta(const int16_t *in, std::size_t h, std::size_t frames, int32_t coef1, int32_t coef2) {
    const std::size_t terms = std::min<std::size_t>(frames, 5) - 2;
    if (terms == 0)
        return 16;
    int64_t sum = 0;
    for (std::size_t t = 0; t < terms; ++t) {
        const int64_t older = in[t * h], newer = in[(t + 1) * h], actual = in[(t + 2) * h];
        const int64_t p = (newer * coef1 + older * coef2) >> 8;
        sum += p > actual ? p - actual : actual - p;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(sum / (4 * static_cast<int64_t>(terms)), 16, 32767));
}

// Squared reconstruction errors of one channel over a block (samples strided by h) for several
// trial states at once: the trials are independent, so their steps overlap in the processor.
void blockErrors(Channel *trials, std::size_t n, const int16_t *in, std::size_t h, std::size_t frames,
                 int64_t *errors) {
    for (std::size_t t = 0; t < n; ++t)
        errors[t] = 0;
    for (std::size_t i = 2; i < frames; ++i) {
        const int32_t s = in[i * h];
        for (std::size_t t = 0; t < n; ++t) {
            const int32_t p = predict(trials[t]);
            const int64_t diff = advance(trials[t], p, encodeCode(trials[t], p, s)) - s;
            errors[t] += diff * diff / 128;
        }
    }
}

// The codes of one mono or stereo block, a byte at a time (high nibble first); each byte is read
// before its two samples are stored. The channels are the function's own copies, so that their
// state stays in registers rather than going through memory at every sample.
template <bool Stereo>
void decodeCodes(Channel first, Channel second, const uint8_t *codes, std::size_t count, int16_t *o) {
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const unsigned b = codes[i >> 1];
        o[i] = static_cast<int16_t>(advance(first, predict(first), kSigned[b >> 4]));
        Channel &next = Stereo ? second : first;
        o[i + 1] = static_cast<int16_t>(advance(next, predict(next), kSigned[b & 15]));
    }
    if (i < count)
        o[i] = static_cast<int16_t>(advance(first, predict(first), kSigned[codes[i >> 1] >> 4]));
}

// Reads a block header into its channels and stores the first two frames; returns the samples
// stored.
std::size_t startBlock(const MsAdpcmFormat &f, unsigned numCoef, const uint8_t *block, Channel *ch, int16_t *out) {
    const std::size_t h = f.channels;
    for (std::size_t c = 0; c < h; ++c) {
        // A damaged index takes the first pair rather than losing the rest of the file.
        const unsigned index = block[c] < numCoef ? block[c] : 0;
        ch[c].coef1 = f.coef[index][0];
        ch[c].coef2 = f.coef[index][1];
        ch[c].delta = static_cast<int16_t>(orvel::getLE16(block + h + 2 * c));
        ch[c].sample1 = static_cast<int16_t>(orvel::getLE16(block + 3 * h + 2 * c));
        ch[c].sample2 = static_cast<int16_t>(orvel::getLE16(block + 5 * h + 2 * c));
    }
    for (std::size_t c = 0; c < h; ++c)
        out[c] = static_cast<int16_t>(ch[c].sample2);
    for (std::size_t c = 0; c < h; ++c)
        out[h + c] = static_cast<int16_t>(ch[c].sample1);
    return 2 * h;
}

// Whether the processor has the vector steps below.
bool haveLanes() {
#ifdef ORVEL_MS_ADPCM_LANES
    static const bool have = __builtin_cpu_supports("sse4.1");
    return have;
#else
    return false;
#endif
}

// A lane's two coefficients in 16-bit halves go through one multiply-add, whose sum does not fit
// when both are -32768.
bool fitsLane(int32_t coef1, int32_t coef2) { return coef1 != -32768 || coef2 != -32768; }

// Channels decoded side by side in vector lanes: 8 mono blocks or 4 stereo ones, and the most
// bytes of them copied aside at once.
constexpr std::size_t kLanes = 8;
constexpr std::size_t kAsideBytes = 16384;

#ifdef ORVEL_MS_ADPCM_LANES
// Four channels' states in 32-bit vector lanes. Each lane holds its two samples as 16-bit halves
// (sample 1 low) beside its two coefficients, so that one multiply-add forms the prediction
// (every lane must pass fitsLane). The clamps and the delta's product are the scalar step's.
struct Lanes {
    __m128i pair, coef, delta;
};

__attribute__((target("sse4.1"))) inline Lanes loadLanes(const Channel &a, const Channel &b, const Channel &c,
                                                          const Channel &d) {
    const auto w = [](int32_t v) { return static_cast<int16_t>(v); };
    return {_mm_setr_epi16(w(a.sample1), w(a.sample2), w(b.sample1), w(b.sample2), w(c.sample1), w(c.sample2),
                           w(d.sample1), w(d.sample2)),
            _mm_setr_epi16(w(a.coef1), w(a.coef2), w(b.coef1), w(b.coef2), w(c.coef1), w(c.coef2), w(d.coef1),
                           w(d.coef2)),
            _mm_setr_epi32(a.delta, b.delta, c.delta, d.delta)};
}

__attribute__((target("sse4.1"))) inline __m128i predictLanes(const Lanes &l) {
    return _mm_srai_epi32(_mm_madd_epi16(l.pair, l.coef), 8);
}

// advance() in every lane; returns the new samples.
__attribute__((target("sse4.1"))) inline __m128i advanceLanes(Lanes &l, __m128i prediction, __m128i code,
                                                              __m128i adapt) {
    const __m128i sample = _mm_max_epi32(
        _mm_min_epi32(_mm_add_epi32(prediction, _mm_mullo_epi32(code, l.delta)), _mm_set1_epi32(32767)),
        _mm_set1_epi32(-32768));
    l.delta = _mm_max_epi32(_mm_min_epi32(_mm_srai_epi32(_mm_mullo_epi32(l.delta, adapt), 8), _mm_set1_epi32(kMaxDelta)),
                            _mm_set1_epi32(16));
    l.pair = _mm_blend_epi16(_mm_slli_epi32(l.pair, 16), sample, 0x55);
    return sample;
}

// The adaptation table as two byte lookups, its values' low and high bytes by code. A lane's
// index sits in its lowest byte and its other three bytes look up nothing (zero).
struct AdaptationBytes {
    uint8_t low[16], high[16];
};
constexpr AdaptationBytes makeAdaptationBytes() {
    AdaptationBytes t{};
    for (int k = 0; k < 16; ++k) {
        t.low[k] = static_cast<uint8_t>(kAdaptation[k] & 255);
        t.high[k] = static_cast<uint8_t>(kAdaptation[k] >> 8);
    }
    return t;
}
constexpr AdaptationBytes kAdaptationBytes = makeAdaptationBytes();

// Spreads the codes of steps first to first + n out for the lanes, 8 bytes a step, lane k's code
// in byte k (see decodeLanes): 16 steps at a time with byte shuffles, the rest one by one.
template <bool Stereo>
__attribute__((target("sse4.1"))) void spreadCodes(const uint8_t *codes, std::size_t bytesPerBlock, std::size_t first,
                                                   std::size_t n, uint8_t *spread) {
    const __m128i low = _mm_set1_epi8(15);
    // A block's 16 codes from step s in step order, as bytes.
    const auto blockCodes = [&](std::size_t block, std::size_t s, __m128i &lower, __m128i &upper) {
        // Stereo, a byte is a frame (left high, right low); mono, two steps (high first).
        const __m128i v = Stereo ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(codes + block * bytesPerBlock + s))
                                 : _mm_loadl_epi64(reinterpret_cast<const __m128i *>(codes + block * bytesPerBlock + s / 2));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low), lowNibbles = _mm_and_si128(v, low);
        lower = _mm_unpacklo_epi8(high, lowNibbles);
        upper = _mm_unpackhi_epi8(high, lowNibbles);
    };
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        uint8_t *to = spread + 8 * i;
        const std::size_t s = first + i;
        if (Stereo) {
            // Per block, 2 bytes a step; four blocks make 8.
            __m128i lo[4], hi[4];
            for (std::size_t b = 0; b < 4; ++b) blockCodes(b, s, lo[b], hi[b]);
            for (int half = 0; half < 2; ++half) {
                const __m128i *x = half ? hi : lo;
                const __m128i p01[2] = {_mm_unpacklo_epi16(x[0], x[1]), _mm_unpackhi_epi16(x[0], x[1])};
                const __m128i p23[2] = {_mm_unpacklo_epi16(x[2], x[3]), _mm_unpackhi_epi16(x[2], x[3])};
                for (int q = 0; q < 2; ++q) {
                    auto *steps = reinterpret_cast<__m128i *>(to + 64 * half + 32 * q);
                    _mm_storeu_si128(steps, _mm_unpacklo_epi32(p01[q], p23[q]));
                    _mm_storeu_si128(steps + 1, _mm_unpackhi_epi32(p01[q], p23[q]));
                }
            }
        } else {
            // Per block, a byte a step; eight blocks make 8.
            __m128i c[8];
            for (std::size_t b = 0; b < 8; ++b) {
                __m128i unused;
                blockCodes(b, s, c[b], unused);
            }
            for (int half = 0; half < 2; ++half) {
                const auto pick = [half](__m128i a, __m128i b) {
                    return half ? _mm_unpackhi_epi8(a, b) : _mm_unpacklo_epi8(a, b);
                };
                const __m128i p01 = pick(c[0], c[1]), p23 = pick(c[2], c[3]);
                const __m128i p45 = pick(c[4], c[5]), p67 = pick(c[6], c[7]);
                const __m128i q0123[2] = {_mm_unpacklo_epi16(p01, p23), _mm_unpackhi_epi16(p01, p23)};
                const __m128i q4567[2] = {_mm_unpacklo_epi16(p45, p67), _mm_unpackhi_epi16(p45, p67)};
                for (int q = 0; q < 2; ++q) {
                    auto *steps = reinterpret_cast<__m128i *>(to + 64 * half + 32 * q);
                    _mm_storeu_si128(steps, _mm_unpacklo_epi32(q0123[q], q4567[q]));
                    _mm_storeu_si128(steps + 1, _mm_unpackhi_epi32(q0123[q], q4567[q]));
                }
            }
        }
    }
    for (; i < n; ++i) {
        const std::size_t s = first + i;
        for (std::size_t k = 0; k < kLanes; ++k) {
            const unsigned byte = Stereo ? codes[k / 2 * bytesPerBlock + s] : codes[k * bytesPerBlock + (s >> 1)];
            spread[8 * i + k] = static_cast<uint8_t>((Stereo ? (k & 1) : (s & 1)) ? byte & 15 : byte >> 4);
        }
    }
}

// Decodes kLanes channels side by side: mono, lane k is block k; stereo, lanes 2k and 2k + 1 are
// block k's left and right. codes holds each block's codes, bytesPerBlock apart; steps is the
// number of codes per lane. The codes are spread out a piece at a time, so that a step takes its
// eight codes' values and adaptations with three byte shuffles.
template <bool Stereo>
__attribute__((target("sse4.1"))) void decodeLanes(Channel (&ch)[kLanes], const uint8_t *codes, std::size_t bytesPerBlock,
                                                   std::size_t steps, int16_t *const (&out)[kLanes]) {
    Lanes lanes[2] = {loadLanes(ch[0], ch[1], ch[2], ch[3]), loadLanes(ch[4], ch[5], ch[6], ch[7])};
    const __m128i signedCodes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2, -1);
    const __m128i adaptLow = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kAdaptationBytes.low));
    const __m128i adaptHigh = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kAdaptationBytes.high));
    const __m128i zero = _mm_setzero_si128();
    constexpr std::size_t kPiece = 64;
    uint8_t spread[kPiece * kLanes];
    for (std::size_t first = 0; first < steps; first += kPiece) {
        const std::size_t n = std::min(kPiece, steps - first);
        spreadCodes<Stereo>(codes, bytesPerBlock, first, n, spread);
        for (std::size_t i = 0; i < n; ++i) {
            const __m128i nibbles = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(spread + 8 * i));
            const __m128i values = _mm_shuffle_epi8(signedCodes, nibbles);
            const __m128i adapt =
                _mm_unpacklo_epi8(_mm_shuffle_epi8(adaptLow, nibbles), _mm_shuffle_epi8(adaptHigh, nibbles));
            const __m128i code[2] = {_mm_cvtepi8_epi32(values), _mm_cvtepi8_epi32(_mm_srli_si128(values, 4))};
            const __m128i adaptation[2] = {_mm_unpacklo_epi16(adapt, zero), _mm_unpackhi_epi16(adapt, zero)};
            const __m128i s0 = advanceLanes(lanes[0], predictLanes(lanes[0]), code[0], adaptation[0]);
            const __m128i s1 = advanceLanes(lanes[1], predictLanes(lanes[1]), code[1], adaptation[1]);
            const __m128i words = _mm_packs_epi32(s0, s1); // lane k's sample in word k
            const std::size_t at = first + i;
            if (Stereo) {
                // A block's left and right make its frame: word pair k is block k's.
                const int32_t frames[4] = {_mm_cvtsi128_si32(words), _mm_extract_epi32(words, 1),
                                           _mm_extract_epi32(words, 2), _mm_extract_epi32(words, 3)};
                for (std::size_t b = 0; b < 4; ++b) std::memcpy(out[2 * b] + 2 * at, &frames[b], 4);
            } else {
                out[0][at] = static_cast<int16_t>(_mm_extract_epi16(words, 0));
                out[1][at] = static_cast<int16_t>(_mm_extract_epi16(words, 1));
                out[2][at] = static_cast<int16_t>(_mm_extract_epi16(words, 2));
                out[3][at] = static_cast<int16_t>(_mm_extract_epi16(words, 3));
                out[4][at] = static_cast<int16_t>(_mm_extract_epi16(words, 4));
                out[5][at] = static_cast<int16_t>(_mm_extract_epi16(words, 5));
                out[6][at] = static_cast<int16_t>(_mm_extract_epi16(words, 6));
                out[7][at] = static_cast<int16_t>(_mm_extract_epi16(words, 7));
            }
        }
    }
}

// blockErrors for up to kLanes trials in vector lanes (each must pass fitsLane). The code's
// division is done in single precision: every dividend (a sample less a prediction, below 2^24
// as predictions are below 2^23) and every delta (16 to kMaxDelta) is an integer below 2^24, and
// then the truncated quotient is the integer one. A quotient's rounding error is below
// |dividend| / delta x 2^-24 < 1 / delta, while a quotient that is not a whole number lies at
// least 1 / delta from the next whole numbers either side, so rounding never crosses one.
// Each frame's codes of the eight lanes (low nibbles) go to laneCodes, 8 bytes a frame from the
// third, so that the chosen trial's codes need not be worked out again.
__attribute__((target("sse4.1"))) void blockErrorsLanes(const Channel *trials, std::size_t n, const int16_t *in,
                                                        std::size_t h, std::size_t frames, int64_t *errors,
                                                        uint8_t *laneCodes) {
    // Lanes past n repeat the first trial; their sums are not read.
    const auto trial = [&](std::size_t k) -> const Channel & { return trials[k < n ? k : 0]; };
    Lanes lanes[2] = {loadLanes(trial(0), trial(1), trial(2), trial(3)), loadLanes(trial(4), trial(5), trial(6), trial(7))};
    __m128i sumLow[2] = {_mm_setzero_si128(), _mm_setzero_si128()}, sumHigh[2] = {sumLow[0], sumLow[1]};
    const __m128i codeLow = _mm_set1_epi32(-8), codeHigh = _mm_set1_epi32(7);
    const __m128i adaptLow = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kAdaptationBytes.low));
    const __m128i adaptHigh = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kAdaptationBytes.high));
    const __m128i nibble = _mm_set1_epi32(15), otherBytes = _mm_set1_epi32(static_cast<int32_t>(0x80808000u));
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t i = 2; i < frames; ++i) {
        const __m128i s = _mm_set1_epi32(in[i * h]);
        __m128i codes[2];
        for (int v = 0; v < 2; ++v) {
            const __m128i prediction = predictLanes(lanes[v]);
            const __m128 quotient =
                _mm_div_ps(_mm_cvtepi32_ps(_mm_sub_epi32(s, prediction)), _mm_cvtepi32_ps(lanes[v].delta));
            const __m128i code = _mm_max_epi32(_mm_min_epi32(_mm_cvttps_epi32(quotient), codeHigh), codeLow);
            codes[v] = _mm_and_si128(code, nibble);
            const __m128i index = _mm_or_si128(codes[v], otherBytes);
            const __m128i adapt = _mm_or_si128(_mm_shuffle_epi8(adaptLow, index),
                                               _mm_slli_epi32(_mm_shuffle_epi8(adaptHigh, index), 8));
            const __m128i sample = advanceLanes(lanes[v], prediction, code, adapt);
            // The squared error is below 2^32 and taken unsigned; a 128th of it is below 2^25.
            const __m128i diff = _mm_sub_epi32(sample, s);
            const __m128i term = _mm_srli_epi32(_mm_mullo_epi32(diff, diff), 7);
            sumLow[v] = _mm_add_epi64(sumLow[v], _mm_unpacklo_epi32(term, zero));
            sumHigh[v] = _mm_add_epi64(sumHigh[v], _mm_unpackhi_epi32(term, zero));
        }
        const __m128i words = _mm_packus_epi32(codes[0], codes[1]);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(laneCodes + 8 * (i - 2)), _mm_packus_epi16(words, words));
    }
    int64_t all[kLanes];
    for (int v = 0; v < 2; ++v) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(all + 4 * v), sumLow[v]);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(all + 4 * v + 2), sumHigh[v]);
    }
    std::copy(all, all + n, errors);
}

#endif

// Decodes the whole mono or stereo blocks that fill kLanes lanes from in when the processor has
// the vector steps; returns the samples stored, 0 when it cannot. The blocks' bytes are copied
// aside first, as out may lie below in and their outputs come out of order.
std::size_t decodeWholeBlocks(const MsAdpcmFormat &f, unsigned numCoef, const uint8_t *in, std::size_t codeFrames,
                              int16_t *out) {
    const std::size_t h = f.channels;
    const std::size_t blocks = kLanes / h;
    if (!haveLanes())
        return 0;
    uint8_t aside[kAsideBytes];
    std::memcpy(aside, in, blocks * f.blockAlign);
    const std::size_t count = std::min(codeFrames, (f.blockAlign - 7 * h) * 2 / h) * h;
    for (std::size_t k = 0; k < blocks; ++k)
        for (std::size_t c = 0; c < h; ++c) {
            const unsigned index = aside[k * f.blockAlign + c] < numCoef ? aside[k * f.blockAlign + c] : 0;
            if (!fitsLane(f.coef[index][0], f.coef[index][1]))
                return 0;
        }
    Channel ch[kLanes];
    int16_t *starts[kLanes];
    for (std::size_t k = 0; k < blocks; ++k) {
        int16_t *o = out + k * (2 * h + count);
        startBlock(f, numCoef, aside + k * f.blockAlign, ch + k * h, o);
        for (std::size_t c = 0; c < h; ++c)
            starts[k * h + c] = o + 2 * h + c;
    }
#ifdef ORVEL_MS_ADPCM_LANES
    const std::size_t steps = count / h;
    if (h == 1)
        decodeLanes<false>(ch, aside + 7 * h, f.blockAlign, steps, starts);
    else
        decodeLanes<true>(ch, aside + 7 * h, f.blockAlign, steps, starts);
#endif
    return blocks * (2 * h + count);
}

} // namespace

const int16_t kMsAdpcmStandardCoef[7][2] = {{256, 0},   {512, -256}, {0, 0},      {192, 64},
                                            {240, 0},   {460, -208}, {392, -232}};

MsAdpcmFormat msAdpcmWriterFormat(uint16_t channels, uint32_t sampleRate) {
    MsAdpcmFormat f;
    f.channels = channels;
    f.sampleRate = sampleRate;
    const uint64_t perSecond = uint64_t{channels} * sampleRate;
    f.blockAlign = perSecond >= 44100 ? 1024 : (perSecond >= 22050 ? 512 : 256);
    const int32_t h = channels ? channels : 1;
    const int32_t codeBytes = f.blockAlign - 7 * h;
    f.samplesPerBlock = static_cast<uint16_t>(codeBytes > 0 ? codeBytes * 8 / (4 * h) + 2 : 2);
    f.numCoef = 7;
    for (int i = 0; i < 7; ++i) {
        f.coef[i][0] = kMsAdpcmStandardCoef[i][0];
        f.coef[i][1] = kMsAdpcmStandardCoef[i][1];
    }
    return f;
}

uint64_t msAdpcmFramesInData(const MsAdpcmFormat &f, uint32_t dataSize) {
    const uint32_t header = 7u * f.channels;
    uint64_t frames = uint64_t{dataSize / f.blockAlign} * f.samplesPerBlock;
    const uint32_t rest = dataSize % f.blockAlign;
    if (rest >= header)
        frames += std::min<uint64_t>((rest - header) * 2u / f.channels + 2, f.samplesPerBlock);
    return frames;
}

MsAdpcmFormat &msAdpcmDecodeFormat() { return currentCodecState().msAdpcmDecode; }
MsAdpcmFormat &msAdpcmEncodeFormat() { return currentCodecState().msAdpcmEncode; }

std::size_t msAdpcmDecode(const MsAdpcmFormat &f, const uint8_t *in, std::size_t bytes, int16_t *out) {
    const std::size_t h = f.channels;
    const std::size_t header = 7 * h;
    if (!channelsSupported(f) || f.blockAlign < header)
        return 0;
    const std::size_t codeFrames = f.samplesPerBlock > 2 ? f.samplesPerBlock - 2 : 0;
    const unsigned numCoef = usableCoefs(f);
    if (numCoef == 0)
        return 0;
    std::size_t written = 0;
    std::size_t pos = 0;
    // Mono and stereo, the common cases, take whole blocks side by side.
    if (h <= 2 && kLanes * f.blockAlign <= kAsideBytes) {
        const std::size_t group = kLanes / h * f.blockAlign;
        for (; bytes - pos >= group; pos += group) {
            const std::size_t n = decodeWholeBlocks(f, numCoef, in + pos, codeFrames, out + written);
            if (n == 0)
                break;
            written += n;
        }
    }
    for (; bytes - pos >= header; pos += f.blockAlign) {
        const uint8_t *block = in + pos;
        const std::size_t blockBytes = std::min<std::size_t>(f.blockAlign, bytes - pos);
        // The whole header is read before anything is stored: out may lie below in.
        Channel ch[kMsAdpcmMaxChannels];
        written += startBlock(f, numCoef, block, ch, out + written);

        // Whole frames only, as far as the block's codes go.
        const uint8_t *codes = block + header;
        const std::size_t count = std::min(codeFrames, (blockBytes - header) * 2 / h) * h;
        if (h <= 2) {
            if (h == 1)
                decodeCodes<false>(ch[0], ch[0], codes, count, out + written);
            else
                decodeCodes<true>(ch[0], ch[1], codes, count, out + written);
            written += count;
            if (blockBytes < f.blockAlign)
                break;
            continue;
        }
        unsigned byte = 0;
        std::size_t c = 0;
        for (std::size_t i = 0; i < count; ++i) {
            unsigned nibble;
            if ((i & 1) == 0) {
                byte = codes[i >> 1];
                nibble = byte >> 4;
            } else {
                nibble = byte & 15;
            }
            out[written++] = static_cast<int16_t>(advance(ch[c], predict(ch[c]), kSigned[nibble]));
            if (++c == h)
                c = 0;
        }
        if (blockBytes < f.blockAlign)
            break;
    }
    return written;
}

std::size_t msAdpcmEncodeBlock(const MsAdpcmFormat &f, const int16_t *in, std::size_t frames, uint8_t *out) {
    const std::size_t h = f.channels;
    const unsigned numCoef = usableCoefs(f);
    if (!channelsSupported(f) || frames < 2 || numCoef == 0)
        return 0;

    // The vector lanes keep every trial's codes when they fit aside.
    constexpr std::size_t kLaneCodeBytes = 32768;
    const bool lanes = haveLanes() && numCoef <= kLanes && kLanes * (frames - 2) * h <= kLaneCodeBytes &&
                       std::all_of(f.coef, f.coef + numCoef, [](const int16_t *pair) { return fitsLane(pair[0], pair[1]); });
    uint8_t laneCodes[kLaneCodeBytes];
    const std::size_t laneCodesPerChannel = kLanes * (frames - 2);

    // Per channel, the coefficient pair that reconstructs this block best (the lowest on ties).
    Channel ch[kMsAdpcmMaxChannels];
    unsigned best[kMsAdpcmMaxChannels];
    for (std::size_t c = 0; c < h; ++c) {
        Channel start[kMaxCoefs];
        int64_t errors[kMaxCoefs];
        for (unsigned k = 0; k < numCoef; ++k) {
            start[k].coef1 = f.coef[k][0];
            start[k].coef2 = f.coef[k][1];
            start[k].delta = initialDelta(in + c, h, frames, start[k].coef1, start[k].coef2);
            start[k].sample2 = in[c];
            start[k].sample1 = in[h + c];
        }
        if (lanes) {
            blockErrorsLanes(start, numCoef, in + c, h, frames, errors, laneCodes + c * laneCodesPerChannel);
        } else {
            Channel trials[kMaxCoefs];
            std::copy(start, start + numCoef, trials);
            blockErrors(trials, numCoef, in + c, h, frames, errors);
        }
        best[c] = static_cast<unsigned>(std::min_element(errors, errors + numCoef) - errors);
        ch[c] = start[best[c]];
        out[c] = static_cast<uint8_t>(best[c]);
    }
    for (std::size_t c = 0; c < h; ++c) {
        orvel::putLE16(out + h + 2 * c, static_cast<uint16_t>(ch[c].delta));
        orvel::putLE16(out + 3 * h + 2 * c, static_cast<uint16_t>(ch[c].sample1));
        orvel::putLE16(out + 5 * h + 2 * c, static_cast<uint16_t>(ch[c].sample2));
    }

    // Codes in stream order; an odd last code (mono) has no byte of its own and is left out.
    const std::size_t codeBytes = (frames - 2) * h / 2;
    uint8_t *codes = out + 7 * h;
    const int16_t *samples = in + 2 * h;
    std::size_t c = 0;
    if (lanes) {
        for (std::size_t i = 0; i < 2 * codeBytes; ++i) {
            const unsigned n = laneCodes[c * laneCodesPerChannel + i / h * kLanes + best[c]];
            if ((i & 1) == 0)
                codes[i >> 1] = static_cast<uint8_t>(n << 4);
            else
                codes[i >> 1] |= static_cast<uint8_t>(n);
            if (++c == h)
                c = 0;
        }
        return 7 * h + codeBytes;
    }
    for (std::size_t i = 0; i < 2 * codeBytes; ++i) {
        const int32_t p = predict(ch[c]);
        const int32_t n = encodeCode(ch[c], p, samples[i]);
        advance(ch[c], p, n);
        if ((i & 1) == 0)
            codes[i >> 1] = static_cast<uint8_t>((n & 15) << 4);
        else
            codes[i >> 1] |= static_cast<uint8_t>(n & 15);
        if (++c == h)
            c = 0;
    }
    return 7 * h + codeBytes;
}

std::size_t msAdpcmEncodedBytes(const MsAdpcmFormat &f, std::size_t frames) {
    const std::size_t perBlock = encodeFramesPerBlock(f);
    if (perBlock < 2)
        return 0;
    const std::size_t rest = frames % perBlock;
    return frames / perBlock * f.blockAlign + (rest >= 2 ? 7 * f.channels + (rest - 2) * f.channels / 2 : 0);
}

std::size_t msAdpcmEncode(const MsAdpcmFormat &f, const int16_t *in, std::size_t frames, uint8_t *out) {
    const std::size_t perBlock = encodeFramesPerBlock(f);
    if (perBlock < 2)
        return 0;
    std::size_t written = 0;
    while (frames >= 2) {
        const std::size_t n = std::min(frames, perBlock);
        const std::size_t size = msAdpcmEncodeBlock(f, in, n, out + written);
        if (size == 0)
            break;
        // A whole block fills its block align, whatever the format's frame count left over.
        const std::size_t stored = n == perBlock ? f.blockAlign : size;
        std::fill(out + written + size, out + written + stored, uint8_t{0});
        written += stored;
        in += n * f.channels;
        frames -= n;
    }
    return written;
}

} // namespace smpconv
