// Covox V8 files: a 16-byte header whose rate is a PC timer divisor.
#include "format_io.h"
#include "conversion/smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kV8Header = 16;
constexpr uint8_t kV8Signature[8] = {0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA};
constexpr uint32_t kPcTimerClock = 1193180;
} // namespace

extern "C" int16_t QSREADV8INFO(int fd, SAMPLEFILEINFO *info) {
    uint8_t h[kV8Header];
    if (int16_t rc = readSignedHeader(fd, h, sizeof h, kV8Signature, sizeof kV8Signature)) return rc;
    info->wFileType = SMP_TYPE_V8;
    if (h[8] != 8) return SMPCONV_ERR_UNKNOWN_TYPE;
    uint32_t length = lengthAfter(fd, kV8Header);
    describeSound(info, SMP_TYPE_V8, kPcTimerClock / (256u - h[9]), 1, 8, SMP_FMT_8BIT_UNSIGNED, length);
    return SMPCONV_OK;
}

extern "C" int16_t QSWRITEV8INFO(int fd, SAMPLEFILEINFO *info) {
    if (!formatMatches(info, SMP_FMT_8BIT_UNSIGNED, kNoFormat)) return SMPCONV_ERR_UNKNOWN_TYPE;
    // The divisor must fit the one-byte time constant (1..256), or the rate read back is another.
    uint32_t divisor = info->dwSampleRate ? kPcTimerClock / info->dwSampleRate : 0;
    if (divisor < 1 || divisor > 256) return SMPCONV_ERR_RATE;
    uint8_t h[kV8Header] = {};
    std::memcpy(h, kV8Signature, sizeof kV8Signature);
    h[8] = 8;
    h[9] = static_cast<uint8_t>(0u - divisor);
    return writeHeader(fd, h, sizeof h);
}
