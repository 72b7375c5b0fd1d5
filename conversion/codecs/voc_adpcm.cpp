// Creative Labs VOC ADPCM unpacking: each code moves the current 8-bit value by an odd multiple
// of half the step and adapts the step; values stay in 0..255.
#include "codecs.h"

#include <algorithm>

namespace smpconv {

namespace {
// Applies one code of magnitude m and sign; the new step is chosen by the caller's table.
uint8_t applyCode(VocUnpackState &s, int magnitude, bool negative) {
    int change = ((2 * magnitude + 1) * s.step) / 2;
    s.value = std::clamp(negative ? s.value - change : s.value + change, 0, 255);
    return static_cast<uint8_t>(s.value);
}
} // namespace

uint8_t vocUnpack4(VocUnpackState &s, uint8_t code) {
    int m = code & 7;
    uint8_t out = applyCode(s, m, code & 8);
    s.step = std::clamp(m == 0 ? s.step / 2 : m <= 4 ? s.step : s.step * 2, 1, 8);
    return out;
}

uint8_t vocUnpack3(VocUnpackState &s, uint8_t code) {
    int m = code & 3;
    uint8_t out = applyCode(s, m, code & 4);
    s.step = std::clamp(m == 0 ? s.step / 2 : m <= 2 ? s.step : s.step * 2, 1, 16);
    return out;
}

uint8_t vocUnpack2of26(VocUnpackState &s, uint8_t code) {
    int m = code & 1;
    uint8_t out = applyCode(s, m, code & 2);
    s.step = std::clamp(m == 0 ? s.step / 2 : s.step, 1, 16);
    return out;
}

uint8_t vocUnpack2(VocUnpackState &s, uint8_t code) {
    int m = code & 1;
    uint8_t out = applyCode(s, m, code & 2);
    s.step = std::clamp(m == 0 ? s.step / 2 : s.step * 2, 1, 32);
    return out;
}

} // namespace smpconv
