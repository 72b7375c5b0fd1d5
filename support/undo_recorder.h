// Records the journal that reverses one change, the same way for every edit of the editor and
// every effect module, and decides what the UndoGuard of the change is told:
//
//   - the change does not fit the undo buffer: the user is asked; if he goes on, the journal is
//     emptied and nothing can be undone (an earlier change's journal must not be replayed over
//     this one);
//   - the journal is written, the entries that save words with progress;
//   - writing failed or was cancelled: the journal is emptied, nothing can be undone, and after a
//     failure the user is asked (or told) whether the change runs anyway;
//   - else the Undo item takes the change's text.
//
//     UndoGuard undo = UndoRecorder::begin(doc, change, recorderHooks, guardHooks);
//
// Header-only C++ over ORVELLIB's exports, like undo_guard.h, so the editor and the effect modules
// share it. The hooks carry their questions and their progress dialogs.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "orvellib.h"
#include "support/undo_guard.h"

namespace orvel {

// What reverses one change.
struct UndoChange {
    // Written after the journal's start entry, in order. Overwritten and removed entries save
    // their words from the sound at their position, and report progress while they copy.
    std::vector<UndoEntry> entries;
    // The words that must fit the undo buffer (two bytes each).
    int64_t words = 0;
    // The Undo item once the journal is written.
    const char *undoText = "";
};

class UndoRecorder {
public:
    using Operation = std::function<int16_t(ProgressCallback)>;

    struct Hooks {
        // The change is larger than the undo buffer: true to run it without undo. Required.
        std::function<bool(SampleDocument *)> acceptTooLarge;
        // Writing the journal failed with error: true to run the change without undo. Required.
        std::function<bool(SampleDocument *, int16_t error)> acceptFailure;
        // Runs the writing in a progress dialog and returns its result (ORVEL_CANCELLED after
        // Cancel). Unset: the journal is written without a dialog.
        std::function<int16_t(SampleDocument *, const Operation &)> withProgress;
    };

    static UndoRecording record(SampleDocument *doc, const UndoChange &change, const Hooks &hooks) {
        if (2 * change.words > static_cast<int64_t>(doc->undoBufferSize)) {
            if (!hooks.acceptTooLarge(doc))
                return UndoRecording::Refused;
            withoutUndo(doc);
            return UndoRecording::WithoutUndo;
        }
        const Operation write = [&](ProgressCallback callback) { return writeJournal(doc, change.entries, callback); };
        const int16_t r = hooks.withProgress ? hooks.withProgress(doc, write) : write(nullptr);
        if (r == 0) {
            SETUNDOTEXT(doc, change.undoText, 0);
            return UndoRecording::Recorded;
        }
        // A journal written in part (or not at all) must not be replayed.
        withoutUndo(doc);
        if (r == ORVEL_CANCELLED || !hooks.acceptFailure(doc, r))
            return UndoRecording::Refused;
        return UndoRecording::WithoutUndo;
    }

    // The guard of a change whose journal is recorded here; guard.record is replaced.
    static UndoGuard begin(SampleDocument *doc, UndoChange change, Hooks hooks, UndoGuard::Hooks guard) {
        guard.record = [change = std::move(change), hooks = std::move(hooks)](SampleDocument *d) {
            return record(d, change, hooks);
        };
        return UndoGuard::begin(doc, std::move(guard));
    }

private:
    static int16_t writeJournal(SampleDocument *doc, const std::vector<UndoEntry> &entries, ProgressCallback callback) {
        const UndoEntry start{ORVEL_UNDO_START, 0, 0};
        int16_t r = ADDUNDOOPERATION(doc, &start, 0, nullptr);
        for (size_t i = 0; r == 0 && i < entries.size(); ++i) {
            const UndoEntry &e = entries[i];
            const bool saves = e.type == ORVEL_UNDO_OVERWRITTEN || e.type == ORVEL_UNDO_REMOVED;
            r = ADDUNDOOPERATION(doc, &e, static_cast<int32_t>(e.position), saves ? callback : nullptr);
        }
        return r;
    }

    static void withoutUndo(SampleDocument *doc) {
        UndoGuard::emptyJournal(doc);
        SETUNDOTEXT(doc, ORVEL_CANT_UNDO_TEXT, 1);
    }
};

} // namespace orvel
