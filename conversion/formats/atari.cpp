// Atari Sound Designer files: a 1336-byte big-endian header of which the library fills four
// fields; the rest is our fixed template (zeros), kept here rather than loaded from anywhere.
#include <array>

#include "format_io.h"
#include "conversion/smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kAtariHeader = 1336;
constexpr std::size_t kAtariLengthAt = 184, kAtariRateAt = 1020, kAtariBitsAt = 1028;

constexpr std::array<uint8_t, kAtariHeader> makeAtariTemplate() {
    std::array<uint8_t, kAtariHeader> t{};
    t[0] = kAtariHeader >> 8;
    t[1] = kAtariHeader & 0xFF;
    return t;
}
constexpr std::array<uint8_t, kAtariHeader> kAtariTemplate = makeAtariTemplate();
} // namespace

extern "C" int16_t QSREADATARIDIGINFO(int fd, SAMPLEFILEINFO *info) {
    std::array<uint8_t, kAtariHeader> h;
    if (int16_t rc = readSignedHeader(fd, h.data(), h.size(), kAtariTemplate.data(), 2)) return rc;
    bool wide = getBE16(&h[kAtariBitsAt]) == 16;
    describeSound(info, SMP_TYPE_ATARI, getBE32(&h[kAtariRateAt]), 1, wide ? 16 : 8,
                  wide ? SMP_FMT_16BIT_SIGNED_BE : SMP_FMT_8BIT_SIGNED, getBE32(&h[kAtariLengthAt]));
    return SMPCONV_OK;
}

extern "C" int16_t QSWRITEATARIDIGINFO(int fd, SAMPLEFILEINFO *info) {
    if (!smpconv::storableRate(*info)) return SMPCONV_ERR_RATE; // 0, or past what readers take
    // The header has no channel field and reads back as mono: stereo would come back as one
    // channel of interleaved pairs at the wrong length.
    if (info->wChannels != 1) return SMPCONV_ERR_NO_STEREO;
    if (!formatMatches(info, SMP_FMT_8BIT_SIGNED, SMP_FMT_16BIT_SIGNED_BE)) return SMPCONV_ERR_UNKNOWN_TYPE;
    std::array<uint8_t, kAtariHeader> h = kAtariTemplate;
    putBE32(&h[kAtariLengthAt], info->dwDataLength);
    putBE32(&h[kAtariRateAt], info->dwSampleRate);
    putBE16(&h[kAtariBitsAt], info->wBitsPerSample);
    return writeHeader(fd, h.data(), h.size());
}
