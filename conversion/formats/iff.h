// IFF chunk walking shared by the 8SVX and AIFF readers (and the Macintosh reader, whose data
// fork may hold an AIFF stream). All sizes big-endian; a chunk body is padded to even.
#pragma once

#include <cstdint>

#include "smpconv.h"

namespace smpconv {

struct ChunkHeader {
    uint8_t id[4];
    uint32_t size;
};

// Reads an 8-byte chunk header at the current position; false at the end of the file.
bool readChunkHeader(int fd, ChunkHeader &chunk);

// Skips a chunk body of the given size (and its pad byte) from the start of the body.
bool skipChunkBody(int fd, uint32_t size);

// From start, passes over top-level FORMs of other types until a FORM whose type is one of the
// wanted ones; leaves the handle after the form type and copies it to formType. Anything that
// is not a FORM (or the end of the file) gives notFound.
int16_t findForm(int fd, long long start, const char *const *wanted, int wantedCount, int16_t notFound,
                 uint8_t formType[4]);

// The AIFF/AIFC walk from start: fills rate, channels, width, format and lengths (wFileType is
// set to the Macintosh type; the AIFF reader sets its own) and leaves the handle at the data.
int16_t readAiffStream(int fd, long long start, SAMPLEFILEINFO *info);

} // namespace smpconv
