// Internal interfaces of the conversion library shared between the engine, the type table, the
// format readers and writers and the codecs. Nothing here is exported.
#pragma once

#include <cstdint>
#include <memory>

#include "conversion/codecs/codec_state.h"
#include "smpconv.h"

namespace smpconv {

using HeaderReader = int16_t (*)(int fd, SAMPLEFILEINFO *info);
// A reader the conversion flags steer (WAVE: a Microsoft ADPCM file without "fact").
using FlaggedHeaderReader = int16_t (*)(int fd, SAMPLEFILEINFO *info, uint16_t flags);
using HeaderWriter = int16_t (*)(int fd, SAMPLEFILEINFO *info);

// A headerless source described by the caller: fills what the reader needs first and adds the
// conversion flags the description implies. 0 or SMPCONV_ERR_UNKNOWN_TYPE.
using HeaderlessDescriber = int16_t (*)(const SMPHEADERLESS &shape, SAMPLEFILEINFO *info, uint16_t *flags);

// After the header reader, before the data: what the conversion flags ask of the source (raw: skip
// the odd byte). 0 or SMPCONV_ERR_READ.
using DataStart = int16_t (*)(int fd, SAMPLEFILEINFO *info, uint16_t flags);

// The data of a source that is not one run of stored bytes (VOC's blocks, the two halves of a
// stereo 8SVX body), read block by block. Kept in the conversion's codec state.
class BlockReader {
public:
    virtual ~BlockReader() = default;
    // Delivers up to count bytes of the data: the bytes delivered, 0 at its end, -1 on an error.
    virtual int32_t read(int fd, SAMPLEFILEINFO *info, int32_t count, uint8_t *buffer) = 0;
};
// Makes the block reader of a source whose data starts at the handle's position; null when the
// data is read as stored.
using BlockReaderFactory = BlockReaderPtr (*)(int fd, const SAMPLEFILEINFO &info);

// Writes count bytes of a destination's data, of which before are written already and total are
// announced (VOC: continuation block headers where a block is full). 0 or SMPCONV_ERR_WRITE.
using DataWriter = int16_t (*)(int fd, const SAMPLEFILEINFO &dest, const uint8_t *data, uint32_t count,
                               uint64_t before, uint64_t total);

// Where a destination's data ended, for its finisher.
struct DataEnd {
    long long dataAt = -1;     // the file position of the first data byte
    uint32_t written = 0;      // data bytes written
    bool shortSource = false;  // the source ended early and the header was rewritten for written
};
// What a destination's file needs after its data, with the handle after the last data byte (pad
// byte, terminator, trailer, the lengths of a short sound). 0 or SMPCONV_ERR_WRITE.
using DataFinisher = int16_t (*)(int fd, const SAMPLEFILEINFO &dest, const DataEnd &end);

// One row per file type (type_table.cpp): the engine, detection, the string table and the
// exported type-table query all read it. The hooks are the type's own (formats/<type>.cpp); a
// null hook means the type needs nothing there.
struct TypeEntry {
    uint16_t type;
    const char *name;     // string 100 + type
    HeaderReader reader;
    HeaderWriter writer;  // null when the type has no writer (or needs none: raw, VOX)
    uint16_t detectOrder = 0; // place in QSGETSAMPLETYPEFD's order, 0 when never detected
    bool dataOnly = false;    // raw and VOX: no header, the data alone
    bool riffChunks = false;  // chunks may follow the data, counted in the RIFF size
    FlaggedHeaderReader flaggedReader = nullptr; // used instead of reader where the flags matter
    HeaderlessDescriber describe = nullptr;      // set for a type the caller describes
    const SMPHEADERLESS *headerlessDefaults = nullptr; // the description where the caller has none
    DataStart startData = nullptr;
    BlockReaderFactory blockReader = nullptr;
    DataWriter writeData = nullptr;    // null: the data as it comes
    DataFinisher finish = nullptr;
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

// The type's header reader; a row's flagged reader is given the conversion flags.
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
// current one (block_converters.cpp).
int32_t blockTo8Bit(CodecState &state, const SAMPLEFILEINFO &source, int32_t count, uint8_t *buffer);
int32_t blockTo16Bit(CodecState &state, const SAMPLEFILEINFO &source, int32_t count, uint8_t *buffer, uint16_t flags);
// blockTo16Bit from count source bytes at in, apart from the block buffer; the formats that
// decode from one place to another skip the copy into the buffer.
int32_t blockTo16Bit(CodecState &state, const SAMPLEFILEINFO &source, const uint8_t *in, int32_t count,
                     uint8_t *buffer, uint16_t flags);
int32_t blockFrom16Bit(CodecState &state, const SAMPLEFILEINFO &dest, int32_t count, uint8_t *buffer);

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

// The hooks of the type table's rows, each in its type's file.
extern const SMPHEADERLESS kRawDefaults;                  // formats/raw.cpp
int16_t describeRaw(const SMPHEADERLESS &shape, SAMPLEFILEINFO *info, uint16_t *flags);
int16_t rawStartData(int fd, SAMPLEFILEINFO *info, uint16_t flags);
extern const SMPHEADERLESS kVoxDefaults;                  // formats/vox.cpp
int16_t describeVox(const SMPHEADERLESS &shape, SAMPLEFILEINFO *info, uint16_t *flags);
BlockReaderPtr vocBlockReader(int fd, const SAMPLEFILEINFO &info); // formats/voc.cpp
int16_t vocWriteDestData(int fd, const SAMPLEFILEINFO &dest, const uint8_t *data, uint32_t count, uint64_t before,
                         uint64_t total);
int16_t vocFinish(int fd, const SAMPLEFILEINFO &dest, const DataEnd &end);
BlockReaderPtr svxBlockReader(int fd, const SAMPLEFILEINFO &info); // formats/svx.cpp: stereo only
int16_t smpVisionFinish(int fd, const SAMPLEFILEINFO &dest, const DataEnd &end); // formats/smpvision.cpp
// The pad byte after data of odd length, which closes the data chunk of IFF and RIFF files
// (formats/iff.cpp).
int16_t padOddData(int fd, const SAMPLEFILEINFO &dest, const DataEnd &end);

// Sample Vision trailer (formats/smpvision.cpp), written after the data. 0 or SMPCONV_ERR_WRITE.
int16_t smpVisionWriteTrailer(int fd, const SAMPLEFILEINFO *info);

} // namespace smpconv
