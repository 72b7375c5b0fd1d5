// Shared pieces of the two single-state 4-bit codecs (Dialogic, Yamaha): the difference a code
// stands for, and the byte loops. Both put the first sample of a byte in its high nibble.
#pragma once

#include <cstddef>
#include <cstdint>

namespace smpconv {

// step x (1/8 + bit0/4 + bit1/2 + bit2), negated by bit 3; each term truncated on its own.
inline int32_t nibbleDifference(int32_t step, uint8_t code) {
    int32_t d = step / 8;
    if (code & 1)
        d += step / 4;
    if (code & 2)
        d += step / 2;
    if (code & 4)
        d += step;
    return (code & 8) ? -d : d;
}

// Each byte is read before its two samples are stored, so out may start 3 x bytes below in.
template <typename State, int16_t (*DecodeNibble)(State &, uint8_t)>
void decodeNibbles(State &s, const uint8_t *in, std::size_t bytes, int16_t *out) {
    for (std::size_t i = 0; i < bytes; ++i) {
        const uint8_t b = in[i];
        out[2 * i] = DecodeNibble(s, b >> 4);
        out[2 * i + 1] = DecodeNibble(s, b & 15);
    }
}

// Byte i is stored after samples 2i and 2i + 1 are read, so out may equal in.
template <typename State, uint8_t (*EncodeSample)(State &, int16_t)>
std::size_t encodeNibbles(State &s, const int16_t *in, std::size_t samples, uint8_t *out) {
    const std::size_t bytes = samples / 2;
    for (std::size_t i = 0; i < bytes; ++i) {
        const uint8_t hi = EncodeSample(s, in[2 * i]);
        const uint8_t lo = EncodeSample(s, in[2 * i + 1]);
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return bytes;
}

} // namespace smpconv
