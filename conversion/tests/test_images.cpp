/*
 * Builds sound files in memory, byte by byte, and gives the tests places to put them and ways to
 * read them back. ByteWriter appends to one growing buffer and returns itself, so calls chain in
 * file order. WaveImage collects the fields of a WAVE file and build() turns them into bytes
 * through nested writers, innermost first, because a chunk's size must be known before its body is
 * written. The signal makers give repeatable samples, and MemFile and TempDir hold the results for
 * as long as the object lives.
 */
#include "test_images.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testimg {

ByteWriter &ByteWriter::u8(uint8_t v) {
    data_.push_back(v);
    return *this;
}
ByteWriter &ByteWriter::le16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
ByteWriter &ByteWriter::le24(uint32_t v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF).u8((v >> 16) & 0xFF); }
ByteWriter &ByteWriter::le32(uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
ByteWriter &ByteWriter::be16(uint16_t v) { return u8(v >> 8).u8(v & 0xFF); }
ByteWriter &ByteWriter::be32(uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }

// Pads up to width but does not cut: a text longer than width goes in whole, which would shift
// everything after a chunk id.
ByteWriter &ByteWriter::text(std::string_view text, std::size_t width, char pad) {
    data_.insert(data_.end(), text.begin(), text.end());
    for (std::size_t i = text.size(); i < width; ++i) data_.push_back(static_cast<uint8_t>(pad));
    return *this;
}

ByteWriter &ByteWriter::bytes(const Bytes &b) {
    data_.insert(data_.end(), b.begin(), b.end());
    return *this;
}

ByteWriter &ByteWriter::zeros(std::size_t n) {
    data_.insert(data_.end(), n, 0);
    return *this;
}

// The size field leaves out the pad byte that keeps the next chunk on an even offset. A 3-byte
// body is stored with size 3 but takes 8 + 3 + 1 = 12 bytes.
ByteWriter &ByteWriter::riffChunk(std::string_view id, const Bytes &body) {
    text(id, 4, ' ').le32(static_cast<uint32_t>(body.size())).bytes(body);
    if (body.size() & 1) u8(0);
    return *this;
}

ByteWriter &ByteWriter::iffChunk(std::string_view id, const Bytes &body) {
    text(id, 4, ' ').be32(static_cast<uint32_t>(body.size())).bytes(body);
    if (body.size() & 1) u8(0);
    return *this;
}

// Overwrites bytes already written; at() throws if the four bytes reach past the end.
void ByteWriter::patchLE32(std::size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) data_.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

void ByteWriter::patchBE32(std::size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) data_.at(offset + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
}

Bytes WaveImage::build() const {
    ByteWriter fmt;
    // A blockAlign of 0 means derive it, rounding bits up to whole bytes: 2 channels of 16 bits
    // give 4.
    const uint16_t align = blockAlign ? blockAlign : static_cast<uint16_t>((channels * bits + 7) / 8);
    fmt.le16(tag).le16(channels).le32(rate).le32(rate * align).le16(align).le16(bits).bytes(fmtExtra);

    ByteWriter body;
    body.text("WAVE");
    for (const Chunk &c : before) body.riffChunk(c.id, c.body);
    if (dataFirst) body.riffChunk("data", data);
    body.riffChunk("fmt ", fmt.data());
    if (fact) body.riffChunk("fact", ByteWriter().le32(*fact).data());
    for (const Chunk &c : between) body.riffChunk(c.id, c.body);
    if (!dataFirst) body.riffChunk("data", data);

    ByteWriter file;
    // This size counts "WAVE" and the chunks but not the 8 bytes before it. Plain PCM with 400
    // data bytes gives 4 + 24 + 408 = 436, in a file of 444.
    file.text("RIFF").le32(static_cast<uint32_t>(body.size())).bytes(body.data());
    return file.take();
}

WaveImage WaveImage::pcm(uint16_t channels, uint16_t bits, Bytes data, uint32_t rate) {
    WaveImage w;
    w.channels = channels;
    w.bits = bits;
    w.rate = rate;
    w.data = std::move(data);
    return w;
}

// The leading 32 is the byte count of what follows: 2 + 2 + 7 pairs of 4 bytes.
Bytes msAdpcmFmtExtra(uint16_t samplesPerBlock) {
    static const int16_t coef[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    ByteWriter w;
    w.le16(32).le16(samplesPerBlock).le16(7);
    for (const auto &c : coef) w.le16(static_cast<uint16_t>(c[0])).le16(static_cast<uint16_t>(c[1]));
    return w.take();
}

WaveImage msAdpcmWithoutFact(std::size_t blocks) {
    WaveImage w;
    w.tag = 2;
    w.bits = 4;
    w.blockAlign = 256;
    // A mono block of 256 bytes has a 7-byte header holding two samples; the other 249 bytes hold
    // two each, so 2 + 498 = 500.
    w.fmtExtra = msAdpcmFmtExtra(500);
    w.data = Bytes(blocks * 256, 0);
    for (std::size_t b = 0; b < blocks; ++b) w.data[b * 256 + 1] = 16; // a small step, so the decoder has work
    return w;
}

std::vector<int16_t> windowedSine(std::size_t frames, unsigned channels, double cyclesPerFrame, int amplitude) {
    std::vector<int16_t> out(frames * channels);
    const double pi = std::acos(-1.0);
    for (std::size_t i = 0; i < frames; ++i) {
        // The window is 0 at the first and last frame; a single frame would divide by zero, so it
        // gets 1.
        const double window = frames > 1 ? 0.5 - 0.5 * std::cos(2 * pi * i / (frames - 1)) : 1.0;
        for (unsigned c = 0; c < channels; ++c) {
            const double v = amplitude * window * std::sin(2 * pi * cyclesPerFrame * i + c * pi / 2);
            out[i * channels + c] = static_cast<int16_t>(std::lround(v));
        }
    }
    return out;
}

std::vector<int16_t> noise(std::size_t samples, uint32_t seed, int amplitude) {
    std::vector<int16_t> out(samples);
    // A xorshift state of 0 would stay 0 for ever, so seed 0 gives the same series as seed 1.
    uint32_t x = seed ? seed : 1;
    for (auto &s : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s = static_cast<int16_t>(static_cast<int32_t>(x % (2u * amplitude + 1)) - amplitude);
    }
    return out;
}

Bytes toLE16(const std::vector<int16_t> &samples) {
    ByteWriter w;
    for (int16_t s : samples) w.le16(static_cast<uint16_t>(s));
    return w.take();
}

// An odd last byte is dropped.
std::vector<int16_t> fromLE16(const Bytes &bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

MemFile::MemFile() : fd_(memfd_create("smpconv-test", MFD_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("memfd_create failed");
}

// Once the delegated constructor has finished, the destructor runs even if this body throws, so
// the descriptor is closed. The final seek lets a reader start at the first byte.
MemFile::MemFile(const Bytes &contents) : MemFile() {
    if (!contents.empty() && ::write(fd_, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()))
        throw std::runtime_error("memfd write failed");
    ::lseek(fd_, 0, SEEK_SET);
}

MemFile::~MemFile() {
    if (fd_ >= 0) ::close(fd_);
}

// The size is found by seeking, so the caller's position is saved and put back; pread does not
// move it.
Bytes MemFile::contents() const {
    const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    Bytes out(static_cast<std::size_t>(end));
    if (end > 0 && ::pread(fd_, out.data(), out.size(), 0) != end) throw std::runtime_error("memfd read failed");
    ::lseek(fd_, pos, SEEK_SET);
    return out;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "smpconv-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name only afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
}

std::string TempDir::path(std::string_view name) const { return dir_ + "/" + std::string(name); }

std::string TempDir::write(std::string_view name, const Bytes &contents) const {
    std::string p = path(name);
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the path is returned.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(contents.data()),
                                             static_cast<std::streamsize>(contents.size()));
    return p;
}

// A file that cannot be opened gives empty Bytes, the same as an empty file.
Bytes readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testimg
