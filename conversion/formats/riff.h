// RIFF chunk walking, for the WAVE reader and for the editor, which reads the text details and
// keeps the chunks it does not interpret. Sizes are little-endian; a body of odd size is followed
// by a pad byte the size does not count. Header-only, so that the editor uses it without the
// library exporting more than its C entry points.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/endian.h"
#include "platform/file_io.h"

namespace smpconv {

struct RiffChunk {
    char id[4] = {};
    uint32_t size = 0;
    long long body = 0; // file position of the body

    bool is(const char *tag) const { return std::memcmp(id, tag, 4) == 0; }
    // Where the next chunk starts: after the body and its pad byte.
    long long next() const { return body + size + (size & 1); }
};

// The 12 bytes a RIFF file opens with.
struct RiffHead {
    enum Result { NotRiff, NoFormType, Ok };
    uint32_t size = 0;  // of the RIFF chunk: the form type and the chunks after it
    char type[4] = {};  // the form type, "WAVE" for a wave file

    bool is(const char *tag) const { return std::memcmp(type, tag, 4) == 0; }
    // Where the chunks end by the RIFF size (the file may end sooner, or go on).
    long long end() const { return 8LL + size; }
};

// Reads the head at offset 0: NotRiff when the file does not begin with a "RIFF" header,
// NoFormType when it ends before the form type. Leaves the handle after the head.
inline RiffHead::Result readRiffHead(int fd, RiffHead &head) {
    uint8_t raw[12];
    if (orvel::fileSeek(fd, 0) < 0) return RiffHead::NotRiff;
    const long got = orvel::fileRead(fd, raw, sizeof raw);
    if (got < 8 || std::memcmp(raw, "RIFF", 4) != 0) return RiffHead::NotRiff;
    head.size = orvel::getLE32(raw + 4);
    if (got < 12) return RiffHead::NoFormType;
    std::memcpy(head.type, raw + 8, 4);
    return RiffHead::Ok;
}

// Walks the chunks between two file positions, the end held to the file's size. A chunk is
// given when its 8-byte header lies wholly before the end; its body may run past the end, which
// the caller judges (a "data" body cut short is still the sound there is).
class RiffWalker {
public:
    // From from to to; a negative to walks to the end of the file.
    RiffWalker(int fd, long long from, long long to = -1) : fd_(fd), at_(from) {
        const long long size = orvel::fileSize(fd);
        end_ = size < 0 ? 0 : to < 0 || to > size ? size : to;
    }
    // The sub-chunks of a LIST chunk, after its 4-byte list type (ends with the list's body).
    static RiffWalker inside(int fd, const RiffChunk &list) {
        return RiffWalker(fd, list.body + 4, list.body + list.size);
    }

    // Reads the next chunk's header and leaves the handle at its body. False at the end, when
    // the header is cut short, or when a seek fails (seekFailed() then tells so).
    bool next(RiffChunk &chunk) {
        if (at_ + 8 > end_) return false;
        uint8_t raw[8];
        if (orvel::fileSeek(fd_, at_) < 0) {
            seekFailed_ = true;
            return false;
        }
        if (orvel::fileRead(fd_, raw, 8) != 8) return false;
        std::memcpy(chunk.id, raw, 4);
        chunk.size = orvel::getLE32(raw + 4);
        chunk.body = at_ + 8;
        at_ = chunk.next();
        return true;
    }
    // Passes over chunks until one with the id; false when the walk ends first.
    bool find(const char *id, RiffChunk &chunk) {
        while (next(chunk))
            if (chunk.is(id)) return true;
        return false;
    }
    // Goes on from another position (a chunk's start).
    void moveTo(long long position) { at_ = position; }

    bool seekFailed() const { return seekFailed_; }
    long long end() const { return end_; }

private:
    int fd_;
    long long at_;
    long long end_;
    bool seekFailed_ = false;
};

} // namespace smpconv
