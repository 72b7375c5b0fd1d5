// Sounder files: an 8-byte header without a signature, so the type is never detected and the
// caller names it. 8-bit unsigned mono only.
#include "format_io.h"
#include "conversion/smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kSounderHeader = 8;
}

extern "C" int16_t QSREADSOUNDERINFO(int fd, SAMPLEFILEINFO *info) {
    uint8_t h[kSounderHeader];
    if (!seekTo(fd, 0)) return SMPCONV_ERR_SEEK;
    if (!readExact(fd, h, sizeof h)) return SMPCONV_ERR_NO_HEADER;
    uint32_t length = lengthAfter(fd, kSounderHeader);
    describeSound(info, SMP_TYPE_SOUNDER, getLE16(h + 2), 1, 8, SMP_FMT_8BIT_UNSIGNED, length);
    return SMPCONV_OK;
}

extern "C" int16_t QSWRITESOUNDERINFO(int fd, SAMPLEFILEINFO *info) {
    if (!formatMatches(info, SMP_FMT_8BIT_UNSIGNED, kNoFormat)) return SMPCONV_ERR_UNKNOWN_TYPE;
    // The rate field is 16 bits: a rate it cannot hold would be stored wrapped.
    if (info->dwSampleRate == 0 || info->dwSampleRate > 0xFFFF) return SMPCONV_ERR_RATE;
    uint8_t h[kSounderHeader] = {};
    putLE16(h + 2, static_cast<uint16_t>(info->dwSampleRate));
    putLE16(h + 4, 20);
    putLE16(h + 6, 4);
    return writeHeader(fd, h, sizeof h);
}
