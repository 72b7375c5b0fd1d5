// Amiga 8SVX files (big-endian IFF): 8-bit signed, read mono or stereo and written mono. A stereo
// file (CHAN 6) stores the whole left channel, then the whole right: the block reader interleaves
// them.
#include <vector>

#include "format_io.h"
#include "iff.h"
#include "conversion/smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kVhdrSize = 20;
constexpr uint32_t kFullVolume = 0x10000; // 1.0 in 16.16 fixed point
constexpr uint32_t kChanStereo = 6;        // left (2) and right (4)
} // namespace

extern "C" int16_t QSREADSVXINFO(int fd, SAMPLEFILEINFO *info) {
    static const char *const kForms[] = {"8SVX"};
    uint8_t formType[4];
    int16_t rc = findForm(fd, 0, kForms, 1, SMPCONV_ERR_NO_8SVX, formType);
    if (rc != SMPCONV_OK) return rc;

    ChunkHeader chunk;
    if (!readChunkHeader(fd, chunk) || !sameTag(chunk.id, "VHDR")) return SMPCONV_ERR_NO_VHDR;
    uint8_t v[kVhdrSize];
    if (chunk.size < kVhdrSize || !readExact(fd, v, sizeof v)) return SMPCONV_ERR_READ;
    if (!skipBytes(fd, static_cast<long long>(evenSize(chunk.size) - kVhdrSize))) return SMPCONV_ERR_SEEK;

    uint16_t channels = 1;
    for (;;) {
        if (!readChunkHeader(fd, chunk)) return SMPCONV_ERR_READ;
        if (sameTag(chunk.id, "BODY")) break;
        if (sameTag(chunk.id, "CHAN") && chunk.size >= 4) {
            uint8_t c[4];
            if (!readExact(fd, c, sizeof c)) return SMPCONV_ERR_READ;
            channels = getBE32(c) == kChanStereo ? 2 : 1; // one side alone plays as mono
            if (!skipBytes(fd, static_cast<long long>(evenSize(chunk.size) - sizeof c))) return SMPCONV_ERR_SEEK;
            continue;
        }
        if (!skipChunkBody(fd, chunk.size)) return SMPCONV_ERR_SEEK;
    }
    // A stereo body holds two halves of equal size.
    describeSound(info, SMP_TYPE_SVX, getBE16(v + 12), channels, 8, SMP_FMT_8BIT_SIGNED,
                  channels == 2 ? chunk.size & ~1u : chunk.size);
    info->wFormatTag = v[15];
    // Compressed bodies (Fibonacci delta) are named but not decoded.
    if (v[15] != 0) return SMPCONV_ERR_UNKNOWN_TYPE;
    return SMPCONV_OK;
}

extern "C" int16_t QSWRITESVXINFO(int fd, SAMPLEFILEINFO *info) {
    if (!smpconv::storableRate(*info)) return SMPCONV_ERR_RATE; // 0, or past what readers take
    if (!formatMatches(info, SMP_FMT_8BIT_SIGNED, kNoFormat)) return SMPCONV_ERR_UNKNOWN_TYPE;
    // The rate field is 16 bits: a rate it cannot hold would be stored wrapped.
    if (info->dwSampleRate > 0xFFFF) return SMPCONV_ERR_RATE;
    uint32_t length = info->dwDataLength;
    uint8_t h[48] = {};
    putText(h, "FORM");
    // The form counts the pad byte the engine writes after odd data.
    putBE32(h + 4, length + 40 + (length & 1));
    putText(h + 8, "8SVX");
    putText(h + 12, "VHDR");
    putBE32(h + 16, kVhdrSize);
    putBE32(h + 20, length); // one-shot samples; no repeat part, no cycles
    putBE16(h + 32, static_cast<uint16_t>(info->dwSampleRate));
    h[34] = 1; // octaves
    h[35] = 0; // no compression
    putBE32(h + 36, kFullVolume);
    putText(h + 40, "BODY");
    putBE32(h + 44, length);
    return writeHeader(fd, h, sizeof h);
}

namespace {
// A stereo body holds the left channel's samples, then the right's: delivered as frames.
class SvxStereoReader final : public smpconv::BlockReader {
public:
    SvxStereoReader(long long start, uint32_t half) : start_(start), half_(half) {}
    int32_t read(int fd, SAMPLEFILEINFO *info, int32_t count, uint8_t *buffer) override;

private:
    long long start_; // the left half; the right follows at start_ + half_
    uint32_t half_;
    uint32_t done_ = 0; // frames delivered
};

int32_t SvxStereoReader::read(int fd, SAMPLEFILEINFO *, int32_t count, uint8_t *buffer) {
    const uint32_t frames = std::min<uint32_t>(static_cast<uint32_t>(std::max(count, 0)) / 2, half_ - done_);
    if (frames == 0 || start_ < 0) return 0;
    std::vector<uint8_t> left(frames), right(frames);
    if (!seekTo(fd, start_ + done_)) return -1;
    const std::size_t gotLeft = readUpTo(fd, left.data(), frames);
    if (!seekTo(fd, start_ + half_ + done_)) return -1;
    const std::size_t gotRight = readUpTo(fd, right.data(), frames);
    // A file cut inside its right half gives the frames both halves still have.
    const uint32_t n = static_cast<uint32_t>(std::min(gotLeft, gotRight));
    for (uint32_t i = 0; i < n; ++i) {
        buffer[2 * i] = left[i];
        buffer[2 * i + 1] = right[i];
    }
    done_ += n;
    return static_cast<int32_t>(2 * n);
}

} // namespace

smpconv::BlockReaderPtr smpconv::svxBlockReader(int fd, const SAMPLEFILEINFO &info) {
    if (info.wChannels != 2) return nullptr;
    return BlockReaderPtr(new SvxStereoReader(filePosition(fd), info.dwStoredLength / 2));
}
