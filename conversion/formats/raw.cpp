// Raw data: no header. The whole file is sample data in the format the caller names.
#include "platform/file_io.h"
#include "conversion/smpconv_internal.h"

const SMPHEADERLESS smpconv::kRawDefaults = {
    .dwSampleRate = 22050, .wChannels = 1, .wBitsPerSample = 8, .wSigned = 0, .wBigEndian = 0, .wOffset = 0, .wReserved = 0};

int16_t smpconv::describeRaw(const SMPHEADERLESS &shape, SAMPLEFILEINFO *info, uint16_t *flags) {
    if ((shape.wChannels != 1 && shape.wChannels != 2) || (shape.wBitsPerSample != 8 && shape.wBitsPerSample != 16) ||
        shape.wOffset > 1)
        return SMPCONV_ERR_UNKNOWN_TYPE;
    const bool isSigned = shape.wSigned != 0;
    uint16_t format = isSigned ? SMP_FMT_16BIT_SIGNED : SMP_FMT_16BIT_UNSIGNED;
    if (shape.wBitsPerSample == 8)
        format = isSigned ? SMP_FMT_8BIT_SIGNED : SMP_FMT_8BIT_UNSIGNED;
    else if (shape.wBigEndian)
        format = isSigned ? SMP_FMT_16BIT_SIGNED_BE : SMP_FMT_16BIT_UNSIGNED_BE;
    info->wFileType = SMP_TYPE_RAW;
    info->dwSampleRate = shape.dwSampleRate;
    info->wChannels = shape.wChannels;
    info->wBitsPerSample = shape.wBitsPerSample;
    info->wDataFormat = format;
    if (shape.wOffset && flags) *flags |= SMPCONV_ODD_BYTE_OFFSET;
    return SMPCONV_OK;
}

// The odd byte offset: 16-bit data that starts one byte into the file.
int16_t smpconv::rawStartData(int fd, SAMPLEFILEINFO *info, uint16_t flags) {
    if (!(flags & SMPCONV_ODD_BYTE_OFFSET)) return SMPCONV_OK;
    if (info->dwDataLength) --info->dwDataLength;
    if (info->dwStoredLength) --info->dwStoredLength;
    return orvel::fileSeek(fd, 1) < 0 ? SMPCONV_ERR_READ : SMPCONV_OK;
}

extern "C" {

int16_t QSREADRAWINFO(int fd, SAMPLEFILEINFO *info) {
    if (!info) return SMPCONV_OK;
    const long long size = orvel::fileSize(fd);
    const uint64_t stored = size < 0 ? 0 : static_cast<uint64_t>(size);
    // The decoded length follows the caller's format, so that a header written from it announces
    // the data the engine will write.
    uint64_t decoded = stored;
    if (info->wDataFormat == SMP_FMT_ULAW && info->wBitsPerSample == 16) decoded = stored * 2;
    if (info->wDataFormat == SMP_FMT_YAMAHA_ADPCM || info->wDataFormat == SMP_FMT_DIALOGIC_ADPCM)
        decoded = stored * 4;
    info->dwStoredLength = stored > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(stored);
    info->dwDataLength = decoded > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(decoded);
    info->wFileType = SMP_TYPE_RAW;
    orvel::fileSeek(fd, 0);
    return SMPCONV_OK;
}

} // extern "C"
