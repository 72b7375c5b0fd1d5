// Byte images of the VOC, IFF (AIFF, 8SVX), NeXT/Sun and MacBinary types for the format tests,
// built from a few fields on top of the generic byte writer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "smpconv.h"
#include "test_images.h"

namespace fmtimg {

using testimg::Bytes;

// ---- VOC: the 26-byte header and typed blocks; terminator appended unless told otherwise.
Bytes vocBlock(uint8_t type, const Bytes &body);
Bytes vocSound(uint8_t timeConstant, uint8_t pack, const Bytes &data);    // type 1
Bytes vocExtended(uint16_t timeConstant, uint8_t pack, uint8_t mode);      // type 8
Bytes vocSilence(uint16_t lengthMinusOne, uint8_t timeConstant);           // type 3
Bytes vocFile(const std::vector<Bytes> &blocks, bool terminator = true, uint16_t version = 0x010A);

// ---- AIFF / AIFC
// The 80-bit extended value of a rate, from the machine's own long double (an independent check
// of the library's conversion).
Bytes extended80(long double value);

struct AiffImage {
    std::string form = "AIFF";
    uint16_t channels = 1;
    uint16_t bits = 16;
    long double rate = 22050;
    std::optional<std::string> compression; // AIFC: appended to COMM
    std::vector<testimg::Chunk> between;    // chunks between COMM and SSND
    bool ssndFirst = false;
    uint32_t ssndOffset = 0;                // padding before the samples inside SSND
    Bytes data;                             // big-endian samples
    Bytes build() const;
};

// ---- 8SVX
struct SvxImage {
    uint16_t rate = 8000;
    uint8_t compression = 0;
    std::vector<testimg::Chunk> between; // chunks between VHDR and BODY
    Bytes body;
    Bytes build() const;
};

// ---- NeXT/Sun
Bytes nextFile(uint32_t encoding, uint32_t rate, uint32_t channels, const Bytes &data,
               std::optional<uint32_t> statedSize = std::nullopt);

// ---- Macintosh: MacBinary with data and resource forks
Bytes macBinary(const std::string &fileType, const std::string &creator, const Bytes &dataFork,
                const Bytes &resourceFork);
// A resource fork holding one resource of the given type.
Bytes resourceFork(const std::string &type, const Bytes &resourceData);
// A 'snd ' resource of format 1 with one buffer command and a standard sound header.
Bytes sndResource(uint32_t rateFixed, const Bytes &samples, uint16_t command = 0x8051, uint8_t encoding = 0);
// SoundEdit's 64-byte INFO resource.
Bytes soundEditInfo(uint16_t channels, uint32_t rateCode, uint32_t length, uint32_t mustBeZero = 0);

// Reads a header with a reader from an image; the record starts zeroed.
struct ReadResult {
    int16_t rc;
    SAMPLEFILEINFO info;
    long long position; // of the handle afterwards
};
ReadResult readHeader(int16_t (*reader)(int, SAMPLEFILEINFO *), const Bytes &image);

// Writes a header for a record into a fresh file; returns the code and the bytes written.
std::pair<int16_t, Bytes> writeHeader(int16_t (*writer)(int, SAMPLEFILEINFO *), SAMPLEFILEINFO info);

// Converts an image through QSCONVERTSAMPLEFD into a fresh file.
struct Converted {
    int16_t rc;
    SAMPLEFILEINFO dst;
    Bytes out;
};
Converted convert(const Bytes &in, SAMPLEFILEINFO src, SAMPLEFILEINFO dst, uint16_t flags = 0);

// The working form of a sound: raw 16-bit signed little-endian, interleaved.
SAMPLEFILEINFO workingSource(uint32_t rate, uint16_t channels);
SAMPLEFILEINFO workingDest();

SAMPLEFILEINFO record(uint16_t type, uint32_t rate, uint16_t channels, uint16_t bits, uint16_t format,
                      uint32_t length);

} // namespace fmtimg
