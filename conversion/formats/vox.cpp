// Dialogic VOX: headerless 4-bit Dialogic ADPCM. Rate and channels are the caller's.
#include "platform/file_io.h"
#include "conversion/smpconv_internal.h"

const SMPHEADERLESS smpconv::kVoxDefaults = {
    .dwSampleRate = 8000, .wChannels = 1, .wBitsPerSample = 16, .wSigned = 0, .wBigEndian = 0, .wOffset = 0, .wReserved = 0};

// Width, signedness and byte order are the encoding's own; there is nothing to skip.
int16_t smpconv::describeVox(const SMPHEADERLESS &shape, SAMPLEFILEINFO *info, uint16_t *) {
    if (shape.wChannels != 1 && shape.wChannels != 2) return SMPCONV_ERR_UNKNOWN_TYPE;
    info->wFileType = SMP_TYPE_VOX;
    info->dwSampleRate = shape.dwSampleRate;
    info->wChannels = shape.wChannels;
    info->wBitsPerSample = 16;
    info->wDataFormat = SMP_FMT_DIALOGIC_ADPCM;
    return SMPCONV_OK;
}

extern "C" {

int16_t QSREADVOXINFO(int fd, SAMPLEFILEINFO *info) {
    if (!info) return SMPCONV_OK;
    const long long size = orvel::fileSize(fd);
    const uint64_t stored = size < 0 ? 0 : static_cast<uint64_t>(size);
    info->dwStoredLength = stored > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(stored);
    info->dwDataLength = stored * 4 > 0xFFFFFFFFu ? 0xFFFFFFFCu : static_cast<uint32_t>(stored * 4);
    info->wFileType = SMP_TYPE_VOX;
    info->wDataFormat = SMP_FMT_DIALOGIC_ADPCM;
    info->wBitsPerSample = 16;
    info->wStoredBits = 4;
    orvel::fileSeek(fd, 0);
    return SMPCONV_OK;
}

} // extern "C"
