// "File Save As" (dialog 1545): the file chooser with the writable types of the conversion
// library's type table, the data-format list of the selected type with its conversion numbers,
// the type's extension on the proposed name, and the Details button for WAVE.
#pragma once

#include <QList>
#include <QString>

#include <vector>

#include "smpconv.h"

class QWidget;

namespace orvel::editor {

class DocumentWindow;
struct SaveTarget;

// One entry of the type list, in list order, as the conversion library describes it.
struct SaveTypeRow {
    QString description; // "Amiga SVX"
    QString patterns;    // "*.svx", "*.dig;*.sd", "*.*"
    QString extension;   // ".svx", ".dig"; empty for "*.*"
    int fileType = SMP_TYPE_WAVE;
    QList<int> conversions; // the data-format list: conversion numbers in order
};
// Read once from the conversion library's type table.
const std::vector<SaveTypeRow> &saveTypeRows();

// The 1-based index the dialog opens on for a type: a type not in the list gives 8.
int saveTypeIndexOf(int fileType);
// The type of an index; an index outside the list gives WAVE.
int fileTypeOfSaveIndex(int index);
// Whether a document of this type can be written back to its file by Save.
bool typeHasWriter(int fileType);
// wanted when the type offers it, else the type's first conversion.
int offeredConversion(int fileType, int wanted);

// The name cut at its first "." with the extension appended.
QString replaceExtension(const QString &name, const QString &extension);

// Runs the dialog for the document of window; false after Cancel. On OK target holds the chosen
// path (with the type's extension when the name had none), type and conversion.
bool runSaveAsDialog(QWidget *owner, DocumentWindow *window, SaveTarget &target);

} // namespace orvel::editor
