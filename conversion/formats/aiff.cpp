// AIFF and uncompressed AIFC files (big-endian IFF): read and write. The AIFF walk is shared with
// the Macintosh reader, whose MacBinary data fork may hold the same stream.
#include "extended80.h"
#include "format_io.h"
#include "iff.h"
#include "smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kCommFields = 18, kCommWithCompression = 22;

// Fills the record from a COMM body. AIFC names its encoding after the common fields: the plain
// big-endian ones read as AIFF, little-endian 16-bit and unsigned 8-bit map to our own codes;
// anything compressed is recognised but refused.
int16_t readComm(int fd, const ChunkHeader &chunk, bool aifc, SAMPLEFILEINFO *info) {
    uint8_t c[kCommWithCompression] = {};
    std::size_t want = aifc && chunk.size >= kCommWithCompression ? kCommWithCompression : kCommFields;
    if (chunk.size < kCommFields || !readExact(fd, c, want)) return SMPCONV_ERR_READ;
    if (!skipBytes(fd, static_cast<long long>(evenSize(chunk.size) - want))) return SMPCONV_ERR_SEEK;

    uint16_t channels = getBE16(c);
    uint32_t frames = getBE32(c + 2);
    uint16_t sampleSize = getBE16(c + 6);
    std::optional<uint32_t> rate = extendedToRate(c + 8);
    if (!rate) return SMPCONV_ERR_RATE;
    // Sizes below a whole byte or word are stored left-justified in one, so they read exactly.
    uint16_t bits = sampleSize >= 1 && sampleSize <= 8 ? 8 : sampleSize >= 9 && sampleSize <= 16 ? 16 : sampleSize;
    info->wFileType = SMP_TYPE_MAC;
    info->wChannels = channels;
    info->wBitsPerSample = bits;
    info->dwSampleRate = *rate;
    info->wDataFormat = bits == 8 ? SMP_FMT_8BIT_SIGNED : SMP_FMT_16BIT_SIGNED_BE;
    if (want == kCommWithCompression) {
        const uint8_t *compression = c + kCommFields;
        if (sameTag(compression, "sowt") && bits == 16)
            info->wDataFormat = SMP_FMT_16BIT_SIGNED;
        else if (sameTag(compression, "raw ") && bits == 8)
            info->wDataFormat = SMP_FMT_8BIT_UNSIGNED;
        else if (!sameTag(compression, "NONE") && !sameTag(compression, "twos") && !sameTag(compression, "sowt"))
            return SMPCONV_ERR_UNKNOWN_TYPE;
    }
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return SMPCONV_ERR_UNKNOWN_TYPE;
    uint64_t bytes = uint64_t{channels} * frames * (bits / 8);
    info->dwDataLength = clampLength(bytes, channels * (bits / 8u));
    info->dwStoredLength = info->dwDataLength;
    return SMPCONV_OK;
}
} // namespace

int16_t smpconv::readAiffStream(int fd, long long start, SAMPLEFILEINFO *info) {
    static const char *const kForms[] = {"AIFF", "AIFC"};
    uint8_t formType[4];
    int16_t rc = findForm(fd, start, kForms, 2, SMPCONV_ERR_NO_IFF, formType);
    if (rc != SMPCONV_OK) return rc;
    bool aifc = sameTag(formType, "AIFC");

    bool haveComm = false, haveData = false;
    long long dataStart = 0;
    while (!haveComm || !haveData) {
        ChunkHeader chunk;
        if (!readChunkHeader(fd, chunk)) return SMPCONV_ERR_READ;
        if (sameTag(chunk.id, "COMM")) {
            if ((rc = readComm(fd, chunk, aifc, info)) != SMPCONV_OK) return rc;
            haveComm = true;
        } else if (sameTag(chunk.id, "SSND")) {
            uint8_t s[8];
            if (chunk.size < sizeof s || !readExact(fd, s, sizeof s)) return SMPCONV_ERR_READ;
            // The offset field places the first sample after padding for block alignment.
            dataStart = filePosition(fd) + getBE32(s);
            if (!skipBytes(fd, static_cast<long long>(evenSize(chunk.size) - sizeof s))) return SMPCONV_ERR_SEEK;
            haveData = true;
        } else if (!skipChunkBody(fd, chunk.size)) {
            return SMPCONV_ERR_SEEK;
        }
    }
    if (!seekTo(fd, dataStart)) return SMPCONV_ERR_SEEK;
    return SMPCONV_OK;
}

extern "C" int16_t QSREADAIFFINFO(int fd, SAMPLEFILEINFO *info) {
    int16_t rc = readAiffStream(fd, 0, info);
    if (rc == SMPCONV_OK || rc == SMPCONV_ERR_UNKNOWN_TYPE) info->wFileType = SMP_TYPE_AIFF;
    return rc;
}

extern "C" int16_t QSWRITEAIFFINFO(int fd, SAMPLEFILEINFO *info) {
    if (!smpconv::storableRate(*info)) return SMPCONV_ERR_RATE; // 0, or past what readers take
    if (info->wChannels != 1 && info->wChannels != 2) return SMPCONV_ERR_UNKNOWN_TYPE;
    if (!formatMatches(info, SMP_FMT_8BIT_SIGNED, SMP_FMT_16BIT_SIGNED_BE)) return SMPCONV_ERR_UNKNOWN_TYPE;
    uint32_t length = info->dwDataLength;
    uint32_t frames = length / info->wChannels / (info->wBitsPerSample / 8);
    uint8_t h[54] = {};
    putText(h, "FORM");
    // The form counts the pad byte the engine writes after odd data.
    putBE32(h + 4, length + 46 + (length & 1));
    putText(h + 8, "AIFF");
    putText(h + 12, "COMM");
    putBE32(h + 16, kCommFields);
    putBE16(h + 20, info->wChannels);
    putBE32(h + 22, frames);
    putBE16(h + 26, info->wBitsPerSample);
    rateToExtended(info->dwSampleRate, h + 28);
    putText(h + 38, "SSND");
    putBE32(h + 42, length + 8);
    return writeHeader(fd, h, sizeof h);
}
