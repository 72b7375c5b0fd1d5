// Byte images for the conversion library's tests: a little/big-endian byte writer, RIFF/IFF
// chunks, a WAVE image builder with optional chunks, signal generators, and files in memory or in
// a temporary directory for the handle-based interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testimg {

using Bytes = std::vector<uint8_t>;

// Appends fields in either byte order; every call returns *this so that images read top down.
class ByteWriter {
public:
    ByteWriter &u8(uint8_t v);
    ByteWriter &le16(uint16_t v);
    ByteWriter &le24(uint32_t v);
    ByteWriter &le32(uint32_t v);
    ByteWriter &be16(uint16_t v);
    ByteWriter &be32(uint32_t v);
    // The characters of text without a terminator, padded with pad up to width when width is larger.
    ByteWriter &text(std::string_view text, std::size_t width = 0, char pad = '\0');
    ByteWriter &bytes(const Bytes &b);
    ByteWriter &zeros(std::size_t n);
    // A chunk: id, 32-bit size in the writer's chunk byte order, body and a pad byte after an odd body.
    ByteWriter &riffChunk(std::string_view id, const Bytes &body);
    ByteWriter &iffChunk(std::string_view id, const Bytes &body);

    // Overwrites a field already written.
    void patchLE32(std::size_t offset, uint32_t v);
    void patchBE32(std::size_t offset, uint32_t v);

    std::size_t size() const { return data_.size(); }
    const Bytes &data() const { return data_; }
    Bytes take() { return std::move(data_); }

private:
    Bytes data_;
};

struct Chunk {
    std::string id;
    Bytes body;
};

// A RIFF WAVE file: "fmt " (16 bytes plus fmtExtra), an optional "fact", optional chunks before
// "fmt " and between it and "data", then "data".
struct WaveImage {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint16_t blockAlign = 0; // 0: channels x bits / 8 rounded up
    Bytes fmtExtra;          // bytes after the 16-byte body (extra size, ADPCM extension)
    std::optional<uint32_t> fact;
    std::vector<Chunk> before;
    std::vector<Chunk> between;
    Bytes data;
    bool dataFirst = false; // "data" before "fmt "

    Bytes build() const;
    // A PCM file of the given shape around the data.
    static WaveImage pcm(uint16_t channels, uint16_t bits, Bytes data, uint32_t rate = 22050);
};

// The extra size (32) and the Microsoft ADPCM extension with the standard coefficient set.
Bytes msAdpcmFmtExtra(uint16_t samplesPerBlock);
// Mono Microsoft ADPCM in blocks of 256 bytes (500 samples each) and no "fact" chunk.
WaveImage msAdpcmWithoutFact(std::size_t blocks);

// A sine under a Hann window, interleaved; channel c is shifted by a quarter period per channel.
std::vector<int16_t> windowedSine(std::size_t frames, unsigned channels, double cyclesPerFrame, int amplitude);
// Low-cost pseudo-random samples for tests that need every code path of a codec.
std::vector<int16_t> noise(std::size_t samples, uint32_t seed, int amplitude = 32767);

Bytes toLE16(const std::vector<int16_t> &samples);
std::vector<int16_t> fromLE16(const Bytes &bytes);

// A file in memory with a real descriptor (memfd), for the handle-based functions.
class MemFile {
public:
    MemFile();
    explicit MemFile(const Bytes &contents);
    MemFile(const MemFile &) = delete;
    MemFile &operator=(const MemFile &) = delete;
    ~MemFile();
    int fd() const { return fd_; }
    // The whole file, whatever the handle's position; the position is kept.
    Bytes contents() const;

private:
    int fd_ = -1;
};

// A temporary directory, removed with its files.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    ~TempDir();
    std::string path(std::string_view name) const;
    std::string write(std::string_view name, const Bytes &contents) const;

private:
    std::string dir_;
};

Bytes readFile(const std::string &path);

} // namespace testimg
