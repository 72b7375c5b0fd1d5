/*
 * Converts sample rates to and from ten-byte extended values using integer shifts alone, with no
 * floating-point type involved.
 */
#include "extended80.h"

#include <bit>

#include "platform/endian.h"

namespace smpconv {

namespace {
constexpr int kExponentBias = 16383;
constexpr uint32_t kRateOfNegativeValue = 22050;
} // namespace

std::optional<uint32_t> extendedToRate(const uint8_t bytes[10]) {
    if (bytes[0] & 0x80) return kRateOfNegativeValue;
    int exponent = orvel::getBE16(bytes) & 0x7FFF;
    uint64_t mantissa = (uint64_t{orvel::getBE32(bytes + 2)} << 32) | orvel::getBE32(bytes + 6);
    int shift = exponent - kExponentBias; // the value is mantissa / 2^63 x 2^shift
    // Values below 1 truncate to 0, and returning here keeps the right shift below at 63 or less.
    if (mantissa == 0 || shift < 0) return 0u;
    if (shift > 31) return std::nullopt;
    uint64_t value = mantissa >> (63 - shift);
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<uint32_t>(value);
}

void rateToExtended(uint32_t rate, uint8_t bytes[10]) {
    for (int i = 0; i < 10; ++i) bytes[i] = 0;
    // Zero has no leading one bit to align: top would be -1 and the mantissa shift 64, which is
    // undefined.
    if (rate == 0) return;
    int top = 31 - std::countl_zero(rate); // the integer bit lands on the mantissa's bit 63
    // For 44100 (0xAC44) top is 15, giving exponent 16398 and mantissa 0xAC44 shifted left by 48.
    orvel::putBE16(bytes, static_cast<uint16_t>(kExponentBias + top));
    uint64_t mantissa = uint64_t{rate} << (63 - top);
    orvel::putBE32(bytes + 2, static_cast<uint32_t>(mantissa >> 32));
    orvel::putBE32(bytes + 6, static_cast<uint32_t>(mantissa));
}

} // namespace smpconv
