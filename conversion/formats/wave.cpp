// RIFF WAVE header reader and writer: PCM, Microsoft ADPCM and Yamaha ADPCM are read; PCM and
// Microsoft ADPCM are written. The reader also leaves the Microsoft ADPCM format for the decoder,
// the writer the one for the encoder.
#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/codecs.h"
#include "endian.h"
#include "file_io.h"
#include "format_io.h"
#include "smpconv_internal.h"

namespace smpconv {
namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagMsAdpcm = 2;
constexpr uint16_t kTagYamahaAdpcm = 0x20;

// Largest Microsoft ADPCM block we read: one block, decoded, must fit a quarter of the conversion
// buffer even when the engine also doubles it from mono to stereo.
constexpr uint16_t kMaxMsAdpcmBlockAlign = SMPCONV_BLOCK_SIZE / 8;

// Tags the library names but does not decode.
struct RefusedTag {
    uint16_t tag;
    uint16_t format;
};
constexpr RefusedTag kRefusedTags[] = {
    {5, SMP_FMT_IBM_CVSD},    {6, SMP_FMT_ALAW},     {7, SMP_FMT_ULAW},    {0x10, SMP_FMT_OKI_ADPCM},
    {0x11, SMP_FMT_DVI_ADPCM}, {0x15, SMP_FMT_DIGISTD}, {0x16, SMP_FMT_DIGIFIX}, {0, SMP_FMT_UNKNOWN_WAVE},
};

struct ChunkHeader {
    char id[4];
    uint32_t size;
    long long bodyStart;
    long long end() const { return bodyStart + size + (size & 1); } // with the pad byte
    bool is(const char *tag) const { return std::memcmp(id, tag, 4) == 0; }
};

// Reads the chunk header at the handle's position; false at the end of the file.
bool readChunkHeader(int fd, ChunkHeader &c) {
    uint8_t raw[8];
    if (!readExact(fd, raw, 8)) return false;
    std::memcpy(c.id, raw, 4);
    c.size = orvel::getLE32(raw + 4);
    c.bodyStart = orvel::fileTell(fd);
    return c.bodyStart >= 0;
}

// Walks chunks from the handle's position until one with the id; leaves the handle at its body.
// Returns 0, missingCode when the file ends first, or -3 when a skip fails.
int16_t findChunk(int fd, const char *tag, ChunkHeader &c, int16_t missingCode) {
    for (;;) {
        if (!readChunkHeader(fd, c)) return missingCode;
        if (c.is(tag)) return SMPCONV_OK;
        if (orvel::fileSeek(fd, c.end()) < 0) return SMPCONV_ERR_SEEK;
    }
}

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

} // namespace
} // namespace smpconv

using namespace smpconv;

extern "C" {

int16_t QSREADWAVEINFO(int fd, SAMPLEFILEINFO *info, uint16_t, uint16_t flags) {
    if (!info) return SMPCONV_ERR_READ;
    if (orvel::fileSeek(fd, 0) < 0) return SMPCONV_ERR_SEEK;
    ChunkHeader riff;
    if (!readChunkHeader(fd, riff) || !riff.is("RIFF")) return SMPCONV_ERR_NO_RIFF;
    char wave[4];
    if (!readExact(fd, wave, 4) || std::memcmp(wave, "WAVE", 4) != 0) return SMPCONV_ERR_NO_WAVE;

    ChunkHeader fmt;
    if (int16_t r = findChunk(fd, "fmt ", fmt, SMPCONV_ERR_NO_FMT)) return r;
    // The head, and for Microsoft ADPCM the extension with up to 32 coefficient pairs. Fields a
    // short chunk lacks read as 0.
    std::vector<uint8_t> body(std::min<uint32_t>(fmt.size, 22 + 4 * 32), 0);
    const std::size_t headBytes = std::min<uint32_t>(fmt.size, 18);
    if (!readExact(fd, body.data(), headBytes)) return SMPCONV_ERR_FMT_EMPTY;
    if (body.size() < 18) body.resize(18, 0);

    const uint16_t tag = orvel::getLE16(&body[0]);
    const uint16_t channels = orvel::getLE16(&body[2]);
    const uint32_t rate = orvel::getLE32(&body[4]);
    const uint16_t bits = orvel::getLE16(&body[14]);
    info->dwSampleRate = rate;
    info->wChannels = channels;
    info->wBitsPerSample = bits;
    info->wFileType = SMP_TYPE_WAVE;
    info->wFormatTag = tag;
    info->wReserved1 = 0;

    for (const RefusedTag &t : kRefusedTags) {
        if (t.tag == tag) {
            info->wDataFormat = t.format;
            return SMPCONV_ERR_UNKNOWN_TYPE;
        }
    }
    if (tag != kTagPcm && tag != kTagMsAdpcm && tag != kTagYamahaAdpcm) return SMPCONV_ERR_UNKNOWN_TYPE;
    // The engine converts mono and stereo only.
    const bool channelsOk = channels == 1 || channels == 2;

    // Whatever part of "fmt " was read, the walk goes on after the whole chunk.
    uint64_t frames = 0;
    if (tag == kTagPcm) {
        // Widths up to 8 bits are stored in one byte, 9 to 16 in two; wider ones are not decoded.
        info->wDataFormat = bits > 8 ? SMP_FMT_16BIT_SIGNED : SMP_FMT_8BIT_UNSIGNED;
        if (!channelsOk || bits > 16) return SMPCONV_ERR_UNKNOWN_TYPE;
        info->wBitsPerSample = bits > 8 ? 16 : 8;
        if (orvel::fileSeek(fd, fmt.end()) < 0) return SMPCONV_ERR_SEEK;
    } else if (tag == kTagYamahaAdpcm) {
        info->wDataFormat = SMP_FMT_YAMAHA_ADPCM;
        info->wBitsPerSample = 16;
        info->wStoredBits = 4;
        if (!channelsOk) return SMPCONV_ERR_UNKNOWN_TYPE;
        // Conversions of these files start from the reset state, as those of Ad Lib files do.
        yamahaReset();
        if (orvel::fileSeek(fd, fmt.end()) < 0) return SMPCONV_ERR_SEEK;
    } else {
        info->wDataFormat = SMP_FMT_MS_ADPCM;
        info->wBitsPerSample = 16;
        info->wStoredBits = 4;
        if (!channelsOk) return SMPCONV_ERR_UNKNOWN_TYPE;
        if (fmt.size > 18 && !readExact(fd, body.data() + 18, body.size() - 18)) return SMPCONV_ERR_FMT_EMPTY;
        if (int16_t r = readMsAdpcmFormat(body, channels, rate)) return r;
        const long long afterFmt = fmt.end();
        if (orvel::fileSeek(fd, afterFmt) < 0) return SMPCONV_ERR_SEEK;
        ChunkHeader fact;
        if (readChunkHeader(fd, fact) && fact.is("fact")) {
            uint8_t count[4];
            if (fact.size < 4 || !readExact(fd, count, 4)) return SMPCONV_ERR_FACT_DATA;
            frames = orvel::getLE32(count);
            if (orvel::fileSeek(fd, fact.end()) < 0) return SMPCONV_ERR_SEEK;
        } else {
            if (!(flags & SMPCONV_ADPCM_NO_FACT)) return SMPCONV_ERR_NO_FACT;
            ChunkHeader data;
            if (orvel::fileSeek(fd, afterFmt) < 0) return SMPCONV_ERR_SEEK;
            if (int16_t r = findChunk(fd, "data", data, SMPCONV_ERR_NO_DATA)) return r;
            frames = msAdpcmFramesInData(msAdpcmDecodeFormat(), data.size);
            if (orvel::fileSeek(fd, afterFmt) < 0) return SMPCONV_ERR_SEEK;
        }
        info->dwDataLength = clampLength((frames & ~uint64_t{1}) * 2 * channels);
    }

    ChunkHeader data;
    if (int16_t r = findChunk(fd, "data", data, SMPCONV_ERR_NO_DATA)) return r;
    info->dwStoredLength = data.size;
    if (tag == kTagPcm) info->dwDataLength = data.size;
    if (tag == kTagYamahaAdpcm) info->dwDataLength = clampLength(uint64_t{data.size} * 4);
    return SMPCONV_OK;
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
        putHead(clampLength(uint64_t{length} + 36 + (length & 1)), 16, kTagPcm,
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
        putHead(clampLength(uint64_t{dataSize} + 82 + (dataSize & 1)), 50, kTagMsAdpcm,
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
