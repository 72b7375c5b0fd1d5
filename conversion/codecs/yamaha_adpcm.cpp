// Yamaha ADPCM: 4-bit codes with an adaptive step, full 16-bit predictor.
#include "codec_state.h"
#include "codecs.h"
#include "nibble_codec.h"

namespace smpconv {
namespace {

constexpr int32_t kStepFactor[8] = {230, 230, 230, 230, 307, 409, 512, 614};

} // namespace

YamahaState &yamahaState() { return currentCodecState().yamaha; }

void yamahaReset() { yamahaState() = YamahaState{}; }

int16_t yamahaDecodeNibble(YamahaState &s, uint8_t code) {
    const int32_t step = s.step;
    int32_t p = s.predictor + nibbleDifference(step, code);
    s.predictor = p < -32768 ? -32768 : (p > 32767 ? 32767 : p);
    // The reset step of 0 makes the first code of a stream a no-op that lifts the step to 127.
    int32_t next = step * kStepFactor[code & 7] / 256;
    s.step = next < 127 ? 127 : (next > 24576 ? 24576 : next);
    return static_cast<int16_t>(s.predictor);
}

uint8_t yamahaEncodeSample(YamahaState &s, int16_t sample) {
    const int32_t e = sample - s.predictor;
    const int32_t m = e < 0 ? -e : e;
    const int32_t step = s.step;
    uint8_t k = e < 0 ? 8 : 0;
    int32_t b = 0;
    if (m >= step) {
        k |= 4;
        b = step;
    }
    if (m >= b + step / 2)
        k |= 2;
    if (m >= b + ((k & 2) ? step / 2 : 0) + step / 4)
        k |= 1;
    // Track the decoder, limit included, so a clipped peak does not offset the rest of the file.
    yamahaDecodeNibble(s, k);
    return k;
}

void yamahaDecode(YamahaState &s, const uint8_t *in, std::size_t bytes, int16_t *out) {
    decodeNibbles<YamahaState, yamahaDecodeNibble>(s, in, bytes, out);
}

std::size_t yamahaEncode(YamahaState &s, const int16_t *in, std::size_t samples, uint8_t *out) {
    return encodeNibbles<YamahaState, yamahaEncodeSample>(s, in, samples, out);
}

} // namespace smpconv

namespace smpconv {

YamahaWaveLayout &yamahaWaveLayout() { return currentCodecState().yamahaWave; }

int16_t yamahaWaveDecodeNibble(YamahaState &s, uint8_t code) {
    const int32_t magnitude = 2 * (code & 7) + 1;
    const int32_t p = s.predictor + s.step * ((code & 8) ? -magnitude : magnitude) / 8;
    s.predictor = p < -32768 ? -32768 : (p > 32767 ? 32767 : p);
    const int32_t next = (s.step * kStepFactor[code & 7]) >> 8;
    s.step = next < 127 ? 127 : (next > 24576 ? 24576 : next);
    return static_cast<int16_t>(s.predictor);
}

void yamahaWaveDecode(YamahaWaveState &s, const uint8_t *in, std::size_t bytes, int16_t *out) {
    YamahaState &first = s.ch[0];
    YamahaState &second = s.ch[s.channels == 2 ? 1 : 0];
    for (std::size_t i = 0; i < bytes; ++i) {
        const uint8_t b = in[i];
        out[2 * i] = yamahaWaveDecodeNibble(first, b & 15);
        out[2 * i + 1] = yamahaWaveDecodeNibble(second, b >> 4);
    }
}

} // namespace smpconv
