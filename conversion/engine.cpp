// The conversion engine: reads the source header, completes and checks the destination, writes
// its header, then streams the data a block at a time (decode, convert channels, encode) from
// large reads to large writes, and finishes the file as its type needs.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "conversion/codecs/codecs.h"
#include "conversion/codecs/wide_pcm.h"
#include "platform/file_io.h"
#include "conversion/formats/format_io.h"
#include "smpconv_internal.h"

namespace smpconv {

void BlockReaderDelete::operator()(BlockReader *r) const { delete r; }

namespace {

constexpr int32_t kBlock = SMPCONV_BLOCK_SIZE;
// A read or write call per block costs more than converting the block: the source is read and
// the destination written about this many bytes at a time (measured against 32 KB and 1 MB).
constexpr uint32_t kReadAhead = 256 * 1024;
constexpr uint32_t kWriteAhead = 256 * 1024;

// The buffers of a conversion. The block buffer holds the converted data that waits to be
// written and, after it, the block being converted; it is held as 16-bit words so that the codecs
// may see blocks as samples (the 8-bit stages reach them byte by byte).
struct Buffers {
    std::unique_ptr<int16_t[]> block;
    std::unique_ptr<uint8_t[]> source;
    std::unique_ptr<int16_t[]> encoded;
    // Shown the data on its way to the destination.
    SMPCONVDATAPROC watcher = nullptr;
    void *watcherParam = nullptr;
};

// The system's reason for the last conversion's read or write failure on this thread; 0 when the
// failure had none (a source that simply ended early).
thread_local int t_systemError = 0;

// Notes errno as the reason for a failure code that a read or write produced, and passes it on.
int16_t noteFailure(int16_t code) {
    if (code == SMPCONV_ERR_WRITE || code == SMPCONV_ERR_READ) t_systemError = errno;
    return code;
}

bool allocate(Buffers &b) {
    try {
        // Room for the data waiting, a whole block after it and the byte that keeps it even.
        b.block = std::make_unique_for_overwrite<int16_t[]>((kWriteAhead + kBlock) / 2 + 1);
        b.source = std::make_unique_for_overwrite<uint8_t[]>(kReadAhead);
        b.encoded = std::make_unique_for_overwrite<int16_t[]>(kBlock / 2);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool isAdpcm(uint16_t f) {
    return f == SMP_FMT_MS_ADPCM || f == SMP_FMT_YAMAHA_ADPCM || f == SMP_FMT_DIALOGIC_ADPCM || f == SMP_FMT_DVI_ADPCM;
}

// Block-coded sources: a block must never straddle two reads. 0 for the others.
uint32_t sourceBlockAlign(const CodecState &state, uint16_t f) {
    if (f == SMP_FMT_MS_ADPCM) return state.msAdpcmDecode.blockAlign;
    if (f == SMP_FMT_DVI_ADPCM) return state.imaAdpcmDecode.blockAlign;
    return 0;
}

uint32_t frameSize(const SAMPLEFILEINFO &r) { return r.wBitsPerSample / 8u * r.wChannels; }

// A length in source units in destination units, by the ratio of the frame sizes.
uint32_t toDestUnits(uint32_t length, const SAMPLEFILEINFO &src, const SAMPLEFILEINFO &dst) {
    const uint32_t s = frameSize(src), d = frameSize(dst);
    return d < s ? length / (s / d) : clampLength(uint64_t{length} * (d / s));
}

uint32_t toSourceUnits(uint32_t length, const SAMPLEFILEINFO &src, const SAMPLEFILEINFO &dst) {
    const uint32_t s = frameSize(src), d = frameSize(dst);
    return d < s ? clampLength(uint64_t{length} * (s / d)) : length / (d / s);
}

// Formats the decoders take at a width; mu-law decodes to either.
bool decodable(uint16_t format, uint16_t bits) {
    switch (format) {
    case SMP_FMT_8BIT_UNSIGNED:
    case SMP_FMT_8BIT_SIGNED:
    case SMP_FMT_VOC_4BIT:
    case SMP_FMT_VOC_26BIT:
    case SMP_FMT_VOC_2BIT: return bits == 8;
    case SMP_FMT_ULAW:
    case SMP_FMT_ALAW: return true;
    case SMP_FMT_DVI_ADPCM: return bits == 16;
    case SMP_FMT_16BIT_SIGNED:
    case SMP_FMT_16BIT_UNSIGNED:
    case SMP_FMT_MS_ADPCM:
    case SMP_FMT_YAMAHA_ADPCM:
    case SMP_FMT_DIALOGIC_ADPCM:
    case SMP_FMT_16BIT_SIGNED_BE:
    case SMP_FMT_16BIT_UNSIGNED_BE: return bits == 16;
    default: return bits == 16 && widePcmBytes(format) != 0;
    }
}

bool encodable(uint16_t format, uint16_t bits) {
    if (bits == 8) return format == SMP_FMT_8BIT_UNSIGNED || format == SMP_FMT_8BIT_SIGNED;
    switch (format) {
    case SMP_FMT_16BIT_SIGNED:
    case SMP_FMT_16BIT_UNSIGNED:
    case SMP_FMT_16BIT_SIGNED_BE:
    case SMP_FMT_16BIT_UNSIGNED_BE:
    case SMP_FMT_MS_ADPCM:
    case SMP_FMT_YAMAHA_ADPCM:
    case SMP_FMT_DIALOGIC_ADPCM: return bits == 16;
    default: return false;
    }
}

bool validShape(const SAMPLEFILEINFO &r) {
    return (r.wChannels == 1 || r.wChannels == 2) && (r.wBitsPerSample == 8 || r.wBitsPerSample == 16);
}

// Bytes of source data that make whole frames, so that no converter sees half a sample.
uint32_t sourceUnit(const SAMPLEFILEINFO &src) {
    if (const unsigned width = widePcmBytes(src.wDataFormat)) return width * src.wChannels;
    switch (src.wDataFormat) {
    case SMP_FMT_ULAW:
    case SMP_FMT_ALAW: return src.wChannels;
    case SMP_FMT_DVI_ADPCM:
    case SMP_FMT_MS_ADPCM:
    case SMP_FMT_YAMAHA_ADPCM:
    case SMP_FMT_DIALOGIC_ADPCM: return 1;
    default: return std::max<uint32_t>(frameSize(src), 1);
    }
}

// Stored bytes of a length in decoded units, for the formats whose two differ by a fixed ratio
// (16-bit words from companded bytes or wider samples); other formats are left as they are.
uint32_t storedBytes(const SAMPLEFILEINFO &src, uint32_t decoded) {
    if (src.wBitsPerSample != 16) return decoded;
    if (src.wDataFormat == SMP_FMT_ALAW) return decoded / 2;
    if (const unsigned width = widePcmBytes(src.wDataFormat)) return clampLength(uint64_t{decoded} / 2 * width);
    return decoded;
}

// Makes the type's block reader for data that starts at the handle's position (none: the data is
// read as stored).
void startBlockReader(int fd, const SAMPLEFILEINFO &info, CodecState &state) {
    const TypeEntry *e = typeEntry(info.wFileType);
    state.blocks = e && e->blockReader ? e->blockReader(fd, info) : nullptr;
    state.blocksType = info.wFileType;
}

// Readers leave what the codecs need (formats, layouts, a reset state) in the conversion's state.
int16_t readSourceHeader(int fd, SAMPLEFILEINFO *src, uint16_t flags, CodecState &state) {
    const TypeEntry *entry = typeEntry(src->wFileType);
    if (!entry) return SMPCONV_ERR_NO_WAVE;
    {
        CodecScope scope(state);
        if (readHeader(src->wFileType, fd, src, flags) < 0) return SMPCONV_ERR_READ;
    }
    if (entry->startData) {
        if (int16_t r = entry->startData(fd, src, flags)) return r;
    }
    startBlockReader(fd, *src, state);
    return SMPCONV_OK;
}

// A block of source data: through the type's block reader, or as stored.
int32_t readDataBlock(CodecState &state, int fd, SAMPLEFILEINFO *info, int32_t count, uint8_t *buffer) {
    if (state.blocks && state.blocksType == info->wFileType) return state.blocks->read(fd, info, count, buffer);
    const long n = orvel::fileRead(fd, buffer, static_cast<std::size_t>(count));
    return n < 0 ? -1 : static_cast<int32_t>(n);
}

// The 8-bit mu-law decoder spreads the file's own range over 0..255: find it, then come back.
int16_t mulawPrescan(int fd, const SAMPLEFILEINFO &src, uint8_t *buffer, CodecState &state) {
    const long long start = orvel::fileTell(fd);
    if (start < 0) return SMPCONV_ERR_READ;
    int32_t lo = 0xFFFF, hi = 0;
    for (uint32_t left = src.dwStoredLength; left > 0;) {
        const long n = orvel::fileRead(fd, buffer, std::min<uint32_t>(left, kBlock));
        if (n < 0) return SMPCONV_ERR_READ;
        if (n == 0) break; // a short file converts what it has, and the data loop says so
        for (long i = 0; i < n; ++i) {
            const int32_t v = mulawDecode(buffer[i]) + 0x8000;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        left -= static_cast<uint32_t>(n);
    }
    if (lo > hi) lo = hi = 0;
    setMulawScaling(lo, (hi - lo) / 256 + 1, state);
    return orvel::fileSeek(fd, start) < 0 ? SMPCONV_ERR_READ : SMPCONV_OK;
}

// Writes the data; a short write is -17.
bool writeAll(int fd, const void *data, uint32_t count) {
    errno = 0;
    return count == 0 || orvel::fileWrite(fd, data, count) == static_cast<long>(count);
}

// The source side of the data loop: hands out its blocks where they lie. A plain source is read
// ahead in whole blocks, never past the bytes the loop takes; a type's own block reader (VOC,
// stereo 8SVX) is asked a block at a time.
class SourceBlocks {
public:
    SourceBlocks(CodecState &state, int fd, SAMPLEFILEINFO *info, uint8_t *buffer, uint32_t total, uint32_t blockSize)
        : state_(state), fd_(fd), info_(info), buffer_(buffer), unread_(total),
          chunk_(blockSize ? std::max(kReadAhead / blockSize, 1u) * blockSize : 0),
          blockReader_(state.blocks && state.blocksType == info->wFileType) {}

    // The next block of up to request bytes, as readDataBlock delivers it: its byte count (short
    // only where the source ends), -1 on a read failure (errno says why). *at points at it.
    int32_t next(uint32_t request, const uint8_t **at) {
        if (blockReader_ || chunk_ == 0) {
            *at = buffer_;
            return readDataBlock(state_, fd_, info_, static_cast<int32_t>(request), buffer_);
        }
        if (used_ == held_ && !ended_) {
            const long n = orvel::fileRead(fd_, buffer_, std::min(unread_, chunk_));
            if (n < 0) return -1;
            held_ = static_cast<uint32_t>(n);
            used_ = 0;
            ended_ = held_ < std::min(unread_, chunk_);
            unread_ -= held_;
        }
        const uint32_t n = std::min(request, held_ - used_);
        *at = buffer_ + used_;
        used_ += n;
        return static_cast<int32_t>(n);
    }

private:
    CodecState &state_;
    int fd_;
    SAMPLEFILEINFO *info_;
    uint8_t *buffer_;
    uint32_t unread_;
    const uint32_t chunk_;
    const bool blockReader_;
    uint32_t held_ = 0, used_ = 0;
    bool ended_ = false;
};

// The destination side: converted data waits at the start of the block buffer and goes to the
// file (through the type's own data writer where there is one) once kWriteAhead bytes wait, or
// when the loop ends. The watcher sees the data as it is written.
class PendingOutput {
public:
    // writeData: the destination type's own data writer, or null for the data as it comes.
    PendingOutput(uint8_t *buffer, int fd, const Buffers &buffers, DataWriter writeData, const SAMPLEFILEINFO &dest,
                  uint32_t announced, uint32_t *written)
        : buffer_(buffer), fd_(fd), buffers_(buffers), writeData_(writeData), dest_(dest), announced_(announced),
          written_(written) {}

    // Where the next block is converted: after the data waiting, at an even address for the
    // 16-bit stages, with a whole block of room.
    uint8_t *block() const { return buffer_ + (waiting_ + 1) / 2 * 2; }

    // Adds n bytes: a block converted at block(), or data from elsewhere. False when a write failed.
    bool add(const uint8_t *data, uint32_t n) {
        if (n == 0) return true;
        if (data != buffer_ + waiting_) std::memmove(buffer_ + waiting_, data, n);
        waiting_ += n;
        return waiting_ < kWriteAhead || flush();
    }

    // Writes what waits; false (errno saying why) when the write failed.
    bool flush() {
        const uint32_t n = waiting_;
        if (n == 0) return true;
        waiting_ = 0;
        if (buffers_.watcher) buffers_.watcher(buffer_, n, *written_, buffers_.watcherParam);
        errno = 0;
        if (writeData_ ? writeData_(fd_, dest_, buffer_, n, *written_, announced_) != SMPCONV_OK
                       : !writeAll(fd_, buffer_, n))
            return false;
        *written_ += n;
        return true;
    }

private:
    uint8_t *buffer_;
    int fd_;
    const Buffers &buffers_;
    DataWriter writeData_;
    const SAMPLEFILEINFO &dest_;
    uint32_t announced_;
    uint32_t *written_;
    uint32_t waiting_ = 0;
};

// Microsoft ADPCM output in whole blocks: frames that do not fill a block wait for the next
// source block, so only the last block of the file is short, whatever the source block sizes.
class AdpcmBlocker {
public:
    AdpcmBlocker(const MsAdpcmFormat &f, uint8_t *out) : f_(f), out_(out), perBlock_(f.samplesPerBlock) {}

    // Encodes whole blocks of the pending and the new frames; returns the bytes left in out.
    uint32_t add(const int16_t *samples, std::size_t count) {
        if (pending_.empty() && perBlock_ > 0) {
            const std::size_t frames = count / f_.channels;
            const std::size_t whole = frames - frames % perBlock_;
            pending_.assign(samples + whole * f_.channels, samples + count);
            return encode(samples, whole);
        }
        pending_.insert(pending_.end(), samples, samples + count);
        const std::size_t frames = pending_.size() / f_.channels;
        const std::size_t whole = perBlock_ ? frames - frames % perBlock_ : frames;
        const uint32_t n = encode(pending_.data(), whole);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole * f_.channels));
        return n;
    }

    // The last, possibly short block.
    uint32_t finish() {
        const uint32_t n = encode(pending_.data(), pending_.size() / f_.channels);
        pending_.clear();
        return n;
    }

private:
    uint32_t encode(const int16_t *samples, std::size_t frames) {
        return frames ? static_cast<uint32_t>(msAdpcmEncode(f_, samples, frames, out_)) : 0;
    }

    const MsAdpcmFormat &f_;
    uint8_t *out_;
    std::size_t perBlock_;
    std::vector<int16_t> pending_;
};

// The data loop. With limitOutput, PCM output stops where the destination header (its length,
// still in source units) says the data ends, and output that falls a frame or more short of it
// is a short source.
int16_t dataLoop(int srcFd, SAMPLEFILEINFO *src, int dstFd, SAMPLEFILEINFO *dst, uint16_t flags,
                 bool lengthGiven, bool limitOutput, uint32_t *written, Buffers &buffers, CodecState &state) {
    *written = 0;
    if (!validShape(*src) || !validShape(*dst)) return SMPCONV_ERR_UNKNOWN_TYPE;
    const uint16_t mode = flags & SMPCONV_CHANNEL_MODE_MASK;
    const uint16_t srcFormat = src->wDataFormat, dstFormat = dst->wDataFormat;

    // Every stage must fit the one buffer: shrink the request by the largest expansion ahead.
    uint32_t blockSize = kBlock;
    if (src->wChannels == 1 && dst->wChannels == 2) blockSize /= 2;
    if (src->wBitsPerSample == 8 && dst->wBitsPerSample == 16) blockSize /= 2;
    if (isAdpcm(srcFormat)) blockSize /= 4;
    if (srcFormat == SMP_FMT_ULAW || srcFormat == SMP_FMT_ALAW) blockSize /= 2;
    if (dstFormat == SMP_FMT_MS_ADPCM && srcFormat != SMP_FMT_MS_ADPCM) {
        // Keeps the blocks of a mono source whole; the blocker below carries what does not fit.
        const uint32_t unit = 2u * state.msAdpcmEncode.samplesPerBlock;
        if (unit && unit <= blockSize) blockSize -= blockSize % unit;
    }
    if (srcFormat == SMP_FMT_MS_ADPCM || srcFormat == SMP_FMT_DVI_ADPCM) {
        // A block that straddled two reads would decode as two broken blocks.
        const uint32_t align = sourceBlockAlign(state, srcFormat);
        if (align == 0 || align > blockSize) return SMPCONV_ERR_UNKNOWN_TYPE;
        blockSize -= blockSize % align;
    }
    blockSize -= blockSize % sourceUnit(*src);

    const bool capped = limitOutput && !isAdpcm(dstFormat);
    uint32_t room = toDestUnits(dst->dwDataLength, *src, *dst);
    // A type's own data writer needs the length the header announced (VOC: where its continuation
    // blocks go), which only a capped output keeps to.
    const TypeEntry *dstEntry = typeEntry(dst->wFileType);
    const DataWriter writeData = capped && dstEntry ? dstEntry->writeData : nullptr;
    const uint32_t announced = room;
    PendingOutput output(reinterpret_cast<uint8_t *>(buffers.block.get()), dstFd, buffers,
                         writeData, *dst, announced, written);

    std::unique_ptr<AdpcmBlocker> blocker;
    if (dstFormat == SMP_FMT_MS_ADPCM)
        blocker = std::make_unique<AdpcmBlocker>(state.msAdpcmEncode, reinterpret_cast<uint8_t *>(buffers.encoded.get()));

    auto emit = [&](const uint8_t *data, uint32_t n) {
        if (capped) {
            n = std::min(n, room);
            room -= n;
        }
        return output.add(data, n);
    };
    // Every way out but a failed write first writes what waits; a failed write there is the
    // result instead. A failed read keeps its reason.
    auto leave = [&](int16_t code, bool failedRead = false) {
        const int reason = errno;
        if (!output.flush()) return noteFailure(SMPCONV_ERR_WRITE);
        errno = reason;
        return failedRead ? noteFailure(code) : code;
    };

    uint32_t total = lengthGiven ? storedBytes(*src, dst->dwDataLength) : src->dwStoredLength;
    uint32_t request = std::min(total, blockSize);
    SourceBlocks source(state, srcFd, src, buffers.source.get(), total, blockSize);
    SMPCONVPROGRESSPROC progress = src->lpfnProgress;
    if (progress && !progress(0, static_cast<int32_t>(request ? total / request : 1))) return SMPCONV_ERR_CANCEL;

    while (total > 0) {
        errno = 0;
        const uint8_t *at = nullptr;
        const int32_t delivered = source.next(request, &at);
        if (delivered < 0) return leave(SMPCONV_ERR_READ, true);
        if (delivered == 0) break;
        int32_t n = delivered - delivered % static_cast<int32_t>(sourceUnit(*src));
        uint8_t *buf = output.block();
        if (dst->wBitsPerSample == 8) {
            std::memcpy(buf, at, static_cast<std::size_t>(n));
            n = blockTo8Bit(state, *src, n, buf);
            if (src->wChannels == 2 && dst->wChannels == 1) n = STEREOTOMONO8BIT(buf, n, mode);
            if (src->wChannels == 1 && dst->wChannels == 2) n = MONOTOSTEREO8BIT(buf, n, mode);
            n = BLOCKFROM8BIT(dst, n, buf);
        } else {
            n = blockTo16Bit(state, *src, at, n, buf, flags);
            if (src->wChannels == 2 && dst->wChannels == 1) n = STEREOTOMONO16BIT(buf, n, mode);
            if (src->wChannels == 1 && dst->wChannels == 2) n = MONOTOSTEREO16BIT(buf, n, mode);
            if (blocker) {
                const auto *samples = reinterpret_cast<const int16_t *>(buf);
                n = static_cast<int32_t>(blocker->add(samples, static_cast<std::size_t>(n) / 2));
                buf = reinterpret_cast<uint8_t *>(buffers.encoded.get());
            } else {
                n = blockFrom16Bit(state, *dst, n, buf);
            }
        }
        if (!emit(buf, static_cast<uint32_t>(n))) return noteFailure(SMPCONV_ERR_WRITE);
        total -= static_cast<uint32_t>(delivered);
        if (static_cast<uint32_t>(delivered) != request) break; // the source ended early
        request = std::min(total, blockSize);
        if (progress && !progress(1, static_cast<int32_t>(total))) return leave(SMPCONV_ERR_CANCEL);
    }
    if (blocker && !emit(reinterpret_cast<uint8_t *>(buffers.encoded.get()), blocker->finish()))
        return noteFailure(SMPCONV_ERR_WRITE);
    if (total || (capped && room >= frameSize(*dst))) return leave(SMPCONV_ERR_READ);
    return leave(SMPCONV_OK);
}

// What the type writes after the data (pad byte, terminator, trailer).
int16_t finishFile(const TypeEntry &entry, int fd, const SAMPLEFILEINFO &dst, const DataEnd &end) {
    return entry.finish ? entry.finish(fd, dst, end) : int16_t{SMPCONV_OK};
}

// Completes the destination from the source read and checks it, before anything is written:
// 0, or the code the conversion ends with.
int16_t prepareDestination(const SAMPLEFILEINFO &src, SAMPLEFILEINFO &dst) {
    if (!validShape(src) || !decodable(src.wDataFormat, src.wBitsPerSample)) return SMPCONV_ERR_UNKNOWN_TYPE;
    if (!dst.wBitsPerSample) dst.wBitsPerSample = src.wBitsPerSample;
    if (!dst.dwSampleRate) dst.dwSampleRate = src.dwSampleRate;
    if (!dst.wChannels) dst.wChannels = src.wChannels;
    if (!dst.dwDataLength) dst.dwDataLength = src.dwDataLength;
    // The data loop converts whole frames only, so a header may announce no more than those.
    dst.dwDataLength -= dst.dwDataLength % std::max<uint32_t>(frameSize(src), 1);
    if (dst.wDataFormat == SMP_FMT_DEFAULT) dst.wDataFormat = defaultDataFormat(dst.wFileType, dst.wBitsPerSample);

    if (int16_t r = checkDestination(dst)) return r;
    const TypeEntry *entry = typeEntry(dst.wFileType);
    if (!entry || (!entry->dataOnly && !entry->writer)) return SMPCONV_ERR_OPEN;
    // A destination the encoders cannot produce would be written empty and called a success.
    if (!validShape(dst) || !encodable(dst.wDataFormat, dst.wBitsPerSample)) return SMPCONV_ERR_UNKNOWN_TYPE;
    if (!entry->dataOnly && !storableRate(dst)) return SMPCONV_ERR_RATE;
    return SMPCONV_OK;
}

// The destination length (in its decoded units) of the data actually written.
uint32_t decodedLength(const SAMPLEFILEINFO &dst, uint32_t written, const CodecState &state) {
    switch (dst.wDataFormat) {
    case SMP_FMT_DIALOGIC_ADPCM:
    case SMP_FMT_YAMAHA_ADPCM: return clampLength(uint64_t{written} * 4);
    case SMP_FMT_MS_ADPCM: {
        const MsAdpcmFormat &f = state.msAdpcmEncode;
        return clampLength(msAdpcmFramesInData(f, written) * f.channels * 2);
    }
    default: return written;
    }
}

int16_t convert(int srcFd, SAMPLEFILEINFO *src, int dstFd, SAMPLEFILEINFO *dst, uint16_t flags,
                Buffers &buffers) {
    if (src->wFileType >= SMP_TYPE_COUNT) return SMPCONV_ERR_NO_WAVE;
    // The conversion's own codec state: a conversion run from this one's callbacks has its own.
    CodecState state;
    if (int16_t r = readSourceHeader(srcFd, src, flags, state)) return r;

    const bool lengthGiven = dst->dwDataLength != 0;
    if (int16_t r = prepareDestination(*src, *dst)) return r;
    const TypeEntry *entry = typeEntry(dst->wFileType);
    const bool dataOnly = entry->dataOnly;

    if (dst->wBitsPerSample == 8 && src->wDataFormat == SMP_FMT_ULAW) {
        if (int16_t r = mulawPrescan(srcFd, *src, reinterpret_cast<uint8_t *>(buffers.block.get()), state)) return r;
    }

    dst->dwDataLength = toDestUnits(dst->dwDataLength, *src, *dst);
    // Every writer's block layout; a writer that states it in its header (WAVE) sets this same one.
    if (dst->wDataFormat == SMP_FMT_MS_ADPCM) state.msAdpcmEncode = msAdpcmWriterFormat(dst->wChannels, dst->dwSampleRate);
    const long long headerAt = orvel::fileTell(dstFd);
    if (!dataOnly) {
        CodecScope scope(state);
        errno = 0;
        if (int16_t r = entry->writer(dstFd, dst)) return noteFailure(r);
    }
    const long long dataAt = orvel::fileTell(dstFd);
    dst->dwDataLength = toSourceUnits(dst->dwDataLength, *src, *dst);

    if (src->wDataFormat == SMP_FMT_DIALOGIC_ADPCM || dst->wDataFormat == SMP_FMT_DIALOGIC_ADPCM)
        state.dialogic = DialogicState{};

    DataEnd dataEnd;
    dataEnd.dataAt = dataAt;
    int16_t result = dataLoop(srcFd, src, dstFd, dst, flags, lengthGiven, true, &dataEnd.written, buffers, state);
    const uint32_t written = dataEnd.written;
    if (result == SMPCONV_OK) {
        errno = 0;
        result = noteFailure(finishFile(*entry, dstFd, *dst, dataEnd));
    } else if (result == SMPCONV_ERR_READ && !dataOnly && headerAt >= 0) {
        // The source ended early: what was converted stays, under a header that says how much
        // there is, so the file is whole (the caller still hears -12).
        SAMPLEFILEINFO corrected = *dst;
        errno = 0;
        corrected.dwDataLength = decodedLength(*dst, written, state);
        dataEnd.shortSource = true;
        CodecScope scope(state);
        const long long end = orvel::fileTell(dstFd);
        if (end < 0 || orvel::fileSeek(dstFd, headerAt) < 0 || entry->writer(dstFd, &corrected) != SMPCONV_OK ||
            orvel::fileSeek(dstFd, end) < 0 || finishFile(*entry, dstFd, corrected, dataEnd) != SMPCONV_OK)
            result = noteFailure(SMPCONV_ERR_WRITE);
    }

    dst->dwDataLength = toDestUnits(dst->dwDataLength, *src, *dst);
    dst->dwStoredLength = written;
    return result;
}

} // namespace
} // namespace smpconv

using namespace smpconv;

extern "C" {

int16_t QSCONVERTSAMPLEFD(int sourceFd, SAMPLEFILEINFO *source, int destFd, SAMPLEFILEINFO *dest, uint16_t reserved,
                          uint16_t flags) {
    return QSCONVERTSAMPLEFDWATCHED(sourceFd, source, destFd, dest, reserved, flags, nullptr, nullptr);
}

int16_t QSCONVERTSAMPLEFDWATCHED(int sourceFd, SAMPLEFILEINFO *source, int destFd, SAMPLEFILEINFO *dest, uint16_t,
                                 uint16_t flags, SMPCONVDATAPROC watcher, void *param) {
    if (!source || !dest) return SMPCONV_ERR_READ;
    Buffers buffers;
    if (!allocate(buffers)) return SMPCONV_ERR_MEMORY;
    buffers.watcher = watcher;
    buffers.watcherParam = param;
    t_systemError = 0;
    try {
        return convert(sourceFd, source, destFd, dest, flags, buffers);
    } catch (const std::bad_alloc &) {
        return SMPCONV_ERR_MEMORY;
    }
}

int16_t QSCONVERTSAMPLEFILE(const char *sourceName, SAMPLEFILEINFO *source, const char *destName,
                            SAMPLEFILEINFO *dest, uint16_t reserved, uint16_t flags) {
    orvel::FileHandle in = sourceName ? orvel::FileHandle::open(sourceName, orvel::OpenMode::Read) : orvel::FileHandle();
    if (!in) return SMPCONV_ERR_OPEN_FROM;
    orvel::FileHandle out = destName ? orvel::FileHandle::create(destName) : orvel::FileHandle();
    if (!out) return SMPCONV_ERR_OPEN_TO;
    return QSCONVERTSAMPLEFD(in.get(), source, out.get(), dest, reserved, flags);
}

int16_t QSCHECKCONVERSION(const SAMPLEFILEINFO *source, const SAMPLEFILEINFO *dest, uint64_t *outputBytes) {
    if (outputBytes) *outputBytes = 0;
    if (!source || !dest) return SMPCONV_ERR_READ;
    SAMPLEFILEINFO d = *dest;
    if (int16_t r = prepareDestination(*source, d)) return r;
    // Headers, pad bytes and trailers of every type fit in this.
    constexpr uint64_t kHeaderRoom = 4096;
    const uint64_t pcm = uint64_t{d.dwDataLength} * frameSize(d) / frameSize(*source);
    uint64_t data = pcm;
    switch (d.wDataFormat) {
    case SMP_FMT_DIALOGIC_ADPCM:
    case SMP_FMT_YAMAHA_ADPCM: data = pcm / 4 + 1; break;
    case SMP_FMT_MS_ADPCM:
        data = msAdpcmEncodedBytes(msAdpcmWriterFormat(d.wChannels, d.dwSampleRate), pcm / frameSize(d));
        break;
    default: break;
    }
    if (outputBytes) *outputBytes = data + kHeaderRoom;
    return SMPCONV_OK;
}

int16_t QSWRITESAMPLEDATA(int sourceFd, SAMPLEFILEINFO *source, int destFd, SAMPLEFILEINFO *dest, uint16_t,
                          uint16_t flags, int16_t lengthGiven, uint32_t *bytesWritten) {
    uint32_t ignored = 0;
    if (!bytesWritten) bytesWritten = &ignored;
    *bytesWritten = 0;
    if (!source || !dest) return SMPCONV_ERR_READ;
    Buffers buffers;
    if (!allocate(buffers)) return SMPCONV_ERR_MEMORY;
    t_systemError = 0;
    try {
        // Headers read through the exports left their formats in the current state.
        return dataLoop(sourceFd, source, destFd, dest, flags, lengthGiven != 0, dest->dwDataLength != 0,
                        bytesWritten, buffers, currentCodecState());
    } catch (const std::bad_alloc &) {
        return SMPCONV_ERR_MEMORY;
    }
}

int QSLASTSYSTEMERROR(void) { return t_systemError; }

// The first call for a type other than the last call's starts that type's block reader at the
// handle's position, which a header reader leaves at the data.
int32_t QSREADDATABLOCK(int fd, SAMPLEFILEINFO *info, int32_t count, void *buffer) {
    if (!info || !buffer || count <= 0) return 0;
    CodecState &state = currentCodecState();
    if (state.blocksType != info->wFileType) startBlockReader(fd, *info, state);
    return readDataBlock(state, fd, info, count, static_cast<uint8_t *>(buffer));
}

} // extern "C"
