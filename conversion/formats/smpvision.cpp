// Sample Vision files: a 116-byte header, 16-bit signed mono data, then a 215-byte trailer that
// holds the rate. Header and trailer are our own fixed templates, built here as data.
#include <array>

#include "format_io.h"
#include "conversion/smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kSvHeader = 116, kSvTrailer = 215;
constexpr std::size_t kSvSignatureLength = 22, kSvLengthAt = 112, kSvRateAt = 203;
constexpr char kSvSignature[] = "SOUND SAMPLE DATA 2.1 ";

// Fills exactly width bytes: longer text is cut, shorter text is padded with spaces, and no
// terminator is stored.
constexpr void putPadded(uint8_t *at, const char *text, std::size_t width) {
    std::size_t i = 0;
    for (; text[i] != '\0' && i < width; ++i) at[i] = static_cast<uint8_t>(text[i]);
    for (; i < width; ++i) at[i] = ' ';
}

// The three texts fill bytes 0 to 111 (22 + 60 + 30); the sample count at 112 stays zero until the
// writer sets it.
constexpr std::array<uint8_t, kSvHeader> makeHeaderTemplate() {
    std::array<uint8_t, kSvHeader> t{};
    putPadded(&t[0], kSvSignature, kSvSignatureLength);
    putPadded(&t[22], "This file saved/converted by a Brantel Library", 60);
    putPadded(&t[82], "Unnamed Instrument", 30);
    return t;
}

// 8 loops of 11 bytes (start none, end 0, type 0, count 0), 8 markers of 14 bytes (name,
// position none), MIDI note 60, the rate, then two 32-bit words.
constexpr std::array<uint8_t, kSvTrailer> makeTrailerTemplate() {
    std::array<uint8_t, kSvTrailer> t{};
    // The offset runs on through both loops: 2 + 8 * 11 = 90 starts the markers and 90 + 8 * 14 =
    // 202 is the note, so the rate lies at 203 to 206.
    std::size_t at = 2;
    for (int loop = 0; loop < 8; ++loop, at += 11)
        for (int i = 0; i < 4; ++i) t[at + i] = 0xFF;
    for (int marker = 0; marker < 8; ++marker, at += 14) {
        putPadded(&t[at], "Untitled", 10);
        for (int i = 0; i < 4; ++i) t[at + 10 + i] = 0xFF;
    }
    t[202] = 60;
    for (int i = 0; i < 4; ++i) t[211 + i] = 0xFF;
    return t;
}

constexpr std::array<uint8_t, kSvHeader> kSvHeaderTemplate = makeHeaderTemplate();
constexpr std::array<uint8_t, kSvTrailer> kSvTrailerTemplate = makeTrailerTemplate();
} // namespace

extern "C" int16_t QSREADSMPVISIONINFO(int fd, SAMPLEFILEINFO *info) {
    std::array<uint8_t, kSvHeader> h;
    if (int16_t rc = readSignedHeader(fd, h.data(), h.size(), kSvSignature, kSvSignatureLength)) return rc;
    uint64_t bytes = uint64_t{getLE32(&h[kSvLengthAt])} * 2;
    // A count of 0x80000000 samples makes 0x100000000 bytes, which the record holds as 0xFFFFFFFE,
    // still whole samples.
    uint32_t length = clampLength(bytes, 2);
    info->wFileType = SMP_TYPE_SMPVISION;
    info->dwDataLength = length;
    info->dwStoredLength = length;
    info->wChannels = 1;
    info->wBitsPerSample = 16;
    info->wDataFormat = SMP_FMT_16BIT_SIGNED;

    std::array<uint8_t, kSvTrailer> trailer;
    // The trailer is sought with the unclamped byte count, since it follows the data the header
    // states. A file cut short fails here or at the read, with the rate not yet set.
    if (!seekTo(fd, static_cast<long long>(kSvHeader + bytes))) return SMPCONV_ERR_SEEK;
    if (!readExact(fd, trailer.data(), trailer.size())) return SMPCONV_ERR_READ;
    info->dwSampleRate = getLE32(&trailer[kSvRateAt]);
    // Reading the trailer moved the handle past the data, so it goes back to the first sample.
    if (!seekTo(fd, kSvHeader)) return SMPCONV_ERR_SEEK;
    return SMPCONV_OK;
}

extern "C" int16_t QSWRITESMPVISIONINFO(int fd, SAMPLEFILEINFO *info) {
    if (!smpconv::storableRate(*info)) return SMPCONV_ERR_RATE; // 0, or past what readers take
    // Passing kNoFormat for the 8-bit case refuses every 8-bit record.
    if (!formatMatches(info, kNoFormat, SMP_FMT_16BIT_SIGNED)) return SMPCONV_ERR_UNKNOWN_TYPE;
    std::array<uint8_t, kSvHeader> h = kSvHeaderTemplate;
    // The field counts samples, not bytes: 88200 bytes are stored as 44100.
    putLE32(&h[kSvLengthAt], info->dwDataLength / 2);
    return writeHeader(fd, h.data(), h.size());
}

// Must be called with the handle right after the sample data, and that data must match the count
// in the header, because the reader finds the rate through that count.
int16_t smpconv::smpVisionWriteTrailer(int fd, const SAMPLEFILEINFO *info) {
    std::array<uint8_t, kSvTrailer> t = kSvTrailerTemplate;
    putLE32(&t[kSvRateAt], info->dwSampleRate);
    return writeHeader(fd, t.data(), t.size());
}

int16_t smpconv::smpVisionFinish(int fd, const SAMPLEFILEINFO &dest, const DataEnd &) {
    return smpVisionWriteTrailer(fd, &dest) ? SMPCONV_ERR_WRITE : SMPCONV_OK;
}
