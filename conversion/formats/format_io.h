// Small helpers shared by the header readers and writers: exact reads and writes, bounded skips
// and lengths, so that no reader trusts a header's numbers to fit the file or 32 bits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/endian.h"
#include "platform/file_io.h"
#include "smpconv.h"

namespace smpconv {

// Reads exactly count bytes; false on a short read or an error.
inline bool readExact(int fd, void *buffer, std::size_t count) {
    return orvel::fileRead(fd, buffer, count) == static_cast<long>(count);
}

// Reads up to count bytes; returns how many arrived (0 on an error).
inline std::size_t readUpTo(int fd, void *buffer, std::size_t count) {
    long n = orvel::fileRead(fd, buffer, count);
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

inline bool writeExact(int fd, const void *buffer, std::size_t count) {
    return orvel::fileWrite(fd, buffer, count) == static_cast<long>(count);
}

// Writes a header image; 0 or SMPCONV_ERR_WRITE.
inline int16_t writeHeader(int fd, const void *buffer, std::size_t count) {
    return writeExact(fd, buffer, count) ? SMPCONV_OK : SMPCONV_ERR_WRITE;
}

inline bool seekTo(int fd, long long position) { return orvel::fileSeek(fd, position) >= 0; }

inline bool skipBytes(int fd, long long count) { return orvel::fileSeekRelative(fd, count) >= 0; }

inline long long filePosition(int fd) { return orvel::fileTell(fd); }

// Size of the file, 0 when it cannot be told.
inline long long fileLength(int fd) {
    long long size = orvel::fileSize(fd);
    return size < 0 ? 0 : size;
}

// Reads a fixed header that opens with a signature, from the start of the file: -15 when the
// signature is not there, -2 when the file ends inside the rest of the header.
inline int16_t readSignedHeader(int fd, uint8_t *header, std::size_t size, const void *signature,
                                std::size_t signatureSize) {
    if (!seekTo(fd, 0)) return SMPCONV_ERR_SEEK;
    std::size_t got = readUpTo(fd, header, size);
    if (got < signatureSize || std::memcmp(header, signature, signatureSize) != 0) return SMPCONV_ERR_BAD_MAGIC;
    return got < size ? SMPCONV_ERR_NO_HEADER : SMPCONV_OK;
}

// Bytes of the file after a header of the given size (0 for a shorter file), held to 32 bits.
inline uint32_t lengthAfter(int fd, long long headerBytes) {
    return static_cast<uint32_t>(std::clamp<long long>(fileLength(fd) - headerBytes, 0, 0xFFFFFFFFLL));
}

// A byte count that does not fit the record's 32-bit fields is held at the largest whole number
// of frames that does, never wrapped to a small one.
inline uint32_t clampLength(uint64_t bytes, unsigned frameBytes = 1) {
    constexpr uint64_t kMax = 0xFFFFFFFFu;
    if (bytes <= kMax) return static_cast<uint32_t>(bytes);
    if (frameBytes == 0) frameBytes = 1;
    return static_cast<uint32_t>(kMax - kMax % frameBytes);
}

// Rounds an IFF chunk size up to even (the pad byte after an odd body).
inline uint64_t evenSize(uint32_t size) { return static_cast<uint64_t>(size) + (size & 1u); }

inline bool sameTag(const uint8_t *bytes, const char *tag) { return std::memcmp(bytes, tag, 4) == 0; }

// Fills what a reader of plain PCM states: its type, rate, channels, width and encoding, and a
// length that is the same stored and decoded.
inline void describeSound(SAMPLEFILEINFO *info, uint16_t type, uint32_t rate, uint16_t channels, uint16_t bits,
                          uint16_t format, uint32_t length) {
    info->wFileType = type;
    info->dwSampleRate = rate;
    info->wChannels = channels;
    info->wBitsPerSample = bits;
    info->wDataFormat = format;
    info->dwDataLength = length;
    info->dwStoredLength = length;
}

// True when the record's encoding is the one a header states for its width: writers refuse any
// other, since the file would later be read as that encoding. kNoFormat marks a width the type
// does not take.
constexpr uint16_t kNoFormat = 0xFFFE;
inline bool formatMatches(const SAMPLEFILEINFO *info, uint16_t format8, uint16_t format16) {
    uint16_t wanted = info->wBitsPerSample == 8 ? format8 : info->wBitsPerSample == 16 ? format16 : kNoFormat;
    return wanted != kNoFormat && info->wDataFormat == wanted;
}

// Byte images of fixed headers are built with these.
inline void putText(uint8_t *at, const char *text) { std::memcpy(at, text, std::strlen(text)); }

} // namespace smpconv
