// RIFF WAVE header reader and writer. Read: PCM of 8 to 32 bits, IEEE float of 32 and 64 bits,
// both also as WAVE_FORMAT_EXTENSIBLE, mu-law, A-law, IMA and Microsoft ADPCM and Yamaha ADPCM;
// written: 8 and 16-bit PCM and Microsoft ADPCM. The reader also leaves the block formats (and
// the Yamaha layout) for the decoders, the writer the Microsoft ADPCM one for the encoder.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "conversion/codecs/codecs.h"
#include "conversion/codecs/wide_pcm.h"
#include "platform/endian.h"
#include "platform/file_io.h"
#include "format_io.h"
#include "riff.h"
#include "conversion/smpconv_internal.h"

namespace smpconv {
namespace {

// Largest Microsoft ADPCM block we read: one block, decoded, must fit a quarter of the conversion
// buffer even when the engine also doubles it from mono to stereo.
constexpr uint16_t kMaxMsAdpcmBlockAlign = SMPCONV_BLOCK_SIZE / 8;

// Tags the library names but does not decode.
struct RefusedTag {
    uint16_t tag;
    uint16_t format;
};
constexpr RefusedTag kRefusedTags[] = {
    {5, SMP_FMT_IBM_CVSD},    {0x10, SMP_FMT_OKI_ADPCM}, {0x15, SMP_FMT_DIGISTD},
    {0x16, SMP_FMT_DIGIFIX},  {0, SMP_FMT_UNKNOWN_WAVE},
};

// The tail of the sub-format GUID that WAVE_FORMAT_EXTENSIBLE shares with the plain tags: the
// sub-format's first two bytes are then the plain tag.
constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Reads the Microsoft ADPCM part of "fmt " (the body holds at least the 18-byte head) into the
// decoder's format. Refuses what the decoder could not take in whole blocks.
int16_t readMsAdpcmFormat(const std::vector<uint8_t> &body, uint16_t channels, uint32_t rate) {
    if (body.size() < 22) return SMPCONV_ERR_FMT_EMPTY;
    MsAdpcmFormat f;
    f.channels = channels;
    f.sampleRate = rate;
    f.blockAlign = orvel::getLE16(&body[12]);
    f.samplesPerBlock = orvel::getLE16(&body[18]);
    f.numCoef = orvel::getLE16(&body[20]);
    if (f.numCoef == 0 || f.numCoef > 32) return SMPCONV_ERR_UNKNOWN_TYPE;
    if (body.size() < 22u + 4u * f.numCoef) return SMPCONV_ERR_FMT_EMPTY;
    for (unsigned i = 0; i < f.numCoef; ++i) {
        f.coef[i][0] = static_cast<int16_t>(orvel::getLE16(&body[22 + 4 * i]));
        f.coef[i][1] = static_cast<int16_t>(orvel::getLE16(&body[24 + 4 * i]));
    }
    // A damaged header must not make the decoder divide by zero or run past its block.
    const unsigned header = 7u * channels;
    if (f.blockAlign <= header || f.blockAlign > kMaxMsAdpcmBlockAlign) return SMPCONV_ERR_UNKNOWN_TYPE;
    const unsigned capacity = (f.blockAlign - header) * 2u / channels + 2u;
    if (f.samplesPerBlock < 2 || f.samplesPerBlock > capacity) return SMPCONV_ERR_UNKNOWN_TYPE;
    msAdpcmDecodeFormat() = f;
    return SMPCONV_OK;
}

// PCM and float by their container width; SMP_FMT_COUNT for a width not decoded.
uint16_t linearFormat(uint16_t tag, uint16_t bits) {
    if (tag == SMP_WAVE_TAG_FLOAT) return bits == 32 ? SMP_FMT_FLOAT32 : bits == 64 ? SMP_FMT_FLOAT64 : SMP_FMT_COUNT;
    if (bits == 0 || bits > 32) return SMP_FMT_COUNT;
    if (bits <= 8) return SMP_FMT_8BIT_UNSIGNED;
    if (bits <= 16) return SMP_FMT_16BIT_SIGNED;
    return bits <= 24 ? SMP_FMT_24BIT_SIGNED : SMP_FMT_32BIT_SIGNED;
}

// Reads the IMA ADPCM part of "fmt " (18 bytes or more of it in body) into the decoder's format.
int16_t readImaAdpcmFormat(const std::vector<uint8_t> &body, uint16_t channels) {
    ImaAdpcmFormat f;
    f.channels = channels;
    f.blockAlign = orvel::getLE16(&body[12]);
    const uint16_t bits = orvel::getLE16(&body[14]);
    // Whole 4-byte groups per channel after the headers, and a block that fits one engine read.
    if (bits != 4 || f.blockAlign > kMaxMsAdpcmBlockAlign || f.blockAlign <= 4u * channels ||
        f.blockAlign % (4u * channels) != 0)
        return SMPCONV_ERR_UNKNOWN_TYPE;
    const uint32_t capacity = imaAdpcmBlockCapacity(channels, f.blockAlign);
    const uint16_t stated = body.size() >= 20 ? orvel::getLE16(&body[18]) : 0;
    // Writers agree on the capacity; a smaller stated count is honoured, a missing or larger one
    // is not trusted.
    f.samplesPerBlock = static_cast<uint16_t>(stated >= 1 && stated < capacity ? stated : capacity);
    imaAdpcmDecodeFormat() = f;
    return SMPCONV_OK;
}

// How far a decoded stretch wanders from zero: the RMS of its means over runs of 128 frames
// against its own RMS, per channel, averaged. Sound decoded in the wrong layout drifts, since its
// codes no longer cancel out.
double drift(const int16_t *samples, std::size_t count, std::size_t channels) {
    constexpr std::size_t kRun = 128;
    const std::size_t frames = count / channels;
    if (frames < kRun) return 0;
    double total = 0;
    for (std::size_t c = 0; c < channels; ++c) {
        double squares = 0, meanSquares = 0;
        std::size_t runs = 0;
        for (std::size_t start = 0; start + kRun <= frames; start += kRun, ++runs) {
            double sum = 0;
            for (std::size_t i = start; i < start + kRun; ++i) {
                const double v = samples[i * channels + c];
                sum += v;
                squares += v * v;
            }
            meanSquares += (sum / kRun) * (sum / kRun);
        }
        total += std::sqrt(meanSquares / double(runs)) / (std::sqrt(squares / double(runs * kRun)) + 1);
    }
    return total / double(channels);
}

// Yamaha ADPCM in a WAVE file comes in two layouts: the one Ad Lib files use (first sample in the
// high nibble, one state from the reset step) and the one programs write today (first sample in
// the low nibble, a state per channel from step 127). The evidence, in this order:
//  1. the data: the first 4096 bytes are decoded both ways; when one decode drifts (see drift())
//     more than 0.2 and three times as far as the other, the other layout is taken;
//  2. otherwise the header: "fmt " stating 4 bits per sample, as the registered format has it and
//     today's programs write, means today's layout; any other value the Ad Lib layout.
// Leaves the handle where it was.
int16_t chooseYamahaLayout(int fd, uint32_t dataSize, uint16_t channels, uint16_t statedBits) {
    YamahaWaveLayout &layout = yamahaWaveLayout();
    layout = YamahaWaveLayout{};
    layout.state.channels = channels;
    const long long start = orvel::fileTell(fd);
    if (start < 0) return SMPCONV_ERR_SEEK;
    uint8_t prefix[4096];
    const std::size_t n = readUpTo(fd, prefix, std::min<std::size_t>(dataSize, sizeof prefix));
    if (orvel::fileSeek(fd, start) < 0) return SMPCONV_ERR_SEEK;
    std::vector<int16_t> adlib(2 * n), today(2 * n);
    YamahaState s;
    yamahaDecode(s, prefix, n, adlib.data());
    YamahaWaveState t;
    t.channels = channels;
    yamahaWaveDecode(t, prefix, n, today.data());
    const double adlibDrift = drift(adlib.data(), adlib.size(), channels);
    const double todayDrift = drift(today.data(), today.size(), channels);
    if (adlibDrift > 0.2 && adlibDrift > 3 * todayDrift)
        layout.lowNibbleFirst = true;
    else if (todayDrift > 0.2 && todayDrift > 3 * adlibDrift)
        layout.lowNibbleFirst = false;
    else
        layout.lowNibbleFirst = statedBits == 4;
    return SMPCONV_OK;
}

// The code of a walk that ended without its chunk: a failed seek, or missing.
int16_t walkEnded(const RiffWalker &walk, int16_t missing) {
    if (walk.seekFailed()) return SMPCONV_ERR_SEEK;
    return missing;
}

// What the reader takes from "fmt ".
struct WaveFormat {
    RiffChunk chunk;
    // The head, and for Microsoft ADPCM the extension with up to 32 coefficient pairs. Fields a
    // short chunk lacks read as 0.
    std::vector<uint8_t> body;
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
};

// The frames "fact" gives, where the encoding wants them.
struct FrameCount {
    uint64_t frames = 0;
    bool wanted = false; // IMA ADPCM: "fact" may cut the frames the data holds
    bool seen = false;
};

// "RIFF", "WAVE" and the head of "fmt " (the handle is left after it), copied into info.
int16_t readFormatHead(int fd, RiffWalker &walk, WaveFormat &f, SAMPLEFILEINFO *info) {
    if (orvel::fileSeek(fd, 0) < 0) return SMPCONV_ERR_SEEK;
    RiffHead head;
    const RiffHead::Result opened = readRiffHead(fd, head);
    if (opened == RiffHead::NotRiff) return SMPCONV_ERR_NO_RIFF;
    if (opened == RiffHead::NoFormType || !head.is("WAVE")) return SMPCONV_ERR_NO_WAVE;

    if (!walk.find("fmt ", f.chunk)) return walkEnded(walk, SMPCONV_ERR_NO_FMT);
    const uint32_t size = f.chunk.size;
    f.body.assign(std::min<uint32_t>(size, 22 + 4 * 32), 0);
    if (!readExact(fd, f.body.data(), std::min<uint32_t>(size, 18))) return SMPCONV_ERR_FMT_EMPTY;
    if (f.body.size() < 18) f.body.resize(18, 0);

    f.tag = orvel::getLE16(&f.body[0]);
    f.channels = orvel::getLE16(&f.body[2]);
    f.rate = orvel::getLE32(&f.body[4]);
    f.bits = orvel::getLE16(&f.body[14]);
    info->dwSampleRate = f.rate;
    info->wChannels = f.channels;
    info->wBitsPerSample = f.bits;
    info->wFileType = SMP_TYPE_WAVE;
    info->wFormatTag = f.tag;
    info->wReserved1 = 0;
    return SMPCONV_OK;
}

// WAVE_FORMAT_EXTENSIBLE: the sub-format names the encoding, which replaces the tag; only the
// plain PCM and float ones are decoded.
int16_t readSubFormat(int fd, WaveFormat &f, SAMPLEFILEINFO *info) {
    uint8_t ext[22];
    if (f.chunk.size >= 40 && readExact(fd, ext, sizeof ext) && std::memcmp(ext + 8, kGuidTail, sizeof kGuidTail) == 0) {
        f.tag = orvel::getLE16(ext + 6);
        if (f.tag == SMP_WAVE_TAG_PCM || f.tag == SMP_WAVE_TAG_FLOAT) return SMPCONV_OK;
    }
    info->wDataFormat = SMP_FMT_UNKNOWN_WAVE;
    return SMPCONV_ERR_UNKNOWN_TYPE;
}

// Microsoft ADPCM's frame count: from the "fact" right after "fmt " or, when the flags allow a
// file without one, from the size of "data". The walk goes on after "fact", or after "fmt ".
int16_t readMsAdpcmFrames(int fd, RiffWalker &walk, const WaveFormat &f, uint16_t flags, uint64_t &frames) {
    const long long afterFmt = f.chunk.next();
    RiffChunk fact;
    if (walk.next(fact) && fact.is("fact")) {
        uint8_t count[4];
        if (fact.size < 4 || !readExact(fd, count, 4)) return SMPCONV_ERR_FACT_DATA;
        frames = orvel::getLE32(count);
        return SMPCONV_OK;
    }
    if (walk.seekFailed()) return SMPCONV_ERR_SEEK;
    if (!(flags & SMPCONV_ADPCM_NO_FACT)) return SMPCONV_ERR_NO_FACT;
    walk.moveTo(afterFmt);
    RiffChunk data;
    if (!walk.find("data", data)) return walkEnded(walk, SMPCONV_ERR_NO_DATA);
    frames = msAdpcmFramesInData(msAdpcmDecodeFormat(), data.size);
    walk.moveTo(afterFmt);
    return SMPCONV_OK;
}

// Sets the data format and stored width of the tag and readies its decoder; the rest of "fmt "
// is read where the decoder needs it. Whatever part was read, the walk goes on after the chunk.
int16_t setUpDecoding(int fd, RiffWalker &walk, WaveFormat &f, uint16_t flags, SAMPLEFILEINFO *info,
                      FrameCount &count) {
    const uint16_t channels = f.channels;
    // The engine converts mono and stereo only.
    const bool channelsOk = channels == 1 || channels == 2;
    switch (f.tag) {
    case SMP_WAVE_TAG_PCM:
    case SMP_WAVE_TAG_FLOAT: {
        const uint16_t format = linearFormat(f.tag, f.bits);
        if (format == SMP_FMT_COUNT) return SMPCONV_ERR_UNKNOWN_TYPE;
        info->wDataFormat = format;
        if (!channelsOk) return SMPCONV_ERR_UNKNOWN_TYPE;
        // Widths up to 8 bits are stored in one byte, 9 to 16 in two; wider ones become words.
        info->wBitsPerSample = f.bits > 8 ? 16 : 8;
        if (const unsigned width = widePcmBytes(format)) info->wStoredBits = static_cast<uint16_t>(8 * width);
        return SMPCONV_OK;
    }
    case SMP_WAVE_TAG_MULAW:
    case SMP_WAVE_TAG_ALAW:
        info->wDataFormat = f.tag == SMP_WAVE_TAG_MULAW ? SMP_FMT_ULAW : SMP_FMT_ALAW;
        if (!channelsOk || f.bits != 8) return SMPCONV_ERR_UNKNOWN_TYPE;
        info->wBitsPerSample = 16;
        info->wStoredBits = 8;
        return SMPCONV_OK;
    case SMP_WAVE_TAG_IMA_ADPCM:
        info->wDataFormat = SMP_FMT_DVI_ADPCM;
        info->wBitsPerSample = 16;
        info->wStoredBits = 4;
        if (!channelsOk) return SMPCONV_ERR_UNKNOWN_TYPE;
        if (f.chunk.size > 18 && !readExact(fd, f.body.data() + 18, std::min<std::size_t>(f.body.size(), 20) - 18))
            return SMPCONV_ERR_FMT_EMPTY;
        count.wanted = true;
        return readImaAdpcmFormat(f.body, channels);
    case SMP_WAVE_TAG_YAMAHA_ADPCM:
        info->wDataFormat = SMP_FMT_YAMAHA_ADPCM;
        info->wBitsPerSample = 16;
        info->wStoredBits = 4;
        if (!channelsOk) return SMPCONV_ERR_UNKNOWN_TYPE;
        // Conversions of files in the Ad Lib layout start from the reset state, as those of Ad
        // Lib files do.
        yamahaReset();
        return SMPCONV_OK;
    case SMP_WAVE_TAG_MS_ADPCM: {
        info->wDataFormat = SMP_FMT_MS_ADPCM;
        info->wBitsPerSample = 16;
        info->wStoredBits = 4;
        if (!channelsOk) return SMPCONV_ERR_UNKNOWN_TYPE;
        if (f.chunk.size > 18 && !readExact(fd, f.body.data() + 18, f.body.size() - 18)) return SMPCONV_ERR_FMT_EMPTY;
        if (int16_t r = readMsAdpcmFormat(f.body, channels, f.rate)) return r;
        if (int16_t r = readMsAdpcmFrames(fd, walk, f, flags, count.frames)) return r;
        info->dwDataLength = clampLength((count.frames & ~uint64_t{1}) * 2 * channels);
        return SMPCONV_OK;
    }
    default: return SMPCONV_ERR_UNKNOWN_TYPE;
    }
}

// The walk to "data", which leaves the handle at its body; a "fact" on the way gives the frame
// count where one is wanted.
int16_t findData(int fd, RiffWalker &walk, RiffChunk &data, FrameCount &count) {
    while (walk.next(data)) {
        if (data.is("data")) return SMPCONV_OK;
        if (count.wanted && data.is("fact") && data.size >= 4) {
            uint8_t bytes[4];
            if (!readExact(fd, bytes, 4)) return SMPCONV_ERR_FACT_DATA;
            count.frames = orvel::getLE32(bytes);
            count.seen = true;
        }
    }
    return walkEnded(walk, SMPCONV_ERR_NO_DATA);
}

// The stored and decoded lengths from the size of "data".
int16_t setDataLengths(int fd, const RiffChunk &data, const WaveFormat &f, const FrameCount &count,
                       SAMPLEFILEINFO *info) {
    const uint16_t channels = f.channels;
    info->dwStoredLength = data.size;
    switch (info->wDataFormat) {
    case SMP_FMT_ULAW:
    case SMP_FMT_ALAW: info->dwDataLength = clampLength(uint64_t{data.size} * 2, 2u * channels); break;
    case SMP_FMT_YAMAHA_ADPCM:
        info->dwDataLength = clampLength(uint64_t{data.size} * 4);
        return chooseYamahaLayout(fd, data.size, channels, f.bits);
    case SMP_FMT_DVI_ADPCM: {
        // Encoders fill the last block up; "fact" says how much of it is sound. A count short of
        // the last block is not that (one common writer puts half the frames of stereo there):
        // all the data is read then.
        const uint64_t held = imaAdpcmFramesInData(imaAdpcmDecodeFormat(), data.size);
        const bool trims = count.seen && count.frames < held &&
                           count.frames + imaAdpcmDecodeFormat().samplesPerBlock > held;
        info->dwDataLength = clampLength((trims ? count.frames : held) * 2 * channels, 2u * channels);
        break;
    }
    case SMP_FMT_MS_ADPCM: break;
    default:
        if (const unsigned width = widePcmBytes(info->wDataFormat)) {
            // Whole frames only; the data size need not be a multiple of the frame.
            const uint32_t frameBytes = width * channels;
            info->dwDataLength = clampLength(uint64_t{data.size / frameBytes} * 2 * channels, 2u * channels);
        } else {
            info->dwDataLength = data.size;
        }
    }
    return SMPCONV_OK;
}

} // namespace
} // namespace smpconv

using namespace smpconv;

extern "C" {

int16_t QSREADWAVEINFO(int fd, SAMPLEFILEINFO *info, uint16_t, uint16_t flags) {
    if (!info) return SMPCONV_ERR_READ;
    RiffWalker walk(fd, 12);
    WaveFormat format;
    if (int16_t r = readFormatHead(fd, walk, format, info)) return r;
    if (format.tag == SMP_WAVE_TAG_EXTENSIBLE)
        if (int16_t r = readSubFormat(fd, format, info)) return r;
    for (const RefusedTag &t : kRefusedTags) {
        if (t.tag == format.tag) {
            info->wDataFormat = t.format;
            return SMPCONV_ERR_UNKNOWN_TYPE;
        }
    }
    FrameCount count;
    if (int16_t r = setUpDecoding(fd, walk, format, flags, info, count)) return r;
    RiffChunk data;
    if (int16_t r = findData(fd, walk, data, count)) return r;
    // The handle stays at the data's first byte.
    return setDataLengths(fd, data, format, count, info);
}

int16_t QSWRITEWAVEINFO(int fd, SAMPLEFILEINFO *info) {
    if (!info) return SMPCONV_ERR_WRITE;
    if (!smpconv::storableRate(*info)) return SMPCONV_ERR_RATE; // 0, or past what readers take
    const uint16_t format = info->wDataFormat;
    const uint16_t channels = info->wChannels;
    const uint32_t rate = info->dwSampleRate;
    if (format != SMP_FMT_8BIT_UNSIGNED && format != SMP_FMT_16BIT_SIGNED && format != SMP_FMT_MS_ADPCM)
        return SMPCONV_ERR_UNKNOWN_TYPE;
    if (channels == 0) return SMPCONV_ERR_UNKNOWN_TYPE;

    uint8_t h[90] = {};
    // "RIFF", "WAVE" and the head of "fmt " up to the block align, common to both layouts.
    auto putHead = [&](uint32_t riffSize, uint32_t fmtSize, uint16_t tag, uint32_t bytesPerSecond, uint16_t align) {
        std::memcpy(h, "RIFF", 4);
        orvel::putLE32(h + 4, riffSize);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        orvel::putLE32(h + 16, fmtSize);
        orvel::putLE16(h + 20, tag);
        orvel::putLE16(h + 22, channels);
        orvel::putLE32(h + 24, rate);
        orvel::putLE32(h + 28, bytesPerSecond);
        orvel::putLE16(h + 32, align);
    };
    std::size_t size;
    if (format != SMP_FMT_MS_ADPCM) {
        const uint16_t bits = info->wBitsPerSample;
        const uint32_t length = info->dwDataLength;
        putHead(clampLength(uint64_t{length} + 36 + (length & 1)), 16, SMP_WAVE_TAG_PCM,
                static_cast<uint32_t>(uint64_t{channels} * bits * rate / 8), static_cast<uint16_t>((channels * bits + 7) / 8));
        orvel::putLE16(h + 34, bits);
        std::memcpy(h + 36, "data", 4);
        orvel::putLE32(h + 40, length);
        size = 44;
    } else {
        if (channels > 2) return SMPCONV_ERR_UNKNOWN_TYPE;
        MsAdpcmFormat f = msAdpcmWriterFormat(channels, rate);
        msAdpcmEncodeFormat() = f;
        const uint32_t frames = info->dwDataLength / channels / 2;
        const uint32_t dataSize = clampLength(msAdpcmEncodedBytes(f, frames));
        putHead(clampLength(uint64_t{dataSize} + 82 + (dataSize & 1)), 50, SMP_WAVE_TAG_MS_ADPCM,
                static_cast<uint32_t>(uint64_t{f.blockAlign} * rate / f.samplesPerBlock), f.blockAlign);
        orvel::putLE16(h + 34, 4);
        orvel::putLE16(h + 36, 32);
        orvel::putLE16(h + 38, f.samplesPerBlock);
        orvel::putLE16(h + 40, 7);
        for (int i = 0; i < 7; ++i) {
            orvel::putLE16(h + 42 + 4 * i, static_cast<uint16_t>(kMsAdpcmStandardCoef[i][0]));
            orvel::putLE16(h + 44 + 4 * i, static_cast<uint16_t>(kMsAdpcmStandardCoef[i][1]));
        }
        std::memcpy(h + 70, "fact", 4);
        orvel::putLE32(h + 74, 4);
        orvel::putLE32(h + 78, frames);
        std::memcpy(h + 82, "data", 4);
        orvel::putLE32(h + 86, dataSize);
        size = 90;
    }
    return orvel::fileWrite(fd, h, size) == static_cast<long>(size) ? SMPCONV_OK : SMPCONV_ERR_WRITE;
}

} // extern "C"
