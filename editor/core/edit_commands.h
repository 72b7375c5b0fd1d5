// The Edit menu's commands on the active document: cut, copy, paste, mix, delete, crop, cross
// fade, replace, replicate, apply envelope, clipboard information, Create Clip Window and undo.
// Each data-changing command records its undo first and runs in the progress dialog; one that
// fails or is cancelled halfway puts the sound back from its journal.
#pragma once

namespace orvel::editor {

class DataWindow;
class FrameWindow;

// Hands the edit commands (and Undo) to the frame's router and starts watching the platform
// clipboard for the frame's lifetime.
void installEditCommands(FrameWindow *frame);

// One edit command on the active document (108 ... 148).
void runEditCommand(int id);

// The drop of a selection dragged from source onto target: Mix (mix set) or Paste in target's
// document at its cursor, with source's selection as the clip. target becomes the active window.
void runDragEdit(DataWindow *target, DataWindow *source, bool mix);

} // namespace orvel::editor
