// Internal interfaces of the conversion library shared between the engine, the type table, the
// format readers and writers and the codecs. Nothing here is exported.
#pragma once

#include <cstdint>

#include "conversion/codecs/codec_state.h"
#include "smpconv.h"

namespace smpconv {

using HeaderReader = int16_t (*)(int fd, SAMPLEFILEINFO *info);
using HeaderWriter = int16_t (*)(int fd, SAMPLEFILEINFO *info);

// One row per file type (type_table.cpp): the engine, detection, the string table and the
// exported type-table query all read it.
struct TypeEntry {
    uint16_t type;
    const char *name;     // string 100 + type
    HeaderReader reader;  // WAVE's takes the conversion flags as well: see readHeader()
    HeaderWriter writer;  // null when the type has no writer (or needs none: raw, VOX)
    uint16_t detectOrder = 0; // place in QSGETSAMPLETYPEFD's order, 0 when never detected
    bool dataOnly = false;    // raw and VOX: no header, the data alone
    bool needsShape = false;  // the caller fills rate, width, channels (raw: and format) first
    // What a destination of the type can hold: the engine's checks and default format read these.
    uint16_t widths = SMPTYPE_WIDTH_8 | SMPTYPE_WIDTH_16;
    uint16_t channelCounts = SMPTYPE_MONO | SMPTYPE_STEREO;
    uint32_t adpcmFormats = 0;   // bit f set: ADPCM data format f (8, 16, 17) may be written
    uint16_t defaultFormat8 = SMP_FMT_8BIT_UNSIGNED;  // default data format for 8-bit data
    uint16_t defaultFormat16 = SMP_FMT_8BIT_UNSIGNED; // and for 16-bit data
    // The dialogs' lists: place (0 not listed), description, patterns and default extension.
    uint16_t openIndex = 0;
    uint16_t saveIndex = 0;
    const char *listText = nullptr;
    const char *patterns = nullptr;
    const char *extension = nullptr;
    uint16_t saveConversions = 0; // bit n: Save As offers conversion n
};

// The row of a type, or null for a code above 15.
const TypeEntry *typeEntry(uint16_t type);

// The detected types in QSGETSAMPLETYPEFD's order; copies at most size, returns the count.
int detectionOrder(uint16_t *types, int size);

// The type's header reader; WAVE's is given the conversion flags.
int16_t readHeader(uint16_t type, int fd, SAMPLEFILEINFO *info, uint16_t flags);

// The data format a destination of this type gets when it asks for the default.
uint16_t defaultDataFormat(uint16_t type, uint16_t bitsPerSample);
// A rate a header can state honestly: not 0, and bytes per second that other programs read as a
// signed 32-bit number.
bool storableRate(const SAMPLEFILEINFO &info);
// The destination checks in their fixed order: 0, or the code of the first that fails.
int16_t checkDestination(const SAMPLEFILEINFO &dest);

// The mu-law pre-scan's result for the 8-bit decoder (see CodecState).
void setMulawScaling(int32_t minimum, int32_t divisor, CodecState &state = currentCodecState());

// The block converters on a conversion's codec state; the exports of the same names use the
// current one (blocks.cpp).
int32_t blockTo8Bit(CodecState &state, const SAMPLEFILEINFO &source, int32_t count, uint8_t *buffer);
int32_t blockTo16Bit(CodecState &state, const SAMPLEFILEINFO &source, int32_t count, uint8_t *buffer, uint16_t flags);
int32_t blockFrom16Bit(CodecState &state, const SAMPLEFILEINFO &dest, int32_t count, uint8_t *buffer);

// VOC block reader (formats/voc.cpp), kept in the codec state: reset by the engine before the data
// loop; delivers up to count bytes of 8-bit unsigned samples, unpacking packed blocks. Returns the
// bytes delivered.
void vocResetBlockReader(int fd, CodecState &state = currentCodecState());
int32_t vocReadDataBlock(int fd, SAMPLEFILEINFO *info, int32_t count, uint8_t *buffer,
                         CodecState &state = currentCodecState());

// VOC sound data past one block's 24-bit length goes on in continuation blocks (formats/voc.cpp).
// How many data bytes the first sound block and each continuation block of a destination hold.
struct VocBlocks {
    uint32_t first;
    uint32_t next;
};
VocBlocks vocBlocksOf(const SAMPLEFILEINFO &dest);
// Writes count data bytes of a sound whose total is total and of which before are written
// already, putting each continuation block's header where the block before is full. 0 or
// SMPCONV_ERR_WRITE.
int16_t vocWriteData(int fd, const VocBlocks &blocks, const uint8_t *data, uint32_t count, uint64_t before,
                     uint64_t total);
// The file position of the continuation header that the data byte at offset follows, or -1 when
// it lies in the first block; dataStart is the position of the first data byte.
long long vocContinuationAt(const VocBlocks &blocks, long long dataStart, uint64_t offset);
// Rewrites the length of the continuation block that holds the last of written data bytes, for
// a sound that ended short of what its headers announced. 0 or SMPCONV_ERR_WRITE.
int16_t vocEndData(int fd, const VocBlocks &blocks, long long dataStart, uint64_t written);

// Stereo 8SVX block reader (formats/svx.cpp), kept in the codec state: reset by the engine before
// the data loop with the handle at the body; delivers up to count bytes of interleaved frames
// from the body's two halves. Returns the bytes delivered, -1 on a seek error.
void svxResetBlockReader(int fd, const SAMPLEFILEINFO &info, CodecState &state = currentCodecState());
int32_t svxReadStereoBlock(int fd, int32_t count, uint8_t *buffer, CodecState &state = currentCodecState());

// Sample Vision trailer (formats/smpvision.cpp), written by the engine after the data.
// Returns 0 or SMPCONV_ERR_WRITE.
int16_t smpVisionWriteTrailer(int fd, const SAMPLEFILEINFO *info);

} // namespace smpconv
