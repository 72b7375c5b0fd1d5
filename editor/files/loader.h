// Opening sound files: the open procedure (type detection or choice, the header readers, the
// Raw File Type dialog), loading the data into the document's working file inside the cancellable
// progress dialog, and the recent-files list of the File menu.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#include "sample_document.h"
#include "smpconv.h"

class QWidget;

namespace orvel::editor {

class DocumentWindow;
class FrameWindow;
struct Settings;

// Where the file, its type and its data format come from.
struct OpenRequest {
    QString path;          // empty: ask with the File Open dialog
    bool internal = false; // a working-format file of the editor (type 14, format 3): no dialogs, no list
    bool typeKnown = false; // use fileType and dataFormat instead of detecting (recent files)
    int fileType = SMP_TYPE_WAVE;
    int dataFormat = SMP_FMT_16BIT_SIGNED;
};

// Opens a file into a new document and shows its window; null after Cancel or a failure, whose
// message has been shown. Used by File > Open, the recent files, dropped files and the file named
// at start.
DocumentWindow *openDocument(const OpenRequest &request);
// The file by name, its type detected.
DocumentWindow *openDocumentFile(const QString &path);
// Files dropped on the frame, each into its own document; a failed allocation stops the rest.
void openDroppedFiles(const QStringList &paths);

// The Raw File Type dialog's choices, kept while the program runs; they start from the conversion
// library's headerless defaults (rawFileChoice()).
struct RawFileChoice {
    int bits = 0;
    int channels = 0;
    bool isSigned = false;
    bool bigEndian = false;
    bool oddByteOffset = false;
    uint32_t rate = 0;
};
RawFileChoice &rawFileChoice();
// The data format of the choices: 0, 1, 3, 7, 18 or 19.
int rawDataFormat(const RawFileChoice &c);
// RAWFILETYPEDLG: false after Cancel; an invalid rate keeps the dialog open.
bool runRawFileTypeDialog(QWidget *owner, RawFileChoice &choice);

// The data format a loaded document had in its file (Save writes it back); -1 for others.
int documentDataFormat(const SampleDocument *document);
// After a save: the format the document now has in its file.
void setDocumentDataFormat(const SampleDocument *document, int dataFormat);

// Recent files: adds the path (most recent first, at most four, no duplicates) and rewrites the
// File menus' items 151 to 154.
void addRecentFile(const QString &path, int fileType, int dataFormat);
void refreshRecentFileMenus();

// LOADPROC in the progress dialog titled title: QSCONVERTSAMPLEFD from sourceFd to destFd with
// CONVERTCALLBACKPROC as both records' progress. Returns the library's result; Cancel is -33.
int16_t runConversion(const char *title, const char *line1, int sourceFd, SAMPLEFILEINFO &source, int destFd,
                      SAMPLEFILEINFO &dest, uint16_t flags);

// What a failed write says: noRoom for a full disk (or a write that failed without a reason),
// otherwise that what ("The file x.wav") could not be written, and the system's reason.
QString writeFailureText(int error, const QString &noRoom, const QString &what);

// The catalogue texts of the conversion library's codes and names.
QString conversionText(int id);

// File > Open, the recent files, the drops on the frame and the file named at start.
void installFileCommands(FrameWindow *frame);

} // namespace orvel::editor
