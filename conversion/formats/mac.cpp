// Macintosh files in MacBinary form (big-endian): an AIFF stream in the data fork, a SoundEdit
// file (data fork plus an "INFO" resource) or a 'snd ' resource. Read only.
#include "format_io.h"
#include "iff.h"
#include "conversion/smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kMacBinaryHeader = 128;
constexpr std::size_t kResourceHeader = 256, kResourceMapHead = 30;
constexpr std::size_t kSoundHeader = 22, kSoundEditInfo = 64;
constexpr uint16_t kBufferCmdWithOffset = 0x8051, kSoundCmdWithOffset = 0x8050;

struct MacBinary {
    uint8_t fileType[4];
    uint8_t creator[4];
    uint32_t dataLength;
    uint32_t resourceLength;
    long long dataStart;
    long long resourceStart;
};

// Byte 0 and byte 74 are zero and the name is 1 to 63 characters in every MacBinary header;
// without this check any headerless file would be walked as a resource fork.
bool looksLikeMacBinary(const uint8_t *h) { return h[0] == 0 && h[74] == 0 && h[1] >= 1 && h[1] <= 63; }

// Finds the first resource of a type and leaves the handle at its data; length gets its size.
int16_t findResource(int fd, long long forkStart, const char *type, uint32_t &length) {
    uint8_t header[kResourceHeader];
    if (!seekTo(fd, forkStart) || !readExact(fd, header, sizeof header)) return SMPCONV_ERR_READ;
    uint32_t dataArea = getBE32(header), map = getBE32(header + 4);
    uint8_t m[kResourceMapHead];
    if (!seekTo(fd, forkStart + map) || !readExact(fd, m, sizeof m)) return SMPCONV_ERR_READ;
    long long typeList = forkStart + map + getBE16(m + 24);
    uint32_t types = getBE16(m + 28) + 1u;
    if (getBE16(m + 28) == 0xFFFF) types = 0; // an empty map stores -1
    if (!seekTo(fd, typeList + 2)) return SMPCONV_ERR_SEEK;
    for (uint32_t i = 0; i < types; ++i) {
        uint8_t entry[8];
        if (!readExact(fd, entry, sizeof entry)) return SMPCONV_ERR_READ;
        if (!sameTag(entry, type)) continue;
        uint8_t reference[12];
        if (!seekTo(fd, typeList + getBE16(entry + 6)) || !readExact(fd, reference, sizeof reference))
            return SMPCONV_ERR_READ;
        uint8_t size[4];
        if (!seekTo(fd, forkStart + dataArea + (getBE32(reference + 4) & 0xFFFFFF)) || !readExact(fd, size, 4))
            return SMPCONV_ERR_READ;
        length = getBE32(size);
        return SMPCONV_OK;
    }
    return SMPCONV_ERR_NO_RESOURCES;
}

// Sound Manager rates are fixed-point approximations; only the known ones are accepted.
int16_t macRate(uint32_t fixed, uint32_t &rate) {
    static const struct { uint32_t fixed, rate; } kRates[] = {
        {0x15BBA2E8, 5564}, {0x1CFA2E8B, 7418}, {0x2B7745D1, 11127}, {0x56EE8BA3, 22255}, {0xAC440000, 44100}};
    for (const auto &r : kRates)
        if (r.fixed == fixed) {
            rate = r.rate;
            return SMPCONV_OK;
        }
    return SMPCONV_ERR_RATE;
}

int16_t readSoundEdit(int fd, const MacBinary &mb, SAMPLEFILEINFO *info) {
    if (mb.resourceLength == 0) return SMPCONV_ERR_NO_RESOURCE_FORK;
    if (mb.dataLength == 0) return SMPCONV_ERR_NO_DATA_FORK;
    uint32_t length = 0;
    int16_t rc = findResource(fd, mb.resourceStart, "INFO", length);
    if (rc != SMPCONV_OK) return rc;
    uint8_t i[kSoundEditInfo];
    if (!readExact(fd, i, sizeof i)) return SMPCONV_ERR_READ;
    static const uint32_t kRateOfCode[] = {22255, 11127, 7418, 5564};
    uint32_t rateCode = getBE32(i + 28);
    info->wFileType = SMP_TYPE_MAC;
    info->dwDataLength = getBE32(i + 32);
    info->dwStoredLength = info->dwDataLength;
    info->wChannels = static_cast<uint16_t>((getBE32(i + 20) & 0xFFFF) + 1);
    info->wBitsPerSample = 8;
    info->wDataFormat = SMP_FMT_8BIT_UNSIGNED;
    info->wReserved1 = 1;
    if (rateCode < 1 || rateCode > 4) return SMPCONV_ERR_RATE;
    info->dwSampleRate = kRateOfCode[rateCode - 1];
    if (getBE32(i + 16) != 0 || info->wChannels > 2) return SMPCONV_ERR_UNKNOWN_TYPE;
    if (!seekTo(fd, mb.dataStart)) return SMPCONV_ERR_SEEK;
    return SMPCONV_OK;
}

int16_t readSndResource(int fd, const MacBinary &mb, SAMPLEFILEINFO *info) {
    if (mb.resourceLength == 0) return SMPCONV_ERR_NO_RESOURCE_FORK;
    uint32_t length = 0;
    int16_t rc = findResource(fd, mb.resourceStart, "snd ", length);
    if (rc != SMPCONV_OK) return rc;
    long long resource = filePosition(fd);
    uint8_t w[4];
    if (!readExact(fd, w, 4)) return SMPCONV_ERR_READ;
    uint16_t format = getBE16(w);
    if (format == 1) {
        // Skip the data format entries (6 bytes each) that follow their count.
        if (!skipBytes(fd, getBE16(w + 2) * 6LL)) return SMPCONV_ERR_SEEK;
    } else if (format != 2) {
        return SMPCONV_ERR_UNKNOWN_TYPE;
    }
    // Format 2 has only its reference count before the commands.
    uint8_t count[2];
    if (!readExact(fd, count, 2)) return SMPCONV_ERR_READ;
    long long headerAt = -1;
    for (uint32_t i = 0, n = getBE16(count); i < n && headerAt < 0; ++i) {
        uint8_t command[8];
        if (!readExact(fd, command, sizeof command)) return SMPCONV_ERR_READ;
        uint16_t code = getBE16(command);
        if (code == kBufferCmdWithOffset || code == kSoundCmdWithOffset) headerAt = resource + getBE32(command + 4);
    }
    if (headerAt < 0) return SMPCONV_ERR_NO_DATA_IN_FILE;
    uint8_t s[kSoundHeader];
    if (!seekTo(fd, headerAt) || !readExact(fd, s, sizeof s)) return SMPCONV_ERR_READ;
    // Only the standard header (encoding 0) holds 8-bit samples right after it; the extended and
    // compressed headers lay out other fields here.
    if (s[20] != 0) return SMPCONV_ERR_UNKNOWN_TYPE;
    uint32_t rate = 0;
    if ((rc = macRate(getBE32(s + 8), rate)) != SMPCONV_OK) return rc;
    if (!skipBytes(fd, getBE32(s))) return SMPCONV_ERR_SEEK;
    describeSound(info, SMP_TYPE_MAC, rate, 1, 8, SMP_FMT_8BIT_UNSIGNED, getBE32(s + 4));
    return SMPCONV_OK;
}
} // namespace

extern "C" int16_t QSREADMACINFO(int fd, SAMPLEFILEINFO *info) {
    uint8_t h[kMacBinaryHeader];
    if (!seekTo(fd, 0)) return SMPCONV_ERR_SEEK;
    if (!readExact(fd, h, sizeof h)) return SMPCONV_ERR_READ;
    if (!looksLikeMacBinary(h)) return SMPCONV_ERR_BAD_MAGIC;
    MacBinary mb{};
    std::memcpy(mb.fileType, h + 65, 4);
    std::memcpy(mb.creator, h + 69, 4);
    mb.dataLength = getBE32(h + 83);
    mb.resourceLength = getBE32(h + 87);
    mb.dataStart = kMacBinaryHeader;
    mb.resourceStart = kMacBinaryHeader + ((static_cast<long long>(mb.dataLength) + 127) / 128) * 128;

    if (sameTag(mb.fileType, "AIFF")) {
        int16_t rc = readAiffStream(fd, mb.dataStart, info);
        if (rc == SMPCONV_OK || rc == SMPCONV_ERR_UNKNOWN_TYPE) info->wFileType = SMP_TYPE_MAC;
        return rc;
    }
    // SoundEdit's own files carry an INFO resource; another program's "FSSD" file is taken by
    // its 'snd ' resource like any other Macintosh sound.
    if (sameTag(mb.fileType, "FSSD") && sameTag(mb.creator, "SFX!")) return readSoundEdit(fd, mb, info);
    return readSndResource(fd, mb, info);
}
