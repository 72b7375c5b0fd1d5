// Samples wider than the 16-bit working form (24- and 32-bit integers, 32- and 64-bit floats, in
// either byte order) and A-law, brought to 16-bit words. Integers round to nearest; floats take
// full scale as 1.0, round to nearest and clip; NaN becomes silence.
#pragma once

#include <cstddef>
#include <cstdint>

namespace smpconv {

// Bytes of one stored sample of a wide format; 0 for any other format.
unsigned widePcmBytes(uint16_t format);

// Converts samples stored in a wide format to 16-bit words. Each word is stored after its sample
// is read and is never larger, so out may be in (in place, from the start of a block).
void widePcmTo16(uint16_t format, const uint8_t *in, std::size_t samples, int16_t *out);

// One sample to 16 bits, for the tests and for callers outside the block loop.
int16_t roundTo16(int64_t value, unsigned bits);
int16_t floatTo16(double value);

// A-law (ITU-T G.711) expansion to the 16-bit form other programs give: 0xD5 -> 8, 0x55 -> -8,
// 0xAA -> 32256, 0x2A -> -32256.
int16_t alawDecode(uint8_t code);

} // namespace smpconv
