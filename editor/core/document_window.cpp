/*
 * Ties each document to an MDI child window and keeps the editor's active pointers and document
 * counts in step with it. A record passes from CreateDocument through CreateDocumentWindow into
 * the data window, and it ends when that window is deleted. Activation points the shared editor
 * state at one window and then tells the frame and the effects. Closing goes through the save
 * prompt unless agreement was already given, while destroyWindow skips the prompt.
 */
#include "document_window.h"

#include "commands.h"
#include "editor_state.h"
#include "effect_events.h"
#include "frame_instruments.h"
#include "frame_messages.h"
#include "orvellib.h"
#include "ruler_messages.h"
#include "editor/settings/settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

namespace orvel::editor {

namespace {

constexpr int kRulerHeight = 26;

} // namespace

// Sets the active window pointers but not activeDocument, which is left to activate() or to the
// caller. The increment of openDocuments is paired with the decrement in the destructor.
DocumentWindow::DocumentWindow(DocumentPtr document) {
    setObjectName(QString::fromLatin1(kDocumentClass));
    EditorState &ed = editor();
    data_ = new DataWindow(std::move(document), this);
    // Without the instruments (a frame drawn bare) the window has no ruler.
    if (ed.instruments)
        ruler_ = ed.instruments->createRuler(this, data_);
    // A zoom change in a background window must not overwrite the field, which shows the active
    // window's value.
    connect(data_, &DataWindow::zoomChanged, this, [this](int samplesPerPixel) {
        if (editor().activeDataWindow == data_ && editor().instruments)
            editor().instruments->showZoomField(samplesPerPixel);
    });
    // Both children must exist by now, because this call also lays them out.
    showRuler(ed.settings.ruler);
    resize(400, 200);

    ed.activeDocumentWindow = this;
    ed.activeDataWindow = data_;
    ed.openDocuments++;
    broadcastEffectEvent(EventDocumentCreated, data_->document());
}

// The effects are told first, while the record still exists, because deleting the data window
// frees it. The explicit delete also ends the document before the count drops; left to Qt, the
// child would go only after this body had finished.
DocumentWindow::~DocumentWindow() {
    SampleDocument *doc = data_->document();
    broadcastEffectEvent(EventDocumentDestroyed, doc);
    delete data_;
    EditorState &ed = editor();
    if (ed.activeDocumentWindow == this)
        ed.activeDocumentWindow = nullptr;
    // The decrement stands first in the condition so that it happens even without a frame host.
    if (--ed.openDocuments == 0 && ed.frameHost)
        ed.frameHost->lastDocumentClosed();
}

// Null until the window has been added to the MDI client, so callers check the result.
QMdiSubWindow *DocumentWindow::subWindow() const { return qobject_cast<QMdiSubWindow *>(parentWidget()); }

void DocumentWindow::showModifiedMark() {
    // Every change of the sound, its format or its saved state passes here: the description a
    // recovery after a crash reads follows.
    ORVELNOTEDOCUMENT(document());
    QMdiSubWindow *sub = subWindow();
    if (!sub)
        return;
    // The mark goes on the MDI frame only, so that everything that reads the name (prompts, the
    // Window menu, Save As) reads it without the placeholder.
    const QString marked = windowTitle() + QStringLiteral("[*]");
    if (sub->windowTitle() != marked)
        sub->setWindowTitle(marked);
    // Qt replaces the [*] placeholder according to this flag: Drum[*] reads as Drum* when modified
    // and as Drum otherwise.
    sub->setWindowModified(document()->modified != 0);
}

// Renaming the window is enough to refresh the MDI frame's title, so code that sets a title need
// not call showModifiedMark itself.
void DocumentWindow::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        showModifiedMark();
}

// Visibility is set before the layout, which reads it to decide whether the ruler gets space.
void DocumentWindow::showRuler(bool shown) {
    if (ruler_)
        ruler_->setVisible(shown);
    layoutChildren();
}

// isVisibleTo tells whether the ruler would show once this window does. Plain isVisible would be
// false before the first show, and the ruler would get no room.
void DocumentWindow::layoutChildren() {
    if (!ruler_) {
        data_->setGeometry(0, 0, width(), height());
    } else if (ruler_->isVisibleTo(this)) {
        ruler_->setGeometry(0, 0, width(), kRulerHeight);
        // At 400 by 200 the data window starts at y 26 and is 174 high; the limit keeps the height
        // from going negative in a window lower than the ruler.
        data_->setGeometry(0, kRulerHeight, width(), std::max(0, height() - kRulerHeight));
        sendMessage(ruler_, RWM_LAYOUT);
    } else {
        ruler_->setGeometry(0, 0, 0, 0);
        data_->setGeometry(0, 0, width(), height());
    }
}

void DocumentWindow::resizeEvent(QResizeEvent *) {
    QMdiSubWindow *sub = subWindow();
    // A minimized frame has no useful size, so the children keep their last layout until it is
    // restored.
    if (sub && (sub->isMinimized()))
        return;
    layoutChildren();
}

// The editor's pointers change first, so the frame host and the effects already see this document
// as the active one when they are called.
void DocumentWindow::activate() {
    EditorState &ed = editor();
    ed.activeDocumentWindow = this;
    ed.activeDataWindow = data_;
    ed.activeDocument = data_->document();
    if (ed.frameHost)
        ed.frameHost->documentActivated(this);
    QMdiSubWindow *sub = subWindow();
    // Posted rather than sent, so the focus moves after the current activation has run its course.
    // A minimized window does not take it.
    if (!sub || !sub->isMinimized())
        postMessage(data_, DWM_TAKEFOCUS);
    broadcastEffectEvent(EventDocumentActivated, data_->document());
}

bool DocumentWindow::queryClose() {
    QMdiSubWindow *sub = subWindow();
    if (sub && sub->isMinimized())
        sub->showNormal();
    return QuerySaveOnClose(data_);
}

// Deleting the MDI frame deletes this window as its child, so no member may be touched after
// either delete. The flag is set first so that a close event on the way asks nothing.
void DocumentWindow::destroyWindow() {
    agreedToClose_ = true;
    if (QMdiSubWindow *sub = subWindow())
        delete sub;
    else
        delete this;
}

void DocumentWindow::closeEvent(QCloseEvent *event) {
    if (agreedToClose_ || queryClose()) {
        // Remembering the answer keeps a repeated close event from prompting again.
        agreedToClose_ = true;
        event->accept();
    } else {
        event->ignore();
    }
}

// The document is taken by value, so a null return has already destroyed it and any raw pointer
// the caller kept is invalid.
DocumentWindow *CreateDocumentWindow(DocumentPtr document) {
    EditorState &ed = editor();
    if (!ed.client || !document)
        return nullptr;
    auto *window = new DocumentWindow(std::move(document));
    QMdiSubWindow *sub = ed.client->addSubWindow(window);
    // Closing the frame thus deletes it together with this window and its document.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setObjectName(QStringLiteral("mdichild"));
    // The child's system menu comes with the desktop's keys (Ctrl+W closes); the command table owns
    // every key of the editor, so the menu keeps its items without keys.
    for (QAction *a : sub->findChildren<QAction *>())
        a->setShortcut(QKeySequence());
    // New windows cascade from the top left, as MDI places them by default.
    const QSize area = ed.client->viewport()->size();
    const int step = std::max(16, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub));
    // The cascade covers a quarter of the shorter side. With an 800 by 600 area and a step of 24
    // there are 6 places: the second window sits at 24 and the seventh is back at 0. The new
    // window is already in the list, hence the minus 1 below.
    const int places = std::max(1, std::min(area.width(), area.height()) / 4 / step);
    const int offset = step * (static_cast<int>(ed.client->subWindowList().size() - 1) % places);
    sub->setGeometry(offset, offset, std::max(160, area.width() * 3 / 4), std::max(120, area.height() * 3 / 4));
    sub->setWindowIcon(sub->style()->standardIcon(QStyle::SP_MediaVolume));
    // Closing a window does not lower this count, so Sample numbers are not reused.
    ed.documentsCreated++;
    window->show();
    sub->show();
    ed.client->setActiveSubWindow(sub);
    // Covers the case where activeDocument does not yet name this record; newDocument stores it
    // beforehand.
    if (ed.activeDocument != window->document())
        window->activate();
    return window;
}

QString sampleTitle(int number) {
    QString word = QString::fromLatin1(editorString(TextSampleTitle));
    if (number >= 100)
        word.chop(1);
    return word + QString::number(number);
}

void SetSampleTitle(DocumentWindow *window) { window->setWindowTitle(sampleTitle(editor().documentsCreated)); }

bool QuerySaveOnClose(DataWindow *dataWindow) {
    SampleDocument *doc = dataWindow->document();
    if (doc->contentState == ORVEL_CONTENT_EMPTY || !doc->modified)
        return true;
    // If the parent is not a document window, the prompt appears with an empty name.
    auto *docWindow = qobject_cast<DocumentWindow *>(dataWindow->parentWidget());
    QString title = docWindow ? docWindow->windowTitle() : QString();
    switch (showMessageText(QStringLiteral("Save sound %1 ?").arg(title), ORVEL_MB_YESNOCANCEL | ORVEL_MB_ICONQUESTION)) {
    case ORVEL_IDYES:
        sendCommand(frameWidget(), CmdSave);
        // A save that failed or was cancelled keeps the window, so the changes are not lost.
        return !doc->modified;
    case ORVEL_IDNO:
        return true;
    // Cancel, or any other answer, keeps the window open.
    default:
        return false;
    }
}

DocumentWindow *newDocument() {
    EditorState &ed = editor();
    // Kept because activeDocument is about to point at a record that is freed if the window cannot
    // be made.
    SampleDocument *previous = ed.activeDocument;
    DocumentPtr doc = CreateDocument(true);
    if (!doc)
        return nullptr;
    ed.activeDocument = doc.get();
    const Settings &s = ed.settings;
    doc->contentState = ORVEL_CONTENT_EMPTY;
    doc->sampleWords = 0;
    doc->frames = 0;
    doc->cacheStart = 0;
    doc->cacheEnd = 0;
    doc->selChannel = 0;
    doc->cacheDirty = 0;
    doc->modified = 0;
    // These replace the 8 bits, one channel and 11025 rate that CreateDocument filled in.
    doc->bitsPerSample = static_cast<uint16_t>(s.newBits);
    doc->channels = static_cast<uint16_t>(s.newChannels);
    doc->rate = s.newRate;
    DocumentWindow *window = CreateDocumentWindow(std::move(doc));
    if (!window) {
        ed.activeDocument = previous;
        return nullptr;
    }
    // The number comes from documentsCreated, so the title can be set only after the window has
    // been counted.
    SetSampleTitle(window);
    return window;
}

QList<DocumentWindow *> documentWindows() {
    QList<DocumentWindow *> windows;
    if (!editor().client)
        return windows;
    // The cast leaves out MDI children that hold some other kind of widget.
    for (QMdiSubWindow *sub : editor().client->subWindowList(QMdiArea::CreationOrder))
        if (auto *w = qobject_cast<DocumentWindow *>(sub->widget()))
            windows.append(w);
    return windows;
}

// Only addresses are compared, so the record passed in is not read.
DocumentWindow *windowOf(const SampleDocument *doc) {
    for (DocumentWindow *w : documentWindows())
        if (w->document() == doc)
            return w;
    return nullptr;
}

} // namespace orvel::editor
