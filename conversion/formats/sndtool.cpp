// SoundTool files: a 124-byte little-endian header ("SOUND" 0x1A), 8-bit unsigned mono data.
#include "format_io.h"
#include "conversion/smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kSndToolHeader = 124;
constexpr uint8_t kSndToolSignature[6] = {'S', 'O', 'U', 'N', 'D', 0x1A};
}

extern "C" int16_t QSREADSNDTOOLINFO(int fd, SAMPLEFILEINFO *info) {
    uint8_t h[kSndToolHeader];
    if (int16_t rc = readSignedHeader(fd, h, sizeof h, kSndToolSignature, sizeof kSndToolSignature)) return rc;
    describeSound(info, SMP_TYPE_SNDTOOL, getLE16(h + 20), 1, 8, SMP_FMT_8BIT_UNSIGNED, getLE32(h + 8));
    return SMPCONV_OK;
}

extern "C" int16_t QSWRITESNDTOOLINFO(int fd, SAMPLEFILEINFO *info) {
    if (!formatMatches(info, SMP_FMT_8BIT_UNSIGNED, kNoFormat)) return SMPCONV_ERR_UNKNOWN_TYPE;
    // The rate field is 16 bits: a rate it cannot hold would be stored wrapped.
    if (info->dwSampleRate == 0 || info->dwSampleRate > 0xFFFF) return SMPCONV_ERR_RATE;
    uint8_t h[kSndToolHeader] = {};
    std::memcpy(h, kSndToolSignature, sizeof kSndToolSignature);
    putLE32(h + 8, info->dwDataLength);
    putLE32(h + 12, 0);
    putLE32(h + 16, info->dwDataLength);
    putLE16(h + 20, static_cast<uint16_t>(info->dwSampleRate));
    putLE16(h + 24, 20);
    putLE16(h + 26, 4);
    putText(h + 28, "Unnamed");
    return writeHeader(fd, h, sizeof h);
}
