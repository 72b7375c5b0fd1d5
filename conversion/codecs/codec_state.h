// What a conversion carries from one block to the next: the codec states, the formats the WAVE
// reader and writer leave for the block codecs, the mu-law scaling and the source's block reader.
// Each conversion owns one, so a conversion started while another waits in its progress callback
// (on the same thread) leaves the first one's state alone.
#pragma once

#include <cstdint>
#include <memory>

#include "codecs.h"

namespace smpconv {

// A source's block reader, made by its type's row (smpconv_internal.h).
class BlockReader;
struct BlockReaderDelete {
    void operator()(BlockReader *r) const;
};
using BlockReaderPtr = std::unique_ptr<BlockReader, BlockReaderDelete>;

struct CodecState {
    // The mu-law pre-scan's result for the 8-bit decoder: the smallest value found (table value +
    // 0x8000) and the divisor that spreads the file's range over 0..255. Without a pre-scan the
    // decoder takes the high byte.
    int32_t mulawMinimum = 0;
    int32_t mulawDivisor = 256;
    DialogicState dialogic;
    YamahaState yamaha;
    YamahaWaveLayout yamahaWave;
    MsAdpcmFormat msAdpcmDecode;
    MsAdpcmFormat msAdpcmEncode;
    ImaAdpcmFormat imaAdpcmDecode;
    BlockReaderPtr blocks;
    uint16_t blocksType = 0xFFFF; // the type blocks reads
};

// The state the exported header, block and codec calls use: the calling thread's own, or a
// conversion's while it reads and writes its headers (CodecScope).
CodecState &currentCodecState();

// Makes a conversion's state the current one for the header readers and writers it calls; the
// one before comes back at the end of the scope.
class CodecScope {
public:
    explicit CodecScope(CodecState &state);
    ~CodecScope();
    CodecScope(const CodecScope &) = delete;
    CodecScope &operator=(const CodecScope &) = delete;

private:
    CodecState *previous_;
};

} // namespace smpconv
