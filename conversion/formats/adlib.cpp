// Ad Lib Sample files: a 44-byte little-endian header ("GOLD SAMPLE "), then 8-bit signed,
// 16-bit signed or Yamaha ADPCM data. Header reading and writing start the Yamaha codec afresh,
// so every file's stream decodes from the same state it was encoded from.
#include "conversion/codecs/codecs.h"
#include "format_io.h"
#include "conversion/smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kAdLibHeader = 44;
// The text and the two bytes of 1 after it.
constexpr char kAdLibSignature[] = "GOLD SAMPLE \x01\x01";
constexpr std::size_t kSignatureLength = sizeof kAdLibSignature - 1;
constexpr uint16_t kAdLibYamaha = 0, kAdLib8Bit = 1, kAdLib16Bit = 3;
} // namespace

extern "C" int16_t QSREADADLIBSMPINFO(int fd, SAMPLEFILEINFO *info) {
    uint8_t h[kAdLibHeader];
    if (int16_t rc = readSignedHeader(fd, h, sizeof h, kAdLibSignature, kSignatureLength)) return rc;

    uint16_t format = getLE16(h + 14);
    uint32_t stored = getLE32(h + 22);
    info->wFileType = SMP_TYPE_ADLIB;
    info->wFormatTag = format;
    info->wChannels = static_cast<uint16_t>(h[16] + 1);
    info->dwSampleRate = getLE32(h + 18);
    info->dwStoredLength = stored;
    switch (format) {
    case kAdLibYamaha:
        info->wDataFormat = SMP_FMT_YAMAHA_ADPCM;
        info->wBitsPerSample = 16;
        info->wStoredBits = 4;
        info->dwDataLength = clampLength(uint64_t{stored} * 4, 2u * info->wChannels);
        break;
    case kAdLib8Bit:
        info->wDataFormat = SMP_FMT_8BIT_SIGNED;
        info->wBitsPerSample = 8;
        info->dwDataLength = stored;
        break;
    case kAdLib16Bit:
        info->wDataFormat = SMP_FMT_16BIT_SIGNED;
        info->wBitsPerSample = 16;
        info->dwDataLength = stored;
        break;
    default:
        return SMPCONV_ERR_UNKNOWN_TYPE;
    }
    if (info->wChannels > 2) return SMPCONV_ERR_UNKNOWN_TYPE;
    yamahaReset();
    return SMPCONV_OK;
}

extern "C" int16_t QSWRITEADLIBSMPINFO(int fd, SAMPLEFILEINFO *info) {
    if (!smpconv::storableRate(*info)) return SMPCONV_ERR_RATE; // 0, or past what readers take
    bool yamaha = info->wDataFormat == SMP_FMT_YAMAHA_ADPCM && info->wBitsPerSample == 16;
    if (!yamaha && !formatMatches(info, SMP_FMT_8BIT_SIGNED, SMP_FMT_16BIT_SIGNED)) return SMPCONV_ERR_UNKNOWN_TYPE;
    uint8_t h[kAdLibHeader] = {};
    std::memcpy(h, kAdLibSignature, kSignatureLength);
    putLE16(h + 14, yamaha ? kAdLibYamaha : info->wBitsPerSample == 8 ? kAdLib8Bit : kAdLib16Bit);
    h[16] = static_cast<uint8_t>(info->wChannels - 1);
    putLE32(h + 18, info->dwSampleRate);
    putLE32(h + 22, yamaha ? info->dwDataLength / 4 : info->dwDataLength);
    yamahaReset();
    return writeHeader(fd, h, sizeof h);
}
