/*
 * Builds sound files in memory from a few fields and passes them through the library's header
 * readers, header writers and converter. The builders work from the inside out: a body is written
 * first, so its size is known when the block, chunk or fork header around it is written. The
 * results nest, for example sndResource inside resourceFork inside macBinary. The helpers below
 * the builders run a library function on the descriptor of a MemFile and return its code with
 * whatever it left behind, leaving the checks to the caller.
 */
#include "format_images.h"

#include <unistd.h>

#include <cstring>

using testimg::ByteWriter;

namespace fmtimg {

// The three length bytes count the body alone, not the type or themselves: vocSilence(3, 131)
// gives 03, 03 00 00, 03 00, 83. A body must stay below 16 MB to fit.
Bytes vocBlock(uint8_t type, const Bytes &body) {
    return ByteWriter().u8(type).le24(static_cast<uint32_t>(body.size())).bytes(body).take();
}

Bytes vocSound(uint8_t timeConstant, uint8_t pack, const Bytes &data) {
    return vocBlock(1, ByteWriter().u8(timeConstant).u8(pack).bytes(data).take());
}

Bytes vocExtended(uint16_t timeConstant, uint8_t pack, uint8_t mode) {
    return vocBlock(8, ByteWriter().le16(timeConstant).u8(pack).u8(mode).take());
}

Bytes vocSilence(uint16_t lengthMinusOne, uint8_t timeConstant) {
    return vocBlock(3, ByteWriter().le16(lengthMinusOne).u8(timeConstant).take());
}

Bytes vocFile(const std::vector<Bytes> &blocks, bool terminator, uint16_t version) {
    ByteWriter w;
    // The text and its 0x1A fill 20 bytes and three words follow, which makes the 26 stated as the
    // first block's offset. The last word checks the version: 0x010A gives 0x1129.
    w.text("Creative Voice File").u8(0x1A).le16(26).le16(version).le16(static_cast<uint16_t>(0x1233 - version));
    for (const Bytes &b : blocks) w.bytes(b);
    if (terminator) w.u8(0);
    return w.take();
}

Bytes extended80(long double value) {
    static_assert(sizeof(long double) >= 10, "x87 extended precision expected");
    uint8_t le[sizeof(long double)] = {};
    std::memcpy(le, &value, sizeof value);
    Bytes be(10);
    // The x87 value is little-endian in memory, so its ten bytes are reversed: 22050 becomes 40 0D
    // AC 44 and six zeros.
    for (int i = 0; i < 10; ++i) be[i] = le[9 - i];
    return be;
}

Bytes AiffImage::build() const {
    // Bits round up to whole bytes, so 12-bit stereo takes 4 bytes a frame. Zero bits or channels
    // give a frame count of 0 instead of a division by zero.
    const uint32_t frameBytes = channels * ((bits + 7) / 8);
    ByteWriter comm;
    comm.be16(channels).be32(frameBytes ? static_cast<uint32_t>(data.size() / frameBytes) : 0).be16(bits)
        .bytes(extended80(rate));
    if (compression) comm.text(*compression, 4).u8(0).u8(0); // empty Pascal name, padded
    ByteWriter ssnd;
    // The offset counts from behind the two 32-bit fields, so the padding goes between them and
    // the samples.
    ssnd.be32(ssndOffset).be32(0).zeros(ssndOffset).bytes(data);
    ByteWriter body;
    body.text(form, 4);
    // With ssndFirst the chunks in between follow COMM and end the file.
    if (ssndFirst) body.iffChunk("SSND", ssnd.data());
    body.iffChunk("COMM", comm.data());
    for (const auto &c : between) body.iffChunk(c.id, c.body);
    if (!ssndFirst) body.iffChunk("SSND", ssnd.data());
    return ByteWriter().text("FORM").be32(static_cast<uint32_t>(body.size())).bytes(body.data()).take();
}

Bytes SvxImage::build() const {
    ByteWriter vhdr;
    vhdr.be32(static_cast<uint32_t>(body.size())).be32(0).be32(0).be16(rate).u8(1).u8(compression).be32(0x10000);
    ByteWriter b;
    b.text("8SVX").iffChunk("VHDR", vhdr.data());
    for (const auto &c : between) b.iffChunk(c.id, c.body);
    b.iffChunk("BODY", body);
    return ByteWriter().text("FORM").be32(static_cast<uint32_t>(b.size())).bytes(b.data()).take();
}

Bytes nextFile(uint32_t encoding, uint32_t rate, uint32_t channels, const Bytes &data,
               std::optional<uint32_t> statedSize) {
    ByteWriter w;
    // Six words and an 8-byte note make the 32 stated as data offset. statedSize changes the
    // header field alone, never the data.
    w.text(".snd").be32(32).be32(statedSize.value_or(static_cast<uint32_t>(data.size()))).be32(encoding)
        .be32(rate).be32(channels).text("note", 8).bytes(data);
    return w.take();
}

Bytes macBinary(const std::string &fileType, const std::string &creator, const Bytes &dataFork,
                const Bytes &resourceFork) {
    ByteWriter w;
    // The fork lengths land at offsets 83 and 87; zeros then fill the header to 128 bytes.
    w.u8(0).u8(4).text("test", 63).text(fileType, 4).text(creator, 4).zeros(10)
        .be32(static_cast<uint32_t>(dataFork.size())).be32(static_cast<uint32_t>(resourceFork.size()));
    w.zeros(128 - w.size());
    auto padded = [&w](const Bytes &fork) {
        w.bytes(fork);
        // The outer modulo keeps an empty or exactly full fork from gaining 128 zeros; 7 bytes
        // gain 121.
        w.zeros((128 - fork.size() % 128) % 128);
    };
    padded(dataFork);
    padded(resourceFork);
    return w.take();
}

Bytes resourceFork(const std::string &type, const Bytes &resourceData) {
    const uint32_t dataArea = 256;
    // The data area holds a 4-byte length and the resource, and the map follows at once: 32 bytes
    // of data put it at 256 + 36 = 292.
    const uint32_t dataLength = 4 + static_cast<uint32_t>(resourceData.size());
    ByteWriter w;
    w.be32(dataArea).be32(dataArea + dataLength).be32(dataLength).be32(0).zeros(dataArea - 16);
    w.be32(static_cast<uint32_t>(resourceData.size())).bytes(resourceData);
    // Map: a copy of the header (zeros here), handle, file reference, attributes, then the type
    // list at 28 (one type, one reference) and an empty name list.
    w.zeros(16 + 4 + 2 + 2).be16(28).be16(28 + 2 + 8 + 12);
    // Both counts are stored less one, so 0 means one. The references start 10 bytes into the type
    // list, after its count and single entry.
    w.be16(0).text(type, 4).be16(0).be16(2 + 8);
    w.be16(128).be16(0xFFFF).u8(0).le24(0).be32(0); // data offset 0 (all three bytes zero)
    return w.take();
}

Bytes sndResource(uint32_t rateFixed, const Bytes &samples, uint16_t command, uint8_t encoding) {
    ByteWriter w;
    w.be16(1).be16(1).be16(5).be32(0x80); // format 1, one data format: sampled sound
    // 20 is the offset of the sound header: 10 bytes of format fields, a 2-byte count and this
    // 8-byte command. The samples start 22 bytes further, at 42.
    w.be16(1).be16(command).be16(0).be32(20);
    w.be32(0).be32(static_cast<uint32_t>(samples.size())).be32(rateFixed).be32(0).be32(0).u8(encoding).u8(60);
    w.bytes(samples);
    return w.take();
}

Bytes soundEditInfo(uint16_t channels, uint32_t rateCode, uint32_t length, uint32_t mustBeZero) {
    ByteWriter w;
    // Channels are stored less one, so mono is 0; passing 0 channels would wrap to 0xFFFFFFFF.
    w.zeros(16).be32(mustBeZero).be32(channels - 1u).zeros(4).be32(rateCode).be32(length).zeros(28);
    return w.take();
}

ReadResult readHeader(int16_t (*reader)(int, SAMPLEFILEINFO *), const Bytes &image) {
    testimg::MemFile file(image);
    ReadResult r{};
    r.rc = reader(file.fd(), &r.info);
    // Seeking by 0 reports where the reader left the handle without moving it.
    r.position = ::lseek(file.fd(), 0, SEEK_CUR);
    return r;
}

std::pair<int16_t, Bytes> writeHeader(int16_t (*writer)(int, SAMPLEFILEINFO *), SAMPLEFILEINFO info) {
    testimg::MemFile file;
    int16_t rc = writer(file.fd(), &info);
    return {rc, file.contents()};
}

Converted convert(const Bytes &in, SAMPLEFILEINFO src, SAMPLEFILEINFO dst, uint16_t flags) {
    testimg::MemFile from(in), to;
    Converted c{};
    c.rc = QSCONVERTSAMPLEFD(from.fd(), &src, to.fd(), &dst, 0, flags);
    // Copied after the call, so that fields filled in by the conversion reach the caller.
    c.dst = dst;
    c.out = to.contents();
    return c;
}

SAMPLEFILEINFO workingSource(uint32_t rate, uint16_t channels) {
    return record(SMP_TYPE_RAW, rate, channels, 16, SMP_FMT_16BIT_SIGNED, 0);
}

// Rate and channels stay 0 here; the tests expect the source's rate to be filled in.
SAMPLEFILEINFO workingDest() { return record(SMP_TYPE_RAW, 0, 0, 16, SMP_FMT_16BIT_SIGNED, 0); }

SAMPLEFILEINFO record(uint16_t type, uint32_t rate, uint16_t channels, uint16_t bits, uint16_t format,
                      uint32_t length) {
    SAMPLEFILEINFO info{};
    info.wFileType = type;
    info.dwSampleRate = rate;
    info.wChannels = channels;
    info.wBitsPerSample = bits;
    info.wDataFormat = format;
    info.dwDataLength = length;
    return info;
}

} // namespace fmtimg
