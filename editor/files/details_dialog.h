// "Details" (DETAILSDLG): the text details of a WAVE sound, one line per INFO tag with its mark,
// the text of the selected tag to edit, and the switches "Save In File" and "Save as Default".
#pragma once

struct SampleDocument;
class QWidget;

namespace orvel::editor {

// Works on a copy of the document's texts; OK takes them over (the document becomes modified) and,
// with "Save as Default", makes them the defaults in the settings file. False after Cancel.
bool runDetailsDialog(QWidget *owner, SampleDocument *doc);

} // namespace orvel::editor
