// IMA (DVI) ADPCM in the WAVE block layout.
#include <algorithm>
#include <cstring>

#include "codec_state.h"
#include "codecs.h"
#include "platform/endian.h"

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

// Every (step index, code) pair's difference and next index, so that decoding a code is two
// loads, an add and a clamp.
struct Move {
    int32_t difference;
    int32_t next;
};
struct MoveTable {
    Move m[89][16];
};

constexpr MoveTable makeMoves() {
    MoveTable t{};
    for (int index = 0; index < 89; ++index) {
        for (int code = 0; code < 16; ++code) {
            // The published decoder's difference: the sum of the truncated step fractions.
            const int32_t step = kStep[index];
            int32_t d = step >> 3;
            if (code & 4) d += step;
            if (code & 2) d += step >> 1;
            if (code & 1) d += step >> 2;
            const int next = index + kIndexMove[code & 7];
            t.m[index][code] = {(code & 8) ? -d : d, next < 0 ? 0 : (next > 88 ? 88 : next)};
        }
    }
    return t;
}
constexpr MoveTable kMoves = makeMoves();

struct Channel {
    int32_t sample = 0;
    int32_t index = 0;
};

inline int16_t expand(Channel &c, unsigned code) {
    const Move &m = kMoves.m[c.index][code];
    c.sample = std::clamp(c.sample + m.difference, -32768, 32767);
    c.index = m.next;
    return static_cast<int16_t>(c.sample);
}

// One channel's 8 codes of a group (4 bytes, low nibble first), to every h-th output sample.
inline void expandGroup(Channel &c, const uint8_t *bytes, int16_t *out, std::size_t h) {
    for (int k = 0; k < 4; ++k) {
        const unsigned b = bytes[k];
        out[(2 * k) * h] = expand(c, b & 15);
        out[(2 * k + 1) * h] = expand(c, b >> 4);
    }
}

// Whole blocks decoded side by side (four mono or two stereo), and the most bytes of them copied
// aside at once.
constexpr std::size_t kChains = 4;
constexpr std::size_t kAsideBytes = 16384;

// Reads a block header into its channels and stores the first frame; returns the samples stored.
std::size_t startBlock(const uint8_t *block, std::size_t h, Channel *ch, int16_t *out) {
    for (std::size_t c = 0; c < h; ++c) {
        ch[c].sample = static_cast<int16_t>(orvel::getLE16(block + 4 * c));
        ch[c].index = std::min<int32_t>(block[4 * c + 2], 88);
    }
    for (std::size_t c = 0; c < h; ++c) out[c] = static_cast<int16_t>(ch[c].sample);
    return h;
}

// Decodes kChains / h whole blocks of groups groups each; every sample waits for the one before
// it in its channel, and the blocks' channels are independent, so stepping them together gives
// the processor work to overlap. The bytes are copied aside first, as out may lie below in and
// the blocks' outputs come out of order. Returns the samples stored.
std::size_t decodeWholeBlocks(const uint8_t *in, std::size_t h, std::size_t blockAlign, std::size_t groups, int16_t *out) {
    const std::size_t blocks = kChains / h;
    const std::size_t perBlock = h + 8 * h * groups;
    uint8_t aside[kAsideBytes];
    std::memcpy(aside, in, blocks * blockAlign);
    Channel ch[kChains];
    for (std::size_t k = 0; k < blocks; ++k) startBlock(aside + k * blockAlign, h, ch + k * h, out + k * perBlock);
    // The channels as plain locals, so that their state stays in registers.
    Channel a = ch[0], b = ch[1], c = ch[2], d = ch[3];
    const uint8_t *codes = aside + 4 * h;
    int16_t *o = out + h;
    if (h == 1) {
        for (std::size_t g = 0; g < groups; ++g, codes += 4, o += 8) {
            expandGroup(a, codes, o, 1);
            expandGroup(b, codes + blockAlign, o + perBlock, 1);
            expandGroup(c, codes + 2 * blockAlign, o + 2 * perBlock, 1);
            expandGroup(d, codes + 3 * blockAlign, o + 3 * perBlock, 1);
        }
    } else {
        for (std::size_t g = 0; g < groups; ++g, codes += 8, o += 16) {
            expandGroup(a, codes, o, 2);
            expandGroup(b, codes + 4, o + 1, 2);
            expandGroup(c, codes + blockAlign, o + perBlock, 2);
            expandGroup(d, codes + blockAlign + 4, o + perBlock + 1, 2);
        }
    }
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
    std::size_t written = 0;
    std::size_t pos = 0;
    const std::size_t wholeGroups = std::min((perBlock - 1) / 8, (f.blockAlign - header) / header);
    const std::size_t together = kChains / h * f.blockAlign;
    if (together <= kAsideBytes)
        for (; bytes - pos >= together; pos += together)
            written += decodeWholeBlocks(in + pos, h, f.blockAlign, wholeGroups, out + written);
    for (; bytes - pos >= header; pos += f.blockAlign) {
        const uint8_t *block = in + pos;
        const std::size_t blockBytes = std::min<std::size_t>(f.blockAlign, bytes - pos);
        Channel ch[2];
        written += startBlock(block, h, ch, out + written);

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
