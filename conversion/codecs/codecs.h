// The sample codecs: mu-law decode, Dialogic, Yamaha and Microsoft ADPCM decode and encode, and
// the three Creative Labs VOC unpackers. Integer arithmetic only; 4-bit codecs put the first
// sample of a byte in its high nibble. The ADPCM codecs allocate no memory.
//
// Working in place on the engine's block buffer: every decoder reads a byte before it stores the
// samples made from it and never stores more than 4 output bytes per input byte read, so a
// decoder may write to the start of a buffer whose input lies 3 x its byte count above that start
// (or further). The Dialogic and Yamaha encoders store byte i after reading samples 2i and 2i + 1,
// so they may encode onto their own input. The Microsoft ADPCM encoder needs an output buffer
// apart from its input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace smpconv {

// ---- mu-law (ITU-T G.711, 16-bit expansion: 0x00 -> -32124, 0x80 -> 32124, 0x7F/0xFF -> 0)
extern const int16_t kMulawTable[256];
inline int16_t mulawDecode(uint8_t code) { return kMulawTable[code]; }

// ---- Dialogic (OKI) ADPCM: 12-bit predictor, 49-step table
struct DialogicState {
    int32_t predictor = 0; // -2048..2047, in the encoder as in the decoder
    int32_t index = 0;     // 0..48
};
// The current codec state's (codec_state.h), reset at the start of every conversion from or to
// Dialogic ADPCM.
DialogicState &dialogicState();
void dialogicReset();
int16_t dialogicDecodeNibble(DialogicState &s, uint8_t code);
uint8_t dialogicEncodeSample(DialogicState &s, int16_t sample);
// bytes codes -> 2 x bytes samples.
void dialogicDecode(DialogicState &s, const uint8_t *in, std::size_t bytes, int16_t *out);
// samples (rounded down to even) -> samples / 2 bytes; returns the bytes written.
std::size_t dialogicEncode(DialogicState &s, const int16_t *in, std::size_t samples, uint8_t *out);

// ---- Yamaha ADPCM
struct YamahaState {
    int32_t predictor = 0;
    int32_t step = 0;
};
// The current codec state's, reset by the Ad Lib header reader and writer.
YamahaState &yamahaState();
void yamahaReset();
int16_t yamahaDecodeNibble(YamahaState &s, uint8_t code);
uint8_t yamahaEncodeSample(YamahaState &s, int16_t sample);
void yamahaDecode(YamahaState &s, const uint8_t *in, std::size_t bytes, int16_t *out);
std::size_t yamahaEncode(YamahaState &s, const int16_t *in, std::size_t samples, uint8_t *out);

// Yamaha ADPCM as WAVE files of today store it: the first sample of a byte in its low nibble,
// each channel its own state (stereo: low nibble left, high nibble right), predictor 0 and step
// 127 at the start, and the difference (2 x magnitude + 1) x step / 8 of the chip's description.
struct YamahaWaveState {
    uint16_t channels = 1;
    YamahaState ch[2] = {{0, 127}, {0, 127}};
};
int16_t yamahaWaveDecodeNibble(YamahaState &s, uint8_t code);
void yamahaWaveDecode(YamahaWaveState &s, const uint8_t *in, std::size_t bytes, int16_t *out);
// The WAVE reader's choice for the conversion that follows (in the current codec state): whether its Yamaha
// data is in that layout, and the state to decode it with.
struct YamahaWaveLayout {
    bool lowNibbleFirst = false;
    YamahaWaveState state;
};
YamahaWaveLayout &yamahaWaveLayout();

// ---- Microsoft ADPCM
// Channels the block codec handles (headers and state are kept on the stack); more produce nothing.
constexpr std::size_t kMsAdpcmMaxChannels = 8;

struct MsAdpcmFormat {
    uint16_t channels = 1;
    uint32_t sampleRate = 0;
    uint16_t blockAlign = 256;
    uint16_t samplesPerBlock = 500;
    uint16_t numCoef = 7;
    int16_t coef[32][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
};
// The published standard coefficient set.
extern const int16_t kMsAdpcmStandardCoef[7][2];
// Block align and samples per block the writer chooses for a rate and channel count.
MsAdpcmFormat msAdpcmWriterFormat(uint16_t channels, uint32_t sampleRate);
// The formats left by the WAVE reader (for decoding) and writer (for encoding) in the current
// codec state.
MsAdpcmFormat &msAdpcmDecodeFormat();
MsAdpcmFormat &msAdpcmEncodeFormat();
// Decodes whole and trailing partial blocks from in; returns the number of 16-bit samples
// written to out (interleaved), at most 2 x bytes. A block whose predictor index is not below
// numCoef decodes with the first pair, as other decoders do; fewer bytes left than one block
// header end decoding. A block cut short gives the whole frames its codes carry.
std::size_t msAdpcmDecode(const MsAdpcmFormat &f, const uint8_t *in, std::size_t bytes, int16_t *out);
// Encodes frames (at least 2, at most samplesPerBlock) of interleaved samples into one block;
// returns its size in bytes: 7 x channels + (frames - 2) x channels / 2. An odd number of codes
// (mono, odd frames - 2) leaves the last frame out, as that size does.
std::size_t msAdpcmEncodeBlock(const MsAdpcmFormat &f, const int16_t *in, std::size_t frames, uint8_t *out);
// Encodes frames in as many blocks as needed (a last block may be shorter; a single trailing
// frame is dropped, as the block layout cannot carry it); returns the bytes written. Whole blocks
// take blockAlign bytes; a block never holds more frames than blockAlign can carry.
std::size_t msAdpcmEncode(const MsAdpcmFormat &f, const int16_t *in, std::size_t frames, uint8_t *out);
// Frames data of this size holds in blocks of the format. A trailing fragment counts the frames
// the decoder gets from it: none without a whole block header, two from the header and two more
// per code byte (per channel) after it.
uint64_t msAdpcmFramesInData(const MsAdpcmFormat &f, uint32_t dataSize);
// The bytes msAdpcmEncode writes for frames, for the data size a header announces.
std::size_t msAdpcmEncodedBytes(const MsAdpcmFormat &f, std::size_t frames);

// ---- IMA (DVI) ADPCM in the WAVE block layout: per block and channel a 4-byte header (sample,
// step index, reserved), then groups of 4 bytes per channel in turn, 8 codes each, low nibble
// first. The header sample is the block's first frame.
struct ImaAdpcmFormat {
    uint16_t channels = 1;
    uint16_t blockAlign = 256;
    uint16_t samplesPerBlock = 505; // frames a whole block gives, header sample included
};
// Frames a block of this align can carry.
uint32_t imaAdpcmBlockCapacity(uint16_t channels, uint16_t blockAlign);
// The format left by the WAVE reader for decoding, in the current codec state.
ImaAdpcmFormat &imaAdpcmDecodeFormat();
// Decodes whole and trailing partial blocks (their whole groups); returns the samples written,
// interleaved, at most 2 x bytes. A step index out of range is taken at the nearest end.
std::size_t imaAdpcmDecode(const ImaAdpcmFormat &f, const uint8_t *in, std::size_t bytes, int16_t *out);
// Frames data of this size decodes to.
uint64_t imaAdpcmFramesInData(const ImaAdpcmFormat &f, uint32_t dataSize);

// ---- Creative Labs VOC ADPCM unpacking (packs 1, 2, 3) to 8-bit unsigned
struct VocUnpackState {
    int32_t value = 128; // 0..255
    int32_t step = 1;
};
uint8_t vocUnpack4(VocUnpackState &s, uint8_t code);  // one 4-bit code
uint8_t vocUnpack3(VocUnpackState &s, uint8_t code);  // one 3-bit code of a 2.6-bit byte
uint8_t vocUnpack2of26(VocUnpackState &s, uint8_t code); // the 2-bit code of a 2.6-bit byte
uint8_t vocUnpack2(VocUnpackState &s, uint8_t code);  // one 2-bit code

} // namespace smpconv
