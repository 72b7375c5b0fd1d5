// Amiga 8SVX files (big-endian IFF): 8-bit signed mono, read and written.
#include "format_io.h"
#include "iff.h"
#include "smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kVhdrSize = 20;
constexpr uint32_t kFullVolume = 0x10000; // 1.0 in 16.16 fixed point
} // namespace

extern "C" int16_t QSREADSVXINFO(int fd, SAMPLEFILEINFO *info) {
    static const char *const kForms[] = {"8SVX"};
    uint8_t formType[4];
    int16_t rc = findForm(fd, 0, kForms, 1, SMPCONV_ERR_NO_8SVX, formType);
    if (rc != SMPCONV_OK) return rc;

    ChunkHeader chunk;
    if (!readChunkHeader(fd, chunk) || !sameTag(chunk.id, "VHDR")) return SMPCONV_ERR_NO_VHDR;
    uint8_t v[kVhdrSize];
    if (chunk.size < kVhdrSize || !readExact(fd, v, sizeof v)) return SMPCONV_ERR_READ;
    if (!skipBytes(fd, static_cast<long long>(evenSize(chunk.size) - kVhdrSize))) return SMPCONV_ERR_SEEK;

    for (;;) {
        if (!readChunkHeader(fd, chunk)) return SMPCONV_ERR_READ;
        if (sameTag(chunk.id, "BODY")) break;
        if (!skipChunkBody(fd, chunk.size)) return SMPCONV_ERR_SEEK;
    }
    describeSound(info, SMP_TYPE_SVX, getBE16(v + 12), 1, 8, SMP_FMT_8BIT_SIGNED, chunk.size);
    info->wFormatTag = v[15];
    // Compressed bodies (Fibonacci delta) are named but not decoded.
    if (v[15] != 0) return SMPCONV_ERR_UNKNOWN_TYPE;
    return SMPCONV_OK;
}

extern "C" int16_t QSWRITESVXINFO(int fd, SAMPLEFILEINFO *info) {
    if (!smpconv::storableRate(*info)) return SMPCONV_ERR_RATE; // 0, or past what readers take
    if (!formatMatches(info, SMP_FMT_8BIT_SIGNED, kNoFormat)) return SMPCONV_ERR_UNKNOWN_TYPE;
    // The rate field is 16 bits: a rate it cannot hold would be stored wrapped.
    if (info->dwSampleRate > 0xFFFF) return SMPCONV_ERR_RATE;
    uint32_t length = info->dwDataLength;
    uint8_t h[48] = {};
    putText(h, "FORM");
    // The form counts the pad byte the engine writes after odd data.
    putBE32(h + 4, length + 40 + (length & 1));
    putText(h + 8, "8SVX");
    putText(h + 12, "VHDR");
    putBE32(h + 16, kVhdrSize);
    putBE32(h + 20, length); // one-shot samples; no repeat part, no cycles
    putBE16(h + 32, static_cast<uint16_t>(info->dwSampleRate));
    h[34] = 1; // octaves
    h[35] = 0; // no compression
    putBE32(h + 36, kFullVolume);
    putText(h + 40, "BODY");
    putBE32(h + 44, length);
    return writeHeader(fd, h, sizeof h);
}
