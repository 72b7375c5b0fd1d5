// AIFF and uncompressed AIFC files (big-endian IFF): read and write. The AIFF walk is shared with
// the Macintosh reader, whose MacBinary data fork may hold the same stream.
#include "conversion/codecs/wide_pcm.h"
#include "extended80.h"
#include "format_io.h"
#include "iff.h"
#include "conversion/smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kCommFields = 18, kCommWithCompression = 22;

// Fills the record from a COMM body. AIFC names its encoding after the common fields: the plain
// big-endian ones read as AIFF, little-endian and unsigned 8-bit map to our own codes, floats to
// the float codes; anything else compressed is recognised but refused. Samples wider than 16 bits
// are decoded to 16.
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
    // Sizes below a whole number of bytes are stored left-justified in the next, so they read
    // exactly as that width.
    const unsigned storedBytes = sampleSize >= 1 && sampleSize <= 32 ? (sampleSize + 7u) / 8u : 0;
    const bool little = want == kCommWithCompression && sameTag(c + kCommFields, "sowt");
    uint16_t format = SMP_FMT_8BIT_SIGNED;
    switch (storedBytes) {
    case 1: format = SMP_FMT_8BIT_SIGNED; break;
    case 2: format = little ? SMP_FMT_16BIT_SIGNED : SMP_FMT_16BIT_SIGNED_BE; break;
    case 3: format = little ? SMP_FMT_24BIT_SIGNED : SMP_FMT_24BIT_SIGNED_BE; break;
    case 4: format = little ? SMP_FMT_32BIT_SIGNED : SMP_FMT_32BIT_SIGNED_BE; break;
    default: format = kNoFormat; break;
    }
    if (want == kCommWithCompression) {
        const uint8_t *compression = c + kCommFields;
        if (sameTag(compression, "raw ") && storedBytes == 1)
            format = SMP_FMT_8BIT_UNSIGNED;
        else if (sameTag(compression, "fl32") || sameTag(compression, "FL32"))
            format = SMP_FMT_FLOAT32_BE;
        else if (sameTag(compression, "fl64") || sameTag(compression, "FL64"))
            format = SMP_FMT_FLOAT64_BE;
        else if (!sameTag(compression, "NONE") && !sameTag(compression, "twos") && !sameTag(compression, "sowt"))
            format = kNoFormat;
    }
    const uint16_t bits = storedBytes == 1 && format != SMP_FMT_FLOAT32_BE && format != SMP_FMT_FLOAT64_BE ? 8 : 16;
    info->wFileType = SMP_TYPE_MAC;
    info->wChannels = channels;
    info->wBitsPerSample = format == kNoFormat ? sampleSize : bits;
    info->dwSampleRate = *rate;
    info->wDataFormat = format == kNoFormat ? uint16_t{SMP_FMT_16BIT_SIGNED_BE} : format;
    if ((channels != 1 && channels != 2) || format == kNoFormat) return SMPCONV_ERR_UNKNOWN_TYPE;
    const unsigned width = widePcmBytes(format) ? widePcmBytes(format) : bits / 8u;
    if (widePcmBytes(format)) info->wStoredBits = static_cast<uint16_t>(8 * width);
    info->dwStoredLength = clampLength(uint64_t{channels} * frames * width, channels * width);
    // The decoded length follows the stored one, so both count the same whole frames.
    info->dwDataLength = clampLength(uint64_t{info->dwStoredLength} / width * (bits / 8u), channels * (bits / 8u));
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
