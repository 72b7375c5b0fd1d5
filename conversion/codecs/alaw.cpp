// A-law expansion: the G.711 reference expansion to 16 bits, the values other programs read from
// the same bytes.
#include <array>

#include "codecs.h"

namespace smpconv {
namespace {

constexpr int16_t expand(uint8_t code) {
    const int a = code ^ 0x55; // even bits are stored inverted
    const int segment = (a >> 4) & 7;
    int t = (a & 0x0F) << 4;
    t += segment == 0 ? 8 : 0x108;
    if (segment > 1) t <<= segment - 1;
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

constexpr std::array<int16_t, 256> table() {
    std::array<int16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = expand(static_cast<uint8_t>(i));
    return t;
}

} // namespace

constexpr std::array<int16_t, 256> kAlawTable = table();
static_assert(kAlawTable[0xD5] == 8 && kAlawTable[0x55] == -8 && kAlawTable[0xAA] == 32256 &&
              kAlawTable[0x2A] == -32256);

} // namespace smpconv
