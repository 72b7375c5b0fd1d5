// "OrvelDataClass": the data window, which draws a document's waveform and owns its selection,
// cursor and the document itself; its private messages and its record.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <vector>

#include "document_record.h"
#include "platform/gui/window_message.h"

class QScrollBar;
class QTimer;

namespace orvel::editor {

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

// What the left (or right) button is doing in a data window.
enum MouseMode : int {
    MouseIdle = 0,
    MousePressedInSelection = 1, // a drag onto another window may follow
    MouseSelecting = 3,
    MouseAdjusting = 4,          // the right button moves the nearer end of the selection
    MouseDragging = 5,           // the selection is being dragged onto another window
};

// The record of a data window.
struct DataView {
    int clientHeight = 0, clientWidth = 0; // the drawing area, without the scroll bars
    int verticalScale = 1;                 // sample units per pixel
    int channels = 1;
    int drawResolution = 0, resolutionIndex = 0, gridLines = 1;
    bool drawDots = false;
    bool hasSelection = false;
    bool selectionShown = true;            // 0x410
    int mouseMode = MouseIdle;
    bool moved = false;
    bool repaintAll = false;
    bool hasFocus = false;
    bool caretShown = false;
    QPoint pressPoint;
    int anchorX = 0, lastX = 0;
    int32_t anchorFrame = 0;
    int32_t selStart = -1, selEnd = -1;
    int32_t cursorPos = 0;
    int32_t playMarker = -1;
    int bandTop = 0, bandBottom = 0;
    int centre[2] = {0, 0};                // the centre lines of the channel bands
    int32_t thumbScale = 1;
    int zoomIndex = 0, savedZoomIndex = 0, largestZoomIndex = 0;
    int32_t firstFrame = 0;
    QColor backgroundColor;
    QColor waveColor;
    int32_t columnLimit = 32768;
    int32_t samplesPerPixel = 1;
    int32_t samplingStep = 1;
    SampleDocument *document = nullptr;
};

// One column of the waveform: minimum, maximum and first sample examined, per channel (12 bytes).
struct ColumnEntry {
    int16_t minimum[2];
    int16_t maximum[2];
    int16_t first[2];
};

// What the painting did, for the tests and the benchmark: columns whose samples were examined,
// columns drawn from the column cache, bytes read straight from the data file.
struct PaintCounters {
    int64_t columnsRead = 0;
    int64_t columnsFromCache = 0;
    int64_t bytesReadDirect = 0;
    int64_t columnsFromSummary = 0; // of columnsRead: put together from the document's peak summary
};

// "OrvelDataClass": draws the document and owns its selection and cursor. Owns the document: its
// destruction ends the document. The document window's two scroll bars sit along its right and
// bottom edges; the rest is the drawing area.
class DataWindow : public QWidget, public MessageWindow {
    Q_OBJECT
public:
    // Takes the active document of the editor.
    DataWindow(DocumentPtr document, QWidget *parent);
    ~DataWindow() override;

    LResult message(uint32_t msg, WParam wParam, LParam lParam) override;

    SampleDocument *document() const { return view_.document; }
    const DataView &view() const { return view_; }

    // Zoom: the index into the table of ratios 1:1, 1:2, 1:4 ... 1:2^30, far enough that any sound
    // fits in the window; each window goes only as far as its whole sound fits.
    static constexpr int kLargestZoomIndex = 30;
    static int32_t samplesPerPixelOf(int index) { return int32_t{1} << index; }
    static int32_t samplingStepOf(int index, int resolution);
    void setZoomIndex(int index);
    void zoomOut();
    void zoomSelection();
    // The zoom a freshly loaded sound starts with: MaxZoom or the whole sound, whichever is nearer.
    void zoomOnLoad();
    // After the document's length, rate or data changed: zoom limits, scroll range, full repaint.
    void documentChanged(bool zoomOutFully);
    // The samples changed in place: drawn again from the file with zoom, view and cursor kept.
    void samplesChanged();
    // Moves the cursor (0 .. frames), scrolling it into view when asked.
    void moveCursor(int32_t frame, bool intoView);
    void ensureVisible(int32_t frame);

    QScrollBar *horizontalBar() const { return hBar_; }
    QScrollBar *verticalBar() const { return vBar_; }
    const std::vector<ColumnEntry> &columnCache() const { return columnCache_; }
    PaintCounters &counters() { return counters_; }
    // The image of the drawing area as the last paint left it.
    const QImage &canvas() const { return canvas_; }
    // Whether wide zooms are drawn from the document's peak summary (the default) or from every
    // frame of the data file; both draw the same picture, the tests and the benchmark compare them.
    void setPeakSummary(bool use);

signals:
    // The zoom ratio changed (the status field shows "1:%d").
    void zoomChanged(int samplesPerPixel);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void wheelEvent(QWheelEvent *) override;
    bool focusNextPrevChild(bool) override { return false; } // Tab changes the selected channel

private:
    // Display (data_window.cpp)
    void layoutBands();
    void updateBand();
    void updateScrollRange();
    void computeLargestZoom();
    void applyZoom(int index);
    void scrollTo(int32_t frame);
    void scrollPixels(bool right, int pixels);
    void renderColumns(int left, int right, bool readData);
    void readColumns(int left, int right);
    void readColumnsDirect(int left, int right);
    void readColumnsFromSummary(int left, int right);
    void drawDots(QImage &image, int left, int right);
    void invertSelection(int left, int right);
    int columnOfFrame(int32_t frame) const;
    int32_t frameAtColumn(int x) const;
    int lastColumn() const;
    void repaintSelectionChange(int32_t oldStart, int32_t oldEnd, bool oldShown);
    void setPlayMarker(int32_t frame);
    void onHorizontalAction(int action);
    void onVerticalAction(int action);
    // Selection, cursor, mouse and keys (data_window_input.cpp)
    void setSelection(int32_t start, int32_t end);
    void showSelection(int32_t start, int32_t end);
    void clearSelection();
    void setCursorFrame(int32_t frame);
    void reportSelection();
    void reportCursor();
    void selectAll();
    void selectToFrame(int32_t frame);
    void extendByKey(int32_t delta);
    void cursorKey(int32_t delta);
    void finishDrag(const QPoint &globalPos);
    void autoScroll();
    int32_t lastFrame() const;

    DataView view_;
    DocumentPtr owned_;
    QScrollBar *hBar_ = nullptr;
    QScrollBar *vBar_ = nullptr;
    QTimer *scrollTimer_ = nullptr;
    QImage canvas_;
    std::vector<ColumnEntry> columnCache_;
    std::vector<uint8_t> columnValid_;
    std::vector<uint8_t> readBuffer_;
    PaintCounters counters_;
    std::vector<int16_t> peakColumns_;
    bool peakSummary_ = true;
    bool zoomOnLoadPending_ = false;
    bool activatingClick_ = false;
    bool focusedByPress_ = false; // the focus came with a click into a window that was not active
};

} // namespace orvel::editor
