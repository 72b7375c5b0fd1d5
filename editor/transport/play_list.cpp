// The play list: the one or two segments a play reads, and the device buffers filled along it.
#include "transport_state.h"

#include <algorithm>
#include <unistd.h>

#include "editor/core/editor_state.h"
#include "orvellib.h"

namespace orvel::editor::transport_detail {

namespace {

// Fills dest from the document or, for a clip play, from the clip file, and returns the bytes got,
// with 0 for any failure. Offsets are in bytes: document reads halve them to 16-bit words and
// double the result, while clip reads pass them to pread as absolute file positions, so a clip's
// segment offset has to include the file header.
uint32_t readSource(uint32_t offset, uint8_t *dest, uint32_t bytes) {
    Transport &t = tp();
    if (t.dataPlay) {
        int32_t got = ORVELREADWORDS(t.playDoc, static_cast<int32_t>(offset / 2), static_cast<int32_t>(bytes / 2),
                                     reinterpret_cast<int16_t *>(dest));
        return got > 0 ? static_cast<uint32_t>(got) * 2 : 0;
    }
    struct Read {
        uint32_t offset, bytes;
        uint8_t *dest;
        uint32_t got;
    } r{offset, bytes, dest, 0};
    SampleDocument header{};
    ORVELREADCLIPFILE(
        t.clipPath.c_str(), &header,
        [](int fd, void *p) -> int16_t {
            auto *r = static_cast<Read *>(p);
            ssize_t n = ::pread(fd, r->dest, r->bytes, r->offset);
            r->got = n > 0 ? static_cast<uint32_t>(n) : 0;
            return 0;
        },
        &r);
    return r.got;
}

} // namespace

// Walks the segments from t.readSegment on, keeping its place in each one's remaining and repeat,
// so the next call carries on where this one stopped. An empty segment ends the walk.
uint32_t readPlayList(uint8_t *dest, uint32_t n) {
    Transport &t = tp();
    uint32_t total = 0;
    while (n > 0) {
        Segment &s = t.segments[t.readSegment];
        if (s.length == 0)
            break;
        // A read stops at the end of the segment's current pass. With n = 1000 and 300 bytes
        // remaining, 300 are read, the segment rewinds and the other 700 come from its start.
        uint32_t k = std::min(n, s.remaining);
        if (k > 0) {
            // A short read is not reported: the buffer keeps what it held.
            readSource(s.offset + (s.length - s.remaining), dest + total, k);
            n -= k;
            s.remaining -= k;
            total += k;
        }
        if (s.remaining == 0) {
            if (s.repeat != kForever)
                --s.repeat;
            if (s.repeat == 0) {
                if (s.last)
                    break;
                ++t.readSegment;
            }
            // Serves both cases: another pass of the same segment, or the first pass of the one
            // just stepped to.
            t.segments[t.readSegment].remaining = t.segments[t.readSegment].length;
        }
    }
    return total;
}

void fillBuffer(uint8_t *buffer) {
    Transport &t = tp();
    const uint32_t size = t.device->dwBufferSize;
    if (t.bits == 16) {
        readPlayList(buffer, size);
        auto *words = reinterpret_cast<int16_t *>(buffer);
        // A mute of 1 silences the odd words, a mute of 2 the even ones, so one channel of a
        // stereo pair is heard.
        if (t.mute)
            for (uint32_t i = t.mute == 1 ? 1 : 0; i < size / 2; i += 2)
                words[i] = 0;
        return;
    }
    // 8-bit devices: the high byte of each word with its top bit flipped.
    readPlayList(t.scratch.data(), 2 * size);
    // The word 0x1234 lies in memory as 34 12 and becomes 0x92. A zero word becomes 0x80, which is
    // therefore the value muting writes below.
    for (uint32_t i = 0; i < size; ++i)
        buffer[i] = t.scratch[2 * i + 1] ^ 0x80;
    if (t.mute)
        for (uint32_t i = t.mute == 1 ? 1 : 0; i < size; i += 2)
            buffer[i] = 0x80;
}

void buildPlayList(int64_t regionStart, int64_t regionFrames, int64_t startFrame, uint32_t fileBytes) {
    Transport &t = tp();
    const uint32_t frameBytes = 2u * t.channels;
    uint32_t start = static_cast<uint32_t>(std::max<int64_t>(0, regionStart) * frameBytes);
    uint32_t length = static_cast<uint32_t>(std::max<int64_t>(0, regionFrames) * frameBytes);
    start = std::min(start, fileBytes);
    length = std::min(length, fileBytes - start);
    uint32_t from = static_cast<uint32_t>(std::clamp<int64_t>(startFrame * frameBytes, start, start + length));
    const bool loop = editor().loopPlay;
    auto segment = [&](uint32_t offset, uint32_t bytes, uint16_t repeat, bool last) {
        Segment s;
        s.offset = offset;
        s.length = bytes;
        s.repeat = repeat;
        s.last = last;
        s.startFrame = offset / frameBytes;
        return s;
    };
    // The start frame counts only when looping. For stereo with a region of 1000 frames from 0 and
    // a start at frame 400, the looped list is 2400 bytes from offset 1600 once, then 4000 bytes
    // from 0 for ever.
    if (!loop) {
        t.segments[0] = segment(start, length, 1, true);
        t.segmentCount = 1;
    } else if (from == start) {
        t.segments[0] = segment(start, length, kForever, true);
        t.segmentCount = 1;
    } else {
        // From the cursor to the end once, then the whole region over and over.
        t.segments[0] = segment(from, start + length - from, 1, false);
        t.segments[1] = segment(start, length, kForever, true);
        t.segmentCount = 2;
    }
}

} // namespace orvel::editor::transport_detail
