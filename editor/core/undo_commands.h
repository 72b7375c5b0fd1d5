// The editor's side of undo: before an edit it records in the document's journal what reverses
// it and names the Undo item after the edit; the Undo command replays the journal.
#pragma once

#include <cstdint>
#include <functional>

#include "sample_document.h"
#include "support/undo_guard.h"
#include "support/undo_recorder.h"

namespace orvel::editor {

using orvel::UndoGuard;
using orvel::UndoChange;
using orvel::UndoRecorder;
using orvel::UndoRecording;

// The Undo item after an Undo and in a window just recorded into: grayed, and written without the
// mnemonic of ORVEL_CANT_UNDO_TEXT, as it has always read there.
inline constexpr const char *kUndoneText = "Can't Undo";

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
    // Recording into a sound from its cursor on: length is the frames from the cursor to the end,
    // all of which the recording may overwrite; the sound may also grow.
    EditRecord = 10,
};

// Records the journal of a change with the editor's questions (catalogue messages 5021 and 5022)
// in the "Building Undo Buffer" dialog; a follow-up of the change before is dropped.
UndoRecording recordEditorUndo(SampleDocument *doc, const UndoChange &change);

// Records the journal for an edit of kind over length frames (positions from the document's
// cursorPos, selStart, selEnd) in the "Building Undo Buffer" dialog.
UndoRecording RecordUndo(SampleDocument *doc, int kind, int32_t length);

// Replays the journal in the "Restoring From Undo Buffer" dialog; the result of DOUNDO.
int16_t RestoreFromUndo(SampleDocument *doc);

// The Undo command (115) for the active document.
void runUndoCommand();

// The undo guard of an edit of kind over length frames: records in the progress dialog, asks what
// must be asked, puts the sound back in the progress dialog when the edit fails, and brings the
// data window up to date after a failure.
UndoGuard beginUndoableEdit(SampleDocument *doc, int kind, int32_t length);

// The Edit menu's first item from the document's undo text and flags ("Can't &Undo" grayed when
// it has none); the frame gets FWM_UNDOCHANGED with the flags.
void showUndoItem(SampleDocument *doc);

// A change the journal cannot hold (the sound's rate, size or channel count): restore runs after
// the journal was replayed by Undo, as long as the Undo item still reads undoText. Recording the
// journal of another edit drops it.
void setUndoFollowUp(SampleDocument *doc, const char *undoText, std::function<void(SampleDocument *)> restore);

} // namespace orvel::editor
