// The amplitude effects: volume, mute, normalize, DC offset, distortion, flip, insert silence,
// the fades and pans, smooth and reverse. Each follows the common course of effect_services.h.
#include "effects/common/amplitude_math.h"
#include "effects/common/effect_services.h"
#include "fx_dialogs.h"
#include "orvel_export.h"

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace orvel::fx {
namespace {

// selEnd is the last selected frame, not one past it: a selection from 100 to 100 is one frame.
int32_t selectionFrames(const SampleDocument *doc) { return doc->selEnd - doc->selStart + 1; }
// Counts 16-bit words over all channels, whichever channel is chosen: 1000 stereo frames are 2000
// words.
int32_t selectionWords(const SampleDocument *doc) { return doc->channels * selectionFrames(doc); }

// Family 1: one sample-modify operation over the selection.
struct ModifyEffect {
    int16_t operation;
    const char *caption;
    const char *text;
    const char *undoText;
};

// The undo data is saved before the first change, so a failure or cancel can go through
// abandonEffect(). If the guard comes back empty, nothing has been touched and the effect does not
// start. What value and value2 mean depends on the operation; those that need no parameter get
// zeros.
int16_t runModifyEffect(SampleDocument *doc, const ModifyEffect &e, int16_t value, int32_t value2) {
    orvel::UndoGuard undo = saveUndoRange(doc, e.undoText, selectionWords(doc));
    if (!undo)
        return -1;
    Busy busy(doc);
    if (runSampleModify(doc, e.operation, doc->selStart, selectionFrames(doc), static_cast<int16_t>(doc->selChannel), value,
                        value2, e.caption, e.text) < 0)
        return abandonEffect(undo);
    finishEffect(doc, undo);
    return 0;
}

// Family 2 and the other block effects: the selection's frames through fn in the progress
// dialog.
int16_t runBlockEffect(SampleDocument *doc, const char *caption, const char *text, const BlockFn &fn) {
    // Saves no undo data itself: a caller whose fn writes must hold an undo guard and pass a
    // negative result to abandonEffect(). The flag is true here, where fn changes the frames, and
    // false in scanPeak(), which only reads them.
    const int32_t first = doc->selStart, frames = selectionFrames(doc);
    const int16_t r = runInProgress(doc, caption, text, [&](ProgressCallback cb) {
        return forEachBlock(doc, first, frames, true, fn, cb);
    });
    return r;
}

int16_t rampEffect(SampleDocument *doc, int a, int b) {
    orvel::UndoGuard undo = saveUndoRange(doc, "&Undo Fade\tCtrl+Z", selectionWords(doc));
    if (!undo)
        return -1;
    Busy busy(doc);
    // The ramp is sized for the whole selection and captured by reference, so the same object
    // serves each block and the fade does not start afresh at a block boundary.
    GainRamp ramp(selectionFrames(doc), a, b);
    const ChannelMask mask = ChannelMask::of(doc->channels, doc->selChannel);
    if (runBlockEffect(doc, "Fade", "Fading Data", [&](int16_t *w, long n) { fadeFrames(w, n, mask, ramp); }) < 0)
        return abandonEffect(undo);
    finishEffect(doc, undo);
    return 0;
}

int16_t fadeEntry(SampleDocument *doc, int a, int b) {
    if (!beginEntry(doc))
        return -1;
    if (!needSelection(doc))
        return -1;
    return rampEffect(doc, a, b);
}

int16_t panEntry(SampleDocument *doc, int a, int b) {
    if (!beginEntry(doc))
        return -1;
    if (!needSelection(doc))
        return -1;
    // Checked before the undo data is saved, so a refusal leaves nothing to clean up.
    if (doc->channels != 2) {
        fxMessage("Only Stereo files can be panned.", kInfo);
        return -1;
    }
    orvel::UndoGuard undo = saveUndoRange(doc, "&Undo Pan\tCtrl+Z", selectionWords(doc));
    if (!undo)
        return -1;
    Busy busy(doc);
    // a and b are the start and end levels of the left channel; the right one gets the mirrored
    // ramp. No channel mask is used: a pan works on both channels whichever is selected.
    GainRamp left(selectionFrames(doc), a, b);
    GainRamp right = GainRamp::mirrored(selectionFrames(doc), a, b);
    if (runBlockEffect(doc, "Pan", "Panning Data", [&](int16_t *w, long n) { panFrames(w, n, left, right); }) < 0)
        return abandonEffect(undo);
    finishEffect(doc, undo);
    return 0;
}

// Normalize's LESCAN: the peak of the selection's chosen channel.
int16_t scanPeak(SampleDocument *doc, int32_t &peak) {
    const int c = doc->channels;
    // For stereo, selChannel 0 or 1 names one channel and 2 means both. With channel 1 chosen the
    // scan starts at word 1 with a stride of 2 and visits words 1, 3, 5; otherwise it visits each
    // word.
    const bool oneChannel = c == 2 && doc->selChannel != 2;
    const long first = oneChannel ? doc->selChannel : 0, stride = oneChannel ? 2 : 1;
    PeakScan scan;
    const int32_t start = doc->selStart, frames = selectionFrames(doc);
    const int16_t r = runInProgress(doc, "Normalize", "Scanning Levels", [&](ProgressCallback cb) {
        return forEachBlock(doc, start, frames, false,
                            [&](int16_t *w, long n) { scan.scan(w, n * c, first, stride); }, cb);
    });
    peak = scan.peak();
    return r;
}

// The large method of Reverse: a head block in the cache and a tail block in buffer swap their
// frames reversed, moving toward each other; what is left in the middle fits the cache.
int16_t reverseLarge(SampleDocument *doc, int32_t first, int32_t frames, const ChannelMask &mask, std::vector<int16_t> &buffer,
                     ProgressCallback cb) {
    const int64_t frameBytes = 2LL * doc->channels;
    // The largest number of frames handled in one cache load, leaving four bytes free. With a
    // cacheSize of 32768 and stereo frames of 4 bytes, that is 32764 / 4 = 8191 frames.
    const int64_t block = (doc->cacheSize - 4) / frameBytes;
    // An estimate of the steps: the selection's bytes in cache loads, halved because each step
    // deals with a head block and a tail block.
    if (cb && !cb(ORVEL_PROGRESS_START, static_cast<int32_t>(frames * frameBytes / doc->cacheSize / 2)))
        return ORVEL_CANCELLED;
    FlushSampleCache(doc);
    int64_t h = first, t = static_cast<int64_t>(first) + frames; // t is one past the last frame
    while (t - h > 1) {
        const int64_t n = t - h;
        // What is left fits one cache load, so it is reversed in place and the loop ends.
        if (n * frameBytes <= doc->cacheSize - 4) {
            int16_t *words = cacheAt(doc, static_cast<int32_t>(h));
            if (!words)
                return ORVEL_ERR_DATA_READ;
            reverseFrames(words, static_cast<long>(n), mask);
            doc->cacheDirty = 1;
            break;
        }
        // Swaps made so far may still sit in the cache, so it is flushed before leaving. The
        // caller then abandons the effect through its undo guard.
        if (cb && !cb(ORVEL_PROGRESS_BLOCK, static_cast<int32_t>(std::min<int64_t>(n * frameBytes, INT32_MAX)))) {
            FlushSampleCache(doc);
            return ORVEL_CANCELLED;
        }
        // Limiting the step to n / 2 keeps the head and tail blocks from overlapping. With 20000
        // stereo frames and a block of 8191, the first step swaps 8191 frames at each end, and the
        // 3618 left in the middle fit the cache. When n / 2 is the smaller, at most one frame
        // remains, and it is already in place.
        const int64_t m = std::min(block, n / 2);
        const size_t bytes = static_cast<size_t>(m * frameBytes);
        int16_t *tail = cacheAt(doc, static_cast<int32_t>(t - m));
        if (!tail)
            return ORVEL_ERR_DATA_READ;
        // The tail has to be copied out because loading the head next may reuse the same cache
        // memory and leave the tail pointer stale.
        std::memcpy(buffer.data(), tail, bytes);
        int16_t *head = cacheAt(doc, static_cast<int32_t>(h));
        if (!head)
            return ORVEL_ERR_DATA_READ;
        swapReversed(head, buffer.data(), static_cast<long>(m), mask);
        // Must be set before the next cacheAt(), which may move the cache to another part of the
        // file; the swapped head would otherwise not be marked for writing.
        doc->cacheDirty = 1;
        // The swap changed only the copy of the tail, so its place is loaded again to take the
        // result. A failure counts as a write error here, since the head has already been changed.
        tail = cacheAt(doc, static_cast<int32_t>(t - m));
        if (!tail)
            return ORVEL_ERR_DATA_WRITE;
        std::memcpy(tail, buffer.data(), bytes);
        doc->cacheDirty = 1;
        h += m;
        t -= m;
    }
    // The flush result is read from the flag: cacheDirty still set afterwards means the data did
    // not reach the file.
    FlushSampleCache(doc);
    return doc->cacheDirty ? ORVEL_ERR_DATA_WRITE : ORVEL_OK;
}

} // namespace
} // namespace orvel::fx

using namespace orvel::fx;

extern "C" {

ORVEL_EXPORT int16_t VolumeSample(SampleDocument *doc) {
    if (!beginEntry(doc) || !needSelection(doc))
        return -1;
    // When shiftRun() holds, the dialog is skipped and the effect runs with the current settings.
    // The volume is read only after this step, so that it includes what the dialog chose.
    if (!shiftRun(doc) && volumeDialog(doc) < 0)
        return -1;
    const int volume = module().settings.volume;
    if (runModifyEffect(doc, {ORVEL_MOD_GAIN, "Volume", "Scaling Data", "&Undo Volume\tCtrl+Z"},
                        static_cast<int16_t>(volume), 0) < 0)
        return -1;
    // Stored only once the effect has succeeded; a cancelled or failed run leaves the stored value
    // as it was. DCOffsetSample() follows the same order.
    writeSetting("Volume", std::to_string(volume));
    return 0;
}

ORVEL_EXPORT int16_t MuteSample(SampleDocument *doc) {
    if (!beginEntry(doc) || !needSelection(doc))
        return -1;
    return runModifyEffect(doc, {ORVEL_MOD_SILENCE, "Mute", "Silencing Data", "&Undo Mute\tCtrl+Z"}, 0, 0);
}

ORVEL_EXPORT int16_t DCOffsetSample(SampleDocument *doc) {
    if (!beginEntry(doc) || !needSelection(doc))
        return -1;
    if (!shiftRun(doc) && dcOffsetDialog(doc) < 0)
        return -1;
    const int32_t offset = module().settings.dcOffset;
    if (runModifyEffect(doc, {ORVEL_MOD_OFFSET, "DC Offset", "Changing DC Offset", "&Undo DC Offset\tCtrl+Z"},
                        static_cast<int16_t>(offset), 0) < 0)
        return -1;
    writeSetting("DCOffset", std::to_string(offset));
    return 0;
}

ORVEL_EXPORT int16_t OverDriveSample(SampleDocument *doc) {
    if (!beginEntry(doc) || !needSelection(doc))
        return -1;
    // A cancelled Distortion dialog reports success: nothing was asked of the sound.
    if (!shiftRun(doc) && distortionDialog(doc) < 0)
        return 0;
    const EffectSettings &s = module().settings;
    // Clipping takes both parameters: the threshold goes in as value and the output level as
    // value2.
    return runModifyEffect(doc, {ORVEL_MOD_CLIP, "Distortion", "Distorting Data", "&Undo Distortion\tCtrl+Z"},
                           static_cast<int16_t>(s.threshold), s.outputLevel);
}

ORVEL_EXPORT int16_t FlipSample(SampleDocument *doc) {
    if (!beginEntry(doc) || !needSelection(doc))
        return -1;
    return runModifyEffect(doc, {ORVEL_MOD_INVERT, "Flip", "Flipping Data", "&Undo Flip\tCtrl+Z"}, 0, 0);
}

// Works in two passes: the first finds the peak of the chosen channel, the second scales by a
// factor derived from it. Both show the progress dialog and both can fail, but only the second has
// changes to take back.
ORVEL_EXPORT int16_t Normalize(SampleDocument *doc) {
    if (!beginEntry(doc) || !needSelection(doc))
        return -1;
    orvel::UndoGuard undo = saveUndoRange(doc, "&Undo Normalize\tCtrl+Z", selectionWords(doc));
    if (!undo)
        return -1;
    Busy busy(doc);
    FlushSampleCache(doc);
    int32_t peak = 0;
    if (scanPeak(doc, peak) < 0) {
        // Nothing was changed yet: there is nothing to undo either.
        undo.fail(false);
        return -1;
    }
    int16_t r;
    const int32_t percent = normalizePercent(peak);
    // The gain operation takes its percentage as a 16-bit value. A peak so low that it needs more
    // than kLargestPercent goes the other way, where each word is scaled from the peak itself.
    if (percent <= kLargestPercent) {
        r = runSampleModify(doc, ORVEL_MOD_GAIN, doc->selStart, selectionFrames(doc), static_cast<int16_t>(doc->selChannel),
                            static_cast<int16_t>(percent), 0, "Normalize", "Scaling Data");
    } else {
        const ChannelMask mask = ChannelMask::of(doc->channels, doc->selChannel);
        const int c = mask.channels;
        r = runBlockEffect(doc, "Normalize", "Scaling Data", [&](int16_t *w, long n) {
            for (long i = 0; i < n * c; ++i)
                if (mask.word[i % c])
                    w[i] = scaleQuiet(w[i], peak);
        });
    }
    if (r < 0)
        return abandonEffect(undo);
    finishEffect(doc, undo);
    return 0;
}

// Needs no selection, unlike the other effects here. It makes room in the file first and then
// silences that room, so a failure between the two has to take the insertion back.
ORVEL_EXPORT int16_t InsertSilence(SampleDocument *doc) {
    if (!beginEntry(doc))
        return -1;
    if (!shiftRun(doc) && silenceDialog(doc) < 0)
        return -1;
    const EffectSettings &s = module().settings;
    Busy busy(doc);
    // Position 0 is the start, 1 the end, and other values mean the cursor; a negative cursor
    // position becomes 0 below.
    int64_t p = s.silencePosition == 0 ? 0 : s.silencePosition == 1 ? static_cast<int64_t>(doc->frames) : doc->cursorPos;
    p = std::max<int64_t>(p, 0);
    // A frame count, rounded down: half a second at 44100 is 22050 frames. A time shorter than one
    // frame gives 0, which ends as a success with nothing inserted.
    const int64_t n = static_cast<int64_t>(doc->rate * s.silence);
    if (n == 0)
        return 0;
    const int c = doc->channels;
    // On undo the inserted frames are removed again; nothing needs saving, so no dialog, and a
    // journal that cannot be written leaves the insertion without undo.
    orvel::UndoRecorder::Hooks hooks = undoRecorderHooks();
    hooks.withProgress = nullptr;
    hooks.acceptFailure = [](SampleDocument *, int16_t) { return true; };
    orvel::UndoGuard undo = beginUndo(
        doc, {{{ORVEL_UNDO_ADDED, static_cast<uint32_t>(p), static_cast<uint32_t>(n)}}, 0, "&Undo Ins Silence\tCtrl+Z"},
        std::move(hooks));
    // insertSpace() counts in words while p and n are frames. In stereo, 22050 frames at frame
    // 1000 become 44100 words at word 2000.
    const int16_t r = insertSpace(doc, static_cast<int32_t>(p * c), static_cast<int32_t>(n * c));
    if (r < 0) {
        if (r != ORVEL_CANCELLED)
            fxMessage("You don't have enough temporary disk space to complete this operation.", kStop);
        // The journal would remove frames that were never inserted.
        undo.fail(false);
        return -1;
    }
    // The frame count has to include the new space before the silence operation below addresses
    // it. The lower limit of 1 keeps a channel count of 0 out of the division.
    doc->frames = doc->sampleWords / std::max<uint16_t>(doc->channels, 1);
    // Channel 2 stands for both channels: the inserted frames must be silent throughout, whatever
    // channel is selected.
    if (runSampleModify(doc, ORVEL_MOD_SILENCE, static_cast<int32_t>(p), static_cast<int32_t>(n), 2, 0, 0, "Insert Silence",
                        "Muting Data") < 0) {
        // The inserted words still hold old data: take the insertion back.
        undo.fail(true);
        // Rolling back changes the word count again, so the frame count is derived from it a
        // second time.
        doc->frames = doc->sampleWords / std::max<uint16_t>(doc->channels, 1);
        doc->positionsChanged = 1;
        return -1;
    }
    undo.commit();
    doc->positionsChanged = 1;
    changedValues(doc);
    std::string seconds = orvel::numfmt::formatPicture(s.silence, "00.0000", module().separators);
    orvel::numfmt::addLeadingZero(seconds, module().separators);
    writeSetting("Silence", seconds);
    return 0;
}

// The numbers are the levels at the first and last frame, in percent. FadeCustom() runs the same
// ramp with the two levels from the settings.
ORVEL_EXPORT int16_t FadeInSample(SampleDocument *doc) { return fadeEntry(doc, 0, 100); }
ORVEL_EXPORT int16_t FadeOutSample(SampleDocument *doc) { return fadeEntry(doc, 100, 0); }

ORVEL_EXPORT int16_t FadeCustom(SampleDocument *doc) {
    if (!beginEntry(doc) || !needSelection(doc))
        return -1;
    if (!shiftRun(doc) && customFadeDialog(doc) < 0)
        return -1;
    return rampEffect(doc, module().settings.fadeStart, module().settings.fadeEnd);
}

// The levels are those of the left channel: it falls from 100 to 0 here and rises in the opposite
// pan.
ORVEL_EXPORT int16_t LinearPanLeftToRight(SampleDocument *doc) { return panEntry(doc, 100, 0); }
ORVEL_EXPORT int16_t LinearPanRightToLeft(SampleDocument *doc) { return panEntry(doc, 0, 100); }

ORVEL_EXPORT int16_t SmoothSample(SampleDocument *doc) {
    if (!beginEntry(doc) || !needSelection(doc))
        return -1;
    orvel::UndoGuard undo = saveUndoRange(doc, "&Undo Smooth\tCtrl+Z", selectionWords(doc));
    if (!undo)
        return -1;
    Busy busy(doc);
    // One smoother serves the whole selection; it is captured by reference instead of being made
    // anew for each block.
    Smoother smoother;
    const ChannelMask mask = ChannelMask::of(doc->channels, doc->selChannel);
    if (runBlockEffect(doc, "Smooth", "Smoothing Data", [&](int16_t *w, long n) { smoother.run(w, n, mask); }) < 0)
        return abandonEffect(undo);
    finishEffect(doc, undo);
    return 0;
}

ORVEL_EXPORT int16_t ReverseSample(SampleDocument *doc) {
    if (!beginEntry(doc) || !needSelection(doc))
        return -1;
    orvel::UndoGuard undo = saveUndoRange(doc, "&Undo Reverse\tCtrl+Z", selectionWords(doc));
    if (!undo)
        return -1;
    Busy busy(doc);
    const ChannelMask mask = ChannelMask::of(doc->channels, doc->selChannel);
    const int32_t first = doc->selStart, frames = selectionFrames(doc);
    // A selection that fits the cache is loaded once and reversed in place, without the progress
    // dialog. With a cacheSize of 32768, 8191 stereo frames (32764 bytes) go this way, while 8192
    // take the block method.
    if (2LL * doc->channels * frames < doc->cacheSize) {
        int16_t *words = cacheAt(doc, first);
        if (!words)
            return abandonEffect(undo);
        reverseFrames(words, frames, mask);
        doc->cacheDirty = 1;
        FlushSampleCache(doc);
    } else {
        std::vector<int16_t> buffer;
        try {
            // cacheSize / 2 words are cacheSize bytes, enough for the largest block reverseLarge()
            // copies. The allocation comes before any sample is moved.
            buffer.resize(doc->cacheSize / 2);
        } catch (const std::bad_alloc &) {
            fxMessage("Not enough memory to reverse a large sample.", kInfo);
            return -1;
        }
        if (runInProgress(doc, "Reverse", "Reversing Data",
                          [&](ProgressCallback cb) { return reverseLarge(doc, first, frames, mask, buffer, cb); }) < 0)
            return abandonEffect(undo);
        ReadSampleWord(doc, 0, 0, 1);
    }
    finishEffect(doc, undo);
    return 0;
}

} // extern "C"
