// Raw data: no header. The whole file is sample data in the format the caller names.
#include "platform/file_io.h"
#include "conversion/smpconv_internal.h"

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
