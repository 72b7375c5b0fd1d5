/*
 * Creates sound documents, puts them into MDI windows and takes both down again. A DocumentPtr
 * owns the record and is handed on by move from CreateDocument through the document window to its
 * data window, whose destruction frees the record and removes its temporary files. The editor
 * state holds plain pointers to the active document and windows, so constructors, activation and
 * destructors have to keep them current. Closing passes through a save question, and once agreed
 * it is not asked again.
 */
#include "document.h"

#include "commands.h"
#include "editor_state.h"
#include "frame_window.h"
#include "orvellib.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <cstring>
#include <new>
#include <unistd.h>

namespace orvel::editor {

namespace {

constexpr int kRulerHeight = 26;

// strncpy leaves the field without a terminator when the text fills it, so the last byte is set by
// hand and longer text is cut to size - 1 characters. The size must be at least 1.
void copyText(char *field, size_t size, const char *text) {
    std::strncpy(field, text, size - 1);
    field[size - 1] = '\0';
}

QColor settingColor(const std::optional<RgbColor> &c, QColor fallback) {
    return c ? QColor(c->red, c->green, c->blue) : fallback;
}

} // namespace

// ---- The record ----------------------------------------------------------------------------------

void DocumentDeleter::operator()(SampleDocument *doc) const { DestroyDocument(doc); }

// Returns null after a failure, when the record has already been freed. The format values set here
// are starting values; newDocument replaces bits, channels and rate with those from the settings.
DocumentPtr CreateDocument(bool show) {
    EditorState &ed = editor();
    DocumentPtr doc;
    try {
        doc.reset(new SampleDocument{});
        // If this second allocation throws, the record already belongs to doc, so the reset in the
        // handler frees it before the message is shown.
        doc->cacheBuffer = new uint8_t[ORVEL_CACHE_SIZE]{};
    } catch (const std::bad_alloc &) {
        doc.reset();
        SHOWLOWMEMORY(0, ORVEL_MSG_CACHE_MEMORY);
        return nullptr;
    }
    const Settings &s = ed.settings;
    doc->instance = ed.instance;
    doc->frameWindow = orvel::windowHandle(frameWidget());
    doc->clientWindow = orvel::windowHandle(ed.client);
    // Without a frame window the menu handles keep their initial values.
    if (ed.frame) {
        doc->plainMenu = ed.frame->plainMenuHandle();
        doc->documentMenu = ed.frame->documentMenuHandle();
    }
    doc->fileType = 5;
    doc->rate = 11025;
    doc->channels = 1;
    doc->bitsPerSample = 8;
    doc->storedBits = 16;
    doc->rulerShown = s.ruler ? 1 : 0;
    doc->framesPerSecond = s.fps;
    doc->statusFormat = static_cast<uint16_t>(s.status);
    // -1 stands for "none" in the cursor and both selection ends, because 0 is a valid frame.
    doc->cursorPos = -1;
    doc->selStart = -1;
    doc->selEnd = -1;
    doc->warnLevel = static_cast<uint16_t>(s.warnLevel);
    // The setting is in kilobytes, the record in bytes: 512 becomes 524288. The unsigned factor
    // keeps the product unsigned.
    doc->undoBufferSize = s.maxUndoKb * 1024u;
    doc->statusValues[0] = 60;
    doc->statusValues[1] = 60;
    doc->statusValues[2] = 255;
    doc->beatsPerMinute = static_cast<uint16_t>(s.beatsPerMinute);
    doc->beatUnit = 4;
    doc->beatsPerMeasure = static_cast<uint16_t>(s.beatsPerMeasure);
    doc->reserved4 = -1;
    doc->reserved5[0] = doc->reserved5[1] = -1;
    // Device numbers come from the device names once the wave devices are known.
    doc->waveOutDevice = -32768;
    doc->waveInDevice = -32768;
    copyText(doc->undoText, sizeof doc->undoText, findCommand(CmdUndo)->menuText);
    doc->undoMenuFlags = 1;
    doc->cacheSize = static_cast<uint16_t>(ORVEL_CACHE_SIZE);

    // A result other than 0 means the temporary file names could not be made.
    if (MAKETMPNAMES(ed.instance, doc.get(), kSettingsSection) != 0)
        return nullptr; // the store has shown its message; the deleter frees the record
    (void)show; // the text details of a new sound come with the details dialog
    return doc;
}

// Takes records in whatever state creation left them. An empty file name means there is no file to
// remove, and null is accepted. The names are stored inside the record, so the files are unlinked
// before it is deleted.
void DestroyDocument(SampleDocument *doc) {
    if (!doc)
        return;
    if (doc->dataFileName[0])
        ::unlink(doc->dataFileName);
    if (doc->undoFileName[0])
        ::unlink(doc->undoFileName);
    delete[] doc->cacheBuffer;
    delete doc;
}

// ---- Data window ---------------------------------------------------------------------------------

DataWindow::DataWindow(DocumentPtr document, QWidget *parent) : QWidget(parent), owned_(std::move(document)) {
    setObjectName(QString::fromLatin1(kDataClass));
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // widget; otherwise old pixels would stay visible.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const Settings &s = editor().settings;
    QScreen *screen = QGuiApplication::primaryScreen();
    int screenWidth = screen ? screen->geometry().width() : 1024;
    view_.columnCache.assign(static_cast<size_t>(screenWidth) * 3, 0);
    view_.gridLines = s.gridLines ? 1 : 0;
    view_.drawResolution = static_cast<int>(s.drawResolution);
    view_.waveColor = settingColor(s.colorWaveData, QColor(0x80, 0, 0));
    view_.backgroundColor = settingColor(s.colorWaveBackground, palette().color(QPalette::Base));
    // A borrowed pointer for everyday use; owned_ keeps the record alive as long as the window
    // exists.
    view_.document = owned_.get();
    view_.document->dataWindow = orvel::windowHandle(this);
    view_.channels = view_.document->channels;
    // A stereo sound starts with both channels chosen, which is the value 2.
    if (view_.channels == 2)
        view_.document->selChannel = 2;
    // Posted, not sent, so the frame handles it after the constructors have finished; the document
    // window has not yet stored its pointer to this object at this point.
    postMessage(frameWidget(), FWM_DATACREATED, orvel::windowHandle(this), 0);
}

// The active pointers are cleared when they refer to this window or its document; another window
// may have become active already and must stay so. The record is still there during this body, as
// owned_ is destroyed after it.
DataWindow::~DataWindow() {
    EditorState &ed = editor();
    if (ed.activeDataWindow == this)
        ed.activeDataWindow = nullptr;
    if (ed.activeDocument == view_.document)
        ed.activeDocument = nullptr;
}

// Returns the number of frames, so the last valid index is one less. It is 0 without a document.
int32_t DataWindow::lastFrame() const { return view_.document ? static_cast<int32_t>(view_.document->frames) : 0; }

// A negative value in either end means no selection, which is how (-1, -1) clears it. The cursor
// moves to the end when there is a selection and otherwise stays.
void DataWindow::setSelection(int32_t start, int32_t end) {
    view_.selStart = start;
    view_.selEnd = end;
    view_.hasSelection = start >= 0 && end >= 0;
    view_.document->selStart = start;
    view_.document->selEnd = end;
    if (view_.hasSelection)
        setCursorFrame(end);
    update();
}

// A negative position becomes 0, and the record receives that corrected value, not the argument.
void DataWindow::setCursorFrame(int32_t frame) {
    view_.cursorPos = frame < 0 ? 0 : frame;
    view_.document->cursorPos = view_.cursorPos;
    update();
}

// Limiting to 0 here lets a scroll to the left run past the start of the sound. The document keeps
// its own copy of the first visible frame, so both are set together.
void DataWindow::scrollTo(int32_t frame) {
    view_.firstFrame = frame < 0 ? 0 : frame;
    view_.document->viewStart = view_.firstFrame;
    view_.repaintAll = true;
    update();
}

// The setters take the new value in wParam and redraw at once when lParam is not 0, so a caller
// can change several things and repaint once. Unknown messages return 0.
LResult DataWindow::message(uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case DWM_SETGRIDLINES:
        view_.gridLines = static_cast<int>(wParam);
        if (lParam)
            update();
        return 0;
    case DWM_GETGRIDLINES:
        return view_.gridLines;
    case DWM_SETRESOLUTION:
        view_.drawResolution = static_cast<int>(wParam);
        if (lParam)
            update();
        return 0;
    case DWM_GETRESOLUTION:
        return view_.drawResolution;
    case DWM_SETCHANNELS:
        view_.channels = static_cast<int>(wParam);
        // The old channel choice may not exist with the new count, so it is reset: both channels
        // for stereo, channel 0 otherwise.
        view_.document->selChannel = view_.channels == 2 ? 2 : 0;
        if (lParam) {
            view_.repaintAll = true;
            update();
        }
        return 0;
    case DWM_SELECTALL:
        if (view_.document->selChannel != 2 && view_.channels == 2)
            view_.document->selChannel = 2;
        if (lastFrame() > 0)
            setSelection(0, lastFrame() - 1);
        postMessage(frameWidget(), FWM_DATACREATED, orvel::windowHandle(this), 1);
        return 0;
    case DWM_SETFIRSTFRAME:
        scrollTo(static_cast<int32_t>(lParam));
        return 0;
    case DWM_SETSELECTION: {
        // lParam points to two frame numbers, start and end, which are copied during the call. A
        // null pointer clears the selection.
        auto *range = reinterpret_cast<const int32_t *>(lParam);
        if (range)
            setSelection(range[0], range[1]);
        else
            setSelection(-1, -1);
        return 0;
    }
    case DWM_SETCURSOR:
        setCursorFrame(static_cast<int32_t>(lParam));
        return 0;
    case DWM_PIXELTOFRAME:
        // Widened before the multiplication, so the product is formed in the result type. With the
        // view at frame 1000 and 4 samples per pixel, column 10 gives 1040.
        return static_cast<LResult>(lParam) * view_.samplesPerPixel + view_.firstFrame;
    case DWM_FRAMETOPIXEL: {
        auto frame = static_cast<int32_t>(lParam);
        // -1 reports a frame left of the view. Frames to the right still get a column, which can
        // lie beyond the window width. With the view at 1000 and 4 samples per pixel, frames 1040
        // to 1043 share column 10.
        if (frame < view_.firstFrame)
            return -1;
        return (frame - view_.firstFrame) / view_.samplesPerPixel;
    }
    case DWM_TAKEFOCUS:
        setFocus(Qt::OtherFocusReason);
        return 0;
    case DWM_SCROLL: {
        int32_t frames = static_cast<int32_t>(lParam) * view_.samplesPerPixel;
        // A wParam other than 0 moves to the right. At 4 samples per pixel, 50 pixels are 200
        // frames; to the left from frame 100 that would be -100, which scrollTo turns into 0.
        scrollTo(wParam ? view_.firstFrame + frames : view_.firstFrame - frames);
        return 0;
    }
    case DWM_SETPLAYCURSOR:
        view_.playMarker = static_cast<int32_t>(lParam);
        update();
        return 0;
    case DWM_REPAINT:
        view_.repaintAll = true;
        update();
        return 0;
    case DWM_SHOWSELECTION:
        update();
        return 0;
    default:
        return 0;
    }
}

void DataWindow::paintEvent(QPaintEvent *) {
    // The waveform itself is drawn by the display code; until then the background.
    QPainter p(this);
    p.fillRect(rect(), view_.backgroundColor);
    view_.repaintAll = false;
    // Posted so that the frame reacts after this paint event is over.
    postMessage(frameWidget(), FWM_DATAPAINTED, orvel::windowHandle(this), 0);
}

void DataWindow::resizeEvent(QResizeEvent *) {
    // Compared before clientWidth is overwritten. Growing uncovers columns that were not drawn
    // before, while shrinking uncovers none.
    bool wider = width() > view_.clientWidth;
    view_.clientWidth = width();
    view_.clientHeight = height();
    if (wider)
        view_.repaintAll = true;
    update();
}

void DataWindow::focusInEvent(QFocusEvent *) {
    view_.hasFocus = true;
    update();
}

void DataWindow::focusOutEvent(QFocusEvent *) {
    view_.hasFocus = false;
    update();
}

// ---- Document window -----------------------------------------------------------------------------

DocumentWindow::DocumentWindow(DocumentPtr document) {
    setObjectName(QString::fromLatin1(kDocumentClass));
    EditorState &ed = editor();
    data_ = new DataWindow(std::move(document), this);
    // The ruler's own drawing comes with the ruler; its place is kept here.
    ruler_ = new QWidget(this);
    ruler_->setObjectName(QString::fromLatin1(kRulerClass));
    ruler_->setAutoFillBackground(true);
    QPalette pal = ruler_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    ruler_->setPalette(pal);
    // Lays out both children, so it has to come after the data window and the ruler have been
    // created.
    showRuler(ed.settings.ruler);
    resize(400, 200);

    ed.activeDocumentWindow = this;
    ed.activeDataWindow = data_;
    ed.openDocuments++;
    // Sent last, when the active pointers and the count of open documents already include this
    // window.
    broadcastEffectEvent(EventDocumentCreated, data_->document());
}

DocumentWindow::~DocumentWindow() {
    SampleDocument *doc = data_->document();
    // The receivers get the record itself, so they have to be told before the data window is
    // deleted and frees it.
    broadcastEffectEvent(EventDocumentDestroyed, doc);
    // Deleted here and not left to the parent-child cleanup, which would run after this body: the
    // document is then gone before the frame learns that the last one was closed.
    delete data_;
    EditorState &ed = editor();
    if (ed.activeDocumentWindow == this)
        ed.activeDocumentWindow = nullptr;
    if (--ed.openDocuments == 0 && ed.frame)
        ed.frame->lastDocumentClosed();
}

// Null until the window has been added to the MDI area, which callers have to allow for.
QMdiSubWindow *DocumentWindow::subWindow() const { return qobject_cast<QMdiSubWindow *>(parentWidget()); }

LResult DocumentWindow::message(uint32_t msg, WParam, LParam) {
    if (msg == FWM_QUERY)
        return 0;
    return 0;
}

void DocumentWindow::showRuler(bool shown) {
    ruler_->setVisible(shown);
    layoutChildren();
}

void DocumentWindow::layoutChildren() {
    // Asks whether the ruler would be visible once this window is, because isVisible() is false
    // until the window is shown and the first layout happens in the constructor.
    if (ruler_->isVisibleTo(this)) {
        ruler_->setGeometry(0, 0, width(), kRulerHeight);
        // A window lower than the ruler gives the data window a height of 0 instead of a negative
        // one.
        data_->setGeometry(0, kRulerHeight, width(), std::max(0, height() - kRulerHeight));
        sendMessage(ruler_, 0x700);
    } else {
        ruler_->setGeometry(0, 0, 0, 0);
        data_->setGeometry(0, 0, width(), height());
    }
}

void DocumentWindow::resizeEvent(QResizeEvent *) {
    QMdiSubWindow *sub = subWindow();
    // The layout of the normal size is kept while the window is minimised.
    if (sub && (sub->isMinimized()))
        return;
    layoutChildren();
}

void DocumentWindow::activate() {
    EditorState &ed = editor();
    // The shared pointers are set first, because the frame and the effect modules called below may
    // read them.
    ed.activeDocumentWindow = this;
    ed.activeDataWindow = data_;
    ed.activeDocument = data_->document();
    if (ed.frame)
        ed.frame->documentActivated(this);
    QMdiSubWindow *sub = subWindow();
    // A minimised window does not take the focus. The message is posted, so the focus moves after
    // the present activation has been dealt with.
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

void DocumentWindow::destroyWindow() {
    // From here on closeEvent accepts without asking.
    agreedToClose_ = true;
    // Deleting the sub-window deletes this object as its child, so no member may be used
    // afterwards.
    if (QMdiSubWindow *sub = subWindow())
        delete sub;
    else
        delete this;
}

void DocumentWindow::closeEvent(QCloseEvent *event) {
    // The question is skipped once agreed, so several close events for one window ask the user a
    // single time.
    if (agreedToClose_ || queryClose()) {
        agreedToClose_ = true;
        event->accept();
    } else {
        event->ignore();
    }
}

// Takes ownership in every case: if there is no client area, the record is freed with the
// parameter on return.
DocumentWindow *CreateDocumentWindow(DocumentPtr document) {
    EditorState &ed = editor();
    if (!ed.client || !document)
        return nullptr;
    auto *window = new DocumentWindow(std::move(document));
    QMdiSubWindow *sub = ed.client->addSubWindow(window);
    // Closing the sub-window deletes it together with the document window inside, and that frees
    // the document.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setObjectName(QStringLiteral("mdichild"));
    // New windows cascade from the top left, as MDI places them by default.
    const QSize area = ed.client->viewport()->size();
    // The minimum of 16 keeps the offsets apart and the divisor below above zero. In an area of
    // 800 by 600 with a step of 24 there are 600 / 4 / 24 = 6 places: the fourth window stands at
    // 72, the seventh at 0 again. The new window is already in the list, hence the - 1.
    const int step = std::max(16, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub));
    const int places = std::max(1, std::min(area.width(), area.height()) / 4 / step);
    const int offset = step * (static_cast<int>(ed.client->subWindowList().size() - 1) % places);
    // Three quarters of the area leave room for the cascade, which uses at most about a quarter of
    // the shorter side. In a very small area the minimum size wins.
    sub->setGeometry(offset, offset, std::max(160, area.width() * 3 / 4), std::max(120, area.height() * 3 / 4));
    sub->setWindowIcon(sub->style()->standardIcon(QStyle::SP_MediaVolume));
    ed.documentsCreated++;
    window->show();
    sub->show();
    ed.client->setActiveSubWindow(sub);
    // Covers the case where activating the sub-window has not made this document the active one.
    if (ed.activeDocument != window->document())
        window->activate();
    return window;
}

QString sampleTitle(int number) {
    QString word = QString::fromLatin1(editorString(TextSampleTitle));
    // From 100 on the word gives up its last letter, so titles with three digits are as long as
    // those with two.
    if (number >= 100)
        word.chop(1);
    return word + QString::number(number);
}

// Numbers by documents created, not by those open, so it belongs after CreateDocumentWindow, which
// raises the count.
void SetSampleTitle(DocumentWindow *window) { window->setWindowTitle(sampleTitle(editor().documentsCreated)); }

// True means the window may close. A document without content or without changes is not asked
// about.
bool QuerySaveOnClose(DataWindow *dataWindow) {
    SampleDocument *doc = dataWindow->document();
    if (doc->contentState == 0 || !doc->modified)
        return true;
    auto *docWindow = qobject_cast<DocumentWindow *>(dataWindow->parentWidget());
    QString title = docWindow ? docWindow->windowTitle() : QString();
    switch (showMessageText(QStringLiteral("Save sound %1 ?").arg(title), ORVEL_MB_YESNOCANCEL | ORVEL_MB_ICONQUESTION)) {
    case ORVEL_IDYES:
        sendCommand(frameWidget(), CmdSave);
        // A save that failed or was cancelled keeps the window, so the changes are not lost.
        return !doc->modified;
    case ORVEL_IDNO:
        return true;
    // Cancel and answers other than yes or no keep the window open.
    default:
        return false;
    }
}

DocumentWindow *newDocument() {
    EditorState &ed = editor();
    SampleDocument *previous = ed.activeDocument;
    DocumentPtr doc = CreateDocument(true);
    if (!doc)
        return nullptr;
    // Set before the window exists, so the events sent while it is being built already find the
    // new document active. The old pointer is kept to be put back on failure.
    ed.activeDocument = doc.get();
    const Settings &s = ed.settings;
    doc->contentState = 0;
    doc->sampleWords = 0;
    doc->frames = 0;
    doc->cacheStart = 0;
    doc->cacheEnd = 0;
    doc->selChannel = 0;
    doc->cacheDirty = 0;
    doc->modified = 0;
    // These must be set before the window is created, because the data window copies the channel
    // count in its constructor.
    doc->bitsPerSample = static_cast<uint16_t>(s.newBits);
    doc->channels = static_cast<uint16_t>(s.newChannels);
    doc->rate = s.newRate;
    DocumentWindow *window = CreateDocumentWindow(std::move(doc));
    if (!window) {
        // The failed call has already freed the new record, so leaving the pointer would make it
        // refer to deleted memory.
        ed.activeDocument = previous;
        return nullptr;
    }
    SetSampleTitle(window);
    return window;
}

// Listed in order of creation, not of stacking, so the order does not change when the user
// switches windows. Sub-windows holding something else are left out, and without a client area the
// list is empty.
QList<DocumentWindow *> documentWindows() {
    QList<DocumentWindow *> windows;
    if (!editor().client)
        return windows;
    for (QMdiSubWindow *sub : editor().client->subWindowList(QMdiArea::CreationOrder))
        if (auto *w = qobject_cast<DocumentWindow *>(sub->widget()))
            windows.append(w);
    return windows;
}

} // namespace orvel::editor
