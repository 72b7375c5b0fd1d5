// The temporary-file sample store: the data file of each document, the clipboard file, and the
// block operations that reshape them through the document's one buffer.
#include <algorithm>
#include <bit>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <unistd.h>
#include <vector>

#include "catalogue.h"
#include "platform/endian.h"
#include "platform/profile.h"
#include "smpconv.h"
#include "store_internal.h"
#include "ui_hooks.h"

namespace fs = std::filesystem;

namespace orvel::support {
namespace {

constexpr const char *kSettingsFile = "QSSOUND.INI";
constexpr const char *kClipName = "ORVELCUT.TMP";

bool exists(const std::string &path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool linkExists(const std::string &path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::string dataName(const std::string &dir, unsigned n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "ORVEL%03u.TMP", n);
    return dir + buf;
}

std::string undoName(const std::string &dir, unsigned n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "OUNDO%03u.TMP", n);
    return dir + buf;
}

std::string chooseTmpDir(const char *section) {
    return chooseTmpDirFrom(getPrivateProfileString(section ? section : "Orvel 2.0", "TmpDir", "", kSettingsFile, 255));
}

void copyName(char (&field)[ORVEL_FILE_NAME_SIZE], const std::string &value) {
    std::snprintf(field, sizeof field, "%s", value.c_str());
}

void setRecord(ReopenRecord &record, const std::string &path, bool found) {
    std::snprintf(record.pathName, sizeof record.pathName, "%s", path.c_str());
    record.exists = found ? 1 : 0;
    record.errorCode = 0;
}

void postToFrame(const SampleDocument *doc, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (doc->frameWindow == 0) return;
    if (auto post = uiHooks().postMessage) post(doc->frameWindow, msg, wParam, lParam);
}

void showStoreError(int16_t code) {
    if (code != ORVEL_OK && code != ORVEL_CANCELLED) showMessage(storeMessageId(code), ORVEL_MB_ICONSTOP);
}

int32_t blocksOf(long long bytes, const SampleDocument *doc) { return static_cast<int32_t>(bytes / doc->cacheSize); }

// Windows' MulDiv: x * y / z with a 64-bit intermediate, rounded half away from zero.
int32_t mulDiv(int32_t x, int32_t y, int32_t z) {
    if (z == 0) return -1;
    long long p = static_cast<long long>(x) * y;
    long long half = (z < 0 ? -static_cast<long long>(z) : z) / 2;
    return static_cast<int32_t>(((p < 0) != (z < 0)) ? (p - half) / z : (p + half) / z);
}

int16_t sat(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

int16_t wordAt(const uint8_t *buf, std::size_t i) { return static_cast<int16_t>(getLE16(buf + 2 * i)); }
void setWordAt(uint8_t *buf, std::size_t i, int32_t v) { putLE16(buf + 2 * i, static_cast<uint16_t>(v)); }

// Converts a block of clip words in place; returns the new byte count.
long convertBlock(uint8_t *buf, long bytes, int16_t conversion) {
    switch (conversion) {
    case ORVEL_CONV_MONO_TO_BOTH:
    case ORVEL_CONV_MONO_TO_LEFT:
    case ORVEL_CONV_MONO_TO_RIGHT:
        return MONOTOSTEREO16BIT(buf, static_cast<int32_t>(bytes), static_cast<uint16_t>(conversion - 1));
    case ORVEL_CONV_STEREO_TO_AVERAGE:
    case ORVEL_CONV_STEREO_TO_LEFT:
    case ORVEL_CONV_STEREO_TO_RIGHT:
        return STEREOTOMONO16BIT(buf, static_cast<int32_t>(bytes), static_cast<uint16_t>(conversion - 4));
    case ORVEL_CONV_ZERO_RIGHT:
    case ORVEL_CONV_ZERO_LEFT:
        for (long i = conversion == ORVEL_CONV_ZERO_RIGHT ? 1 : 0; i < bytes / 2; i += 2) setWordAt(buf, i, 0);
        return bytes;
    default: return bytes;
    }
}

// Whether a conversion fits the clip's and the document's channel counts.
bool conversionFits(uint16_t clipChannels, uint16_t docChannels, int16_t conversion) {
    if (clipChannels == 1 && docChannels == 2) return conversion >= 1 && conversion <= 3;
    if (clipChannels == 2 && docChannels == 1) return conversion >= 4 && conversion <= 6;
    if (clipChannels == 2) return conversion == 0 || conversion == 7 || conversion == 8;
    return clipChannels == 1 && conversion == 0;
}

// The cross-fade gains: a rises from 1 and b falls from J, one step every S frames.
struct FadeRamp {
    int32_t steps = 1, framesPerStep = 1, a = 1, b = 1, counter = 0;
    FadeRamp(long long fadeFrames) {
        steps = fadeFrames >= 2048 ? 2048 : fadeFrames >= 1024 ? 1024 : fadeFrames >= 512 ? 512 : static_cast<int32_t>(fadeFrames);
        steps = std::max(steps, 1); // a fade of no frames still needs a divisor
        framesPerStep = std::max<int32_t>(static_cast<int32_t>(fadeFrames / steps), 1);
        b = steps;
    }
    void advance() {
        if (++counter == framesPerStep) {
            counter = 0;
            a = std::min(a + 1, steps);
            b = std::max(b - 1, 0);
        }
    }
};

// Combines clip words (in buf) with the existing words e, per mode.
void combine(uint8_t *buf, const uint8_t *e, long bytes, int16_t mode, int16_t conversion, uint16_t channels, FadeRamp &ramp) {
    long words = bytes / 2;
    switch (mode) {
    case ORVEL_MIX:
        if constexpr (std::endian::native == std::endian::little) {
            // The words lie as the host keeps them: a loop the compiler turns into vector code.
            for (long i = 0; i < words; ++i) {
                int16_t x, y;
                std::memcpy(&x, buf + 2 * i, 2);
                std::memcpy(&y, e + 2 * i, 2);
                int16_t r = sat(x + y);
                std::memcpy(buf + 2 * i, &r, 2);
            }
        } else {
            for (long i = 0; i < words; ++i) setWordAt(buf, i, sat(wordAt(buf, i) + wordAt(e, i)));
        }
        break;
    case ORVEL_REPLACE:
        if (conversion == ORVEL_CONV_MONO_TO_LEFT || conversion == ORVEL_CONV_MONO_TO_RIGHT) {
            // Only the receiving channel is replaced: its existing words count as 0, the other
            // channel's words are added to the clip's zeros, so they stay.
            long receiving = conversion == ORVEL_CONV_MONO_TO_LEFT ? 0 : 1;
            for (long i = 0; i < words; ++i) {
                int32_t existing = (i % 2 == receiving) ? 0 : wordAt(e, i);
                setWordAt(buf, i, sat(wordAt(buf, i) + existing));
            }
        }
        break;
    case ORVEL_FADE_IN:
    case ORVEL_FADE_OUT:
        for (long f = 0; f + channels <= words; f += channels) {
            for (long c = 0; c < channels; ++c) {
                int32_t clip = wordAt(buf, f + c), old = wordAt(e, f + c);
                int32_t out = mode == ORVEL_FADE_IN
                                  ? mulDiv(clip, ramp.a, ramp.steps) + mulDiv(old, ramp.b, ramp.steps)
                                  : mulDiv(old, ramp.a, ramp.steps) + mulDiv(clip, ramp.b, ramp.steps);
                setWordAt(buf, f + c, sat(out));
            }
            ramp.advance();
        }
        break;
    case ORVEL_ENVELOPE:
        for (long i = 0; i < words; ++i) {
            int32_t m = wordAt(e, i);
            m = m == -32768 ? 32767 : (m < 0 ? -m : m);
            setWordAt(buf, i, mulDiv(wordAt(buf, i), m, 32767));
        }
        break;
    default: break;
    }
}

// Moves length bytes at from up to to (to > from), last block first, so that nothing is
// overwritten before it was read. Leaves in *done how many bytes at the top have been moved.
int16_t moveUp(SampleDocument *doc, int fd, long long from, long long to, long long length, const Progress &progress,
               long long *done) {
    uint8_t *buf = doc->cacheBuffer;
    long long src = from + length, dst = to + length;
    *done = 0;
    while (length > 0) {
        long long chunk = std::min<long long>(doc->cacheSize, length);
        if (!progress.block(static_cast<int32_t>(length))) return ORVEL_CANCELLED;
        src -= chunk;
        dst -= chunk;
        if (!readAt(fd, src, buf, static_cast<std::size_t>(chunk))) return ORVEL_ERR_DATA_READ;
        if (!writeAt(fd, dst, buf, static_cast<std::size_t>(chunk))) return ORVEL_ERR_DATA_WRITE;
        peaksWritten(doc, dst, buf, chunk);
        *done += chunk;
        length -= chunk;
    }
    return ORVEL_OK;
}

// Writes zeros over bytes [from, to) of the data file, as far as it goes.
void zeroRange(SampleDocument *doc, int fd, long long from, long long to) {
    peaksChanged(doc, from / 2, (to + 1) / 2);
    std::fill_n(doc->cacheBuffer, doc->cacheSize, 0);
    while (from < to) {
        long long n = std::min<long long>(doc->cacheSize, to - from);
        if (!writeAt(fd, from, doc->cacheBuffer, static_cast<std::size_t>(n))) return;
        from += n;
    }
}

int16_t addBlanks(SampleDocument *doc, int32_t count, const Progress &progress) {
    if (count < 0) return kErrRange;
    FileHandle fd = openData(doc);
    if (!fd) return ORVEL_ERR_DATA_OPEN;
    if (!writeBackCache(doc, fd.get())) return ORVEL_ERR_DATA_WRITE;
    long long bytes = 2LL * count;
    long long at = 2LL * doc->sampleWords;
    int16_t result = ORVEL_OK;
    std::fill_n(doc->cacheBuffer, std::min<long long>(doc->cacheSize, bytes), 0);
    if (!progress.start(blocksOf(bytes, doc))) result = ORVEL_CANCELLED;
    while (result == ORVEL_OK && bytes > 0) {
        long long chunk = std::min<long long>(doc->cacheSize, bytes);
        if (!progress.block(static_cast<int32_t>(bytes))) result = ORVEL_CANCELLED;
        else if (!writeAt(fd.get(), at, doc->cacheBuffer, static_cast<std::size_t>(chunk))) result = ORVEL_ERR_DATA_WRITE;
        else peaksWritten(doc, at, doc->cacheBuffer, chunk);
        at += chunk;
        bytes -= chunk;
    }
    if (result == ORVEL_OK) {
        doc->sampleWords += static_cast<uint32_t>(count);
        doc->frames += static_cast<uint32_t>(count) / doc->channels;
    } else {
        // Give back what a full disk or a cancel left past the sound.
        fileTruncate(fd.get(), std::max<long long>(2LL * doc->sampleWords, 1));
    }
    fd.reset();
    refillCache(doc);
    return result;
}

} // namespace

// ---- File layer ----

IoFaults &ioFaults() {
    static IoFaults faults;
    return faults;
}

namespace {
std::size_t allowed(long long budget, std::size_t count) {
    return budget < 0 ? count : static_cast<std::size_t>(std::min<long long>(budget, static_cast<long long>(count)));
}
void spend(long long &budget, long n) {
    if (budget >= 0 && n > 0) budget -= n;
}
} // namespace

long storeRead(int fd, void *buffer, std::size_t count) {
    auto &f = ioFaults();
    long n = fileRead(fd, buffer, allowed(f.readBudget, count));
    spend(f.readBudget, n);
    return n;
}

namespace {
// Like a full disk: overwriting bytes a file already has always works; only growing the file
// takes room, of which the budget says how much is left.
std::size_t writableAt(int fd, long long offset, std::size_t count, long long *growth) {
    long long budget = ioFaults().writeBudget;
    *growth = 0;
    if (budget < 0) return count;
    long long size = fileSize(fd);
    long long end = offset + static_cast<long long>(count);
    *growth = std::max<long long>(0, end - std::max(size, offset));
    if (*growth <= budget) return count;
    long long room = std::max(size, offset) + budget - offset;
    *growth = budget;
    return static_cast<std::size_t>(std::max<long long>(room, 0));
}
} // namespace

long storeWrite(int fd, const void *buffer, std::size_t count) {
    long long growth = 0;
    std::size_t want = ioFaults().writeBudget < 0 ? count : writableAt(fd, fileTell(fd), count, &growth);
    long n = fileWrite(fd, buffer, want);
    if (ioFaults().writeBudget >= 0 && n > 0) ioFaults().writeBudget -= growth;
    return n;
}

bool readAt(int fd, long long offset, void *buffer, std::size_t count) {
    auto &f = ioFaults();
    std::size_t want = allowed(f.readBudget, count);
    std::size_t done = 0;
    auto *p = static_cast<uint8_t *>(buffer);
    while (done < want) {
        ssize_t n = ::pread(fd, p + done, want - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    spend(f.readBudget, static_cast<long>(done));
    return done == count;
}

namespace {
// pwrite until count bytes are out or the disk refuses more; returns the bytes written.
std::size_t writeAllAt(int fd, long long offset, const void *buffer, std::size_t count) {
    long long growth = 0;
    std::size_t want = writableAt(fd, offset, count, &growth);
    std::size_t done = 0;
    auto *p = static_cast<const uint8_t *>(buffer);
    while (done < want) {
        ssize_t n = ::pwrite(fd, p + done, want - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (ioFaults().writeBudget >= 0 && done > 0) ioFaults().writeBudget -= growth;
    return done;
}
} // namespace

bool writeAt(int fd, long long offset, const void *buffer, std::size_t count) {
    return writeAllAt(fd, offset, buffer, count) == count;
}

FileHandle openData(const SampleDocument *doc) { return openWorkingFile(doc->dataFileName, OpenMode::ReadWrite); }

// ---- Cache ----

bool writeBackCache(SampleDocument *doc, int fd) {
    if (!doc->cacheDirty) return true;
    // Single words were changed in the cache: its blocks are summarized again when next asked for.
    peaksChanged(doc, doc->cacheStart / 2, (static_cast<long long>(doc->cacheStart) + doc->cacheSize) / 2);
    // The whole buffer goes back, but on a full disk it is enough that the sound's own words
    // arrived: bytes past the sound carry no meaning.
    long long needed = std::clamp<long long>(2LL * doc->sampleWords - doc->cacheStart, 0, doc->cacheSize);
    if (static_cast<long long>(writeAllAt(fd, doc->cacheStart, doc->cacheBuffer, doc->cacheSize)) < needed) return false;
    doc->cacheDirty = 0;
    return true;
}

bool loadCache(SampleDocument *doc, int fd, long long offset) {
    if (!writeBackCache(doc, fd)) return false;
    long long start = offset & ~3LL;
    auto &f = ioFaults();
    // A short read at the end of the file leaves the rest of the buffer as it was.
    ssize_t n = ::pread(fd, doc->cacheBuffer, allowed(f.readBudget, doc->cacheSize), start);
    if (n < 0) return false;
    spend(f.readBudget, static_cast<long>(n));
    doc->cacheStart = static_cast<int32_t>(start);
    doc->cacheEnd = static_cast<int32_t>(start + doc->cacheSize - 1);
    return true;
}

void refillCache(SampleDocument *doc) {
    // Every bulk operation writes a dirty cache back before it uses the buffer; a cache still
    // dirty here was never touched and keeps its words.
    if (doc->cacheDirty) return;
    doc->cacheStart = 0;
    doc->cacheEnd = -1; // holds nothing until the read succeeds
    ReadSampleWord(doc, 0, 0, 1);
    // Every change of length or shape ends here: the description beside the data file follows.
    writeWorkInfo(doc);
}

int16_t moveDown(SampleDocument *doc, int fd, long long from, long long to, long long length, const Progress &progress) {
    uint8_t *buf = doc->cacheBuffer;
    while (length > 0) {
        long long chunk = std::min<long long>(doc->cacheSize, length);
        if (!progress.block(static_cast<int32_t>(length))) return ORVEL_CANCELLED;
        if (!readAt(fd, from, buf, static_cast<std::size_t>(chunk))) return ORVEL_ERR_DATA_READ;
        if (!writeAt(fd, to, buf, static_cast<std::size_t>(chunk))) return ORVEL_ERR_DATA_WRITE;
        peaksWritten(doc, to, buf, chunk);
        from += chunk;
        to += chunk;
        length -= chunk;
    }
    return ORVEL_OK;
}

uint16_t storeMessageId(int16_t code) {
    switch (code) {
    case ORVEL_OK:
    case ORVEL_CANCELLED: return 0;
    case ORVEL_ERR_DATA_WRITE: return ORVEL_MSG_DATA_WRITE;
    case ORVEL_ERR_DATA_READ: return ORVEL_MSG_DATA_READ;
    case ORVEL_ERR_CLIP_WRITE: return ORVEL_MSG_CLIP_WRITE;
    case ORVEL_ERR_CLIP_READ: return ORVEL_MSG_CLIP_READ;
    case ORVEL_ERR_DATA_OPEN: return ORVEL_MSG_TEMP_OPEN;
    case ORVEL_ERR_CLIP_OPEN: return ORVEL_MSG_CLIP_OPEN;
    default: return ORVEL_MSG_FILE_UNKNOWN;
    }
}

// ---- Operations ----

int16_t growFile(SampleDocument *doc, int fd, long long length, const Progress &progress) {
    long long size = fileSize(fd);
    if (size < 0) return ORVEL_ERR_DATA_WRITE;
    if (size >= length) return ORVEL_OK;
    long long missing = length - size;
    int16_t result = ORVEL_OK;
    if (!progress.start(blocksOf(missing, doc))) result = ORVEL_CANCELLED;
    long long at = size;
    while (result == ORVEL_OK && missing > 0) {
        long long chunk = std::min<long long>(doc->cacheSize, missing);
        // The added bytes' content does not matter: whatever the buffer holds goes out.
        if (!progress.block(static_cast<int32_t>(missing))) result = ORVEL_CANCELLED;
        else if (!writeAt(fd, at, doc->cacheBuffer, static_cast<std::size_t>(chunk))) result = ORVEL_ERR_DATA_WRITE;
        else peaksWritten(doc, at, doc->cacheBuffer, chunk); // past the end now, but a length may reach it later
        at += chunk;
        missing -= chunk;
    }
    // A file grown only part of the way on a full disk gives its space back.
    if (result != ORVEL_OK) fileTruncate(fd, size);
    return result;
}

int16_t insertSpace(SampleDocument *doc, int32_t position, int32_t count, Progress progress) {
    if (position < 0 || count < 0 || static_cast<uint32_t>(position) > doc->sampleWords) return kErrRange;
    FileHandle fd = openData(doc);
    if (!fd) return ORVEL_ERR_DATA_OPEN;
    if (!writeBackCache(doc, fd.get())) return ORVEL_ERR_DATA_WRITE;
    long long words = doc->sampleWords;
    // The tail moves: its blocks are summarized as they pass, the gap is unknown.
    peaksChanged(doc, position, -1);
    int16_t result = growFile(doc, fd.get(), 2 * (words + count), progress);
    if (result == ORVEL_OK) {
        long long tail = 2 * (words - position);
        long long moved = 0;
        if (!progress.start(blocksOf(tail, doc))) result = ORVEL_CANCELLED;
        else result = moveUp(doc, fd.get(), 2LL * position, 2LL * (position + count), tail, progress, &moved);
        if (result != ORVEL_OK && moved > 0) {
            // Stopped halfway: put the moved top of the tail back, so the sound is as it was.
            long long top = 2 * (words + count) - moved;
            moveDown(doc, fd.get(), top, top - 2LL * count, moved, Progress{});
        }
    }
    if (result == ORVEL_OK) {
        doc->sampleWords += static_cast<uint32_t>(count);
        doc->frames += static_cast<uint32_t>(count) / doc->channels;
    }
    fd.reset();
    refillCache(doc);
    return result;
}

namespace {

// Writes words [s, s + n) of the data file as the clip, into a new file that replaces the
// clipboard file only once it is complete, so a full disk or a cancel keeps the old clip.
int16_t writeClip(SampleDocument *doc, int dataFd, long long s, long long n, int16_t mode, const Progress &progress) {
    std::string temp = std::string(doc->cutFileName) + ".XXXXXX";
    int raw = ::mkstemp(temp.data());
    if (raw < 0) return ORVEL_ERR_CLIP_OPEN;
    FileHandle clip(raw);
    bool oneChannel = mode == ORVEL_COPY_LEFT || mode == ORVEL_COPY_RIGHT;

    SampleDocument header = *doc;
    header.sampleWords = static_cast<uint32_t>(n);
    header.frames = static_cast<uint32_t>(n / doc->channels);
    if (oneChannel) {
        header.channels = 1;
        header.sampleWords = header.frames;
    }
    uint8_t image[ORVEL_CLIP_HEADER_SIZE];
    orvelClipHeaderWrite(&header, image);

    int16_t result = ORVEL_OK;
    if (storeWrite(clip.get(), image, sizeof image) != static_cast<long>(sizeof image)) result = ORVEL_ERR_CLIP_WRITE;
    long long bytes = 2 * n;
    long long at = 2 * s;
    if (result == ORVEL_OK && !progress.start(blocksOf(bytes, doc))) result = ORVEL_CANCELLED;
    while (result == ORVEL_OK && bytes > 0) {
        long long chunk = std::min<long long>(doc->cacheSize, bytes);
        if (!progress.block(static_cast<int32_t>(bytes))) {
            result = ORVEL_CANCELLED;
            break;
        }
        if (!readAt(dataFd, at, doc->cacheBuffer, static_cast<std::size_t>(chunk))) {
            result = ORVEL_ERR_DATA_READ;
            break;
        }
        long out = static_cast<long>(chunk);
        if (oneChannel) out = STEREOTOMONO16BIT(doc->cacheBuffer, out, mode == ORVEL_COPY_LEFT ? 1 : 2);
        if (storeWrite(clip.get(), doc->cacheBuffer, static_cast<std::size_t>(out)) != out) result = ORVEL_ERR_CLIP_WRITE;
        at += chunk;
        bytes -= chunk;
    }
    clip.reset();
    if (result == ORVEL_OK && ::rename(temp.c_str(), doc->cutFileName) != 0) result = ORVEL_ERR_CLIP_WRITE;
    if (result != ORVEL_OK) ::unlink(temp.c_str());
    else setRecord(doc->cutFileRef, doc->cutFileName, true);
    return result;
}

} // namespace

namespace {

int16_t cutRangeQuietly(SampleDocument *doc, int32_t start, int32_t end, int16_t mode, Progress progress, bool *changed) {
    if (mode < ORVEL_CUT || mode > ORVEL_COPY_RIGHT || start < 0 || end < start ||
        static_cast<uint32_t>(end) >= doc->frames ||
        ((mode == ORVEL_COPY_LEFT || mode == ORVEL_COPY_RIGHT) && doc->channels != 2))
        return kErrRange;
    long long channels = doc->channels;
    long long n = (static_cast<long long>(end) - start + 1) * channels;
    long long s = static_cast<long long>(start) * channels;
    FileHandle fd = openData(doc);
    if (!fd) return ORVEL_ERR_DATA_OPEN;
    if (!writeBackCache(doc, fd.get())) return ORVEL_ERR_DATA_WRITE;

    int16_t result = ORVEL_OK;
    bool writesClip = mode == ORVEL_CUT || mode == ORVEL_COPY || mode == ORVEL_COPY_LEFT || mode == ORVEL_COPY_RIGHT;
    if (writesClip) {
        result = writeClip(doc, fd.get(), s, n, mode, progress);
        if (result == ORVEL_OK) postToFrame(doc, ORVEL_WM_CLIP_WRITTEN, 1, 0);
    }
    bool removes = mode == ORVEL_CUT || mode == ORVEL_DELETE || mode == ORVEL_CROP;
    if (result == ORVEL_OK && removes) {
        long long words = doc->sampleWords;
        long long from = mode == ORVEL_CROP ? 2 * s : 2 * (s + n);
        long long to = mode == ORVEL_CROP ? 0 : 2 * s;
        long long length = mode == ORVEL_CROP ? 2 * n : 2 * (words - s - n);
        if (!progress.start(blocksOf(length, doc))) {
            result = ORVEL_CANCELLED;
        } else {
            // Once words have been moved over the range it cannot be put back: the move runs to
            // its end even when Cancel is pressed, so the sound is never left half-moved.
            progress.cancellable = false;
            *changed = true;
            peaksChanged(doc, to / 2, -1);
            result = moveDown(doc, fd.get(), from, to, length, progress);
        }
        if (result == ORVEL_OK) {
            if (mode == ORVEL_CROP) {
                doc->sampleWords = static_cast<uint32_t>(n);
                doc->frames = static_cast<uint32_t>(n / channels);
            } else {
                doc->sampleWords -= static_cast<uint32_t>(n);
                doc->frames -= static_cast<uint32_t>(n / channels);
            }
        }
    }
    fd.reset();
    refillCache(doc);
    return result;
}

} // namespace

int16_t cutRange(SampleDocument *doc, int32_t start, int32_t end, int16_t mode, Progress progress, bool *changed) {
    bool moved = false;
    int16_t result = cutRangeQuietly(doc, start, end, mode, progress, &moved);
    if (changed) *changed = moved;
    showStoreError(result);
    return result;
}

} // namespace orvel::support

using namespace orvel;
using namespace orvel::support;

extern "C" {

ORVEL_EXPORT int16_t ReadSampleWord(SampleDocument *doc, int32_t index, int16_t channel, int16_t force) {
    if (!doc || !doc->cacheBuffer || index < 0) return 0;
    long long word = doc->channels == 2 ? 2LL * index + channel : index;
    long long b = 2 * word;
    if (b < doc->cacheStart || b > doc->cacheEnd || force) {
        FileHandle fd = openData(doc);
        if (!fd || !loadCache(doc, fd.get(), b)) return 0;
    }
    return static_cast<int16_t>(getLE16(doc->cacheBuffer + (b - doc->cacheStart)));
}

ORVEL_EXPORT void WriteSampleWord(SampleDocument *doc, int32_t index, int16_t channel, int16_t value) {
    if (!doc || !doc->cacheBuffer || index < 0) return;
    long long word = doc->channels == 2 ? 2LL * index + channel : index;
    long long b = 2 * word;
    if (b < doc->cacheStart || b > doc->cacheEnd) {
        FileHandle fd = openData(doc);
        if (!fd || !loadCache(doc, fd.get(), b)) return;
    }
    putLE16(doc->cacheBuffer + (b - doc->cacheStart), static_cast<uint16_t>(value));
    doc->cacheDirty = 1;
}

ORVEL_EXPORT void FlushSampleCache(SampleDocument *doc) {
    if (!doc || !doc->cacheDirty) return;
    FileHandle fd = openData(doc);
    if (fd) writeBackCache(doc, fd.get());
}

ORVEL_EXPORT int16_t MAKETMPNAMES(uintptr_t instance, SampleDocument *doc, const char *section) {
    std::string dir = chooseTmpDir(section);
    if (dir.empty()) {
        showMessage(ORVEL_MSG_TEMP_CREATE, ORVEL_MB_OK);
        return -1;
    }
    copyName(doc->cutFileName, dir);
    // The first free number; creating exclusively keeps two copies starting at once apart, and
    // never writes through a link someone planted under the name.
    FileHandle data;
    std::string dataPath, undoPath;
    for (unsigned n = 0;; ++n) {
        dataPath = dataName(dir, n);
        undoPath = undoName(dir, n);
        // A name taken by anything, a dangling link included, is skipped.
        if (linkExists(dataPath) || linkExists(undoPath)) continue;
        int fd = createWorkingFile(dataPath);
        if (fd < 0 && errno == EEXIST) continue;
        data.reset(fd);
        break;
    }
    copyName(doc->dataFileName, dataPath);
    copyName(doc->undoFileName, undoPath);
    const uint8_t marker = 0;
    if (!data || fileWrite(data.get(), &marker, 1) != 1) {
        data.reset();
        ::unlink(dataPath.c_str());
        showMessage(ORVEL_MSG_TEMP_CREATE, ORVEL_MB_OK);
        return -1;
    }
    data.reset();
    setRecord(doc->dataFileRef, dataPath, true);
    FileHandle undo(createWorkingFile(undoPath));
    if (!undo) {
        ::unlink(dataPath.c_str());
        showMessage(ORVEL_MSG_UNDO_CREATE, ORVEL_MB_OK);
        return -1;
    }
    setRecord(doc->undoFileRef, undoPath, true);
    peaksReset(doc); // a record used before starts with nothing known
    copyName(doc->cutFileName, dir + kClipName);
    setRecord(doc->cutFileRef, doc->cutFileName, exists(doc->cutFileName));
    writeWorkInfo(doc);
    return 0;
}

ORVEL_EXPORT int16_t CLEANUPFILES(uintptr_t window, SampleDocument *doc, const char *frameClass, int16_t force) {
    deleteWorkingFiles(doc);
    if (force) {
        ::unlink(doc->cutFileName);
        return 0;
    }
    // Another editor in this process has a window of the class; one in another process holds
    // a lock in the folder.
    if (CHECKONLYORVEL(window, frameClass)) return ORVELRELEASECLIPFILE(doc->cutFileName) == 1 ? 1 : 0;
    return 0;
}

ORVEL_EXPORT int16_t ADDBLANKSTOTMPFILE(SampleDocument *doc, int32_t count, ProgressCallback callback) {
    return addBlanks(doc, count, Progress{callback});
}

ORVEL_EXPORT int16_t GROWFILE(SampleDocument *doc, int fd, int32_t length, ProgressCallback callback) {
    return growFile(doc, fd, length, Progress{callback});
}

ORVEL_EXPORT int16_t INSERTSPACEINTMPFILE(SampleDocument *doc, int32_t position, int32_t count,
                                          ProgressCallback callback) {
    return insertSpace(doc, position, count, Progress{callback});
}

ORVEL_EXPORT int16_t CUTFROMTMPFILE(SampleDocument *doc, int32_t start, int32_t end, int16_t mode,
                                    ProgressCallback callback) {
    bool changed = false;
    int16_t result = cutRange(doc, start, end, mode, Progress{callback}, &changed);
    // The caller recorded the removal before asking for it; a removal that did not happen must
    // not be "undone" by putting the words in a second time.
    bool removes = mode == ORVEL_CUT || mode == ORVEL_DELETE || mode == ORVEL_CROP;
    if (removes && result != ORVEL_OK && !changed) emptyUndoJournal(doc);
    return result;
}

} // extern "C"

namespace {

// The clip a paste or mix reads: its header, its open file and the byte its words start at.
struct ClipSource {
    SampleDocument header{};
    FileHandle file;
    long long at = ORVEL_CLIP_HEADER_SIZE;
};

// Opens the file sourceName, whose header image the caller read (its words start at the
// selection the header records), or else the clipboard file, reading its header.
int16_t openClip(const char *sourceName, const uint8_t *sourceHeader, const SampleDocument *doc, ClipSource &clip) {
    if (sourceName) {
        clip.file = openWorkingFile(sourceName, OpenMode::Read);
        if (!clip.file || !sourceHeader) return ORVEL_ERR_CLIP_OPEN;
        orvelClipHeaderRead(sourceHeader, &clip.header);
        const SampleDocument &h = clip.header;
        clip.at = h.selStart >= 0 ? static_cast<long long>(h.selStart) * h.channels * h.storedBits / 8 : 0;
        return ORVEL_OK;
    }
    clip.file = openWorkingFile(doc->cutFileName, OpenMode::Read);
    if (!clip.file) return ORVEL_ERR_CLIP_OPEN;
    uint8_t image[ORVEL_CLIP_HEADER_SIZE];
    if (storeRead(clip.file.get(), image, sizeof image) != static_cast<long>(sizeof image)) return ORVEL_ERR_CLIP_READ;
    orvelClipHeaderRead(image, &clip.header);
    return ORVEL_OK;
}

// Why the clip cannot go into the document as asked, already told to the user, as the result
// to give; nothing when it can. Clips of another width are turned away as nothing done.
std::optional<int16_t> refusal(const SampleDocument &clip, const SampleDocument *doc, int32_t position, int16_t mode,
                               int16_t conversion) {
    if (doc->storedBits != clip.storedBits) {
        showMessage(ORVEL_MSG_BITS_DIFFER, ORVEL_MB_ICONINFORMATION);
        return ORVEL_OK;
    }
    if (clip.channels < 1 || clip.channels > 2 || !conversionFits(clip.channels, doc->channels, conversion)) {
        showMessage(ORVEL_MSG_CHANNELS_DIFFER, ORVEL_MB_ICONINFORMATION);
        return ORVEL_OK;
    }
    if (mode < ORVEL_PASTE || mode > ORVEL_ENVELOPE || position < 0 || static_cast<uint32_t>(position) > doc->frames) {
        showStoreError(kErrRange);
        return kErrRange;
    }
    return std::nullopt;
}

// The words that words words of fromChannels channels become in toChannels channels.
long long wordsAs(long long words, uint16_t fromChannels, uint16_t toChannels) {
    if (fromChannels == 1 && toChannels == 2) return 2 * words;
    if (fromChannels == 2 && toChannels == 1) return words / 2;
    return words;
}

// The envelope never lengthens the sound: it stops at its end, on a whole clip frame.
long long envelopeWords(long long count, const SampleDocument &clip, const SampleDocument *doc, long long first) {
    const long long room = std::max<long long>(static_cast<long long>(doc->sampleWords) - first, 0);
    count = std::min(count, wordsAs(room, doc->channels, clip.channels));
    return count - count % clip.channels;
}

// Where a clip goes into the document and how.
struct ClipWrite {
    SampleDocument *doc;
    int16_t mode, conversion;
    long long first;     // the document word the clip starts at
    long long clipWords; // the words read from the clip
    long long docWords;  // the document words they become
};

// The buffer the words a clip lands on are read into; false when memory ran out.
bool allocateExisting(std::vector<uint8_t> &existing, const SampleDocument *doc) {
    try {
        existing.assign(doc->cacheSize, 0);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Makes the sound long enough for the clip: a paste opens a gap at its place; the other modes,
// the envelope apart, add silence at the end when the clip reaches past it.
int16_t makeRoom(const ClipWrite &w, ProgressCallback callback, bool *changed) {
    int16_t result = ORVEL_OK;
    if (w.mode == ORVEL_PASTE) {
        // The caller's journal already says these frames were added, so the gap is opened in
        // full even if Cancel is pressed meanwhile; a cancel then leaves silence in the gap.
        result = insertSpace(w.doc, static_cast<int32_t>(w.first), static_cast<int32_t>(w.docWords),
                             Progress{callback, false});
        *changed = result == ORVEL_OK;
    } else if (w.mode != ORVEL_ENVELOPE && w.first + w.docWords > w.doc->sampleWords) {
        result = addBlanks(w.doc, static_cast<int32_t>(w.first + w.docWords - w.doc->sampleWords), Progress{});
        *changed = result == ORVEL_OK;
    }
    return result;
}

// Reads the clip in blocks of the document's buffer and writes them into the data file fd from
// byte at on, combined with the words already there where the mode needs them; at is left past
// the last word written.
int16_t copyClip(const ClipWrite &w, ClipSource &clip, int fd, std::vector<uint8_t> &existing, Progress progress,
                 long long &at, bool *changed) {
    SampleDocument *doc = w.doc;
    long long remaining = 2 * w.clipWords;
    const bool expands = w.conversion >= ORVEL_CONV_MONO_TO_BOTH && w.conversion <= ORVEL_CONV_MONO_TO_RIGHT;
    if (!progress.start(blocksOf(remaining, doc) * (expands ? 2 : 1))) return ORVEL_CANCELLED;

    // A mono clip spread over two channels doubles in the buffer.
    const long long readLimit = clip.header.channels == 1 && doc->channels == 2 ? doc->cacheSize / 2 : doc->cacheSize;
    const long long fadeFrames =
        doc->selEnd >= 0 ? static_cast<long long>(doc->selEnd) - doc->selStart : w.clipWords / doc->channels;
    FadeRamp ramp(fadeFrames);
    const bool needsExisting =
        w.mode == ORVEL_MIX || w.mode == ORVEL_FADE_IN || w.mode == ORVEL_FADE_OUT || w.mode == ORVEL_ENVELOPE ||
        (w.mode == ORVEL_REPLACE && (w.conversion == ORVEL_CONV_MONO_TO_LEFT || w.conversion == ORVEL_CONV_MONO_TO_RIGHT));
    uint8_t *buf = doc->cacheBuffer;
    peaksChanged(doc, w.first, w.first + w.docWords);
    while (remaining > 0) {
        const long long chunk = std::min(readLimit, remaining);
        if (!progress.block(static_cast<int32_t>(remaining))) return ORVEL_CANCELLED;
        if (!readAt(clip.file.get(), clip.at, buf, static_cast<std::size_t>(chunk))) return ORVEL_ERR_CLIP_READ;
        clip.at += chunk;
        const long k = convertBlock(buf, static_cast<long>(chunk), w.conversion);
        if (needsExisting) {
            if (!readAt(fd, at, existing.data(), static_cast<std::size_t>(k))) return ORVEL_ERR_DATA_READ;
            combine(buf, existing.data(), k, w.mode, w.conversion, doc->channels, ramp);
        }
        *changed = true;
        if (!writeAt(fd, at, buf, static_cast<std::size_t>(k))) return ORVEL_ERR_DATA_WRITE;
        peaksWritten(doc, at, buf, k);
        at += k;
        remaining -= chunk;
    }
    return ORVEL_OK;
}

// WRITECUTFILETOTMPFILE; changed tells whether the sound was touched, whatever the result.
int16_t writeCutFile(const char *sourceName, const uint8_t *sourceHeader, SampleDocument *doc, int32_t position,
                     int32_t maxLength, int16_t mode, int16_t conversion, uint32_t *rate, ProgressCallback callback,
                     bool *changed) {
    ClipSource clip;
    if (int16_t opened = openClip(sourceName, sourceHeader, doc, clip); opened != ORVEL_OK) {
        showStoreError(opened);
        return opened;
    }
    const SampleDocument &header = clip.header;
    if (header.sampleWords == 0) return ORVEL_OK;
    if (std::optional<int16_t> refused = refusal(header, doc, position, mode, conversion)) return *refused;
    if (rate) *rate = header.rate;

    const long long first = static_cast<long long>(position) * doc->channels;
    long long count = header.sampleWords;
    if (maxLength != 0) count = std::min<long long>(count, static_cast<long long>(maxLength) * header.channels);
    if (mode == ORVEL_ENVELOPE) {
        count = envelopeWords(count, header, doc, first);
        if (count <= 0) return ORVEL_OK;
    }
    const ClipWrite w{doc, mode, conversion, first, count, wordsAs(count, header.channels, doc->channels)};

    std::vector<uint8_t> existing;
    if (mode != ORVEL_PASTE && !allocateExisting(existing, doc)) {
        SHOWLOWMEMORY(0, ORVEL_MSG_MIX_MEMORY);
        return ORVEL_OK;
    }
    if (int16_t room = makeRoom(w, callback, changed); room != ORVEL_OK) {
        showStoreError(room);
        return room;
    }

    FileHandle fd = openData(doc);
    int16_t result = !fd ? ORVEL_ERR_DATA_OPEN : !writeBackCache(doc, fd.get()) ? ORVEL_ERR_DATA_WRITE : ORVEL_OK;
    long long at = 2 * first;
    if (result == ORVEL_OK) result = copyClip(w, clip, fd.get(), existing, Progress{callback}, at, changed);
    // A paste that stopped early leaves silence, not stale words, in the rest of its gap.
    if (mode == ORVEL_PASTE && result != ORVEL_OK && fd) zeroRange(doc, fd.get(), at, 2 * (first + w.docWords));
    fd.reset();
    clip.file.reset();
    showStoreError(result);
    refillCache(doc);
    return result;
}

} // namespace

extern "C" {

ORVEL_EXPORT int16_t WRITECUTFILETOTMPFILE(const char *sourceName, const uint8_t *sourceHeader, SampleDocument *doc,
                                           int32_t position, int32_t maxLength, int16_t mode, int16_t conversion,
                                           uint32_t *rate, ProgressCallback callback) {
    bool changed = false;
    int16_t result =
        writeCutFile(sourceName, sourceHeader, doc, position, maxLength, mode, conversion, rate, callback, &changed);
    // A paste is recorded as frames added before it runs; a paste that added nothing (a clip of
    // another width, a missing clip, a full disk) must not have those frames deleted by Undo.
    if (mode == ORVEL_PASTE && !changed) emptyUndoJournal(doc);
    // The caller tells a refused edit from a done one by this, and keeps or drops its journal.
    if (result == ORVEL_OK && !changed) return ORVEL_NOTHING_DONE;
    return result;
}

} // extern "C"
