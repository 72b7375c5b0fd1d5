// The File Open dialog: the standard file chooser with the type list, the information panel that
// identifies the selected file, and the Sample Information dialog for it; the Raw File Type
// dialog lives here too.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "smpconv.h"

class QWidget;

namespace orvel::editor {

struct RawFileChoice;

// One entry of the type list, as the conversion library's type table gives it; fileType -1 is
// "All Types" (detected).
struct OpenFilter {
    const char *description;
    const char *patterns;
    int fileType;
};
const std::vector<OpenFilter> &openFilters();
// The list as the file chooser's name filters, in list order.
QStringList openNameFilters();
// The list index (1-based) the dialog opens on for the last-used type: a type not in the list
// gives 9 (Microsoft Wave).
int openFilterIndexOf(int fileType);
// The type of an index; an index outside 1..14 that is not 15 gives WAVE.
int fileTypeOfFilterIndex(int index);

// The seven lines of the information panel for a file (all empty when there is none or it is not
// a sound file of a known type).
QStringList sampleInfoLines(const QString &path);

struct OpenChoice {
    QString path;
    int fileType = SMP_TYPE_WAVE;
    int dataFormat = 0;
};
// "File Open" (dialog 1536): false after Cancel or when "All Types" cannot identify the file.
bool runOpenDialog(QWidget *owner, OpenChoice &choice);

// SAMPLEINFODLG, "Sample Information" for a named file; an unknown or unsupported file gets its
// message instead.
void runSampleInfoDialog(QWidget *owner, const QString &path);

} // namespace orvel::editor
