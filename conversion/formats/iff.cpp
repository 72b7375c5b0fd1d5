/*
 * Steps through big-endian IFF chunks by the handle's position alone: readChunkHeader stops at a
 * body, skipChunkBody must start there to reach the next header, and findForm chains the two.
 */
#include "iff.h"

#include "format_io.h"
#include "conversion/smpconv_internal.h"

using namespace orvel;

namespace smpconv {

bool readChunkHeader(int fd, ChunkHeader &chunk) {
    uint8_t h[8];
    if (!readExact(fd, h, sizeof h)) return false;
    std::memcpy(chunk.id, h, 4);
    chunk.size = getBE32(h + 4);
    return true;
}

// The size is widened before rounding, so 0xFFFFFFFF skips 0x100000000 bytes instead of wrapping
// to 0.
bool skipChunkBody(int fd, uint32_t size) { return skipBytes(fd, static_cast<long long>(evenSize(size))); }

// Each FORM passed over overwrites formType, so its content counts only on SMPCONV_OK.
int16_t findForm(int fd, long long start, const char *const *wanted, int wantedCount, int16_t notFound,
                 uint8_t formType[4]) {
    if (!seekTo(fd, start)) return SMPCONV_ERR_SEEK;
    for (;;) {
        ChunkHeader chunk;
        if (!readChunkHeader(fd, chunk) || !sameTag(chunk.id, "FORM")) return notFound;
        if (!readExact(fd, formType, 4)) return notFound;
        for (int i = 0; i < wantedCount; ++i)
            if (sameTag(formType, wanted[i])) return SMPCONV_OK;
        // The form size counts its type field, which has been read already.
        if (chunk.size < 4 || !skipChunkBody(fd, chunk.size - 4)) return notFound;
    }
}

int16_t padOddData(int fd, const SAMPLEFILEINFO &, const DataEnd &end) {
    static const uint8_t kPad = 0;
    // After 7 written bytes one zero follows; an even count writes nothing.
    return (end.written & 1) && !writeExact(fd, &kPad, 1) ? SMPCONV_ERR_WRITE : SMPCONV_OK;
}

} // namespace smpconv
