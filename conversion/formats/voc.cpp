// Creative Labs VOC files: a 26-byte header, then typed blocks up to a terminator. The header
// reader walks every block to count the samples; the block reader streams them, 8-bit data as
// unsigned bytes (unpacking ADPCM blocks), the newer blocks' 16-bit, A-law and mu-law data as
// stored, and keeps its place across calls. The encoding of a file is that of its first sound
// block; later sound blocks in another one carry nothing we can join to it and are passed over.
#include <array>

#include "conversion/codecs/codecs.h"
#include "format_io.h"
#include "conversion/smpconv_internal.h"

using namespace orvel;
using namespace smpconv;

namespace {
constexpr std::size_t kVocHeader = 26;
constexpr char kVocText[] = "Creative Voice File\x1A";
constexpr std::size_t kVocTextLength = sizeof kVocText - 1;
constexpr uint16_t kVocVersion = 0x010A, kVocCheckSum = 0x1233;
constexpr uint16_t kNewSoundVersion = 0x0114; // the version that knows the newer sound block
constexpr uint32_t kMaxBlockLength = 0xFFFFFF;
constexpr uint32_t kExtendedAbove = 23000;
constexpr uint32_t kFirstBlockData = kMaxBlockLength - 2; // after the time constant and pack bytes
constexpr long long kBlockHeader = 4;

enum : uint8_t {
    kBlockEnd = 0, kBlockSound = 1, kBlockContinue = 2, kBlockSilence = 3, kBlockExtended = 8, kBlockNewSound = 9
};
constexpr std::size_t kNewSoundFields = 12; // rate, bits, channels, codec, reserved
constexpr uint16_t kCodec16Bit = 4;

// The encodings a sound block can hold, as the file's data format: 8-bit unsigned for plain and
// packed 8-bit data (which the block reader unpacks), or what the newer block states.
struct Encoding {
    uint16_t format = SMP_FMT_8BIT_UNSIGNED; // SMP_FMT_*, or kNoFormat when we cannot read it
    uint8_t pack = 0;                        // 0 plain, 1..3 Creative ADPCM
    uint32_t rate = 0;
    uint16_t channels = 1;
    bool same(const Encoding &o) const { return format == o.format; }
};

// A newer sound block's fields: rate, bits, channels and codec (0 plain 8-bit, 1..3 packed,
// 4 16-bit signed, 6 A-law, 7 mu-law).
Encoding readNewSound(const uint8_t b[kNewSoundFields]) {
    Encoding e;
    e.rate = getLE32(b);
    e.channels = b[5];
    const uint16_t codec = getLE16(b + 6);
    const uint8_t bits = b[4];
    if (codec == 0 && bits == 8) e.format = SMP_FMT_8BIT_UNSIGNED;
    else if (codec >= 1 && codec <= 3) e.format = SMP_FMT_8BIT_UNSIGNED, e.pack = static_cast<uint8_t>(codec);
    else if (codec == 4 && bits == 16) e.format = SMP_FMT_16BIT_SIGNED;
    else if (codec == 6) e.format = SMP_FMT_ALAW;
    else if (codec == 7) e.format = SMP_FMT_ULAW;
    else e.format = kNoFormat;
    if (e.channels != 1 && e.channels != 2) e.format = kNoFormat;
    return e;
}

// Bytes the block reader delivers per sample of a file's format.
unsigned deliveredBytes(uint16_t format) { return format == SMP_FMT_16BIT_SIGNED ? 2u : 1u; }

// The byte that stands for silence in it.
uint8_t silenceByte(uint16_t format) {
    switch (format) {
    case SMP_FMT_16BIT_SIGNED: return 0;
    case SMP_FMT_ALAW: return 0xD5;
    case SMP_FMT_ULAW: return 0xFF;
    default: return 128;
    }
}

// Samples in each packed byte for packs 1..3; 1 for plain 8-bit data, 0 for packs we cannot read.
unsigned samplesPerByte(uint8_t pack) { return pack <= 3 ? pack + 1u : 0u; }

// An extended block states rate, pack and channels for the sound block right after it.
struct Extended {
    bool pending = false;
    uint32_t rate = 0;
    uint8_t pack = 0;
    uint16_t channels = 1;
};

Extended readExtended(const uint8_t body[4]) {
    Extended e;
    e.pending = true;
    uint32_t divisor = 65536u - getLE16(body);
    e.channels = body[3] == 1 ? 2 : 1;
    e.rate = (e.channels == 2 ? 128000000u : 256000000u) / divisor;
    // The time constant cannot state 22050 exactly; these are its neighbours.
    if (e.rate >= 22051 && e.rate <= 22299) e.rate = 22050;
    e.pack = body[2];
    return e;
}

// One widespread writer puts its data in a newer sound block under the older version number and
// counts that block 8 bytes short: its block then ends 8 bytes before the terminator that is the
// file's last byte. Such a length is taken as the block really runs; the handle stays at the body.
uint32_t newSoundLength(int fd, uint32_t length) {
    const long long body = filePosition(fd), size = fileLength(fd);
    uint8_t version[2], last = 1;
    const bool shortCounted = body >= 0 && body + length + 8 + 1 == size && seekTo(fd, 22) &&
                              readExact(fd, version, 2) && getLE16(version) < kNewSoundVersion &&
                              seekTo(fd, size - 1) && readExact(fd, &last, 1) && last == kBlockEnd;
    seekTo(fd, body);
    return shortCounted ? length + 8 : length;
}

bool readBlockHeader(int fd, uint8_t &type, uint32_t &length) {
    uint8_t t;
    if (!readExact(fd, &t, 1)) return false;
    type = t;
    if (type == kBlockEnd) return true;
    uint8_t l[3];
    if (!readExact(fd, l, 3)) return false;
    length = getLE24(l);
    if (type == kBlockNewSound) length = newSoundLength(fd, length);
    return true;
}

// The block reader's place in the file and in the stream of samples.
struct VocReader {
    long long position = 0;   // next byte to read
    uint32_t left = 0;        // bytes of the current sound block still in the file
    uint8_t pack = 0;         // of the current sound block
    uint16_t channels = 1;
    uint32_t silenceLeft = 0; // bytes of silence still to deliver
    uint16_t format = SMP_FMT_8BIT_UNSIGNED; // the file's, from the header reader
    bool started = false;     // a sound block of the file's format has been entered
    Extended extended;
    VocUnpackState unpack;
    uint8_t packedByte = 0;   // a packed byte whose codes are partly delivered
    unsigned codesUsed = 0;   // of packedByte; 0 when none is pending
    bool referencePending = false; // a packed sound block's first byte is still to come
    bool ended = false;
};

uint8_t unpackCode(VocReader &r, unsigned index) {
    uint8_t b = r.packedByte;
    switch (r.pack) {
    case 1: return vocUnpack4(r.unpack, index == 0 ? b >> 4 : b & 0x0F);
    case 2:
        if (index == 0) return vocUnpack3(r.unpack, b >> 5);
        if (index == 1) return vocUnpack3(r.unpack, (b >> 2) & 7);
        return vocUnpack2of26(r.unpack, b & 3);
    default: return vocUnpack2(r.unpack, (b >> (6 - 2 * index)) & 3);
    }
}

// Delivers the remaining codes of the pending packed byte, as many as fit.
int32_t drainPackedByte(VocReader &r, uint8_t *out, int32_t room) {
    unsigned k = samplesPerByte(r.pack);
    int32_t n = 0;
    while (r.codesUsed < k && n < room) out[n++] = unpackCode(r, r.codesUsed++);
    if (r.codesUsed == k) r.codesUsed = 0;
    return n;
}

// Moves to the next block that has samples; false at the terminator or the end of the file.
bool nextBlock(int fd, VocReader &r) {
    for (;;) {
        uint8_t type = 0;
        uint32_t length = 0;
        if (!seekTo(fd, r.position) || !readBlockHeader(fd, type, length) || type == kBlockEnd) return false;
        long long body = r.position + 4;
        r.position = body + length;
        uint8_t b[4];
        switch (type) {
        case kBlockSound: {
            r.started = false;
            r.left = 0;
            if (length < 2 || !readExact(fd, b, 2)) break;
            r.pack = r.extended.pending ? r.extended.pack : b[1];
            r.channels = r.extended.pending ? r.extended.channels : 1;
            r.extended.pending = false;
            r.codesUsed = 0;
            if (r.format != SMP_FMT_8BIT_UNSIGNED) break;
            r.left = length - 2;
            r.position = body + 2;
            r.started = true;
            if (samplesPerByte(r.pack) == 0) {
                r.position += r.left;
                r.left = 0;
                break;
            }
            r.referencePending = r.pack != 0 && r.left > 0;
            return true;
        }
        case kBlockNewSound: {
            uint8_t f[kNewSoundFields];
            r.extended.pending = false;
            r.left = 0;
            r.started = false;
            if (length < kNewSoundFields || !readExact(fd, f, sizeof f)) break;
            const Encoding e = readNewSound(f);
            if (e.format != r.format) break;
            r.pack = e.pack;
            r.channels = e.channels;
            r.codesUsed = 0;
            r.left = length - static_cast<uint32_t>(kNewSoundFields);
            r.position = body + static_cast<long long>(kNewSoundFields);
            r.started = true;
            r.referencePending = r.pack != 0 && r.left > 0;
            return true;
        }
        case kBlockContinue:
            if (!r.started || samplesPerByte(r.pack) == 0) break;
            r.left = length;
            r.position = body;
            return true;
        case kBlockSilence:
            if (length < 3 || !readExact(fd, b, 3)) break;
            r.silenceLeft = (getLE16(b) + 1u) * r.channels * deliveredBytes(r.format);
            return true;
        case kBlockExtended:
            if (length >= 4 && readExact(fd, b, 4)) r.extended = readExtended(b);
            break;
        default: // markers, text and repeat loops carry no samples: a repeat plays once
            break;
        }
    }
}

// Reads packed bytes for up to room samples and unpacks them; a byte cut by room stays pending.
int32_t readPacked(int fd, VocReader &r, uint8_t *out, int32_t room) {
    unsigned k = samplesPerByte(r.pack);
    std::array<uint8_t, 4096> packed;
    int32_t n = 0;
    while (n < room && r.left > 0) {
        std::size_t want = std::min<std::size_t>({(room - n + k - 1) / k, r.left, packed.size()});
        std::size_t got = readUpTo(fd, packed.data(), want);
        r.position += static_cast<long long>(got);
        r.left -= static_cast<uint32_t>(got);
        for (std::size_t i = 0; i < got; ++i) {
            r.packedByte = packed[i];
            r.codesUsed = 0;
            n += drainPackedByte(r, out + n, room - n);
        }
        if (got < want) {
            r.left = 0;
            r.ended = true;
            break;
        }
    }
    return n;
}

int32_t readPlain(int fd, VocReader &r, uint8_t *out, int32_t room) {
    std::size_t want = std::min<std::size_t>(static_cast<std::size_t>(room), r.left);
    std::size_t got = readUpTo(fd, out, want);
    r.position += static_cast<long long>(got);
    r.left -= static_cast<uint32_t>(got);
    if (got < want) {
        r.left = 0;
        r.ended = true; // the file ends inside its own block
    }
    return static_cast<int32_t>(got);
}

// Samples a block of n data bytes holds, as the block reader will deliver them.
uint64_t samplesInBlock(uint32_t n, uint8_t pack, bool withReference) {
    unsigned k = samplesPerByte(pack);
    if (k <= 1) return k == 1 ? n : 0;
    if (!withReference) return uint64_t{n} * k;
    return n == 0 ? 0 : uint64_t{n - 1} * k + 1;
}
} // namespace

extern "C" int16_t QSREADVOCINFO(int fd, SAMPLEFILEINFO *info) {
    uint8_t h[kVocHeader];
    if (!seekTo(fd, 0)) return SMPCONV_ERR_SEEK;
    std::size_t got = readUpTo(fd, h, sizeof h);
    if (got < kVocTextLength || std::memcmp(h, kVocText, kVocTextLength) != 0) return SMPCONV_ERR_NO_VOC;
    if (got < kVocHeader) return SMPCONV_ERR_NO_HEADER;
    if (static_cast<uint16_t>(getLE16(h + 22) + getLE16(h + 24)) != kVocCheckSum) return SMPCONV_ERR_BAD_VOC_ID;
    uint16_t headerSize = getLE16(h + 20);
    if (!seekTo(fd, headerSize)) return SMPCONV_ERR_SEEK;

    bool haveSound = false, inSound = false;
    Encoding file;  // the first sound block's
    uint8_t currentPack = 0;
    uint16_t currentChannels = 1;
    uint64_t total = 0;   // bytes the block reader delivers from sound blocks
    uint64_t silence = 0; // samples of silence, delivered in the file's width
    Extended extended;
    // The first sound block sets the file's encoding; a later one counts when it has the same.
    auto enter = [&](const Encoding &e) {
        if (!haveSound) {
            haveSound = true;
            file = e;
        }
        inSound = e.format != kNoFormat && e.same(file);
        currentPack = e.pack;
        currentChannels = e.channels;
        return inSound;
    };
    for (;;) {
        long long at = filePosition(fd);
        uint8_t type = 0;
        uint32_t length = 0;
        if (!readBlockHeader(fd, type, length)) return SMPCONV_ERR_READ; // no terminator
        if (type == kBlockEnd) break;
        uint8_t b[4];
        switch (type) {
        case kBlockSound: {
            if (length < 2) break;
            if (!readExact(fd, b, 2)) return SMPCONV_ERR_READ;
            Encoding e;
            e.pack = extended.pending ? extended.pack : b[1];
            e.channels = extended.pending ? extended.channels : 1;
            e.rate = extended.pending ? extended.rate : 1000000u / (256u - b[0]);
            extended.pending = false;
            if (enter(e)) total += samplesInBlock(length - 2, currentPack, true);
            break;
        }
        case kBlockNewSound: {
            extended.pending = false;
            uint8_t f[kNewSoundFields];
            if (length < kNewSoundFields) {
                inSound = false;
                break;
            }
            if (!readExact(fd, f, sizeof f)) return SMPCONV_ERR_READ;
            if (enter(readNewSound(f)))
                total += file.format == SMP_FMT_8BIT_UNSIGNED
                             ? samplesInBlock(length - static_cast<uint32_t>(kNewSoundFields), currentPack, true)
                             : length - kNewSoundFields;
            break;
        }
        case kBlockContinue:
            if (inSound)
                total += file.format == SMP_FMT_8BIT_UNSIGNED ? samplesInBlock(length, currentPack, false) : length;
            break;
        case kBlockSilence:
            if (length < 3) break;
            if (!readExact(fd, b, 3)) return SMPCONV_ERR_READ;
            silence += (getLE16(b) + uint64_t{1}) * currentChannels;
            break;
        case kBlockExtended:
            if (length < 4) break;
            if (!readExact(fd, b, 4)) return SMPCONV_ERR_READ;
            extended = readExtended(b);
            break;
        default:
            break;
        }
        if (!seekTo(fd, at + 4 + length)) return SMPCONV_ERR_SEEK;
    }
    // A file of markers and silence alone states no rate to play it at.
    if (!haveSound) return SMPCONV_ERR_NO_DATA_IN_FILE;

    info->wFileType = SMP_TYPE_VOC;
    const unsigned delivered = deliveredBytes(file.format);
    total += silence * delivered;
    info->dwStoredLength = clampLength(total, file.channels * delivered);
    // A-law and mu-law bytes decode to 16-bit words.
    const bool companded = file.format == SMP_FMT_ALAW || file.format == SMP_FMT_ULAW;
    info->dwDataLength = companded ? clampLength(uint64_t{info->dwStoredLength} * 2, 2u * file.channels)
                                   : info->dwStoredLength;
    info->dwSampleRate = file.rate;
    info->wBitsPerSample = file.format == SMP_FMT_8BIT_UNSIGNED ? 8 : 16;
    info->wChannels = file.channels;
    info->wFormatTag = file.pack;
    static const uint16_t kFormatOfPack[] = {SMP_FMT_8BIT_UNSIGNED, SMP_FMT_VOC_4BIT, SMP_FMT_VOC_26BIT,
                                             SMP_FMT_VOC_2BIT};
    if (file.format == kNoFormat || file.pack > 3) return SMPCONV_ERR_UNKNOWN_TYPE;
    info->wDataFormat = file.format == SMP_FMT_8BIT_UNSIGNED ? kFormatOfPack[file.pack] : file.format;
    if (!seekTo(fd, headerSize)) return SMPCONV_ERR_SEEK;
    return SMPCONV_OK;
}

// 16-bit data goes in the newer sound block, which states the rate exactly; 8-bit data keeps the
// older blocks that every reader knows.
int16_t writeNewSoundHeader(int fd, const SAMPLEFILEINFO &info) {
    uint8_t h[kVocHeader + kBlockHeader + kNewSoundFields] = {};
    std::memcpy(h, kVocText, kVocTextLength);
    putLE16(h + 20, kVocHeader);
    putLE16(h + 22, kNewSoundVersion);
    putLE16(h + 24, static_cast<uint16_t>(kVocCheckSum - kNewSoundVersion));
    uint8_t *b = h + kVocHeader;
    b[0] = kBlockNewSound;
    const uint32_t firstLength = std::min(info.dwDataLength, vocBlocksOf(info).first);
    putLE24(b + 1, firstLength + static_cast<uint32_t>(kNewSoundFields));
    putLE32(b + 4, info.dwSampleRate);
    b[8] = 16;
    b[9] = static_cast<uint8_t>(info.wChannels);
    putLE16(b + 10, kCodec16Bit);
    return writeHeader(fd, h, sizeof h);
}

extern "C" int16_t QSWRITEVOCINFO(int fd, SAMPLEFILEINFO *info) {
    if (info->wChannels != 1 && info->wChannels != 2) return SMPCONV_ERR_UNKNOWN_TYPE;
    if (formatMatches(info, kNoFormat, SMP_FMT_16BIT_SIGNED))
        return storableRate(*info) ? writeNewSoundHeader(fd, *info) : int16_t{SMPCONV_ERR_RATE};
    if (!formatMatches(info, SMP_FMT_8BIT_UNSIGNED, kNoFormat)) return SMPCONV_ERR_UNKNOWN_TYPE;
    uint32_t rate = info->dwSampleRate;
    bool extended = info->wChannels == 2 || rate > kExtendedAbove;
    // The rate must survive its time constant, or the file would play at another one.
    uint32_t divisor = rate ? 1000000u / rate : 0;
    uint64_t extendedDivisor = rate ? 256000000u / (uint64_t{info->wChannels} * rate) : 0;
    if (extended ? extendedDivisor < 1 || extendedDivisor > 65536 : divisor < 1 || divisor > 256)
        return SMPCONV_ERR_RATE;
    // One sound block holds at most 2^24 - 1 bytes: a longer sound goes on in continuation
    // blocks, which the data writer puts in (vocWriteData).
    const uint32_t firstLength = std::min<uint32_t>(info->dwDataLength, kFirstBlockData);

    uint8_t h[kVocHeader + 8 + 6] = {};
    std::memcpy(h, kVocText, kVocTextLength);
    putLE16(h + 20, kVocHeader);
    putLE16(h + 22, kVocVersion);
    putLE16(h + 24, static_cast<uint16_t>(kVocCheckSum - kVocVersion));
    std::size_t at = kVocHeader;
    if (extended) {
        h[at] = kBlockExtended;
        putLE24(h + at + 1, 4);
        putLE16(h + at + 4, static_cast<uint16_t>(65536u - extendedDivisor));
        h[at + 6] = 0;
        h[at + 7] = static_cast<uint8_t>(info->wChannels - 1);
        at += 8;
    }
    h[at] = kBlockSound;
    putLE24(h + at + 1, firstLength + 2);
    h[at + 4] = static_cast<uint8_t>(0u - divisor);
    h[at + 5] = 0;
    at += 6;
    return writeHeader(fd, h, at);
}

smpconv::VocBlocks smpconv::vocBlocksOf(const SAMPLEFILEINFO &dest) {
    if (dest.wBitsPerSample != 16) return {kFirstBlockData, kMaxBlockLength};
    // Whole 16-bit stereo frames in every block, for readers that take each block by itself.
    constexpr uint32_t kFrame = 4;
    const uint32_t first = kMaxBlockLength - static_cast<uint32_t>(kNewSoundFields);
    return {first - first % kFrame, kMaxBlockLength - kMaxBlockLength % kFrame};
}

namespace {
// A conversion's reader of the sound, from the block after the header on.
class VocDataReader final : public smpconv::BlockReader {
public:
    explicit VocDataReader(long long position) { r_.position = position; }
    int32_t read(int fd, SAMPLEFILEINFO *info, int32_t count, uint8_t *buffer) override;

private:
    VocReader r_;
};

int32_t VocDataReader::read(int fd, SAMPLEFILEINFO *info, int32_t count, uint8_t *buffer) {
    VocReader &r = r_;
    int32_t n = 0;
    if (count <= 0 || r.position < 0 || !seekTo(fd, r.position)) return 0;
    // Packed 8-bit data is delivered unpacked, as plain 8-bit data.
    const uint16_t format = info->wDataFormat;
    r.format = format == SMP_FMT_VOC_4BIT || format == SMP_FMT_VOC_26BIT || format == SMP_FMT_VOC_2BIT
                   ? uint16_t{SMP_FMT_8BIT_UNSIGNED}
                   : format;
    while (n < count && !r.ended) {
        if (r.codesUsed != 0) {
            n += drainPackedByte(r, buffer + n, count - n);
        } else if (r.silenceLeft > 0) {
            uint32_t fill = std::min<uint32_t>(r.silenceLeft, static_cast<uint32_t>(count - n));
            std::memset(buffer + n, silenceByte(r.format), fill);
            r.silenceLeft -= fill;
            n += static_cast<int32_t>(fill);
        } else if (r.left > 0) {
            n += r.pack == 0 ? readPlain(fd, r, buffer + n, count - n) : readPacked(fd, r, buffer + n, count - n);
        } else {
            if (!nextBlock(fd, r) || !seekTo(fd, r.position)) {
                r.ended = true;
                break;
            }
            if (r.referencePending) {
                // A packed sound block opens with one plain sample that restarts the decoder.
                r.referencePending = false;
                uint8_t reference;
                if (!readExact(fd, &reference, 1)) {
                    r.ended = true;
                    break;
                }
                r.position += 1;
                r.left -= 1;
                r.unpack = VocUnpackState{reference, 1};
                buffer[n++] = reference;
            }
        }
    }
    return n;
}

} // namespace

smpconv::BlockReaderPtr smpconv::vocBlockReader(int fd, const SAMPLEFILEINFO &) {
    return BlockReaderPtr(new VocDataReader(filePosition(fd)));
}

int16_t smpconv::vocWriteData(int fd, const VocBlocks &blocks, const uint8_t *data, uint32_t count, uint64_t before,
                              uint64_t total) {
    while (count > 0) {
        // The first block holds blocks.first bytes, each continuation blocks.next.
        uint64_t blockEnd = blocks.first;
        if (before >= blocks.first) {
            const uint64_t into = (before - blocks.first) % blocks.next;
            blockEnd = before - into + blocks.next;
            if (into == 0) {
                uint8_t h[kBlockHeader];
                h[0] = kBlockContinue;
                putLE24(h + 1, static_cast<uint32_t>(std::min<uint64_t>(blocks.next, total > before ? total - before : 0)));
                if (!writeExact(fd, h, sizeof h)) return SMPCONV_ERR_WRITE;
            }
        }
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, blockEnd - before));
        if (!writeExact(fd, data, n)) return SMPCONV_ERR_WRITE;
        data += n;
        count -= n;
        before += n;
    }
    return SMPCONV_OK;
}

int16_t smpconv::vocWriteDestData(int fd, const SAMPLEFILEINFO &dest, const uint8_t *data, uint32_t count,
                                  uint64_t before, uint64_t total) {
    return vocWriteData(fd, vocBlocksOf(dest), data, count, before, total);
}

// A short sound's last continuation block says how much it holds; the terminator block ends the file.
int16_t smpconv::vocFinish(int fd, const SAMPLEFILEINFO &dest, const DataEnd &end) {
    if (end.shortSource && vocEndData(fd, vocBlocksOf(dest), end.dataAt, end.written) != SMPCONV_OK)
        return SMPCONV_ERR_WRITE;
    static const uint8_t kTerminator = 0;
    return writeExact(fd, &kTerminator, 1) ? SMPCONV_OK : SMPCONV_ERR_WRITE;
}

long long smpconv::vocContinuationAt(const VocBlocks &blocks, long long dataStart, uint64_t offset) {
    if (offset < blocks.first) return -1;
    const uint64_t block = (offset - blocks.first) / blocks.next; // 0 for the first continuation
    return dataStart + static_cast<long long>(blocks.first + block * blocks.next) +
           static_cast<long long>(block) * kBlockHeader;
}

int16_t smpconv::vocEndData(int fd, const VocBlocks &blocks, long long dataStart, uint64_t written) {
    if (written <= blocks.first) return SMPCONV_OK; // the first block's header is rewritten whole
    const long long at = vocContinuationAt(blocks, dataStart, written - 1);
    const uint64_t blockStart = blocks.first + (written - 1 - blocks.first) / blocks.next * blocks.next;
    uint8_t length[3];
    putLE24(length, static_cast<uint32_t>(written - blockStart));
    const long long end = filePosition(fd);
    if (end < 0 || !seekTo(fd, at + 1) || !writeExact(fd, length, sizeof length) || !seekTo(fd, end))
        return SMPCONV_ERR_WRITE;
    return SMPCONV_OK;
}
