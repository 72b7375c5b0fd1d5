// Arbitrary bytes converted to the working form as each source type: the first byte names the
// type (and, for the headerless types, the width and channels), the rest is the file.
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    fuzz::MemoryFile source(data + 1, size - 1);
    fuzz::MemoryFile dest(nullptr, 0);

    SAMPLEFILEINFO src{};
    src.wFileType = selector % SMP_TYPE_COUNT;
    src.wChannels = selector & 0x40 ? 2 : 1;
    src.dwSampleRate = 22050;
    src.wBitsPerSample = selector & 0x80 ? 16 : 8;
    src.wDataFormat = selector & 0x80 ? SMP_FMT_16BIT_SIGNED : SMP_FMT_8BIT_UNSIGNED;
    if (src.wFileType == SMP_TYPE_VOX) src.wBitsPerSample = 16;

    SAMPLEFILEINFO dst{};
    dst.wFileType = SMP_TYPE_RAW;
    dst.wBitsPerSample = 16;
    dst.wDataFormat = SMP_FMT_DEFAULT;
    const uint16_t flags = selector & 0x20 ? SMPCONV_ADPCM_NO_FACT : 0;
    QSCONVERTSAMPLEFD(source.fd(), &src, dest.fd(), &dst, 0, flags);
    return 0;
}
