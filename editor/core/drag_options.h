// Dragging a selection from one data window onto another: the Drag Options dialog and the hand-over
// to the edit commands that mix or paste it.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace orvel::editor {

class DataWindow;

// The buttons of the Drag Options dialog (DLG 300); Cancel is the dialog's IDCANCEL.
enum DragAnswer : int {
    DragCancel = 2,
    DragMix = 204,
    DragPaste = 305,
};

// Asks what to do with a selection dragged from one window onto another; returns a DragAnswer.
int runDragOptionsDialog(QWidget *owner, const QString &sourceTitle, const QString &destinationTitle);

// The last answer other than Cancel (0 before the first); Shift on the drop reuses it.
int lastDragAnswer();

// Mix and Paste of a dragged selection run through this; the edit commands install it. Without it
// the answer is only remembered.
using DragDropHandler = std::function<void(int answer, DataWindow *source, DataWindow *destination)>;
void setDragDropHandler(DragDropHandler handler);

// Drops source's selection onto destination: activates the destination's window, asks (or, with
// Shift held, takes the last answer) and hands Mix or Paste on. Nothing happens when the two are
// the same window or source has no selection.
void dropSelection(DataWindow *source, DataWindow *destination);

} // namespace orvel::editor
