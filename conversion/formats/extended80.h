// Sample rates as 80-bit IEEE 754 extended values (big-endian: sign and 15-bit exponent, then a
// 64-bit mantissa with an explicit integer bit), as AIFF stores them.
#pragma once

#include <cstdint>
#include <optional>

namespace smpconv {

// The rate an extended value stands for, truncated to an integer; a negative value reads as
// 22050 (what such files were meant to hold). Empty when the value does not fit 32 bits.
std::optional<uint32_t> extendedToRate(const uint8_t bytes[10]);

// The exact extended value of an integer rate (all zero for 0).
void rateToExtended(uint32_t rate, uint8_t bytes[10]);

} // namespace smpconv
