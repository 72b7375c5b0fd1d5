// Block converters between the stored data formats and the two working forms (8-bit unsigned,
// 16-bit signed little-endian), and the channel converters. All work in place on a block buffer
// of SMPCONV_BLOCK_SIZE bytes; counts that would not fit it are cut to what does.
// The block loops are the engine's inner loops: let GCC vectorise them, as -O2 does not yet.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize")
#endif

#include <algorithm>
#include <cstring>
#include <vector>

#include "conversion/codecs/codecs.h"
#include "conversion/codecs/wide_pcm.h"
#include "smpconv_internal.h"

namespace smpconv {
namespace {

// Largest input count whose output, expansion times larger, still fits the block buffer.
int32_t fitting(int32_t count, int32_t expansion) { return std::clamp(count, 0, SMPCONV_BLOCK_SIZE / expansion); }

inline int16_t word(const uint8_t *p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
// Stores the low 16 bits, low byte first, without clamping, so callers must pass values in word
// range. -2 becomes FE FF.
inline void putWord(uint8_t *p, int32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Byte to word from the last sample backwards, so that the words never overwrite unread bytes.
template <typename F>
int32_t widen(uint8_t *b, int32_t count, F f) {
    // f reads b[i] before the word is written, which matters at i 0, where both start at the same
    // byte. With count 3 the words go to bytes 4, 2 and 0. The caller must first cut count to half
    // the buffer.
    for (int32_t i = count; i-- > 0;) putWord(b + 2 * i, f(b[i]));
    return count * 2;
}

void swapWords(uint8_t *b, int32_t count) {
    for (int32_t i = 0; i + 1 < count; i += 2) std::swap(b[i], b[i + 1]);
}

// Flipping the top bit of the high byte turns signed into unsigned and back: 0x8000 becomes
// 0x0000. The words must be little-endian at this point, since the high byte is taken at odd
// positions.
void flipWords(uint8_t *b, int32_t count) {
    for (int32_t i = 1; i < count; i += 2) b[i] ^= 0x80;
}

// Shrinks a block in place: output element i (of Width bytes) is made by make(b, i) from input
// at or after byte i x Width. Each piece goes through a small local buffer, so the compiler sees
// no overlap and can vectorise the loop.
template <int Width, typename F>
void compact(uint8_t *b, int32_t outputs, F make) {
    constexpr int32_t kPiece = 1024;
    uint8_t piece[kPiece * Width];
    for (int32_t first = 0; first < outputs; first += kPiece) {
        const int32_t n = std::min(kPiece, outputs - first);
        const uint8_t *in = b;
        // make gets the block's start and the absolute index. A piece is complete before it is
        // copied back, and later outputs read only at or beyond their own position, so with Width
        // 2 the first copy fills bytes 0 to 2047 while the next piece reads from 2048 on.
        for (int32_t i = 0; i < n; ++i) make(in, first + i, piece + i * Width);
        std::memcpy(b + first * Width, piece, static_cast<std::size_t>(n) * Width);
    }
}

// Keeps the byte at offset (0 or 1) of every word, XORed with x.
int32_t keepByte(uint8_t *b, int32_t count, int offset, uint8_t x) {
    // Halving drops an odd last byte. The result is cut, not rounded: the signed word 0x1234 with
    // offset 1 and x 0x80 gives 0x12 ^ 0x80 = 0x92.
    const int32_t n = count / 2;
    compact<1>(b, n, [offset, x](const uint8_t *in, int32_t i, uint8_t *out) { *out = in[2 * i + offset] ^ x; });
    return n;
}

// The expanding 4-bit decoders, from count bytes at in to words at out. Returns the decoded byte
// count.
int32_t decodeAdpcm(CodecState &state, const SAMPLEFILEINFO &source, const uint8_t *in, int32_t count, uint8_t *b) {
    auto *out = reinterpret_cast<int16_t *>(b);
    switch (source.wDataFormat) {
    case SMP_FMT_MS_ADPCM:
        return static_cast<int32_t>(msAdpcmDecode(state.msAdpcmDecode, in, static_cast<std::size_t>(count), out) * 2);
    case SMP_FMT_DVI_ADPCM:
        return static_cast<int32_t>(imaAdpcmDecode(state.imaAdpcmDecode, in, static_cast<std::size_t>(count), out) * 2);
    case SMP_FMT_YAMAHA_ADPCM:
        if (source.wFileType == SMP_TYPE_WAVE && state.yamahaWave.lowNibbleFirst)
            yamahaWaveDecode(state.yamahaWave.state, in, static_cast<std::size_t>(count), out);
        else
            yamahaDecode(state.yamaha, in, static_cast<std::size_t>(count), out);
        // Each input byte holds two 4-bit samples, which become two words.
        return count * 4;
    default:
        dialogicDecode(state.dialogic, in, static_cast<std::size_t>(count), out);
        return count * 4;
    }
}

// In place: the block moves to the buffer's upper part and decodes into its start.
int32_t decodeAdpcm(CodecState &state, const SAMPLEFILEINFO &source, uint8_t *b, int32_t count) {
    count = fitting(count, 4);
    // The input goes to the last quarter of the output's range: 100 bytes move to 300..399 and
    // decode into 0..399. At four bytes out for each byte in, the output ends at 4k after k bytes
    // and the next unread byte is at 300 + k, so writing does not overtake reading.
    uint8_t *in = b + 3 * count;
    std::memmove(in, b, static_cast<std::size_t>(count));
    return decodeAdpcm(state, source, in, count, b);
}

// Wide samples at in to words at out (which may be in); returns the word bytes.
int32_t narrow(uint16_t format, const uint8_t *in, int32_t count, uint8_t *out) {
    const unsigned width = widePcmBytes(format);
    // Bytes left over after the last whole sample are dropped: 10 bytes at width 3 give 3 samples
    // and 6 bytes out. width must not be 0, so callers test isWide first.
    const int32_t samples = fitting(count, 1) / static_cast<int32_t>(width);
    widePcmTo16(format, in, static_cast<std::size_t>(samples), reinterpret_cast<int16_t *>(out));
    return samples * 2;
}

int32_t narrow(uint16_t format, uint8_t *b, int32_t count) { return narrow(format, b, count, b); }

bool isWide(uint16_t format) { return widePcmBytes(format) != 0; }

} // namespace

void setMulawScaling(int32_t minimum, int32_t divisor, CodecState &state) {
    state.mulawMinimum = minimum;
    // blockTo8Bit divides by this, so zero and negative divisors become 1.
    state.mulawDivisor = divisor > 0 ? divisor : 1;
}

int32_t blockTo8Bit(CodecState &state, const SAMPLEFILEINFO &source, int32_t count, uint8_t *b) {
    count = fitting(count, 1);
    switch (source.wDataFormat) {
    case SMP_FMT_8BIT_SIGNED:
        for (int32_t i = 0; i < count; ++i) b[i] ^= 0x80;
        return count;
    case SMP_FMT_ULAW:
        for (int32_t i = 0; i < count; ++i) {
            // Adding 0x8000 moves the decoded value to 0..65535, the scale on which mulawMinimum
            // is measured. With minimum 0 and divisor 256, a decoded 0 gives 32768 / 256 = 128.
            // Other settings can leave the byte range, which the clamp below catches.
            const int32_t v = (mulawDecode(b[i]) + 0x8000 - state.mulawMinimum) / state.mulawDivisor;
            b[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
        return count;
    case SMP_FMT_16BIT_SIGNED: return keepByte(b, count, 1, 0x80);
    case SMP_FMT_16BIT_UNSIGNED: return keepByte(b, count, 1, 0);
    case SMP_FMT_16BIT_SIGNED_BE: return keepByte(b, count, 0, 0x80);
    case SMP_FMT_16BIT_UNSIGNED_BE: return keepByte(b, count, 0, 0);
    case SMP_FMT_MS_ADPCM:
    case SMP_FMT_YAMAHA_ADPCM:
    case SMP_FMT_DIALOGIC_ADPCM:
    case SMP_FMT_DVI_ADPCM: return keepByte(b, decodeAdpcm(state, source, b, count), 1, 0x80);
    case SMP_FMT_ALAW:
        // A decoded -256 shifts to -1, and the flipped top bit makes that 127, one below the
        // middle of 128.
        for (int32_t i = 0; i < count; ++i) b[i] = static_cast<uint8_t>((alawDecode(b[i]) >> 8) ^ 0x80);
        return count;
    default:
        if (isWide(source.wDataFormat)) return keepByte(b, narrow(source.wDataFormat, b, count), 1, 0x80);
        return count; // 8-bit unsigned, VOC data already unpacked, and the formats never decoded
    }
}

int32_t blockTo16Bit(CodecState &state, const SAMPLEFILEINFO &source, int32_t count, uint8_t *b, uint16_t flags) {
    const bool signOnly = flags & SMPCONV_WIDEN_SIGN_ONLY;
    switch (source.wDataFormat) {
    // Every byte counts as one sample here, so packed VOC data must be unpacked before the call.
    case SMP_FMT_8BIT_UNSIGNED:
    case SMP_FMT_VOC_4BIT:
    case SMP_FMT_VOC_26BIT:
    case SMP_FMT_VOC_2BIT:
        return widen(b, fitting(count, 2), [signOnly](uint8_t v) {
            // 0x90 is 16 above the middle: 4096 as a full-scale word, or plain 16 when signOnly is
            // set.
            const int32_t s = static_cast<int8_t>(v ^ 0x80);
            return signOnly ? s : s * 256;
        });
    case SMP_FMT_8BIT_SIGNED:
        return widen(b, fitting(count, 2), [signOnly](uint8_t v) {
            const int32_t s = static_cast<int8_t>(v);
            return signOnly ? s : s * 256;
        });
    case SMP_FMT_ULAW: return widen(b, fitting(count, 2), [](uint8_t v) { return int32_t{mulawDecode(v)}; });
    case SMP_FMT_ALAW: return widen(b, fitting(count, 2), [](uint8_t v) { return int32_t{alawDecode(v)}; });
    case SMP_FMT_16BIT_SIGNED: return fitting(count, 1);
    case SMP_FMT_16BIT_UNSIGNED:
        count = fitting(count, 1);
        flipWords(b, count);
        return count;
    case SMP_FMT_16BIT_SIGNED_BE:
        count = fitting(count, 1);
        swapWords(b, count);
        return count;
    case SMP_FMT_16BIT_UNSIGNED_BE:
        count = fitting(count, 1);
        // The swap must come first, because flipWords expects the high byte second: 80 01 becomes
        // 01 80, then 01 00, which is 1.
        swapWords(b, count);
        flipWords(b, count);
        return count;
    case SMP_FMT_MS_ADPCM:
    case SMP_FMT_YAMAHA_ADPCM:
    case SMP_FMT_DIALOGIC_ADPCM:
    case SMP_FMT_DVI_ADPCM: return decodeAdpcm(state, source, b, count);
    default: return isWide(source.wDataFormat) ? narrow(source.wDataFormat, b, count) : 0;
    }
}

// Leaves in untouched and writes to b; the two must not overlap, since memcpy is used. ADPCM and
// wide samples are converted straight from in, while the remaining formats are copied and then
// handled by the in-place version.
int32_t blockTo16Bit(CodecState &state, const SAMPLEFILEINFO &source, const uint8_t *in, int32_t count, uint8_t *b,
                     uint16_t flags) {
    switch (source.wDataFormat) {
    case SMP_FMT_16BIT_SIGNED:
        count = fitting(count, 1);
        std::memcpy(b, in, static_cast<std::size_t>(count));
        return count;
    case SMP_FMT_MS_ADPCM:
    case SMP_FMT_YAMAHA_ADPCM:
    case SMP_FMT_DIALOGIC_ADPCM:
    case SMP_FMT_DVI_ADPCM: return decodeAdpcm(state, source, in, fitting(count, 4), b);
    default:
        if (isWide(source.wDataFormat)) return narrow(source.wDataFormat, in, count, b);
        count = fitting(count, 1);
        std::memcpy(b, in, static_cast<std::size_t>(count));
        return blockTo16Bit(state, source, count, b, flags);
    }
}

int32_t blockFrom16Bit(CodecState &state, const SAMPLEFILEINFO &dest, int32_t count, uint8_t *b) {
    count = fitting(count, 1) & ~1;
    switch (dest.wDataFormat) {
    case SMP_FMT_16BIT_SIGNED: return count;
    case SMP_FMT_16BIT_UNSIGNED: flipWords(b, count); return count;
    case SMP_FMT_16BIT_SIGNED_BE: swapWords(b, count); return count;
    case SMP_FMT_16BIT_UNSIGNED_BE:
        // The reverse of the order in blockTo16Bit: the flip needs little-endian words, so it
        // comes before the swap.
        flipWords(b, count);
        swapWords(b, count);
        return count;
    case SMP_FMT_MS_ADPCM: {
        const MsAdpcmFormat &f = state.msAdpcmEncode;
        // A frame is one word for each channel, and channels 0 counts as 1. With 2 channels a
        // frame is 4 bytes, and an incomplete last frame is left out.
        const std::size_t frameBytes = 2u * (f.channels ? f.channels : 1);
        std::vector<uint8_t> encoded(SMPCONV_BLOCK_SIZE);
        const std::size_t n = msAdpcmEncode(f, reinterpret_cast<const int16_t *>(b), count / frameBytes, encoded.data());
        std::memcpy(b, encoded.data(), n);
        return static_cast<int32_t>(n);
    }
    case SMP_FMT_YAMAHA_ADPCM:
        return static_cast<int32_t>(yamahaEncode(state.yamaha, reinterpret_cast<const int16_t *>(b), count / 2, b));
    case SMP_FMT_DIALOGIC_ADPCM:
        return static_cast<int32_t>(dialogicEncode(state.dialogic, reinterpret_cast<const int16_t *>(b), count / 2, b));
    // No case here encodes DVI ADPCM, A-law, u-law or the wide formats, so they give 0 and b keeps
    // its contents.
    default: return 0;
    }
}

} // namespace smpconv

using namespace smpconv;

extern "C" {

// Like the other C entry points here, returns 0 for a null pointer. The codec state comes from
// currentCodecState, not from the caller.
int32_t BLOCKTO8BIT(SAMPLEFILEINFO *source, int32_t count, void *buffer) {
    if (!source || !buffer) return 0;
    return blockTo8Bit(currentCodecState(), *source, count, static_cast<uint8_t *>(buffer));
}

int32_t BLOCKTO16BIT(SAMPLEFILEINFO *source, int32_t count, void *buffer, uint16_t flags) {
    if (!source || !buffer) return 0;
    return blockTo16Bit(currentCodecState(), *source, count, static_cast<uint8_t *>(buffer), flags);
}

int32_t BLOCKFROM8BIT(SAMPLEFILEINFO *dest, int32_t count, void *buffer) {
    if (!dest || !buffer) return 0;
    auto *b = static_cast<uint8_t *>(buffer);
    count = fitting(count, 1);
    switch (dest->wDataFormat) {
    case SMP_FMT_8BIT_UNSIGNED: return count;
    case SMP_FMT_8BIT_SIGNED:
        for (int32_t i = 0; i < count; ++i) b[i] ^= 0x80;
        return count;
    default: return 0;
    }
}

int32_t BLOCKFROM16BIT(SAMPLEFILEINFO *dest, int32_t count, void *buffer) {
    if (!dest || !buffer) return 0;
    return blockFrom16Bit(currentCodecState(), *dest, count, static_cast<uint8_t *>(buffer));
}

int32_t STEREOTOMONO8BIT(void *buffer, int32_t count, uint16_t mode) {
    if (!buffer) return 0;
    auto *b = static_cast<uint8_t *>(buffer);
    const int32_t frames = fitting(count, 1) / 2;
    mode &= SMPCONV_CHANNEL_MODE_MASK;
    if (mode == 1 || mode == 2) {
        keepByte(b, frames * 2, mode - 1, 0);
        return frames;
    }
    // Averaging around 128 makes the division round towards silence: 127 and 128 give -1 / 2 = 0,
    // so 128.
    compact<1>(b, frames, [](const uint8_t *in, int32_t i, uint8_t *out) {
        *out = static_cast<uint8_t>(((in[2 * i] - 128) + (in[2 * i + 1] - 128)) / 2 + 128);
    });
    return frames;
}

int32_t STEREOTOMONO16BIT(void *buffer, int32_t count, uint16_t mode) {
    if (!buffer) return 0;
    auto *b = static_cast<uint8_t *>(buffer);
    const int32_t frames = fitting(count, 1) / 4;
    mode &= SMPCONV_CHANNEL_MODE_MASK;
    compact<2>(b, frames, [mode](const uint8_t *in, int32_t i, uint8_t *out) {
        const int32_t l = word(in + 4 * i), r = word(in + 4 * i + 2);
        // The sum is taken in 32 bits, so two samples of 32767 do not overflow.
        putWord(out, mode == 1 ? l : mode == 2 ? r : (l + r) / 2);
    });
    return frames * 2;
}

int32_t MONOTOSTEREO8BIT(void *buffer, int32_t count, uint16_t mode) {
    if (!buffer) return 0;
    auto *b = static_cast<uint8_t *>(buffer);
    count = fitting(count, 2);
    mode &= SMPCONV_CHANNEL_MODE_MASK;
    for (int32_t i = count; i-- > 0;) {
        // s is read before the writes because at i 0 the left output lands on the input byte.
        // Going backwards keeps unread samples intact. The silenced channel gets 128, the middle
        // of unsigned bytes.
        const uint8_t s = b[i];
        b[2 * i] = mode == 2 ? 128 : s;
        b[2 * i + 1] = mode == 1 ? 128 : s;
    }
    return count * 2;
}

int32_t MONOTOSTEREO16BIT(void *buffer, int32_t count, uint16_t mode) {
    if (!buffer) return 0;
    auto *b = static_cast<uint8_t *>(buffer);
    // The output is twice as long, so at most half a buffer of input is taken: 6 bytes are 3
    // samples and return 12.
    const int32_t samples = fitting(count, 2) / 2;
    mode &= SMPCONV_CHANNEL_MODE_MASK;
    for (int32_t i = samples; i-- > 0;) {
        const int32_t s = word(b + 2 * i);
        putWord(b + 4 * i, mode == 2 ? 0 : s);
        putWord(b + 4 * i + 2, mode == 1 ? 0 : s);
    }
    return samples * 4;
}

} // extern "C"
