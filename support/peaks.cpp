// The peak summary of each document: the minimum and maximum of every block of frames per
// channel, so that a whole long sound can be drawn without reading its data file. Every change
// of a document's words passes through this library, which notes it here; a block whose words
// changed is summarized again from the data file the next time it is asked for, unless the
// change itself showed its words on the way (loading, moves, block writes).
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/endian.h"
#include "store_internal.h"

namespace orvel::support {
namespace {

constexpr long long kBlock = ORVEL_PEAK_BLOCK_FRAMES;
// Blocks summarized again per read of the data file (256 KB of stereo words).
constexpr long long kRebuildBlocks = 256;

struct Summary {
    std::string dataFileName; // tells a reused record from the one this summary was made for
    int channels = 0;
    long long frames = 0;              // the length the blocks were last checked against
    std::vector<int16_t> minMax;       // per block, per channel: minimum, maximum
    std::vector<uint16_t> covered;     // per block: frames its minimum and maximum cover, 0 = unknown
    bool lent = false;                 // the data file is being written by a caller: nothing is kept but what it shows
    // A feed that stopped inside a block: what it had seen of it, continued by the next feed
    // that starts where it stopped.
    long long carryWord = -1;
    long long carryBlock = -1;
    int16_t carryMin[2] = {0, 0}, carryMax[2] = {0, 0};
    // The first byte of a word a write cut in two, waiting for the second.
    long long pendingAt = -1;
    uint8_t pendingByte = 0;

    void clear(int newChannels) {
        channels = newChannels;
        frames = 0;
        minMax.clear();
        covered.clear();
        carryWord = -1;
        pendingAt = -1;
    }
    long long blockCount() const { return static_cast<long long>(covered.size()); }
    void ensureBlocks(long long n) {
        if (n > blockCount()) {
            if (static_cast<std::size_t>(n) > covered.capacity()) {
                // A sound written from start to end grows its summary block by block.
                const auto room = std::max<std::size_t>(static_cast<std::size_t>(n), 2 * covered.capacity());
                covered.reserve(room);
                minMax.reserve(room * static_cast<std::size_t>(channels) * 2);
            }
            covered.resize(static_cast<std::size_t>(n), 0);
            minMax.resize(static_cast<std::size_t>(n * channels * 2), 0);
        }
    }
    // Frames block b holds in a sound of the current length.
    int needed(long long b) const { return static_cast<int>(std::clamp<long long>(frames - b * kBlock, 0, kBlock)); }
    bool known(long long b) const {
        return b < blockCount() && covered[static_cast<std::size_t>(b)] != 0 &&
               covered[static_cast<std::size_t>(b)] == needed(b);
    }
    void forgetBlocks(long long from, long long to) {
        from = std::max<long long>(from, 0);
        to = std::min(to, blockCount());
        if (from < to) std::fill(covered.begin() + from, covered.begin() + to, 0);
        carryWord = -1;
        pendingAt = -1;
    }
    void store(long long b, int frameCount, const int16_t *lo, const int16_t *hi) {
        ensureBlocks(b + 1);
        covered[static_cast<std::size_t>(b)] = static_cast<uint16_t>(frameCount);
        for (int ch = 0; ch < channels; ++ch) {
            minMax[static_cast<std::size_t>((b * channels + ch) * 2)] = lo[ch];
            minMax[static_cast<std::size_t>((b * channels + ch) * 2 + 1)] = hi[ch];
        }
    }
};

std::recursive_mutex registryMutex;

std::map<const SampleDocument *, std::unique_ptr<Summary>> &registry() {
    static std::map<const SampleDocument *, std::unique_ptr<Summary>> summaries;
    return summaries;
}

// The document's summary, made empty for a new record or a record that now names another data
// file; its length follows the document's.
Summary &summaryOf(const SampleDocument *doc) {
    auto &slot = registry()[doc];
    const int channels = doc->channels == 2 ? 2 : 1;
    if (!slot || slot->dataFileName != doc->dataFileName) {
        slot = std::make_unique<Summary>();
        slot->dataFileName = doc->dataFileName;
        slot->clear(channels);
    }
    Summary &s = *slot;
    if (s.channels != channels) s.clear(channels);
    const long long frames = doc->frames;
    if (frames < s.frames) {
        // What lies past a shortened end is gone, even if the sound grows again later.
        const long long blocks = (frames + kBlock - 1) / kBlock;
        if (blocks < s.blockCount()) {
            s.covered.resize(static_cast<std::size_t>(blocks));
            s.minMax.resize(static_cast<std::size_t>(blocks * s.channels * 2));
        }
        s.carryWord = -1;
        s.pendingAt = -1;
    }
    s.frames = frames;
    return s;
}

#if defined(__x86_64__) && defined(__SSE2__)
// The bulk of a scan in 32-byte registers where the processor has them: the summary is made on
// the way while loading, and its pass over the data is most of what it costs there. Lanes keep
// the parity of the 16-byte ones (even words left, odd right), so the folded result goes on in
// them. Takes a multiple of 64 words; returns how many it took.
__attribute__((target("avx2"))) long long wideScan(const int16_t *w, long long words, __m128i &mn, __m128i &mx) {
    const auto *p = reinterpret_cast<const __m256i *>(w);
    __m256i mn0 = _mm256_loadu_si256(p), mx0 = mn0, mn1 = mn0, mx1 = mn0;
    long long i = 0;
    for (; i + 64 <= words; i += 64, p += 4) {
        const __m256i a = _mm256_loadu_si256(p), b = _mm256_loadu_si256(p + 1), c = _mm256_loadu_si256(p + 2),
                      d = _mm256_loadu_si256(p + 3);
        mn0 = _mm256_min_epi16(mn0, _mm256_min_epi16(a, b));
        mx0 = _mm256_max_epi16(mx0, _mm256_max_epi16(a, b));
        mn1 = _mm256_min_epi16(mn1, _mm256_min_epi16(c, d));
        mx1 = _mm256_max_epi16(mx1, _mm256_max_epi16(c, d));
    }
    mn0 = _mm256_min_epi16(mn0, mn1);
    mx0 = _mm256_max_epi16(mx0, mx1);
    mn = _mm_min_epi16(mn, _mm_min_epi16(_mm256_castsi256_si128(mn0), _mm256_extracti128_si256(mn0, 1)));
    mx = _mm_max_epi16(mx, _mm_max_epi16(_mm256_castsi256_si128(mx0), _mm256_extracti128_si256(mx0, 1)));
    return i;
}

const bool kWideScan = __builtin_cpu_supports("avx2");
#endif

// Minimum and maximum per channel of frames whole frames of interleaved words.
void scanFrames(const int16_t *w, long long frames, int channels, int16_t *lo, int16_t *hi) {
    const long long words = frames * channels;
    long long i = 0;
    // Lanes of eight words: in a stereo sound the even lanes hold the left channel and the odd
    // lanes the right one, so one loop serves both layouts.
    int16_t mn[8], mx[8];
    bool lanes = false;
#if defined(__SSE2__)
    if (words >= 8) {
        __m128i vmn = _mm_loadu_si128(reinterpret_cast<const __m128i *>(w)), vmx = vmn;
#if defined(__x86_64__)
        if (kWideScan && words >= 64)
            i = wideScan(w, words, vmn, vmx);
#endif
        // Four lanes of eight at a time, each with its own minimum and maximum.
        if (words - i >= 32) {
            __m128i mn1 = vmn, mn2 = vmn, mn3 = vmn, mx1 = vmn, mx2 = vmn, mx3 = vmn;
            for (; i + 32 <= words; i += 32) {
                const auto *p = reinterpret_cast<const __m128i *>(w + i);
                const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1), c = _mm_loadu_si128(p + 2),
                              d = _mm_loadu_si128(p + 3);
                vmn = _mm_min_epi16(vmn, a);
                vmx = _mm_max_epi16(vmx, a);
                mn1 = _mm_min_epi16(mn1, b);
                mx1 = _mm_max_epi16(mx1, b);
                mn2 = _mm_min_epi16(mn2, c);
                mx2 = _mm_max_epi16(mx2, c);
                mn3 = _mm_min_epi16(mn3, d);
                mx3 = _mm_max_epi16(mx3, d);
            }
            vmn = _mm_min_epi16(_mm_min_epi16(vmn, mn1), _mm_min_epi16(mn2, mn3));
            vmx = _mm_max_epi16(_mm_max_epi16(vmx, mx1), _mm_max_epi16(mx2, mx3));
        }
        for (; i + 8 <= words; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(w + i));
            vmn = _mm_min_epi16(vmn, v);
            vmx = _mm_max_epi16(vmx, v);
        }
        // Folded in the registers: the halves, then the pairs of words, leave the left channel's
        // result in lane 0 and the right one's in lane 1 (a mono sound folds once more).
        vmn = _mm_min_epi16(vmn, _mm_shuffle_epi32(vmn, _MM_SHUFFLE(1, 0, 3, 2)));
        vmx = _mm_max_epi16(vmx, _mm_shuffle_epi32(vmx, _MM_SHUFFLE(1, 0, 3, 2)));
        vmn = _mm_min_epi16(vmn, _mm_shuffle_epi32(vmn, _MM_SHUFFLE(2, 3, 0, 1)));
        vmx = _mm_max_epi16(vmx, _mm_shuffle_epi32(vmx, _MM_SHUFFLE(2, 3, 0, 1)));
        if (channels == 2) {
            lo[0] = std::min(lo[0], static_cast<int16_t>(_mm_extract_epi16(vmn, 0)));
            lo[1] = std::min(lo[1], static_cast<int16_t>(_mm_extract_epi16(vmn, 1)));
            hi[0] = std::max(hi[0], static_cast<int16_t>(_mm_extract_epi16(vmx, 0)));
            hi[1] = std::max(hi[1], static_cast<int16_t>(_mm_extract_epi16(vmx, 1)));
        } else {
            const auto a = static_cast<int16_t>(_mm_extract_epi16(vmn, 0)), b = static_cast<int16_t>(_mm_extract_epi16(vmn, 1));
            const auto c = static_cast<int16_t>(_mm_extract_epi16(vmx, 0)), d = static_cast<int16_t>(_mm_extract_epi16(vmx, 1));
            lo[0] = std::min({lo[0], a, b});
            hi[0] = std::max({hi[0], c, d});
        }
    }
#else
    if (words >= 8) {
        for (int k = 0; k < 8; ++k) mn[k] = mx[k] = w[k];
        for (; i + 8 <= words; i += 8)
            for (int k = 0; k < 8; ++k) {
                mn[k] = w[i + k] < mn[k] ? w[i + k] : mn[k];
                mx[k] = w[i + k] > mx[k] ? w[i + k] : mx[k];
            }
        lanes = true;
    }
#endif
    if (lanes)
        for (int k = 0; k < 8; ++k) {
            const int ch = channels == 2 ? (k & 1) : 0;
            lo[ch] = std::min(lo[ch], mn[k]);
            hi[ch] = std::max(hi[ch], mx[k]);
        }
    for (; i < words; ++i) {
        const int ch = channels == 2 ? static_cast<int>(i & 1) : 0;
        lo[ch] = std::min(lo[ch], w[i]);
        hi[ch] = std::max(hi[ch], w[i]);
    }
}

// Words in the host's order from little-endian bytes.
const int16_t *hostWords(const uint8_t *bytes, long long count, std::vector<int16_t> &scratch) {
    if constexpr (std::endian::native == std::endian::little) {
        if (reinterpret_cast<uintptr_t>(bytes) % alignof(int16_t) == 0) return reinterpret_cast<const int16_t *>(bytes);
    }
    scratch.resize(static_cast<std::size_t>(count));
    for (long long i = 0; i < count; ++i) scratch[static_cast<std::size_t>(i)] = static_cast<int16_t>(getLE16(bytes + 2 * i));
    return scratch.data();
}

// Minimum and maximum per channel of count interleaved words, the first of them word number
// firstWord of the sound (a run may begin or end inside a frame).
void scanWords(const int16_t *w, long long count, long long firstWord, int channels, int16_t *lo, int16_t *hi) {
    long long i = 0;
    if (channels == 2 && (firstWord & 1) && count > 0) {
        lo[1] = std::min(lo[1], w[0]);
        hi[1] = std::max(hi[1], w[0]);
        i = 1;
    }
    const long long frames = (count - i) / channels;
    scanFrames(w + i, frames, channels, lo, hi);
    i += frames * channels;
    if (i < count) { // a left word without its right one
        lo[0] = std::min(lo[0], w[i]);
        hi[0] = std::max(hi[0], w[i]);
    }
}

// Takes words [word, word + count) as now written: blocks they fill are summarized, the blocks
// they only touch are forgotten, unless the words go on from where the previous feed stopped
// inside a block, which is then completed.
void feed(Summary &s, long long word, const int16_t *w, long long count) {
    if (count <= 0) return;
    const long long ch = s.channels, blockWords = kBlock * ch;
    const long long end = word + count;
    const bool continues = s.carryWord == word;
    s.forgetBlocks(word / blockWords, (end - 1) / blockWords + 1);
    long long at = word;
    int16_t lo[2], hi[2];
    if (continues) {
        const long long b = s.carryBlock, stop = std::min(end, (b + 1) * blockWords);
        std::copy(s.carryMin, s.carryMin + 2, lo);
        std::copy(s.carryMax, s.carryMax + 2, hi);
        scanWords(w, stop - at, at, static_cast<int>(ch), lo, hi);
        if (stop == (b + 1) * blockWords) {
            s.store(b, static_cast<int>(kBlock), lo, hi);
        } else {
            std::copy(lo, lo + 2, s.carryMin);
            std::copy(hi, hi + 2, s.carryMax);
            s.carryBlock = b;
            s.carryWord = end;
            return;
        }
        at = stop;
    } else if (at % blockWords != 0) {
        at = std::min(end, (at / blockWords + 1) * blockWords); // a block begun before these words
    }
    if (at + blockWords <= end) {
        s.ensureBlocks((end - (end - at) % blockWords) / blockWords);
        int16_t *minMax = s.minMax.data();
        uint16_t *covered = s.covered.data();
        for (; at + blockWords <= end; at += blockWords) {
            lo[0] = lo[1] = 32767;
            hi[0] = hi[1] = -32768;
            scanFrames(w + (at - word), kBlock, static_cast<int>(ch), lo, hi);
            const long long b = at / blockWords;
            covered[b] = static_cast<uint16_t>(kBlock);
            for (long long k = 0; k < ch; ++k) {
                minMax[(b * ch + k) * 2] = lo[k];
                minMax[(b * ch + k) * 2 + 1] = hi[k];
            }
        }
    }
    if (at < end) {
        // The start of a block: kept for the feed that goes on from here.
        s.carryMin[0] = s.carryMin[1] = 32767;
        s.carryMax[0] = s.carryMax[1] = -32768;
        scanWords(w + (at - word), end - at, at, static_cast<int>(ch), s.carryMin, s.carryMax);
        s.carryBlock = at / blockWords;
        s.carryWord = end;
    }
}

// Summarizes the unknown blocks among [first, last) from the data file. While the file is lent
// the results are given out but not kept.
bool rebuild(SampleDocument *doc, Summary &s, long long first, long long last, std::vector<int16_t> *lentCopy) {
    last = std::min(last, (s.frames + kBlock - 1) / kBlock);
    bool anyUnknown = false;
    for (long long b = first; b < last && !anyUnknown; ++b) anyUnknown = !s.known(b);
    if (!anyUnknown) return true;
    FileHandle fd = openData(doc);
    if (!fd) return false;
    const int ch = s.channels;
    std::vector<uint8_t> bytes;
    std::vector<int16_t> scratch;
    for (long long b = first; b < last;) {
        if (s.known(b)) {
            ++b;
            continue;
        }
        long long e = b + 1;
        while (e < last && e - b < kRebuildBlocks && !s.known(e)) ++e;
        const long long fromFrame = b * kBlock, toFrame = std::min(e * kBlock, s.frames);
        const long long words = (toFrame - fromFrame) * ch;
        bytes.resize(static_cast<std::size_t>(2 * words));
        if (!readAt(fd.get(), 2 * fromFrame * ch, bytes.data(), bytes.size())) return false;
        const int16_t *w = hostWords(bytes.data(), words, scratch);
        for (long long k = b; k < e; ++k) {
            int16_t lo[2] = {32767, 32767}, hi[2] = {-32768, -32768};
            const long long n = std::min((k + 1) * kBlock, s.frames) - k * kBlock;
            scanFrames(w + (k - b) * kBlock * ch, n, ch, lo, hi);
            if (lentCopy) {
                lentCopy->resize(std::max<std::size_t>(lentCopy->size(), static_cast<std::size_t>((k + 1) * ch * 2)));
                for (int c = 0; c < ch; ++c) {
                    (*lentCopy)[static_cast<std::size_t>((k * ch + c) * 2)] = lo[c];
                    (*lentCopy)[static_cast<std::size_t>((k * ch + c) * 2 + 1)] = hi[c];
                }
            } else {
                s.store(k, static_cast<int>(n), lo, hi);
            }
        }
        b = e;
    }
    return true;
}

// Before the summary is read: words still in a dirty cache go to the file first, and the blocks
// they fall in are looked at again.
bool settleCache(SampleDocument *doc) {
    if (!doc->cacheDirty) return true;
    FileHandle fd = openData(doc);
    return fd && writeBackCache(doc, fd.get());
}

// Exact minimum, maximum and first value of frames [from, to) read from the data file.
bool exactSpan(int fd, int ch, long long from, long long to, int16_t *lo, int16_t *hi, int16_t *firstValue,
               std::vector<uint8_t> &bytes, std::vector<int16_t> &scratch) {
    if (to <= from) return true;
    const long long words = (to - from) * ch;
    bytes.resize(static_cast<std::size_t>(2 * words));
    if (!readAt(fd, 2 * from * ch, bytes.data(), bytes.size())) return false;
    const int16_t *w = hostWords(bytes.data(), words, scratch);
    if (firstValue)
        for (int c = 0; c < ch; ++c) firstValue[c] = w[c];
    scanFrames(w, to - from, ch, lo, hi);
    return true;
}

} // namespace

void peaksChanged(const SampleDocument *doc, long long fromWord, long long toWord) {
    if (!doc) return;
    workChanged(doc);
    std::lock_guard lock(registryMutex);
    Summary &s = summaryOf(doc);
    const long long from = std::max<long long>(fromWord, 0) / s.channels / kBlock;
    const long long to = toWord < 0 ? s.blockCount() : (toWord + s.channels * kBlock - 1) / s.channels / kBlock;
    s.forgetBlocks(from, std::max(to, from + 1));
}

void peaksWritten(const SampleDocument *doc, long long byteOffset, const uint8_t *bytes, long long count) {
    if (!doc || count <= 0) return;
    workChanged(doc);
    std::lock_guard lock(registryMutex);
    Summary &s = summaryOf(doc);
    std::vector<int16_t> scratch;
    if (byteOffset % 2 != 0) {
        // The second half of a word: whole with the first half the previous write left waiting.
        const long long word = byteOffset / 2;
        if (s.pendingAt == byteOffset - 1) {
            const auto v = static_cast<int16_t>(s.pendingByte | (bytes[0] << 8));
            feed(s, word, &v, 1);
        } else {
            s.forgetBlocks(word / s.channels / kBlock, word / s.channels / kBlock + 1);
        }
        ++byteOffset;
        ++bytes;
        --count;
    }
    const long long words = count / 2;
    if (words > 0) feed(s, byteOffset / 2, hostWords(bytes, words, scratch), words);
    if (count % 2 != 0) {
        const long long word = byteOffset / 2 + words;
        const long long carryWord = s.carryWord;
        s.forgetBlocks(word / s.channels / kBlock, word / s.channels / kBlock + 1);
        // A feed begun inside this block goes on once the word is whole.
        if (carryWord == word) s.carryWord = carryWord;
        s.pendingAt = byteOffset + 2 * words;
        s.pendingByte = bytes[2 * words];
    }
}

void peaksReset(const SampleDocument *doc) {
    if (!doc) return;
    workChanged(doc);
    std::lock_guard lock(registryMutex);
    Summary &s = summaryOf(doc);
    s.clear(s.channels);
    s.frames = doc->frames;
}

void peaksLend(const SampleDocument *doc, bool lent) {
    if (!doc) return;
    if (lent) workChanged(doc);
    std::lock_guard lock(registryMutex);
    Summary &s = summaryOf(doc);
    if (lent) {
        s.clear(s.channels);
        s.frames = doc->frames;
    }
    s.lent = lent;
}

void peaksForget(const SampleDocument *doc) {
    std::lock_guard lock(registryMutex);
    registry().erase(doc);
}

} // namespace orvel::support

using namespace orvel;
using namespace orvel::support;

extern "C" {

ORVEL_EXPORT int32_t ORVELREADPEAKS(SampleDocument *doc, int32_t firstBlock, int32_t count, int16_t *minMax) {
    if (!doc || firstBlock < 0 || count < 0 || (count > 0 && !minMax)) return kErrRange;
    std::lock_guard lock(registryMutex);
    if (!settleCache(doc)) return ORVEL_ERR_DATA_WRITE;
    Summary &s = summaryOf(doc);
    const long long blocks = (s.frames + kBlock - 1) / kBlock;
    const long long last = std::min<long long>(blocks, static_cast<long long>(firstBlock) + count);
    if (last <= firstBlock) return 0;
    std::vector<int16_t> lentCopy;
    if (!rebuild(doc, s, firstBlock, last, s.lent ? &lentCopy : nullptr)) return ORVEL_ERR_DATA_READ;
    const std::vector<int16_t> &from = s.lent ? lentCopy : s.minMax;
    const auto n = static_cast<std::size_t>((last - firstBlock) * s.channels * 2);
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(firstBlock) * s.channels * 2, n, minMax);
    return static_cast<int32_t>(last - firstBlock);
}

ORVEL_EXPORT int32_t ORVELPEAKCOLUMNS(SampleDocument *doc, int32_t firstFrame, int32_t framesPerColumn, int32_t columns,
                                      int16_t *out) {
    if (!doc || firstFrame < 0 || framesPerColumn <= 0 || columns < 0 || (columns > 0 && !out)) return kErrRange;
    std::lock_guard lock(registryMutex);
    if (!settleCache(doc)) return ORVEL_ERR_DATA_WRITE;
    Summary &s = summaryOf(doc);
    const int ch = s.channels;
    const long long end = std::min<long long>(s.frames, static_cast<long long>(firstFrame) + 1LL * framesPerColumn * columns);
    if (end <= firstFrame) return 0;
    const auto filled = static_cast<int32_t>((end - firstFrame + framesPerColumn - 1) / framesPerColumn);
    // Every whole block the columns span is known before the columns are put together.
    const long long firstWhole = (firstFrame + kBlock - 1) / kBlock, lastWhole = end / kBlock;
    std::vector<int16_t> lentCopy;
    if (firstWhole < lastWhole && !rebuild(doc, s, firstWhole, lastWhole, s.lent ? &lentCopy : nullptr))
        return ORVEL_ERR_DATA_READ;
    const std::vector<int16_t> &blocks = s.lent ? lentCopy : s.minMax;
    FileHandle fd = openData(doc);
    if (!fd) return ORVEL_ERR_DATA_OPEN;
    std::vector<uint8_t> bytes;
    std::vector<int16_t> scratch;
    for (int32_t c = 0; c < filled; ++c) {
        const long long from = firstFrame + 1LL * c * framesPerColumn;
        const long long to = std::min(end, from + framesPerColumn);
        int16_t lo[2] = {32767, 32767}, hi[2] = {-32768, -32768}, first[2] = {0, 0};
        const long long wholeFrom = (from + kBlock - 1) / kBlock * kBlock, wholeTo = to / kBlock * kBlock;
        bool ok;
        if (wholeFrom >= wholeTo) {
            ok = exactSpan(fd.get(), ch, from, to, lo, hi, first, bytes, scratch);
        } else {
            // The ragged ends from the data (at least the first frame), the whole blocks between
            // them from the summary.
            ok = exactSpan(fd.get(), ch, from, std::max(wholeFrom, from + 1), lo, hi, first, bytes, scratch) &&
                 exactSpan(fd.get(), ch, wholeTo, to, lo, hi, nullptr, bytes, scratch);
            for (long long b = wholeFrom / kBlock; b < wholeTo / kBlock; ++b)
                for (int k = 0; k < ch; ++k) {
                    lo[k] = std::min(lo[k], blocks[static_cast<std::size_t>((b * ch + k) * 2)]);
                    hi[k] = std::max(hi[k], blocks[static_cast<std::size_t>((b * ch + k) * 2 + 1)]);
                }
        }
        if (!ok) return c > 0 ? c : ORVEL_ERR_DATA_READ;
        for (int k = 0; k < ch; ++k) {
            int16_t *e = out + (static_cast<std::size_t>(c) * ch + k) * 3;
            e[0] = lo[k];
            e[1] = hi[k];
            e[2] = first[k];
        }
    }
    return filled;
}

ORVEL_EXPORT void ORVELNOTEWRITTEN(SampleDocument *doc, int64_t offset, const void *data, int32_t bytes) {
    if (!doc || offset < 0 || bytes <= 0 || !data) return;
    peaksWritten(doc, offset, static_cast<const uint8_t *>(data), bytes);
}

} // extern "C"
