// One undoable change to a document's sound, as an object: its creation records the journal that
// reverses the change, a refusal to record is a result the caller must look at, and a change that
// is not committed is put back from the journal when the guard ends. Every edit command of the
// editor and every effect module runs its change inside one.
//
//     UndoGuard undo = UndoGuard::begin(doc, hooks);
//     if (!undo)
//         return;                     // the user refused: the change must not run
//     if (change(doc) != 0)
//         return undo.fail(changed);  // puts the sound back (the destructor would too)
//     undo.commit();
//
// Header-only C++ over ORVELLIB's exports, so the editor and the effect modules (which link ORVELLIB,
// not the editor) share it. The hooks carry what differs between them: how the journal is written
// and replayed (the editor shows its progress dialogs and questions) and what is redrawn.
#pragma once

#include <functional>
#include <utility>

#include "orvellib.h"

namespace orvel {

// What recording the journal decided.
enum class UndoRecording {
    Refused,     // the user cancelled: the change must not run
    Recorded,    // the journal reverses the change
    WithoutUndo, // the change runs but cannot be undone (too large, or recording failed and the user agreed)
};

class [[nodiscard]] UndoGuard {
public:
    struct Hooks {
        // Writes the journal for the change (and asks the user what he must be asked): UndoRecorder
        // in the editor and the modules. Required.
        std::function<UndoRecording(SampleDocument *)> record;
        // Replays the journal: 0 when the sound is back, ORVEL_CANCELLED, or an error the hook has
        // reported. Unset: DOUNDO without progress.
        std::function<int16_t(SampleDocument *)> restore;
        // After a failed change, whatever was put back: the display catches up. Optional.
        std::function<void(SampleDocument *)> refresh;
    };

    // Records the journal; the guard is false when the recording was refused.
    static UndoGuard begin(SampleDocument *doc, Hooks hooks) {
        UndoGuard guard(doc, std::move(hooks));
        guard.recording_ = guard.hooks_.record ? guard.hooks_.record(doc) : UndoRecording::WithoutUndo;
        if (guard.recording_ == UndoRecording::Refused)
            guard.done_ = true;
        return guard;
    }

    UndoGuard(UndoGuard &&other) noexcept
        : doc_(other.doc_), hooks_(std::move(other.hooks_)), recording_(other.recording_), done_(other.done_) {
        other.done_ = true;
    }
    UndoGuard(const UndoGuard &) = delete;
    UndoGuard &operator=(const UndoGuard &) = delete;
    UndoGuard &operator=(UndoGuard &&) = delete;

    // A guard neither committed nor failed ends as a failure that may have touched the sound.
    ~UndoGuard() {
        if (!done_)
            fail(true);
    }

    explicit operator bool() const { return recording_ != UndoRecording::Refused; }
    UndoRecording recording() const { return recording_; }

    // The change is complete: the journal stays for the Undo command.
    void commit() { done_ = true; }

    // The change failed or was cancelled. When it touched the sound and the journal was recorded,
    // the journal puts the sound back; either way nothing is left to undo, except what a replay
    // that itself failed could not put back.
    void fail(bool soundChanged) {
        if (done_)
            return;
        done_ = true;
        if (recording_ == UndoRecording::Recorded && soundChanged) {
            const int16_t r = hooks_.restore ? hooks_.restore(doc_) : DOUNDO(doc_, nullptr);
            if (r != 0) {
                // The journal still holds what was not put back: Undo stays available for it.
                refresh();
                return;
            }
        } else if (recording_ == UndoRecording::Recorded) {
            // Nothing changed: a replay would apply the reversal to the untouched sound.
            emptyJournal(doc_);
        }
        SETUNDOTEXT(doc_, ORVEL_CANT_UNDO_TEXT, 1);
        refresh();
    }

    // Starts a new, empty journal: the journal of an earlier change must not be replayed over a
    // later one.
    static void emptyJournal(SampleDocument *doc) {
        const UndoEntry start{ORVEL_UNDO_START, 0, 0};
        ADDUNDOOPERATION(doc, &start, 0, nullptr);
    }

private:
    UndoGuard(SampleDocument *doc, Hooks hooks) : doc_(doc), hooks_(std::move(hooks)) {}

    void refresh() {
        if (hooks_.refresh)
            hooks_.refresh(doc_);
    }

    SampleDocument *doc_;
    Hooks hooks_;
    UndoRecording recording_ = UndoRecording::WithoutUndo;
    bool done_ = false;
};

} // namespace orvel
