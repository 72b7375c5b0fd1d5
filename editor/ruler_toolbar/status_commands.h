// View > Status Format (141 to 145), the Status Options dialog (146), Tool Bar (149) and Ruler
// (150): how positions are shown, and which instruments the frame carries.
#pragma once

class QWidget;

namespace orvel::editor {

class FrameWindow;

void installStatusCommands(FrameWindow *frame);

// Makes format the program-wide default and the active document's format, writes "Status",
// moves the check marks (menu and tool bar) and shows every position again.
void chooseStatusFormat(int format);

// The "Status Options" dialog; true after OK.
bool runStatusOptionsDialog(QWidget *owner);

} // namespace orvel::editor
