// The echoes (Delay/Echo, PreDelay/PreEcho, Flange) and Resample Down / Up. The echoes mix into
// the sound a copy of itself shifted by d frames; resampling halves or doubles the number of
// frames. Both may change the length, so their journal also takes the length back.
#include "echo_math.h"
#include "effects/common/effect_services.h"
#include "fx_dialogs.h"
#include "orvel_export.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

#include <unistd.h>

namespace orvel::fx {
namespace {

constexpr const char *kNoDiskSpace = "You don't have enough temporary disk space to complete this operation.";

bool report(ProgressCallback cb, int16_t op, int64_t value) {
    return !cb || cb(op, static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX))) != 0;
}

// All bytes through pread or pwrite, whatever interrupts them; false when the file ends or fails
// first.
template <class Io, class Byte> bool transferExact(Io io, int fd, Byte *p, int64_t bytes, int64_t at) {
    while (bytes > 0) {
        const ssize_t n = io(fd, p, static_cast<size_t>(bytes), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        at += n;
        bytes -= n;
    }
    return true;
}
bool readExact(int fd, void *buffer, int64_t bytes, int64_t at) {
    return transferExact(::pread, fd, static_cast<char *>(buffer), bytes, at);
}
bool writeExact(int fd, const void *buffer, int64_t bytes, int64_t at) {
    return transferExact(::pwrite, fd, static_cast<const char *>(buffer), bytes, at);
}

// fn(fd) on the open data file; the cache is written back before and reloaded after, so fn may
// use the cache buffer as its output block.
template <class Fn> int16_t withDataFile(SampleDocument *doc, Fn fn) {
    return ORVELWITHDATAFILE(doc, 1, [](int fd, void *p) -> int16_t { return (*static_cast<Fn *>(p))(fd); }, &fn);
}

// The scratch buffer of a run: B bytes.
bool allocScratch(std::vector<int16_t> &buffer, const SampleDocument *doc) {
    try {
        buffer.resize(doc->cacheSize / 2 + 1);
    } catch (const std::bad_alloc &) {
        fxMessage("Error Allocating Memory", kStop);
        return false;
    }
    return true;
}

struct Echo {
    int32_t d;  // frames
    int32_t fb; // percent
    ChannelMask mask;
};

int64_t frameBytes(const SampleDocument *doc) { return 2LL * doc->channels; }

// Small delays: destination and source lie in one cache window, loaded at the earlier of the two
// and moved on when the run leaves it, so both go through the cache. frames [first, first +
// count) receive the frames shift away, in increasing order.
int16_t mixThroughCache(SampleDocument *doc, int64_t first, int64_t count, int32_t shift, const Echo &e,
                        ProgressCallback cb) {
    const int c = doc->channels;
    const int64_t F = frameBytes(doc), gap = std::abs(shift);
    if (!report(cb, ORVEL_PROGRESS_START, count * F / std::max(doc->cacheSize / 2, 1)))
        return ORVEL_CANCELLED;
    for (int64_t n = first, end = first + count; n < end;) {
        if (!report(cb, ORVEL_PROGRESS_BLOCK, (end - n) * F)) {
            FlushSampleCache(doc);
            return ORVEL_CANCELLED;
        }
        const int64_t low = shift < 0 ? n + shift : n;
        int16_t *w = cacheAt(doc, static_cast<int32_t>(low));
        if (!w)
            return doc->cacheDirty ? ORVEL_ERR_DATA_WRITE : ORVEL_ERR_DATA_READ;
        const int64_t window = (static_cast<int64_t>(doc->cacheEnd) + 1 - 2 * low * c) / F;
        const int64_t run = std::min(window - gap, end - n);
        if (run <= 0)
            return ORVEL_ERR_DATA_READ;
        if (shift < 0)
            mixFrames(w + gap * c, w, static_cast<long>(run), e.mask, e.fb);
        else
            mixFrames(w, w + gap * c, static_cast<long>(run), e.mask, e.fb);
        doc->cacheDirty = 1;
        n += run;
    }
    FlushSampleCache(doc);
    return doc->cacheDirty ? ORVEL_ERR_DATA_WRITE : ORVEL_OK;
}

// Large delays: each block of destination frames is read into the cache buffer and its source,
// shift frames away, into the scratch buffer, mixed and written back; a cancel leaves the block
// unwritten. With blocks no longer than the delay, a source behind the destination has already
// received its own echo when it is read (forwards), a source ahead of it has not (backwards:
// still the sound from before).
int16_t mixBlocks(SampleDocument *doc, int fd, int64_t first, int64_t count, int32_t shift, int64_t blockFrames,
                  bool backwards, const Echo &e, int16_t *scratch, ProgressCallback cb) {
    const int64_t F = frameBytes(doc);
    auto *dest = reinterpret_cast<int16_t *>(doc->cacheBuffer);
    blockFrames = std::max<int64_t>(blockFrames, 1);
    if (!report(cb, ORVEL_PROGRESS_START, count / blockFrames))
        return ORVEL_CANCELLED;
    for (int64_t done = 0; done < count;) {
        const int64_t k = std::min(blockFrames, count - done);
        const int64_t at = backwards ? first + count - done - k : first + done;
        if (!readExact(fd, dest, k * F, at * F) || !readExact(fd, scratch, k * F, (at + shift) * F))
            return ORVEL_ERR_DATA_READ;
        mixFrames(dest, scratch, static_cast<long>(k), e.mask, e.fb);
        if (!report(cb, ORVEL_PROGRESS_BLOCK, (count - done) * F))
            return ORVEL_CANCELLED;
        if (!writeExact(fd, dest, k * F, at * F))
            return ORVEL_ERR_DATA_WRITE;
        done += k;
    }
    return ORVEL_OK;
}

// What went wrong in a run that changes the length: the change of length itself (nothing else
// touched yet) or the work after it.
enum class Stage { Resizing, Working };

// The end of a run that failed or was cancelled: the journal puts the sound back, length
// included; a failed change of length has changed nothing and says why unless cancelled.
int16_t abandonRun(SampleDocument *doc, orvel::UndoGuard &undo, Stage stage, int16_t result) {
    if (stage == Stage::Resizing) {
        if (result != ORVEL_CANCELLED)
            fxMessage(kNoDiskSpace, kStop);
        undo.fail(false);
    } else {
        undo.fail(true);
    }
    doc->positionsChanged = 1;
    return -1;
}

void finishRun(SampleDocument *doc, orvel::UndoGuard &undo) {
    undo.commit();
    doc->needsRepaint = 1;
    doc->positionsChanged = 1;
    doc->modified = 1;
    FlushSampleCache(doc);
    ReadSampleWord(doc, 0, 0, 1);
}

// The echo after the sound: Delay/Echo (a = d) and Flange (a = 0). Frames selStart + d .. E
// receive the frames d earlier, E = selEnd + a; the sound grows when E passes its end.
int16_t echoAfter(SampleDocument *doc, const Echo &e, bool multiple, int32_t a, const char *undoText) {
    const int c = doc->channels;
    const int64_t s = doc->selStart, n = static_cast<int64_t>(doc->selEnd) - s + 1, frames = doc->frames;
    const int64_t E = doc->selEnd + static_cast<int64_t>(a);
    // The range written: selStart .. E, of which only the existing frames can be saved; frames
    // appended are removed again on undo.
    int64_t saved = n + a, appended = 0;
    if (s + saved > frames) {
        saved = frames - s;
        appended = n + a - saved;
    }
    UndoPlan plan;
    plan.startWord = static_cast<int32_t>(s * c);
    plan.words = static_cast<int32_t>(saved * c);
    if (appended > 0)
        plan.after = {ORVEL_UNDO_ADDED, static_cast<uint32_t>(frames), static_cast<uint32_t>(appended)};
    orvel::UndoGuard undo = saveUndo(doc, undoText, plan);
    if (!undo)
        return -1;
    Busy busy(doc);
    std::vector<int16_t> scratch;
    if (!allocScratch(scratch, doc)) {
        undo.fail(false);
        return -1;
    }
    const int64_t F = frameBytes(doc), B = doc->cacheSize;
    Stage stage = Stage::Resizing;
    const int16_t r = runInProgress(doc, "Delay", "Working...", [&](ProgressCallback cb) -> int16_t {
        if (E >= static_cast<int64_t>(doc->frames)) {
            const int16_t grown = ADDBLANKSTOTMPFILE(doc, static_cast<int32_t>((E - doc->frames + 1) * c), cb);
            if (grown < 0)
                return grown;
        }
        stage = Stage::Working;
        ReadSampleWord(doc, static_cast<int32_t>(s), 0, 1);
        const int64_t first = s + e.d, count = E + 1 - first;
        if (count <= 0)
            return ORVEL_OK;
        if (multiple && e.d * F < B / 2)
            return mixThroughCache(doc, first, count, -e.d, e, cb);
        // The single echo goes backwards in whole buffers, so every source is still unmixed; the
        // recursive one forwards in blocks of at most d frames.
        const int64_t block = multiple ? std::min<int64_t>(e.d, B / F) : B / F;
        return withDataFile(doc, [&](int fd) {
            return mixBlocks(doc, fd, first, count, -e.d, block, !multiple, e, scratch.data(), cb);
        });
    });
    if (r < 0)
        return abandonRun(doc, undo, stage, r);
    // The selection takes in the echo's tail; the cursor stands just after it.
    doc->selEnd = static_cast<int32_t>(E);
    doc->cursorPos = static_cast<int32_t>(E + 1);
    finishRun(doc, undo);
    return 0;
}

// The echo before the sound: frames selStart - d .. selEnd - d receive the frames d later. When
// the selection starts less than d frames into the sound, room is made at the start.
int16_t echoBefore(SampleDocument *doc, const Echo &e, bool multiple) {
    const int c = doc->channels;
    const int64_t s = doc->selStart, last = doc->selEnd, n = last - s + 1;
    const int64_t inserted = s < e.d ? e.d - s : 0;
    UndoPlan plan;
    if (inserted > 0) {
        plan.startWord = 0;
        plan.words = static_cast<int32_t>((last + 1) * c);
        plan.before = {ORVEL_UNDO_ADDED, 0, static_cast<uint32_t>(inserted)};
    } else {
        plan.startWord = static_cast<int32_t>((s - e.d) * c);
        plan.words = static_cast<int32_t>((n + e.d) * c);
    }
    orvel::UndoGuard undo = saveUndo(doc, "&Undo PreDelay\tCtrl+Z", plan);
    if (!undo)
        return -1;
    Busy busy(doc);
    std::vector<int16_t> scratch;
    if (!allocScratch(scratch, doc)) {
        undo.fail(false);
        return -1;
    }
    const int64_t F = frameBytes(doc), B = doc->cacheSize;
    // In the coordinates after the insertion the range starts at s + inserted - d (0 when room
    // was made) and holds the selection's N frames.
    const int64_t first = s + inserted - e.d;
    const int64_t block = std::min<int64_t>(e.d, B / F);
    Stage stage = Stage::Resizing;
    const int16_t r = runInProgress(doc, "Pre-Delay", "Working...", [&](ProgressCallback cb) -> int16_t {
        if (inserted > 0) {
            const int16_t room = INSERTSPACEINTMPFILE(doc, 0, static_cast<int32_t>(inserted * c), cb);
            if (room < 0)
                return room;
            stage = Stage::Working;
            // The room holds whatever the file held there: silence it.
            const int16_t zeroed = forEachBlock(
                doc, 0, static_cast<int32_t>(inserted), true,
                [c](int16_t *w, long frames) { std::fill(w, w + frames * c, int16_t{0}); }, nullptr);
            if (zeroed < 0)
                return zeroed;
        }
        stage = Stage::Working;
        if (multiple) // backwards: the source d frames later has already received its echo
            return withDataFile(doc, [&](int fd) {
                return mixBlocks(doc, fd, first, n, e.d, block, true, e, scratch.data(), cb);
            });
        // forwards: the source d frames later is still the sound from before
        if (e.d * F < B / 2)
            return mixThroughCache(doc, first, n, e.d, e, cb);
        return withDataFile(
            doc, [&](int fd) { return mixBlocks(doc, fd, first, n, e.d, block, false, e, scratch.data(), cb); });
    });
    if (r < 0)
        return abandonRun(doc, undo, stage, r);
    if (multiple) {
        // The selection takes in the pre-echo.
        doc->selStart = static_cast<int32_t>(first);
        if (inserted > 0) {
            doc->selEnd = static_cast<int32_t>(last + inserted);
            doc->cursorPos = doc->selEnd + 1;
        }
    } else if (inserted > 0) {
        // The selection (and the cursor) stay on the same sound, which moved.
        doc->selStart = static_cast<int32_t>(s + inserted);
        doc->selEnd = static_cast<int32_t>(last + inserted);
        if (doc->cursorPos >= 0)
            doc->cursorPos = static_cast<int32_t>(doc->cursorPos + inserted);
    }
    finishRun(doc, undo);
    return 0;
}

// The common start of the echoes: a record, a selection, the dialog unless Shift was held.
bool echoStart(SampleDocument *doc, const std::function<int(const SampleDocument *)> &dialog) {
    if (!beginEntry(doc) || !needSelection(doc))
        return false;
    return shiftRun(doc) || dialog(doc) >= 0;
}

int16_t delayEntry(SampleDocument *doc, bool before) {
    if (!echoStart(doc, [before](const SampleDocument *d) { return delayDialog(d, before); }))
        return -1;
    const EffectSettings::Echo &s = before ? module().settings.preDelay : module().settings.delay;
    const auto d = static_cast<int32_t>(doc->rate * s.seconds);
    if (d <= 0)
        return -1;
    const Echo e{d, s.feedback, ChannelMask::of(doc->channels, doc->selChannel)};
    return before ? echoBefore(doc, e, s.multiple) : echoAfter(doc, e, s.multiple, d, "&Undo Delay\tCtrl+Z");
}

// Resample Down and Up: the whole sound, whatever is selected. The journal saves every word and
// the length.
int16_t resample(SampleDocument *doc, bool up) {
    if (!beginEntry(doc))
        return -1;
    if (doc->contentState == ORVEL_CONTENT_EMPTY || doc->sampleWords == 0)
        return -1;
    const int c = doc->channels;
    const uint32_t words = doc->sampleWords;
    UndoPlan plan;
    plan.startWord = 0;
    plan.words = static_cast<int32_t>(words);
    plan.after = {ORVEL_UNDO_LENGTH, 0, words};
    orvel::UndoGuard undo = saveUndo(doc, up ? "&Undo UpSample\tCtrl+Z" : "&Undo DownSample\tCtrl+Z", plan);
    if (!undo)
        return -1;
    Busy busy(doc);
    std::vector<int16_t> scratch;
    if (!allocScratch(scratch, doc)) {
        fxMessage(up ? "Not Enough Memory" : "There is not enough available memory to resample the data", kStop);
        undo.fail(false);
        return -1;
    }
    const int64_t F = frameBytes(doc), B = doc->cacheSize;
    // Whole frames only: a stray word after the last frame is not sound.
    const int64_t frames = words / c;
    // Blocks hold whole pairs of frames: two input frames make one output frame (Down), one
    // input frame two output frames (Up).
    const int64_t block = std::max<int64_t>(B / (2 * F), 1) * 2 * F;
    auto *out = reinterpret_cast<int16_t *>(doc->cacheBuffer);
    int16_t r;
    if (!up) {
        r = runInProgress(doc, "Resample", "Down sampling data", [&](ProgressCallback cb) {
            return withDataFile(doc, [&](int fd) -> int16_t {
                const int64_t total = frames * F;
                if (!report(cb, ORVEL_PROGRESS_START, total / B))
                    return ORVEL_CANCELLED;
                // The output at o / 2 never overtakes the input at o.
                for (int64_t o = 0; o < total;) {
                    const int64_t k = std::min(block, total - o);
                    const int64_t pairs = k / (2 * F);
                    if (pairs == 0)
                        break; // a last odd frame has no partner
                    if (!readExact(fd, scratch.data(), k, o))
                        return ORVEL_ERR_DATA_READ;
                    if (!report(cb, ORVEL_PROGRESS_BLOCK, total - o))
                        return ORVEL_CANCELLED;
                    halveFrames(scratch.data(), out, static_cast<long>(pairs), c);
                    if (!writeExact(fd, out, pairs * F, o / 2))
                        return ORVEL_ERR_DATA_WRITE;
                    o += k;
                }
                return ORVEL_OK;
            });
        });
        if (r < 0)
            return abandonRun(doc, undo, Stage::Working, r);
        // An odd last frame is dropped, so the sound keeps whole frames.
        doc->frames = static_cast<uint32_t>(frames / 2);
        doc->sampleWords = doc->frames * c;
    } else {
        // Positions are 32-bit byte offsets in the store: a doubled sound must still fit.
        if (4LL * frames * c > INT32_MAX) {
            fxMessage(kNoDiskSpace, kStop);
            undo.fail(false);
            return -1;
        }
        // The old sound moves to the second half of a file twice as long; the output is written
        // from the start and never overtakes the input.
        r = insertSpace(doc, 0, static_cast<int32_t>(frames * c));
        if (r < 0)
            return abandonRun(doc, undo, Stage::Resizing, r);
        r = runInProgress(doc, "Resample", "Up sampling data", [&](ProgressCallback cb) {
            return withDataFile(doc, [&](int fd) -> int16_t {
                const int64_t total = 2 * frames * F, input = frames * F;
                if (!report(cb, ORVEL_PROGRESS_START, total / B))
                    return ORVEL_CANCELLED;
                Doubler doubler(c);
                for (int64_t o = 0; o < total;) {
                    const int64_t k = std::min(block, total - o);
                    if (!readExact(fd, scratch.data(), k / 2, input + o / 2))
                        return ORVEL_ERR_DATA_READ;
                    if (!report(cb, ORVEL_PROGRESS_BLOCK, total - o))
                        return ORVEL_CANCELLED;
                    doubler.run(scratch.data(), out, static_cast<long>(k / 2 / F));
                    if (!writeExact(fd, out, k, o))
                        return ORVEL_ERR_DATA_WRITE;
                    o += k;
                }
                return ORVEL_OK;
            });
        });
        if (r < 0)
            return abandonRun(doc, undo, Stage::Working, r);
    }
    ORVELNOTEDOCUMENT(doc);
    doc->needsRelayout = 1;
    doc->selStart = doc->selEnd = -1;
    doc->viewStart = 0;
    if (doc->cursorPos > static_cast<int32_t>(doc->frames))
        doc->cursorPos = static_cast<int32_t>(doc->frames);
    finishRun(doc, undo);
    return 0;
}

} // namespace
} // namespace orvel::fx

using namespace orvel::fx;

extern "C" {

ORVEL_EXPORT int16_t DelaySample(SampleDocument *doc) { return delayEntry(doc, false); }
ORVEL_EXPORT int16_t PreDelaySample(SampleDocument *doc) { return delayEntry(doc, true); }

ORVEL_EXPORT int16_t FlangeSample(SampleDocument *doc) {
    if (!echoStart(doc, flangeDialog))
        return -1;
    // 8 milliseconds, mixed back recursively over the selection itself.
    const auto d = static_cast<int32_t>(doc->rate * 0.008);
    if (d <= 0)
        return -1;
    const Echo e{d, module().settings.flangeFeedback, ChannelMask::of(doc->channels, doc->selChannel)};
    return echoAfter(doc, e, true, 0, "&Undo Flange\tCtrl+Z");
}

ORVEL_EXPORT int16_t DownSample(SampleDocument *doc) { return resample(doc, false); }
ORVEL_EXPORT int16_t UpSample(SampleDocument *doc) { return resample(doc, true); }

} // extern "C"
