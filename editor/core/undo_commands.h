// The editor's side of undo: before an edit it records in the document's journal what reverses
// it and names the Undo item after the edit; the Undo command replays the journal.
#pragma once

#include <cstdint>
#include <functional>

#include "sample_document.h"

namespace orvel::editor {

// The edit kinds, each with the journal it writes and its Undo text.
enum EditKind : int {
    EditCut = 0,
    EditDelete = 1,
    EditMix = 2,
    EditPaste = 3,
    EditCrop = 4,
    EditReplicate = 5,
    EditReplace = 6,
    EditPasteOverSelection = 7,
    EditCrossfade = 8,
    EditEnvelope = 9,
};

// What the recording decided.
enum class UndoOutcome {
    Abandon,     // the user cancelled: the edit must not run
    Recorded,    // the journal reverses the edit
    WithoutUndo, // the edit runs but cannot be undone (too large, or recording failed and the user agreed)
};

// Records the journal for an edit of kind over length frames (positions from the document's
// cursorPos, selStart, selEnd) in the "Building Undo Buffer" dialog.
UndoOutcome RecordUndo(SampleDocument *doc, int kind, int32_t length);
// The same as a code: 0 go on (with or without undo), -1 abandon the edit.
int16_t BuildUndo(SampleDocument *doc, int kind, int32_t length);

// Replays the journal in the "Restoring From Undo Buffer" dialog; the result of DOUNDO.
int16_t RestoreFromUndo(SampleDocument *doc);

// The Undo command (115) for the active document.
void runUndoCommand();

// An edit that failed or was cancelled: when it changed the sound and its journal was recorded,
// the journal puts the sound back; either way nothing is left to undo.
void endFailedEdit(SampleDocument *doc, UndoOutcome outcome, bool soundChanged);

// The Edit menu's first item from the document's undo text and flags ("Can't &Undo" grayed when
// it has none); the frame gets 0x1400 with the flags.
void showUndoItem(SampleDocument *doc);

// A change the journal cannot hold (the sound's rate, size or channel count): restore runs after
// the journal was replayed by Undo, as long as the Undo item still reads undoText. Recording the
// journal of another edit drops it.
void setUndoFollowUp(SampleDocument *doc, const char *undoText, std::function<void(SampleDocument *)> restore);

inline constexpr const char *kCantUndoText = "Can't &Undo";

} // namespace orvel::editor
