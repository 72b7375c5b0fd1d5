// The View commands of the data window: Zoom Selection, Zoom Out, the Display Preferences dialog,
// and the transport's Rewind and Forward.
#pragma once

class QWidget;

namespace orvel::editor {

class DataWindow;
class FrameWindow;

// DISPLAYPREF for a data window: grid lines, drawing resolution and the zoom used on loading.
// False after Cancel.
bool runDisplayPreferencesDialog(QWidget *owner, DataWindow *data);

void installViewCommands(FrameWindow *frame);

} // namespace orvel::editor
