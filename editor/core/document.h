// Documents: the SampleDocument record with its temporary files, the document window (an MDI
// child holding the ruler and the data window), the data window's record and private messages,
// activation and closing.
#pragma once

#include <QColor>
#include <QWidget>

#include <memory>

#include "sample_document.h"
#include "window_message.h"

class QMdiSubWindow;

namespace orvel::editor {

struct DocumentDeleter {
    void operator()(SampleDocument *doc) const;
};
using DocumentPtr = std::unique_ptr<SampleDocument, DocumentDeleter>;

// Allocates and fills a record and creates its temporary files; null after a message (5007 for
// memory, the store's own for the files). show opens the text details of a new sound.
DocumentPtr CreateDocument(bool show);
// Deletes the data and undo files and frees the cache and the record.
void DestroyDocument(SampleDocument *doc);

// Data window messages.
enum DataMessage : uint32_t {
    DWM_SETGRIDLINES = 0x401,
    DWM_GETGRIDLINES = 0x402,
    DWM_SETRESOLUTION = 0x403,
    DWM_GETRESOLUTION = 0x404,
    DWM_SETCHANNELS = 0x405,
    DWM_SELECTALL = 0x406,
    DWM_SETFIRSTFRAME = 0x407,
    DWM_SETSELECTION = 0x408,
    DWM_SETCURSOR = 0x409,
    DWM_PIXELTOFRAME = 0x40a,
    DWM_FRAMETOPIXEL = 0x40b,
    DWM_TAKEFOCUS = 0x40c,
    DWM_SCROLL = 0x40d,
    DWM_SETPLAYCURSOR = 0x40e,
    DWM_REPAINT = 0x40f,
    DWM_SHOWSELECTION = 0x410,
};

// Messages to the frame.
enum FrameMessage : uint32_t {
    FWM_SHOWSELECTION = 0x800,
    FWM_SHOWCURSOR = 0x801,
    FWM_UNDOCHANGED = 0x1400,
    FWM_CLIPWRITTEN = 0x1401,
    FWM_PANELRIGHTPRESS = 0x1501,
    FWM_PANELLEFTPRESS = 0x1503,
    FWM_PLAYDONE = 0x2600,
    FWM_RECORDDONE = 0x2601,
    FWM_RESTARTPLAY = 0x2604,
    FWM_OPENASSOCFILE = 0x2605,
    FWM_DATAPAINTED = 0x2606,
    FWM_DATACREATED = 0x2608,
    FWM_QUERY = 0x3000,
};

// The record of a data window.
struct DataView {
    int clientHeight = 0, clientWidth = 0;
    int verticalScale = 1;
    int channels = 1;
    int drawResolution = 0, resolutionIndex = 0, gridLines = 1;
    bool hasSelection = false;
    int mouseMode = 0;
    bool repaintAll = false;
    bool hasFocus = false;
    bool caretShown = false;
    int32_t selStart = -1, selEnd = -1;
    int32_t cursorPos = 0;
    int32_t playMarker = -1;
    int bandTop = 0, bandBottom = 0;
    int32_t thumbScale = 1;
    int zoomIndex = 0, savedZoomIndex = 0;
    int32_t firstFrame = 0;
    QColor backgroundColor;
    QColor waveColor;
    int32_t columnLimit = 32768;
    int32_t samplesPerPixel = 1;
    std::vector<int32_t> columnCache; // minimum and maximum of every column, 12 bytes per pixel
    SampleDocument *document = nullptr;
};

// "OrvelDataClass": draws the document and owns its selection and cursor. Owns the document: its
// destruction ends the document.
class DataWindow : public QWidget, public MessageWindow {
    Q_OBJECT
public:
    // Takes the active document of the editor.
    DataWindow(DocumentPtr document, QWidget *parent);
    ~DataWindow() override;

    LResult message(uint32_t msg, WParam wParam, LParam lParam) override;

    SampleDocument *document() const { return view_.document; }
    const DataView &view() const { return view_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    void setSelection(int32_t start, int32_t end);
    void setCursorFrame(int32_t frame);
    void scrollTo(int32_t frame);
    int32_t lastFrame() const;

    DataView view_;
    DocumentPtr owned_;
};

// "OrvelMDIChild": the ruler across the top and the data window below it.
class DocumentWindow : public QWidget, public MessageWindow {
    Q_OBJECT
public:
    explicit DocumentWindow(DocumentPtr document);
    ~DocumentWindow() override;

    LResult message(uint32_t msg, WParam wParam, LParam lParam) override;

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

protected:
    void resizeEvent(QResizeEvent *) override;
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

} // namespace orvel::editor
