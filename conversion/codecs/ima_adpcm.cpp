// IMA (DVI) ADPCM in the WAVE block layout.
#include <algorithm>
#include <cstring>

#include "codec_state.h"
#include "codecs.h"
#include "platform/endian.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define ORVEL_IMA_LANES 1
#endif

namespace smpconv {
namespace {

constexpr int16_t kStep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int8_t kIndexMove[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// The published decoder's difference for a code at a step index: the sum of the truncated step
// fractions.
constexpr int32_t difference(int index, unsigned code) {
    const int32_t step = kStep[index];
    int32_t d = step >> 3;
    if (code & 4) d += step;
    if (code & 2) d += step >> 1;
    if (code & 1) d += step >> 2;
    return (code & 8) ? -d : d;
}

constexpr int nextIndex(int index, unsigned code) { return std::clamp(index + kIndexMove[code & 7], 0, 88); }

// Every (step index, byte) pair's two differences (low nibble first) and the row of the index
// after both, so that a byte decodes with one lookup and the chain of step indices, which every
// sample waits for, is half as long. A row holds the 256 bytes of one index; a channel keeps a
// pointer to its row, which saves an add on the chain.
//
// A difference (below 2^16 in size) is kept as two halves of its sign, each fitting 16 bits: a
// sample plus one half, clipped to 16 bits, plus the other, clipped again, is the sample plus the
// difference, clipped, whichever half overflows. So the vector lanes step in 16 bits with
// saturating adds alone.
struct ByteMove {
    int16_t halves[4]; // the first code's difference in two, then the second's
    const ByteMove *next;
};
constexpr int kRow = 256;

// Filled on first use (the rows point into it, so it is not a constant), without allocating.
const ByteMove *byteMoves() {
    static ByteMove table[89 * kRow];
    [[maybe_unused]] static const bool filled = [] {
        for (int index = 0; index < 89; ++index)
            for (unsigned byte = 0; byte < 256; ++byte) {
                const int middle = nextIndex(index, byte & 15);
                const int32_t first = difference(index, byte & 15), second = difference(middle, byte >> 4);
                const auto half = [](int32_t d) { return static_cast<int16_t>(d / 2); };
                const auto rest = [](int32_t d) { return static_cast<int16_t>(d - d / 2); };
                table[index * kRow + byte] = {{half(first), rest(first), half(second), rest(second)},
                                              table + nextIndex(middle, byte >> 4) * kRow};
            }
        return true;
    }();
    return table;
}

struct Channel {
    int32_t sample = 0;
    const ByteMove *row = nullptr; // the step index's row in the byte table
};

inline int16_t clip(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// A byte's two codes (low nibble first) to out[0] and out[h].
inline void expandByte(Channel &c, unsigned byte, int16_t *out, std::size_t h) {
    const ByteMove &m = c.row[byte];
    const int16_t first = clip(c.sample + m.halves[0] + m.halves[1]);
    const int16_t second = clip(first + m.halves[2] + m.halves[3]);
    out[0] = first;
    out[h] = second;
    c.sample = second;
    c.row = m.next;
}

// One channel's 8 codes of a group (4 bytes), to every h-th output sample.
inline void expandGroup(Channel &c, const uint8_t *bytes, int16_t *out, std::size_t h) {
    for (int k = 0; k < 4; ++k) expandByte(c, bytes[k], out + 2 * k * h, h);
}

#ifdef ORVEL_IMA_LANES
// An entry's difference halves, in the low half of a vector.
inline __m128i halves(const ByteMove &m) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&m)); }
#endif

// Whole blocks decoded side by side (four mono or two stereo), and the most bytes of them copied
// aside at once.
constexpr std::size_t kChains = 4;
constexpr std::size_t kAsideBytes = 16384;

// Reads a block header into its channels.
void readHeader(const ByteMove *moves, const uint8_t *block, std::size_t h, Channel *ch) {
    for (std::size_t c = 0; c < h; ++c) {
        ch[c].sample = static_cast<int16_t>(orvel::getLE16(block + 4 * c));
        ch[c].row = moves + std::min<int>(block[4 * c + 2], 88) * kRow;
    }
}

// Reads a block header into its channels and stores the first frame; returns the samples stored.
std::size_t startBlock(const ByteMove *moves, const uint8_t *block, std::size_t h, Channel *ch, int16_t *out) {
    readHeader(moves, block, h, ch);
    for (std::size_t c = 0; c < h; ++c) out[c] = static_cast<int16_t>(ch[c].sample);
    return h;
}

// Decodes kChains / H whole blocks of groups groups each; every sample waits for the one before
// it in its channel, and the blocks' channels are independent, so stepping them together, a byte
// of each in turn, gives the processor work to overlap. Lane j is block j (mono) or block j / 2's
// left or right (stereo). All the input is read before anything is stored, as out may lie below
// in: the codes go aside with each group's lanes side by side, 4 bytes each, so that one pointer
// reaches every lane. Returns the samples stored.
template <std::size_t H>
std::size_t decodeWholeBlocks(const ByteMove *moves, const uint8_t *in, std::size_t blockAlign, std::size_t groups,
                              int16_t *out) {
    constexpr std::size_t blocks = kChains / H;
    const std::size_t perBlock = H + 8 * H * groups;
    Channel ch[kChains];
    for (std::size_t k = 0; k < blocks; ++k) readHeader(moves, in + k * blockAlign, H, ch + k * H);
    uint8_t aside[kAsideBytes];
    for (std::size_t g = 0; g < groups; ++g)
        for (std::size_t k = 0; k < blocks; ++k)
            std::memcpy(aside + (g * blocks + k) * 4 * H, in + k * blockAlign + 4 * H * (g + 1), 4 * H);
    for (std::size_t k = 0; k < blocks; ++k)
        for (std::size_t c = 0; c < H; ++c) out[k * perBlock + c] = static_cast<int16_t>(ch[k * H + c].sample);

    // Where each lane's samples start, after the header frame.
    const std::size_t to[kChains] = {0, H == 1 ? perBlock : 1, H == 1 ? 2 * perBlock : perBlock,
                                     H == 1 ? 3 * perBlock : perBlock + 1};
    const uint8_t *p = aside;
    int16_t *o = out + H;
#ifdef ORVEL_IMA_LANES
    // The four samples in 16-bit vector lanes, the table rows in registers.
    __m128i s = _mm_setr_epi16(static_cast<int16_t>(ch[0].sample), static_cast<int16_t>(ch[1].sample),
                               static_cast<int16_t>(ch[2].sample), static_cast<int16_t>(ch[3].sample), 0, 0, 0, 0);
    const ByteMove *row[kChains] = {ch[0].row, ch[1].row, ch[2].row, ch[3].row};
    for (std::size_t g = 0; g < groups; ++g, p += 16, o += 8 * H) {
#pragma GCC unroll 4
        for (std::size_t k = 0; k < 4; ++k) {
            const ByteMove &ma = row[0][p[k]], &mb = row[1][p[4 + k]], &mc = row[2][p[8 + k]], &md = row[3][p[12 + k]];
            row[0] = ma.next;
            row[1] = mb.next;
            row[2] = mc.next;
            row[3] = md.next;
            // Halves by lane: the first code's in the low and high half of one vector, the
            // second code's in another.
            const __m128i ab = _mm_unpacklo_epi16(halves(ma), halves(mb));
            const __m128i cd = _mm_unpacklo_epi16(halves(mc), halves(md));
            const __m128i first = _mm_unpacklo_epi32(ab, cd), second = _mm_unpackhi_epi32(ab, cd);
            const __m128i firstWords = _mm_adds_epi16(_mm_adds_epi16(s, first), _mm_unpackhi_epi64(first, first));
            s = _mm_adds_epi16(_mm_adds_epi16(firstWords, second), _mm_unpackhi_epi64(second, second));
            const __m128i secondWords = s;
            int16_t *at = o + 2 * k * H;
            if (H == 2) {
                // A block's left and right side by side: its two frames are 8 bytes.
                const __m128i frames = _mm_unpacklo_epi32(firstWords, secondWords);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(at), frames);
                _mm_storeh_pi(reinterpret_cast<__m64 *>(at + to[2]), _mm_castsi128_ps(frames));
            } else {
                // Each block's two samples are 4 bytes.
                const __m128i pairs = _mm_unpacklo_epi16(firstWords, secondWords);
                const int32_t p0 = _mm_cvtsi128_si32(pairs), p1 = _mm_cvtsi128_si32(_mm_srli_si128(pairs, 4)),
                              p2 = _mm_cvtsi128_si32(_mm_srli_si128(pairs, 8)),
                              p3 = _mm_cvtsi128_si32(_mm_srli_si128(pairs, 12));
                std::memcpy(at, &p0, 4);
                std::memcpy(at + to[1], &p1, 4);
                std::memcpy(at + to[2], &p2, 4);
                std::memcpy(at + to[3], &p3, 4);
            }
        }
    }
#else
    Channel a = ch[0], b = ch[1], c = ch[2], d = ch[3];
    for (std::size_t g = 0; g < groups; ++g, p += 16, o += 8 * H) {
#pragma GCC unroll 4
        for (std::size_t k = 0; k < 4; ++k) {
            expandByte(a, p[k], o + to[0] + 2 * k * H, H);
            expandByte(b, p[4 + k], o + to[1] + 2 * k * H, H);
            expandByte(c, p[8 + k], o + to[2] + 2 * k * H, H);
            expandByte(d, p[12 + k], o + to[3] + 2 * k * H, H);
        }
    }
#endif
    return blocks * perBlock;
}

} // namespace

uint32_t imaAdpcmBlockCapacity(uint16_t channels, uint16_t blockAlign) {
    const uint32_t header = 4u * channels;
    if (channels == 0 || blockAlign < header) return 0;
    return (blockAlign - header) / header * 8 + 1;
}

ImaAdpcmFormat &imaAdpcmDecodeFormat() { return currentCodecState().imaAdpcmDecode; }

uint64_t imaAdpcmFramesInData(const ImaAdpcmFormat &f, uint32_t dataSize) {
    const uint32_t header = 4u * f.channels;
    if (f.channels == 0 || f.blockAlign < header) return 0;
    const uint32_t perBlock = std::min(uint32_t{f.samplesPerBlock}, imaAdpcmBlockCapacity(f.channels, f.blockAlign));
    uint64_t frames = uint64_t{dataSize / f.blockAlign} * perBlock;
    const uint32_t rest = dataSize % f.blockAlign;
    if (rest >= header) frames += std::min<uint64_t>((rest - header) / header * 8 + 1, perBlock);
    return frames;
}

std::size_t imaAdpcmDecode(const ImaAdpcmFormat &f, const uint8_t *in, std::size_t bytes, int16_t *out) {
    const std::size_t h = f.channels;
    const std::size_t header = 4 * h;
    if (h == 0 || h > 2 || f.blockAlign < header) return 0;
    const std::size_t perBlock = std::min<std::size_t>(f.samplesPerBlock, imaAdpcmBlockCapacity(f.channels, f.blockAlign));
    if (perBlock == 0) return 0;
    const ByteMove *moves = byteMoves();
    std::size_t written = 0;
    std::size_t pos = 0;
    const std::size_t wholeGroups = std::min((perBlock - 1) / 8, (f.blockAlign - header) / header);
    const std::size_t together = kChains / h * f.blockAlign;
    if (together <= kAsideBytes)
        for (; bytes - pos >= together; pos += together)
            written += h == 1 ? decodeWholeBlocks<1>(moves, in + pos, f.blockAlign, wholeGroups, out + written)
                              : decodeWholeBlocks<2>(moves, in + pos, f.blockAlign, wholeGroups, out + written);
    for (; bytes - pos >= header; pos += f.blockAlign) {
        const uint8_t *block = in + pos;
        const std::size_t blockBytes = std::min<std::size_t>(f.blockAlign, bytes - pos);
        Channel ch[2];
        written += startBlock(moves, block, h, ch, out + written);

        // Groups of 8 frames; each group's bytes are read before its samples are stored.
        const std::size_t groups = std::min((perBlock - 1) / 8, (blockBytes - header) / header);
        const uint8_t *codes = block + header;
        // The channels as plain locals, so that their state stays in registers.
        if (h == 1) {
            Channel only = ch[0];
            for (std::size_t g = 0; g < groups; ++g, codes += 4, written += 8) {
                uint8_t b[4];
                std::memcpy(b, codes, 4);
                expandGroup(only, b, out + written, 1);
            }
        } else {
            Channel left = ch[0], right = ch[1];
            for (std::size_t g = 0; g < groups; ++g, codes += 8, written += 16) {
                uint8_t b[8];
                std::memcpy(b, codes, 8);
                expandGroup(left, b, out + written, 2);
                expandGroup(right, b + 4, out + written + 1, 2);
            }
        }
        if (blockBytes < f.blockAlign) break;
    }
    return written;
}

} // namespace smpconv
