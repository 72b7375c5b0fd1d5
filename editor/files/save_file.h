// Writing a document to a sound file: Save, Save As, the close prompt's save and Delete File.
// The document's working data (raw 16-bit signed words) is converted by the conversion library
// into the chosen type and encoding, in the cancellable progress dialog, into a new file beside
// the target that replaces it only when complete; a WAVE gets the text details and, when the user
// agrees, the chunks of the original file that the editor does not interpret.
#pragma once

#include <QString>

#include <cstdint>

#include "smpconv.h"

struct SampleDocument;

namespace orvel::editor {

class DocumentWindow;
class FrameWindow;

// The conversion numbers of the Save As dialog's data-format list.
enum SaveConversion : int {
    ConvNone = 0,
    Conv8BitMono = 1,
    Conv8BitStereo = 2,
    Conv16BitMono = 3,
    Conv16BitStereo = 4,
    ConvDialogicAdpcm = 5,
    ConvYamahaAdpcm = 6,
    ConvMsAdpcm = 7,
    ConvCount = 8,
};
// "None", "8 Bit Mono" ... "Microsoft ADPCM", as the conversion library names them.
const char *conversionName(int conversion);
// The conversion a document is written with by Save: its ADPCM encoding when it came from one,
// else its width and channels.
int conversionOfDocument(const SampleDocument *doc, int dataFormat);

// Where and how to write.
struct SaveTarget {
    QString path;
    int fileType = SMP_TYPE_WAVE;
    int conversion = Conv16BitMono;
};

// Writes the document of window to target with every question and message on the way; on success
// the document takes the file's name, type and data format, becomes unmodified and the path enters
// the recent files. False after a failure, Cancel or No: the old file is as it was and the
// document still modified.
bool saveDocument(DocumentWindow *window, const SaveTarget &target);

// Save (102): the document's own file and type, or Save As when it has none or its type cannot be
// written. Save As (103): the dialog, then saveDocument. Both return true when the file was saved.
bool saveActiveDocument();
bool saveActiveDocumentAs();
// Delete (107): the Delete File dialog and its confirmation.
void deleteFileCommand();

// Save, Save As, Delete and Details on the frame's router.
void installSaveCommands(FrameWindow *frame);

} // namespace orvel::editor
