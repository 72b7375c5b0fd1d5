// Internal interfaces of the conversion library shared between the engine, the type table, the
// format readers and writers and the codecs. Nothing here is exported.
#pragma once

#include <cstdint>

#include "smpconv.h"

namespace smpconv {

using HeaderReader = int16_t (*)(int fd, SAMPLEFILEINFO *info);
using HeaderWriter = int16_t (*)(int fd, SAMPLEFILEINFO *info);

// One row per file type: the engine, detection and orvelconv all read this table.
struct TypeEntry {
    uint16_t type;
    HeaderReader reader;  // null only for WAVE, whose reader takes extra arguments
    HeaderWriter writer;  // null when the type has no writer (or needs none: raw, VOX)
    bool detected;        // tried by QSGETSAMPLETYPEFD
};

// The row of a type, or null for a code above 15.
const TypeEntry *typeEntry(uint16_t type);

// Detection order of QSGETSAMPLETYPEFD.
extern const uint16_t kDetectionOrder[12];

// VOC block reader (formats/voc.cpp): reset by the engine before the data loop; delivers up to
// count bytes of 8-bit unsigned samples, unpacking packed blocks. Returns the bytes delivered.
void vocResetBlockReader(int fd);
int32_t vocReadDataBlock(int fd, SAMPLEFILEINFO *info, int32_t count, uint8_t *buffer);

// Sample Vision trailer (formats/smpvision.cpp), written by the engine after the data.
// Returns 0 or SMPCONV_ERR_WRITE.
int16_t smpVisionWriteTrailer(int fd, const SAMPLEFILEINFO *info);

} // namespace smpconv
