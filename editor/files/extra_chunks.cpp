/*
 * Carries the chunks of a WAVE file that the editor does not handle from an old file to a new one,
 * by way of a side file. A shared walk visits each chunk and a shared test tells the known ones
 * apart. The byte count from the copying step is what the appending step needs; errors are
 * negative, so both fit one return value, and the caller must tell them apart between the steps.
 */
#include "extra_chunks.h"

#include "conversion/formats/riff.h"
#include "platform/endian.h"
#include "platform/file_io.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

namespace orvel::editor {

namespace {

constexpr std::size_t kCopyBuffer = 4096;

// A short transfer counts as failure, the end of the file included.
bool readExact(int fd, void *buffer, std::size_t n) { return fileRead(fd, buffer, n) == static_cast<long>(n); }
bool writeExact(int fd, const void *buffer, std::size_t n) { return fileWrite(fd, buffer, n) == static_cast<long>(n); }

using smpconv::RiffChunk;

// The INFO test moves the file position, so a visitor that wants the body must seek to it again. A
// LIST too short for a type, or whose type cannot be read, counts as not known.
bool isKnown(const RiffChunk &c, int fd, bool infoKnown) {
    for (const char *id : {"fmt ", "fact", "data"})
        if (c.is(id))
            return true;
    if (!infoKnown || !c.is("LIST") || c.size < 4)
        return false;
    uint8_t type[4];
    return fileSeek(fd, c.body) >= 0 && readExact(fd, type, 4) && std::memcmp(type, "INFO", 4) == 0;
}

// Calls visit for each chunk after the form type, within the RIFF size and the file; visit
// returns false to stop. False when the file is not RIFF.
bool walkChunks(int fd, const std::function<bool(const RiffChunk &)> &visit) {
    smpconv::RiffHead head;
    if (smpconv::readRiffHead(fd, head) != smpconv::RiffHead::Ok)
        return false;
    // The first chunk follows the 12 bytes of RIFF id, size and form type.
    smpconv::RiffWalker walk(fd, 12, head.end());
    RiffChunk c;
    while (walk.next(c) && visit(c)) {
    }
    return true;
}

} // namespace

bool hasExtraChunks(int fd, bool infoKnown) {
    bool found = false;
    walkChunks(fd, [&](const RiffChunk &c) {
        found = !isKnown(c, fd, infoKnown);
        // Stops at the first unknown chunk; going on would let a later known one overwrite found.
        return !found;
    });
    return found;
}

// Writes from copyFd's current position, while appendExtraChunks reads from offset 0, so the copy
// file should stand at its start. A source that is not RIFF gives 0.
int32_t copyExtraChunks(int fd, int copyFd, bool infoKnown) {
    std::unique_ptr<uint8_t[]> buffer;
    try {
        buffer = std::make_unique<uint8_t[]>(kCopyBuffer);
    } catch (const std::bad_alloc &) {
        return ExtraMemoryError;
    }
    int64_t written = 0;
    int32_t error = 0;
    walkChunks(fd, [&](const RiffChunk &c) {
        if (isKnown(c, fd, infoKnown))
            return true;
        if (fileSeek(fd, c.body) < 0) {
            error = ExtraReadError;
            return false;
        }
        uint8_t header[8];
        std::memcpy(header, c.id, 4);
        putLE32(header + 4, c.size);
        if (!writeExact(copyFd, header, 8)) {
            error = ExtraWriteError;
            return false;
        }
        // The header keeps the true size and the pad is extra: a body of 5 bytes adds 8 + 6 = 14
        // to the count.
        const uint32_t padded = c.size + (c.size & 1);
        for (uint32_t left = c.size; left > 0;) {
            const auto n = static_cast<std::size_t>(std::min<uint32_t>(left, kCopyBuffer));
            if (!readExact(fd, buffer.get(), n)) {
                error = ExtraReadError;
                return false;
            }
            if (!writeExact(copyFd, buffer.get(), n)) {
                error = ExtraWriteError;
                return false;
            }
            left -= static_cast<uint32_t>(n);
        }
        static const uint8_t pad = 0;
        if (padded != c.size && !writeExact(copyFd, &pad, 1)) {
            error = ExtraWriteError;
            return false;
        }
        written += 8 + padded;
        // The RIFF size is 32-bit: more than that cannot be appended anyway.
        if (written > 0x7FFFFFFF) {
            error = ExtraWriteError;
            return false;
        }
        return true;
    });
    return error ? error : static_cast<int32_t>(written);
}

// A negative count gives 0 too, so an error from copyExtraChunks must be caught before it is
// passed here.
int32_t appendExtraChunks(int copyFd, int32_t count, int destFd) {
    if (count <= 0)
        return 0;
    std::unique_ptr<uint8_t[]> buffer;
    try {
        buffer = std::make_unique<uint8_t[]>(kCopyBuffer);
    } catch (const std::bad_alloc &) {
        return ExtraMemoryError;
    }
    uint8_t riffSize[4];
    // destFd must be open for reading and writing, and its RIFF size should reach exactly to its
    // end, where the chunks are added.
    const long long end = fileSize(destFd);
    if (end < 0 || fileSeek(destFd, 4) < 0 || !readExact(destFd, riffSize, 4))
        return ExtraWriteError;
    if (fileSeek(copyFd, 0) < 0 || fileSeek(destFd, end) < 0)
        return ExtraReadError;
    for (int32_t left = count; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<int32_t>(left, static_cast<int32_t>(kCopyBuffer)));
        if (!readExact(copyFd, buffer.get(), n))
            return ExtraReadError;
        if (!writeExact(destFd, buffer.get(), n))
            return ExtraWriteError;
        left -= static_cast<int32_t>(n);
    }
    // Raised last, so a copy that fails midway leaves the old size in place. A size of 1000 and a
    // count of 14 give 1014.
    putLE32(riffSize, getLE32(riffSize) + static_cast<uint32_t>(count));
    if (fileSeek(destFd, 4) < 0 || !writeExact(destFd, riffSize, 4))
        return ExtraWriteError;
    return count;
}

} // namespace orvel::editor
