// The sample modification engine: in-place transformations of a document's words, block by block
// through the document's own cache, so sounds of any length need no further memory.
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/endian.h"
#include "smpconv.h"
#include "store_internal.h"

namespace orvel::support {
namespace {

int16_t clamp16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Words of the data file are little-endian; on such a host they are read as they lie, so the
// loops below compile to straight vector code.
inline int16_t loadWord(const uint8_t *p) {
    if constexpr (std::endian::native == std::endian::little) {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else {
        return static_cast<int16_t>(getLE16(p));
    }
}
inline void storeWord(uint8_t *p, int16_t v) {
    if constexpr (std::endian::native == std::endian::little) std::memcpy(p, &v, 2);
    else putLE16(p, static_cast<uint16_t>(v));
}

template <long Stride, typename F>
void applyWithStride(uint8_t *words, long count, F f) {
    for (long i = 0; i < count; i += Stride) storeWord(words + 2 * i, f(loadWord(words + 2 * i)));
}

// A constant stride lets the compiler vectorize the common case of every word.
template <typename F>
void applyToWords(uint8_t *words, long count, long stride, F f) {
    if (stride == 1) applyWithStride<1>(words, count, f);
    else applyWithStride<2>(words, count, f);
}

// One operation over a block; a the 16-bit value1, b the low 16 bits of value2.
void modifyBlock(uint8_t *words, long count, long stride, int16_t op, int16_t a, int16_t b) {
    switch (op) {
    case ORVEL_MOD_XOR: applyToWords(words, count, stride, [a](int16_t s) { return static_cast<int16_t>(s ^ a); }); break;
    case ORVEL_MOD_GAIN:
        applyToWords(words, count, stride, [a](int16_t s) { return clamp16(static_cast<int32_t>(a) * s / 100); });
        break;
    case ORVEL_MOD_SIGN:
        applyToWords(words, count, stride, [](int16_t s) { return static_cast<int16_t>(static_cast<uint16_t>(s) ^ 0x8000u); });
        break;
    case ORVEL_MOD_OFFSET: applyToWords(words, count, stride, [a](int16_t s) { return clamp16(static_cast<int32_t>(s) + a); }); break;
    case ORVEL_MOD_SILENCE: applyToWords(words, count, stride, [](int16_t) { return int16_t{0}; }); break;
    case ORVEL_MOD_INVERT:
        applyToWords(words, count, stride, [](int16_t s) { return s == -32768 ? int16_t{32767} : static_cast<int16_t>(-s); });
        break;
    case ORVEL_MOD_CLIP:
        applyToWords(words, count, stride,
                     [a, b](int16_t s) { return s < -a ? static_cast<int16_t>(-b) : s > a ? b : s; });
        break;
    default: break; // 2, 7 and unknown operations change nothing
    }
}

} // namespace
} // namespace orvel::support

using namespace orvel;
using namespace orvel::support;

extern "C" {

ORVEL_EXPORT int16_t SAMPLEMODIFY(SampleDocument *doc, int16_t operation, int32_t start, int32_t count, int16_t channel,
                                  int16_t value1, int32_t value2, ProgressCallback callback) {
    Progress progress{callback};
    long long channels = doc->channels;
    // Never past the sound's end: the words there carry no meaning.
    long long frames = std::clamp<long long>(count, 0, std::max<long long>(static_cast<long long>(doc->frames) - start, 0));
    if (start < 0) frames = 0;
    long long bytes = frames * channels * 2;
    if (!progress.start(static_cast<int32_t>(bytes / doc->cacheSize))) return -1;
    if (bytes == 0) {
        FlushSampleCache(doc);
        return 0;
    }
    // One descriptor for the whole run; closed before returning like every other operation.
    FileHandle fd = openData(doc);
    if (!fd) return ORVEL_ERR_DATA_OPEN;
    bool oneChannel = channels == 2 && (channel == 0 || channel == 1);
    long stride = oneChannel ? 2 : 1;
    long first = oneChannel ? channel : 0;
    int16_t b = static_cast<int16_t>(value2 & 0xFFFF);
    long long p = start;
    while (bytes > 0) {
        if (!progress.block(static_cast<int32_t>(bytes))) {
            writeBackCache(doc, fd.get());
            return -1; // blocks already done stay done
        }
        long long at = 2 * p * channels;
        if (!loadCache(doc, fd.get(), at)) return ORVEL_ERR_DATA_WRITE;
        // A mono range may start on an odd word, which sits 2 bytes into the cache.
        long long offset = at - doc->cacheStart;
        long long n = std::min<long long>(doc->cacheSize - offset, bytes);
        modifyBlock(doc->cacheBuffer + offset + 2 * first, static_cast<long>(n / 2 - first), stride, operation, value1, b);
        doc->cacheDirty = 1;
        p += n / (2 * channels);
        bytes -= n;
    }
    return writeBackCache(doc, fd.get()) ? 0 : ORVEL_ERR_DATA_WRITE;
}

ORVEL_EXPORT void TABLEMODIFY(const uint8_t *table, uint8_t *data, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) data[i] = table[data[i]];
}

ORVEL_EXPORT void TABLEMODIFYCHANNEL(const uint8_t *table, uint8_t *data, uint16_t count) {
    for (uint32_t i = 0; i < count; ++i) data[2 * i] = table[data[2 * i]];
}

ORVEL_EXPORT int16_t STEREOTOMONOCONVERT(SampleDocument *doc, int16_t choice) {
    if (doc->channels != 2) return 0;
    peaksChanged(doc, 0, -1);
    FileHandle fd = openData(doc);
    if (!fd) return ORVEL_ERR_DATA_OPEN;
    if (!writeBackCache(doc, fd.get())) return ORVEL_ERR_DATA_WRITE;
    long long total = 2LL * doc->sampleWords;
    long long readAtByte = 0, writeAtByte = 0;
    int16_t result = 0;
    // Reading runs ahead of writing, so the forward order is safe.
    while (result == 0 && readAtByte < total) {
        long long size = std::min<long long>(doc->cacheSize, total - readAtByte);
        if (!readAt(fd.get(), readAtByte, doc->cacheBuffer, static_cast<std::size_t>(size))) result = ORVEL_ERR_DATA_READ;
        else {
            long out = STEREOTOMONO16BIT(doc->cacheBuffer, static_cast<int32_t>(size), static_cast<uint16_t>(choice));
            if (!writeAt(fd.get(), writeAtByte, doc->cacheBuffer, static_cast<std::size_t>(out))) result = ORVEL_ERR_DATA_WRITE;
            writeAtByte += out;
        }
        readAtByte += size;
    }
    fd.reset();
    if (result == 0) {
        doc->channels = 1;
        doc->sampleWords /= 2;
    }
    refillCache(doc);
    return result;
}

ORVEL_EXPORT int16_t MONOTOSTEREOCONVERT(SampleDocument *doc, int16_t choice) {
    if (doc->channels != 1) return 0;
    peaksChanged(doc, 0, -1);
    FileHandle fd = openData(doc);
    if (!fd) return -1;
    if (!writeBackCache(doc, fd.get())) return -1;
    long long source = 2LL * doc->sampleWords;
    if (growFile(doc, fd.get(), 2 * source, Progress{}) != ORVEL_OK) return -1;
    long long half = doc->cacheSize / 2;
    int16_t result = 0;
    // From the end towards the start, so no mono word is overwritten before it was read; the
    // block at the start holds the rest.
    long long offset = source;
    while (result == 0 && offset > 0) {
        long long size = std::min(half, offset);
        offset -= size;
        if (!readAt(fd.get(), offset, doc->cacheBuffer, static_cast<std::size_t>(size))) result = ORVEL_ERR_DATA_READ;
        else {
            long out = MONOTOSTEREO16BIT(doc->cacheBuffer, static_cast<int32_t>(size), static_cast<uint16_t>(choice));
            if (!writeAt(fd.get(), 2 * offset, doc->cacheBuffer, static_cast<std::size_t>(out))) result = ORVEL_ERR_DATA_WRITE;
        }
    }
    fd.reset();
    if (result == 0) {
        doc->channels = 2;
        doc->sampleWords *= 2;
    }
    refillCache(doc);
    return result;
}

} // extern "C"
