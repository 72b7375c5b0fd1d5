/*
 * Takes a selection dropped from one data window onto another and passes it, with the user's
 * answer, to the installed handler. dropSelection is the entry: it brings the destination forward,
 * gets an answer from the modal dialog or from the remembered one, and calls the handler last. The
 * remembered answer and the handler are file-wide, so every window shares them.
 */
#include "drag_options.h"

#include "data_window.h"
#include "document_window.h"
#include "editor_state.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvel::editor {

namespace {

// Set only by dropSelection after its cancel test, so it holds 0, DragMix or DragPaste and never
// DragCancel.
int g_lastDragAnswer = 0;
DragDropHandler g_dragHandler;

QString titleOf(DataWindow *data) {
    auto *docWindow = qobject_cast<DocumentWindow *>(data->parentWidget());
    return docWindow ? docWindow->windowTitle() : QString();
}

} // namespace

int runDragOptionsDialog(QWidget *owner, const QString &sourceTitle, const QString &destinationTitle) {
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("300"));
    dialog.setWindowTitle(QStringLiteral("Drag Options"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Source Window:"), &dialog), 0, 0);
    auto *source = new QLabel(sourceTitle, &dialog);
    source->setObjectName(QStringLiteral("301"));
    grid->addWidget(source, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Destination Window:"), &dialog), 1, 0);
    auto *destination = new QLabel(destinationTitle, &dialog);
    destination->setObjectName(QStringLiteral("302"));
    grid->addWidget(destination, 1, 1);
    layout->addLayout(grid);
    auto *row = new QHBoxLayout;
    for (auto [id, text] : {std::pair{int(DragMix), "&Mix"}, std::pair{int(DragPaste), "&Paste"},
                            std::pair{int(DragCancel), "Cancel"}}) {
        auto *button = new QPushButton(QString::fromLatin1(text), &dialog);
        button->setObjectName(QString::number(id));
        button->setDefault(id == DragMix);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, id = id] { dialog.done(id); });
        row->addWidget(button);
    }
    layout->addLayout(row);
    const int answer = dialog.exec();
    // Escape ends a QDialog with Rejected, which is 0; folding every other result into DragCancel
    // leaves the caller one value to test.
    return answer == DragMix || answer == DragPaste ? answer : DragCancel;
}

int lastDragAnswer() { return g_lastDragAnswer; }

void setDragDropHandler(DragDropHandler handler) { g_dragHandler = std::move(handler); }

void dropSelection(DataWindow *source, DataWindow *destination) {
    if (!source || !destination || source == destination || !source->view().hasSelection)
        return;
    if (auto *docWindow = qobject_cast<DocumentWindow *>(destination->parentWidget())) {
        if (QMdiSubWindow *sub = docWindow->subWindow(); sub && editor().client)
            editor().client->setActiveSubWindow(sub);
        docWindow->activate();
    }
    // The dialog runs its own event loop, in which either window may be destroyed. The QPointers
    // then turn null and the test after the answer drops the edit.
    QPointer<DataWindow> src(source), dst(destination);
    // On a first drop with Shift held the remembered value is still 0, so the dialog opens anyway.
    int answer = shiftHeld() && g_lastDragAnswer ? g_lastDragAnswer
                                                 : runDragOptionsDialog(frameWidget(), titleOf(source), titleOf(destination));
    if (answer == DragCancel || !src || !dst)
        return;
    g_lastDragAnswer = answer;
    if (g_dragHandler)
        g_dragHandler(answer, src, dst);
}

} // namespace orvel::editor
