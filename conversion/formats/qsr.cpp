// The library's own type: a 32-byte little-endian header that states the data format code
// directly, so any PCM encoding round-trips unchanged.
#include "format_io.h"
#include "conversion/smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kQsrHeader = 32;
constexpr uint8_t kQsrSignature[4] = {'S', 'R', 'S', 'Q'};
constexpr uint16_t kQsrVersion = 256;

bool widthAgreesWithFormat(uint16_t bits, uint16_t format) {
    if (format == SMP_FMT_8BIT_UNSIGNED || format == SMP_FMT_8BIT_SIGNED) return bits == 8;
    return bits == 16;
}

// Plain PCM only: the header's sample count says nothing about how an encoded stream is stored,
// and the library never writes one into this type.
bool plainPcmFormat(uint16_t format) {
    switch (format) {
    case SMP_FMT_8BIT_UNSIGNED: case SMP_FMT_8BIT_SIGNED: case SMP_FMT_16BIT_SIGNED:
    case SMP_FMT_16BIT_UNSIGNED: case SMP_FMT_16BIT_SIGNED_BE: case SMP_FMT_16BIT_UNSIGNED_BE:
        return true;
    default:
        return false;
    }
}
} // namespace

extern "C" int16_t QSREADQSRINFO(int fd, SAMPLEFILEINFO *info) {
    uint8_t h[kQsrHeader] = {};
    if (int16_t rc = readSignedHeader(fd, h, sizeof h, kQsrSignature, sizeof kQsrSignature)) return rc;

    uint16_t channels = getLE16(h + 10), bits = getLE16(h + 12), format = getLE16(h + 14);
    info->wFileType = SMP_TYPE_QSR;
    info->dwSampleRate = getLE32(h + 6);
    info->wChannels = channels;
    info->wBitsPerSample = bits;
    info->wDataFormat = format;
    // A header the engine could only misread (odd widths or channel counts, encoded data) is
    // recognised but refused.
    if ((channels != 1 && channels != 2) || !widthAgreesWithFormat(bits, format) || !plainPcmFormat(format))
        return SMPCONV_ERR_UNKNOWN_TYPE;
    uint64_t samples = getLE32(h + 16);
    uint32_t length = clampLength(bits == 16 ? samples * 2 : samples, bits / 8 * channels);
    info->dwDataLength = length;
    info->dwStoredLength = length;
    if (!seekTo(fd, getLE32(h + 20))) return SMPCONV_ERR_SEEK;
    return SMPCONV_OK;
}

extern "C" int16_t QSWRITEQSRINFO(int fd, SAMPLEFILEINFO *info) {
    if (!smpconv::storableRate(*info)) return SMPCONV_ERR_RATE; // 0, or past what readers take
    if (!plainPcmFormat(info->wDataFormat) || !widthAgreesWithFormat(info->wBitsPerSample, info->wDataFormat))
        return SMPCONV_ERR_UNKNOWN_TYPE;
    uint8_t h[kQsrHeader] = {};
    std::memcpy(h, kQsrSignature, 4);
    putLE16(h + 4, kQsrVersion);
    putLE32(h + 6, info->dwSampleRate);
    putLE16(h + 10, info->wChannels);
    putLE16(h + 12, info->wBitsPerSample);
    putLE16(h + 14, info->wDataFormat);
    putLE32(h + 16, info->wBitsPerSample == 16 ? info->dwDataLength / 2 : info->dwDataLength);
    putLE32(h + 20, kQsrHeader);
    return writeHeader(fd, h, sizeof h);
}
