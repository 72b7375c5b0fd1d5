// The editor's working-file header (1510 bytes, little-endian, read only): lets a saved clip or
// working file be opened as a sound of its own.
#include <array>

#include "format_io.h"
#include "conversion/smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kOrvelHeader = 1510;
}

extern "C" int16_t QSREADORVELINFO(int fd, SAMPLEFILEINFO *info) {
    std::array<uint8_t, kOrvelHeader> h;
    if (!seekTo(fd, 0)) return SMPCONV_ERR_SEEK;
    if (!readExact(fd, h.data(), h.size())) return SMPCONV_ERR_NO_HEADER;
    uint16_t channels = getLE16(&h[22]);
    info->wFileType = SMP_TYPE_ORVEL;
    info->dwSampleRate = getLE32(&h[18]);
    info->wChannels = channels;
    info->wBitsPerSample = 16;
    info->wDataFormat = SMP_FMT_16BIT_SIGNED;
    if (channels != 1 && channels != 2) return SMPCONV_ERR_UNKNOWN_TYPE;
    uint32_t length = clampLength(uint64_t{getLE32(&h[28])} * 2, 2u * channels);
    info->dwDataLength = length;
    info->dwStoredLength = length;
    return SMPCONV_OK;
}
