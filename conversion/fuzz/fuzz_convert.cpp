// Arbitrary bytes converted from each source type to each destination: four leading bytes choose
//   0: the source type (and, for the headerless types, the width and channels),
//   1: the destination type,
//   2: the destination width (8, 16 or the source's), channels (1, 2 or the source's) and format,
//   3: the channel mode and the conversion flags;
// the rest is the file. So every writer, the ADPCM encoders, 8-bit output and the channel
// converters are reached, not only the way to the working form.
#include "fuzz_file.h"

namespace {

// A few megabytes of output are enough to reach every path; a tiny file that announces gigabytes
// (silence blocks) is cut short through the cancel path instead of filling memory.
int32_t blocksLeft = 0;
int16_t progress(int16_t code, int32_t) { return code == 0 || --blocksLeft > 0 ? 1 : 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 4) return 0;
    const uint8_t selector = data[0], destType = data[1], shape = data[2], mode = data[3];
    fuzz::MemoryFile source(data + 4, size - 4);
    fuzz::MemoryFile dest(nullptr, 0);

    SAMPLEFILEINFO src{};
    src.wFileType = selector % SMP_TYPE_COUNT;
    src.wChannels = selector & 0x40 ? 2 : 1;
    src.dwSampleRate = 22050;
    src.wBitsPerSample = selector & 0x80 ? 16 : 8;
    src.wDataFormat = selector & 0x80 ? SMP_FMT_16BIT_SIGNED : SMP_FMT_8BIT_UNSIGNED;
    if (src.wFileType == SMP_TYPE_VOX) src.wBitsPerSample = 16;
    src.lpfnProgress = progress;
    blocksLeft = 128;

    SAMPLEFILEINFO dst{};
    // A code past the table now and then, to reach the refusals too.
    dst.wFileType = destType % (SMP_TYPE_COUNT + 1);
    static const uint16_t kWidths[4] = {0, 8, 16, 16};
    static const uint16_t kChannels[4] = {0, 1, 2, 2};
    dst.wBitsPerSample = kWidths[shape & 3];
    dst.wChannels = kChannels[(shape >> 2) & 3];
    const uint16_t format = shape >> 3; // 0..31: the codes, and past them the default
    dst.wDataFormat = format < SMP_FMT_COUNT ? format : SMP_FMT_DEFAULT;

    uint16_t flags = mode & SMPCONV_CHANNEL_MODE_MASK;
    if (mode & 0x04) flags |= SMPCONV_WIDEN_SIGN_ONLY;
    if (mode & 0x08) flags |= SMPCONV_ODD_BYTE_OFFSET;
    if (mode & 0x20 || selector & 0x20) flags |= SMPCONV_ADPCM_NO_FACT;
    QSCONVERTSAMPLEFD(source.fd(), &src, dest.fd(), &dst, 0, flags);
    return 0;
}
