// "OrvelMDIChild": the document window, an MDI child holding the ruler and the data window; its
// creation, titles, activation and closing, and File > New.
#pragma once

#include <QList>
#include <QWidget>

#include "data_window.h"
#include "platform/gui/window_message.h"

class QMdiSubWindow;

namespace orvel::editor {

// "OrvelMDIChild": the ruler across the top and the data window below it.
class DocumentWindow : public QWidget {
    Q_OBJECT
public:
    explicit DocumentWindow(DocumentPtr document);
    ~DocumentWindow() override;

    DataWindow *dataWindow() const { return data_; }
    QWidget *ruler() const { return ruler_; }
    SampleDocument *document() const { return data_->document(); }
    QMdiSubWindow *subWindow() const;

    // Becomes the active document window (MDI activation).
    void activate();
    // Restores a minimized window and asks whether it may close (the save prompt).
    bool queryClose();
    // Destroys the window (and so its document) without asking.
    void destroyWindow();
    void showRuler(bool shown);
    // Shows in the window's title whether the sound has changed since it was opened or saved, the
    // way the desktop marks modified windows. The title itself stays the plain name.
    void showModifiedMark();

protected:
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;
    void closeEvent(QCloseEvent *) override;

private:
    void layoutChildren();

    DataWindow *data_ = nullptr;
    QWidget *ruler_ = nullptr;
    bool agreedToClose_ = false;
};

// Creates the MDI child for the active document (which it takes over) and shows it; null when the
// window cannot be made.
DocumentWindow *CreateDocumentWindow(DocumentPtr document);

// Titles a window without a file "Sample" + the number of windows created so far; from 100 on the
// word loses its last letter so that the title stays an 8-character file name (Sampl100).
void SetSampleTitle(DocumentWindow *window);
QString sampleTitle(int number);

// Asks to save a modified document before its window closes; false keeps the window.
bool QuerySaveOnClose(DataWindow *dataWindow);

// File > New: an empty document of the settings' NewBits, NewChannels and NewRate.
DocumentWindow *newDocument();

// The document windows of the MDI client in creation order.
QList<DocumentWindow *> documentWindows();
// The window showing a document; null when none does.
DocumentWindow *windowOf(const SampleDocument *doc);

} // namespace orvel::editor
