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
    // What a destination of the type can hold: the engine's checks and default format read these.
    bool dataOnly = false;       // raw and VOX: no header, the data alone
    bool refuses8Bit = false;
    bool refuses16Bit = false;
    bool refusesStereo = false;
    uint32_t adpcmFormats = 0;   // bit f set: ADPCM data format f (8, 16, 17) may be written
    uint16_t defaultFormat8 = SMP_FMT_8BIT_UNSIGNED;  // default data format for 8-bit data
    uint16_t defaultFormat16 = SMP_FMT_8BIT_UNSIGNED; // and for 16-bit data
};

// The row of a type, or null for a code above 15.
const TypeEntry *typeEntry(uint16_t type);

// Detection order of QSGETSAMPLETYPEFD.
extern const uint16_t kDetectionOrder[12];

// The data format a destination of this type gets when it asks for the default.
uint16_t defaultDataFormat(uint16_t type, uint16_t bitsPerSample);
// The destination checks in their fixed order: 0, or the code of the first that fails.
int16_t checkDestination(const SAMPLEFILEINFO &dest);

// The mu-law pre-scan's result for the 8-bit decoder: the smallest value found (table value +
// 0x8000) and the divisor that spreads the file's range over 0..255.
void setMulawScaling(int32_t minimum, int32_t divisor);

// VOC block reader (formats/voc.cpp): reset by the engine before the data loop; delivers up to
// count bytes of 8-bit unsigned samples, unpacking packed blocks. Returns the bytes delivered.
void vocResetBlockReader(int fd);
int32_t vocReadDataBlock(int fd, SAMPLEFILEINFO *info, int32_t count, uint8_t *buffer);

// Sample Vision trailer (formats/smpvision.cpp), written by the engine after the data.
// Returns 0 or SMPCONV_ERR_WRITE.
int16_t smpVisionWriteTrailer(int fd, const SAMPLEFILEINFO *info);

} // namespace smpconv
