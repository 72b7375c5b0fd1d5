// NeXT/Sun audio files (".snd"/".au", big-endian): read only; mu-law, A-law, linear 8 to 32 bits
// and floats. The size a header states is replaced by what the file really holds, as streamed
// files often carry no true size.
#include "conversion/codecs/wide_pcm.h"
#include "format_io.h"
#include "conversion/smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kNextHeader = 28;
enum : uint32_t {
    kNextMulaw = 1,
    kNextLinear8 = 2,
    kNextLinear16 = 3,
    kNextLinear24 = 4,
    kNextLinear32 = 5,
    kNextFloat = 6,
    kNextDouble = 7,
    kNextAlaw = 27
};
} // namespace

extern "C" int16_t QSREADNEXTINFO(int fd, SAMPLEFILEINFO *info) {
    uint8_t h[kNextHeader];
    if (!seekTo(fd, 0)) return SMPCONV_ERR_SEEK;
    if (!readExact(fd, h, sizeof h)) return SMPCONV_ERR_NO_HEADER;
    if (!sameTag(h, ".snd")) return SMPCONV_ERR_BAD_MAGIC;
    uint32_t offset = getBE32(h + 4);
    uint32_t encoding = getBE32(h + 12);
    uint32_t channels = getBE32(h + 20);
    if (!seekTo(fd, offset)) return SMPCONV_ERR_SEEK;
    // What the file holds after the offset stands for the stated size: streamed files state
    // none, cut ones too much.
    uint32_t size = lengthAfter(fd, offset);

    info->wFileType = SMP_TYPE_NEXT;
    info->dwStoredLength = size;
    info->dwDataLength = size;
    info->dwSampleRate = getBE32(h + 16);
    info->wChannels = static_cast<uint16_t>(channels);
    info->wFormatTag = static_cast<uint16_t>(encoding);
    switch (encoding) {
    case kNextMulaw:
    case kNextAlaw:
        info->wDataFormat = encoding == kNextMulaw ? SMP_FMT_ULAW : SMP_FMT_ALAW;
        info->wBitsPerSample = 16;
        info->dwDataLength = clampLength(uint64_t{size} * 2, 2 * channels);
        break;
    case kNextLinear24:
    case kNextLinear32:
    case kNextFloat:
    case kNextDouble: {
        // Wider samples decode to 16 bits: the decoded length counts the whole samples stored.
        static constexpr uint16_t kFormats[] = {SMP_FMT_24BIT_SIGNED_BE, SMP_FMT_32BIT_SIGNED_BE, SMP_FMT_FLOAT32_BE,
                                                SMP_FMT_FLOAT64_BE};
        info->wDataFormat = kFormats[encoding - kNextLinear24];
        info->wBitsPerSample = 16;
        const unsigned width = widePcmBytes(info->wDataFormat);
        info->wStoredBits = static_cast<uint16_t>(8 * width);
        info->dwDataLength = clampLength(uint64_t{size} / width * 2, 2 * std::max(channels, 1u));
        break;
    }
    case kNextLinear16:
        info->wDataFormat = SMP_FMT_16BIT_SIGNED_BE;
        info->wBitsPerSample = 16;
        break;
    case kNextLinear8:
        info->wDataFormat = SMP_FMT_8BIT_SIGNED;
        info->wBitsPerSample = 8;
        break;
    default:
        return SMPCONV_ERR_UNKNOWN_TYPE;
    }
    if (channels != 1 && channels != 2) return SMPCONV_ERR_UNKNOWN_TYPE;
    if (!seekTo(fd, offset)) return SMPCONV_ERR_SEEK;
    return SMPCONV_OK;
}
