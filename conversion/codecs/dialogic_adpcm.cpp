// Dialogic (OKI) ADPCM: 4-bit codes over a 12-bit predictor, shifted up to 16 bits on output.
#include "codec_state.h"
#include "codecs.h"
#include "nibble_codec.h"

namespace smpconv {
namespace {

constexpr int16_t kSteps[49] = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,   50,   55,   60,   66,   73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230,  253,  279,  307,  337,  371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552,
};
constexpr int8_t kIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

} // namespace

DialogicState &dialogicState() { return currentCodecState().dialogic; }

void dialogicReset() { dialogicState() = DialogicState{}; }

int16_t dialogicDecodeNibble(DialogicState &s, uint8_t code) {
    const int32_t step = kSteps[s.index];
    int32_t p = s.predictor + nibbleDifference(step, code);
    s.predictor = p < -2048 ? -2048 : (p > 2047 ? 2047 : p);
    int32_t i = s.index + kIndexAdjust[code & 7];
    s.index = i < 0 ? 0 : (i > 48 ? 48 : i);
    return static_cast<int16_t>(s.predictor * 16);
}

uint8_t dialogicEncodeSample(DialogicState &s, int16_t sample) {
    int32_t e = sample / 16 - s.predictor;
    uint8_t k = 0;
    if (e < 0) {
        k = 8;
        e = -e;
    }
    const int32_t step = kSteps[s.index];
    if (e >= step) {
        k |= 4;
        e -= step;
    }
    if (e >= step / 2) {
        k |= 2;
        e -= step / 2;
    }
    if (e >= step / 4)
        k |= 1;
    // Follow the decoder exactly, limit included: a predictor that ran past the 12-bit range
    // here would leave every later sample of the file offset in the decoded sound.
    dialogicDecodeNibble(s, k);
    return k;
}

void dialogicDecode(DialogicState &s, const uint8_t *in, std::size_t bytes, int16_t *out) {
    decodeNibbles<DialogicState, dialogicDecodeNibble>(s, in, bytes, out);
}

std::size_t dialogicEncode(DialogicState &s, const int16_t *in, std::size_t samples, uint8_t *out) {
    return encodeNibbles<DialogicState, dialogicEncodeSample>(s, in, samples, out);
}

} // namespace smpconv
