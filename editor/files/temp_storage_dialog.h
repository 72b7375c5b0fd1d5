// File > Preferences > Temporary Storage: the directory of the temporary files and the size of
// the undo buffer.
#pragma once

#include <QString>

class QWidget;

namespace orvel::editor {

// Runs the dialog and applies the result.
void runTemporaryStorageDialog(QWidget *owner);

// What OK does with the dialog's fields: the undo size (kilobytes, as typed) changes only when it
// is a non-negative integer; a directory other than the one in use shows message 5017 (the
// change takes effect at the next start). TmpDir and MaxUndo are written and every open document
// takes the new undo size.
void applyTemporaryStorage(const QString &directory, const QString &undoSizeText);

// "%lu kb" of the free space of the drive holding directory.
QString freeSpaceText(const QString &directory);

} // namespace orvel::editor
