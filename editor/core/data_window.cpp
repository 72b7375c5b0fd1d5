// The data window's display: zoom, the channel bands, painting the waveform into an off-screen
// image column by column, the column cache, scrolling by pixels and the two scroll bars, the
// playback marker and the private messages.
#include "data_window.h"

#include "document_window.h"
#include "ruler_messages.h"
#include "editor_state.h"
#include "editor/settings/settings.h"
#include "frame_messages.h"
#include "platform/file_io.h"
#include "orvellib.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>

namespace orvel::editor {

namespace {

// Zoom level i stands for a ratio of 1 << i frames per pixel in the fitting loops below, and each
// stored level is clamped to 0..kLargestIndex.
constexpr int kLargestIndex = DataWindow::kLargestZoomIndex;
// Upper limit of the horizontal bar's range. A sound with more columns than this gets a thumb unit
// of several frames, kept in view_.thumbScale.
constexpr int32_t kScrollRangeLimit = 32000;
// Above this ratio every column spans at least one whole block of the peak summary, and is drawn
// from it; without the summary the data file is read straight in large blocks.
constexpr int32_t kDirectReadRatio = 256;
// A summary block larger than 256 frames stops the build here; otherwise a column narrower than
// one block could be drawn from the summary.
static_assert(kDirectReadRatio >= ORVEL_PEAK_BLOCK_FRAMES);

const QColor kZeroLineColor(0, 0, 0x80);
const QColor kGridLineColor(0, 0x80, 0);

QColor settingColor(const std::optional<RgbColor> &c, QColor fallback) {
    return c ? QColor(c->red, c->green, c->blue) : fallback;
}

int scrollBarExtent() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// Bytes per read of the direct path.
constexpr size_t kDirectBlockSize = 1 << 18;

// Inverts one pixel column in place, so a second call with the same arguments restores it. Rows
// are clipped to the image but x is not: callers must pass a column inside it. With notXor the
// result is the complement of pixel ^ mask, so mask 0xFFFF00 flips just the blue byte and white
// 0xFFFFFF becomes 0xFFFF00. Alpha is forced to 0xFF.
void invertStrip(QImage &image, int x, int top, int bottom, QRgb mask, bool notXor) {
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        QRgb v = row[x] ^ mask;
        row[x] = 0xFF000000u | (notXor ? ~v : v);
    }
}

} // namespace

// Distance between the frames examined within a column. It caps the work per column: Low at index
// 5 gives k = 5 - 3 = 2 and a step of 4, so 8 of the 32 frames are read, the same number as at
// 1:8.
int32_t DataWindow::samplingStepOf(int index, int resolution) {
    // High examines every frame up to 1:64, Medium up to 1:32, Low up to 1:8; then the step doubles.
    static constexpr int kFullLevels[3] = {6, 5, 3};
    // view_.drawResolution is stored as it arrives, so a value outside 0..2 is brought to the
    // nearest table entry here.
    int k = index - kFullLevels[std::clamp(resolution, 0, 2)];
    return k > 0 ? int32_t{1} << k : 1;
}

// The document is moved into owned_, which keeps it alive; view_.document is a plain pointer to
// the same object. The scroll bars must exist before applyZoom(0) at the end, which sets their
// ranges.
DataWindow::DataWindow(DocumentPtr document, QWidget *parent) : QWidget(parent), owned_(std::move(document)) {
    setObjectName(QString::fromLatin1(kDataClass));
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before a paint, so paintEvent has to cover every exposed
    // pixel itself, including the corner between the bars.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const Settings &s = editor().settings;
    QScreen *screen = QGuiApplication::primaryScreen();
    int screenWidth = screen ? screen->geometry().width() : 1024;
    // One entry per column, with columnValid_ as the parallel flags; the two must keep the same
    // size. The screen width is just a starting size, and renderColumns enlarges both for a wider
    // window.
    columnCache_.assign(static_cast<size_t>(screenWidth) + 2, ColumnEntry{});
    columnValid_.assign(columnCache_.size(), 0);
    view_.gridLines = s.gridLines ? 1 : 0;
    view_.drawResolution = static_cast<int>(s.drawResolution);
    view_.drawDots = s.drawDots;
    view_.waveColor = settingColor(s.colorWaveData, QColor(0x80, 0, 0));
    view_.backgroundColor = settingColor(s.colorWaveBackground, palette().color(QPalette::Base));
    view_.document = owned_.get();
    view_.document->dataWindow = orvel::windowHandle(this);
    view_.channels = view_.document->channels;
    // A selChannel of 2 means both channels; 0 or 1 confines the selection band to that channel in
    // updateBand.
    if (view_.channels == 2)
        view_.document->selChannel = 2;

    hBar_ = new QScrollBar(Qt::Horizontal, this);
    hBar_->setObjectName(QStringLiteral("hscroll"));
    vBar_ = new QScrollBar(Qt::Vertical, this);
    vBar_->setObjectName(QStringLiteral("vscroll"));
    for (QScrollBar *bar : {hBar_, vBar_}) {
        bar->setFocusPolicy(Qt::NoFocus);
        // Like the system's scroll bars: the thumb acts when it is let go.
        bar->setTracking(false);
    }
    connect(hBar_, &QScrollBar::actionTriggered, this, &DataWindow::onHorizontalAction);
    // While the thumb is held the action handler ignores SliderMove, so the release has to deliver
    // the final position. The vertical bar works the same way.
    connect(hBar_, &QScrollBar::sliderReleased, this, [this] { onHorizontalAction(QAbstractSlider::SliderMove); });
    connect(vBar_, &QScrollBar::actionTriggered, this, &DataWindow::onVerticalAction);
    connect(vBar_, &QScrollBar::sliderReleased, this, [this] { onVerticalAction(QAbstractSlider::SliderMove); });
    // During a drag just the ratio under the thumb is announced; the view keeps its zoom until the
    // release.
    connect(vBar_, &QScrollBar::sliderMoved, this, [this](int index) { emit zoomChanged(samplesPerPixelOf(index)); });

    scrollTimer_ = new QTimer(this);
    scrollTimer_->setInterval(50);
    connect(scrollTimer_, &QTimer::timeout, this, &DataWindow::autoScroll);

    applyZoom(0);
    postMessage(frameWidget(), FWM_DATACREATED, orvel::windowHandle(this), 0);
}

// The editor-wide pointers are cleared only where they still refer to this window or its document,
// so another window that has become active in the meantime keeps its place.
DataWindow::~DataWindow() {
    EditorState &ed = editor();
    if (ed.activeDataWindow == this)
        ed.activeDataWindow = nullptr;
    if (ed.activeDocument == view_.document)
        ed.activeDocument = nullptr;
}

// Gives the frame count, one past the last real frame: a sound of 1000 frames returns 1000, and
// the cursor may stand there, after the last sample. Code that needs the last sample subtracts 1.
// Without a document it is 0.
int32_t DataWindow::lastFrame() const { return view_.document ? static_cast<int32_t>(view_.document->frames) : 0; }

int32_t DataWindow::frameAtColumn(int x) const {
    // At the widest ratios a column far right of a short sound lies past any frame number.
    const int64_t frame = static_cast<int64_t>(x) * view_.samplesPerPixel + view_.firstFrame;
    return static_cast<int32_t>(std::clamp<int64_t>(frame, INT32_MIN, INT32_MAX));
}

// Returns -1 for a frame left of the view, but reports columns beyond the right edge as they are,
// so callers compare with clientWidth. With firstFrame 1000 at 1:8, frame 1020 is in column 20 / 8
// = 2.
int DataWindow::columnOfFrame(int32_t frame) const {
    if (frame < view_.firstFrame)
        return -1;
    int64_t column = (static_cast<int64_t>(frame) - view_.firstFrame) / view_.samplesPerPixel;
    // Capped at half the int range so that callers can add 1 or take differences without overflow.
    return static_cast<int>(std::min<int64_t>(column, INT32_MAX / 2));
}

// The column holding the last frame, -1 when nothing of the sound is in view.
int DataWindow::lastColumn() const {
    const SampleDocument *doc = view_.document;
    if (doc->contentState == ORVEL_CONTENT_EMPTY || doc->frames == 0)
        return -1;
    // The result may lie beyond the window when the sound continues to the right. It is -1 when
    // the view starts after the last frame, so callers test for that as well as clipping.
    return columnOfFrame(static_cast<int32_t>(doc->frames) - 1);
}

// ---- Layout and zoom ------------------------------------------------------------------------------

void DataWindow::layoutBands() {
    const int h = view_.clientHeight;
    const int channels = view_.channels == 2 ? 2 : 1;
    // Sample units per pixel, rounded up so that full scale fits its band. At height 400, mono
    // gives 65536 / 400 + 1 = 164, and a peak of 32767 lies 199 pixels above the centre at 200.
    // Stereo gives 328 and 99 pixels around centres 100 and 300. It is a divisor everywhere, so a
    // zero height still gets a nonzero value.
    view_.verticalScale = h > 0 ? channels * 65536 / h + 1 : 32767;
    if (channels == 1) {
        view_.centre[0] = view_.centre[1] = h / 2;
    } else {
        view_.centre[0] = h / 4;
        view_.centre[1] = h - h / 4;
    }
    // The band is derived from the scale and centres just set, so it comes last.
    updateBand();
}

// Works out the rows that the selection and caret invert: the whole height, or one channel's band
// when a single channel of a stereo view is selected. bandBottom is exclusive. At height 400 with
// scale 328, channel 0 gets rows 1 to 199 and channel 1 rows 201 to 399.
void DataWindow::updateBand() {
    const SampleDocument *doc = view_.document;
    if (view_.channels == 2 && doc->selChannel < 2) {
        const int c = view_.centre[doc->selChannel];
        const int half = 32767 / view_.verticalScale;
        view_.bandTop = std::max(0, c - half);
        view_.bandBottom = std::min(view_.clientHeight, c + half + 1);
    } else {
        view_.bandTop = 0;
        view_.bandBottom = view_.clientHeight;
    }
}

// Counts the ratios at which the sound still fills the window; that count is the first index at
// which all of it fits with room to spare. For 10000 frames in 1000 pixels, 1000, 2000, 4000 and
// 8000 pass, giving index 4, or 16000 frames of room. A sound shorter than the window gives 0, and
// the table's end caps the result.
void DataWindow::computeLargestZoom() {
    const int64_t frames = view_.document->frames;
    const int64_t width = std::max(view_.clientWidth, 1);
    int levels = 0;
    for (int i = 0; i <= kLargestIndex; ++i)
        if ((width << i) <= frames)
            ++levels;
    view_.largestZoomIndex = std::min(levels, kLargestIndex);
}

// The common path of every zoom change, also used with an unchanged index to take in a new
// document length. It limits the index to the table only; limiting it to the sound's largest
// useful level is left to the callers.
void DataWindow::applyZoom(int index) {
    index = std::clamp(index, 0, kLargestIndex);
    const bool changed = index != view_.zoomIndex || view_.samplesPerPixel != samplesPerPixelOf(index);
    view_.zoomIndex = index;
    view_.samplesPerPixel = samplesPerPixelOf(index);
    view_.samplingStep = samplingStepOf(index, view_.drawResolution);
    // The cursor stays in view: when the new ratio would lose it, it comes to the middle.
    const int64_t span = static_cast<int64_t>(view_.clientWidth) * view_.samplesPerPixel;
    // A zero width counts as a span of one frame, so a cursor exactly at firstFrame still passes
    // as visible. With 800 pixels at 1:4 the span is 3200, and a cursor at 10000 outside the view
    // moves the start to 8400.
    if (view_.cursorPos < view_.firstFrame || view_.cursorPos >= view_.firstFrame + std::max<int64_t>(span, 1))
        view_.firstFrame = static_cast<int32_t>(std::max<int64_t>(0, view_.cursorPos - span / 2));
    view_.document->viewStart = view_.firstFrame;
    computeLargestZoom();
    // Needs the new ratio and the new largest index, so it follows both.
    updateScrollRange();
    // Cached minima and maxima describe columns of the old ratio and start, so none can be reused.
    std::fill(columnValid_.begin(), columnValid_.end(), 0);
    view_.repaintAll = true;
    update();
    if (changed)
        emit zoomChanged(view_.samplesPerPixel);
    // The ruler is told even if the ratio stayed the same, because the start may have moved. A
    // parent of another type makes the cast null and is passed over.
    if (auto *docWindow = qobject_cast<DocumentWindow *>(parentWidget()))
        sendMessage(docWindow->ruler(), RWM_VIEWMOVED);
}

// Limits a requested level to the range in which the sound still fills the window, plus the one
// level that shows it whole.
void DataWindow::setZoomIndex(int index) { applyZoom(std::clamp(index, 0, view_.largestZoomIndex)); }

void DataWindow::zoomOut() {
    computeLargestZoom();
    view_.firstFrame = 0;
    applyZoom(view_.largestZoomIndex);
    // applyZoom may have moved the start to keep the cursor in view, so the start is set to 0 once
    // more.
    scrollTo(0);
}

// Picks the first ratio at which the selection takes less than the full width. Frames 0 to 3999 in
// 500 pixels: 500, 1000, 2000 and 4000 all pass, so the index is 4 and the selection covers 250
// columns at 1:16. A selection that would fit exactly moves one level further out.
void DataWindow::zoomSelection() {
    if (!view_.hasSelection)
        return;
    // selEnd is the last selected frame, not the one after it, hence the + 1.
    const int64_t length = static_cast<int64_t>(view_.selEnd) - view_.selStart + 1;
    const int64_t width = std::max(view_.clientWidth, 1);
    int levels = 0;
    for (int i = 0; i <= kLargestIndex; ++i)
        if ((width << i) <= length)
            ++levels;
    view_.firstFrame = view_.selStart;
    applyZoom(std::min(levels, kLargestIndex));
    // Undoes any shift applyZoom made for the cursor, so the selection begins at the left edge.
    scrollTo(view_.selStart);
}

// Chooses the opening zoom: the whole sound if possible, but no wider than the maxZoom setting.
// Before the first layout there is no width to compare with, so the request is remembered and
// resizeEvent repeats it.
void DataWindow::zoomOnLoad() {
    if (view_.clientWidth <= 0) {
        zoomOnLoadPending_ = true; // the width is known at the first size
        return;
    }
    zoomOnLoadPending_ = false;
    computeLargestZoom();
    view_.firstFrame = 0;
    applyZoom(std::min(editor().settings.maxZoom, view_.largestZoomIndex));
}

// For edits that may change the length. The cursor is pulled back to the new end first, since
// applyZoom centres the view on the cursor when it lies outside. Even with the same index
// applyZoom drops the cached columns, which is what brings in the new samples.
void DataWindow::documentChanged(bool zoomOutFully) {
    if (view_.cursorPos > lastFrame())
        view_.cursorPos = lastFrame();
    computeLargestZoom();
    if (auto *window = qobject_cast<DocumentWindow *>(parentWidget()))
        window->showModifiedMark();
    if (zoomOutFully)
        zoomOut();
    else
        applyZoom(view_.zoomIndex);
}

// For edits that change sample values but not the length: zoom, largest level and scroll range are
// left as they are, and the repaint message makes the next paint read the samples again.
void DataWindow::samplesChanged() {
    if (auto *window = qobject_cast<DocumentWindow *>(parentWidget()))
        window->showModifiedMark();
    sendMessage(this, DWM_REPAINT);
}

// Sets both bars from the view. The horizontal range is the number of columns, capped at 32000,
// and thumbScale is the frames per unit, rounded up. 1000000 frames at 1:16 are 62500 columns, so
// the range is 32000 and a unit is 32 frames. An empty sound gets range 1 and scale 1.
void DataWindow::updateScrollRange() {
    const int64_t frames = view_.document->frames;
    const int64_t columns = frames / view_.samplesPerPixel;
    const int32_t range = columns == 0 ? 1 : static_cast<int32_t>(std::min<int64_t>(columns, kScrollRangeLimit));
    view_.thumbScale = std::max<int32_t>(1, static_cast<int32_t>((frames + range - 1) / range));
    // These values follow the view and are not user actions, so the bars' signals are held back
    // while they are set.
    const QSignalBlocker hBlock(hBar_), vBlock(vBar_);
    hBar_->setRange(0, range);
    hBar_->setPageStep(std::max(1, range / 8));
    hBar_->setValue(view_.firstFrame / view_.thumbScale);
    vBar_->setRange(0, view_.largestZoomIndex);
    vBar_->setPageStep(2);
    vBar_->setValue(view_.zoomIndex);
}

// Turns a bar action into a scroll: an eighth of the window for an arrow, half for a page, both in
// pixels and so independent of the ratio. Jumps and thumb moves are converted to a frame through
// thumbScale instead.
void DataWindow::onHorizontalAction(int action) {
    const int w = view_.clientWidth;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: scrollPixels(false, w / 8); break;
    case QAbstractSlider::SliderSingleStepAdd: scrollPixels(true, w / 8); break;
    case QAbstractSlider::SliderPageStepSub: scrollPixels(false, w / 2); break;
    case QAbstractSlider::SliderPageStepAdd: scrollPixels(true, w / 2); break;
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
    case QAbstractSlider::SliderMove: {
        if (action == QAbstractSlider::SliderMove && hBar_->isSliderDown())
            return; // the thumb acts when it is let go
        const int64_t p = action == QAbstractSlider::SliderToMinimum   ? 0
                          : action == QAbstractSlider::SliderToMaximum ? hBar_->maximum()
                                                                       : hBar_->sliderPosition();
        // Since thumbScale is rounded up, the bar's maximum reaches or passes the end: 32000 * 32
        // = 1024000 for a sound of 1000000 frames. At 1:16 the limit below then gives 999984.
        int64_t frame = p * view_.thumbScale;
        // Past the end the last column of the sound stands at the left edge.
        if (frame >= lastFrame())
            frame = std::max<int64_t>(0, lastFrame() - view_.samplesPerPixel);
        sendMessage(this, DWM_SETFIRSTFRAME, 0, static_cast<LParam>(frame));
        break;
    }
    default: break;
    }
    // Qt moves the slider position before it emits the action and takes over the value afterwards.
    // Setting the position to where the view really went keeps the bar from keeping its own step.
    hBar_->setSliderPosition(view_.firstFrame / view_.thumbScale);
}

// The bar's position is the zoom index itself, so moving down widens the ratio. An arrow changes
// one level and a page two.
void DataWindow::onVerticalAction(int action) {
    int index = view_.zoomIndex;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: index -= 1; break;
    case QAbstractSlider::SliderSingleStepAdd: index += 1; break;
    case QAbstractSlider::SliderPageStepSub: index -= 2; break;
    case QAbstractSlider::SliderPageStepAdd: index += 2; break;
    case QAbstractSlider::SliderToMinimum: index = view_.largestZoomIndex; break;
    case QAbstractSlider::SliderToMaximum: index = 0; break;
    case QAbstractSlider::SliderMove:
        if (vBar_->isSliderDown())
            return;
        index = vBar_->sliderPosition();
        break;
    default: break;
    }
    setZoomIndex(index);
    // setZoomIndex may have limited the request, so the thumb is placed at the level really in
    // force.
    vBar_->setSliderPosition(view_.zoomIndex);
}

// ---- Scrolling --------------------------------------------------------------------------------------

void DataWindow::scrollTo(int32_t frame) {
    // The full-redraw way to move the view: any start is possible, but every column is read again.
    // Negative frames become 0; there is no upper limit here, so callers must keep the start
    // within the sound.
    view_.firstFrame = std::max(frame, 0);
    view_.document->viewStart = view_.firstFrame;
    std::fill(columnValid_.begin(), columnValid_.end(), 0);
    view_.repaintAll = true;
    updateScrollRange();
    update();
    if (auto *docWindow = qobject_cast<DocumentWindow *>(parentWidget()))
        sendMessage(docWindow->ruler(), RWM_VIEWMOVED);
}

// The cheap way to move the view: it shifts by whole columns, keeps the pixels and cached samples
// that stay visible and draws just the strip that appears. When nothing can be reused it falls
// back to scrollTo.
void DataWindow::scrollPixels(bool right, int pixels) {
    if (pixels <= 0)
        return;
    const int32_t spp = view_.samplesPerPixel;
    int shift;
    if (right) {
        // Not past the last frame.
        const int64_t room = std::max<int64_t>(0, (static_cast<int64_t>(lastFrame()) - 1 - view_.firstFrame) / spp);
        // From frame 0 of a 1000-frame sound at 1:8 the room is 999 / 8 = 124 columns, so the
        // furthest start is frame 992 and the last frame is still in the first column.
        shift = static_cast<int>(std::min<int64_t>(pixels, room));
    } else {
        shift = std::min<int64_t>(pixels, view_.firstFrame / spp);
        // From frame 20 at 1:8, a move of 5 finds 2 whole columns and 4 frames left over. Starting
        // at 0 then puts the column boundaries on different frames, so neither image nor cache
        // fits any more.
        if (shift < pixels && view_.firstFrame - shift * spp > 0) {
            scrollTo(0); // the start is not a whole number of columns away
            return;
        }
    }
    if (shift <= 0)
        return;
    const int32_t newFirst = view_.firstFrame + (right ? shift : -shift) * spp;
    const int w = view_.clientWidth;
    // Moving by a full width leaves nothing to reuse, and a missing or outdated image must not be
    // shifted, or its stale pixels would stay on screen.
    if (shift >= w || canvas_.isNull() || view_.repaintAll) {
        scrollTo(newFirst);
        return;
    }
    // Shift the image and the column cache; only the uncovered columns are drawn.
    for (int y = 0; y < canvas_.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(canvas_.scanLine(y));
        if (right)
            std::memmove(row, row + shift, static_cast<size_t>(w - shift) * sizeof(QRgb));
        else
            std::memmove(row + shift, row, static_cast<size_t>(w - shift) * sizeof(QRgb));
    }
    // The whole cache moves, including entries beyond the window's edge. A drawn image implies at
    // least w + 2 entries and shift is below w, so the offsets stay inside.
    const auto cacheColumns = static_cast<int>(columnCache_.size());
    if (right) {
        std::move(columnCache_.begin() + shift, columnCache_.end(), columnCache_.begin());
        std::move(columnValid_.begin() + shift, columnValid_.end(), columnValid_.begin());
        std::fill(columnValid_.begin() + (cacheColumns - shift), columnValid_.end(), 0);
    } else {
        // Source and destination overlap with the destination to the right, so the copy has to run
        // from the end.
        std::move_backward(columnCache_.begin(), columnCache_.end() - shift, columnCache_.end());
        std::move_backward(columnValid_.begin(), columnValid_.end() - shift, columnValid_.end());
        std::fill(columnValid_.begin(), columnValid_.begin() + shift, 0);
    }
    // The new start must be in place before renderColumns, which turns columns into frames through
    // it. With w = 800 and shift = 100 to the right, columns 700 to 799 are then drawn.
    view_.firstFrame = newFirst;
    view_.document->viewStart = newFirst;
    if (right)
        renderColumns(w - shift, w - 1, false);
    else
        renderColumns(0, shift - 1, false);
    updateScrollRange();
    update();
    if (auto *docWindow = qobject_cast<DocumentWindow *>(parentWidget()))
        sendMessage(docWindow->ruler(), RWM_VIEWMOVED);
}

// Scrolls no further than needed. To the left the distance is rounded up: 10 frames at 1:8 take 2
// columns. To the right the frame ends in the last column, so column 800 of an 800-pixel window
// means a shift of 1. A frame already in view moves nothing.
void DataWindow::ensureVisible(int32_t frame) {
    const int column = columnOfFrame(frame);
    if (frame < view_.firstFrame) {
        const int32_t behind = view_.firstFrame - frame;
        scrollPixels(false, (behind + view_.samplesPerPixel - 1) / view_.samplesPerPixel);
    } else if (column >= view_.clientWidth && view_.clientWidth > 0) {
        scrollPixels(true, column - view_.clientWidth + 1);
    }
}

// ---- Painting ---------------------------------------------------------------------------------------

void DataWindow::readColumns(int left, int right) {
    // Fills the cache entries of the range that are not valid yet and leaves the others alone.
    // Columns after the end of the sound are cut off here and never become valid.
    const int last = lastColumn();
    right = std::min({right, last, static_cast<int>(columnCache_.size()) - 1});
    left = std::max(left, 0);
    for (int x = left; x <= right;) {
        if (columnValid_[x]) {
            ++x;
            continue;
        }
        // Neighbouring missing columns are gathered into one run, so the block readers get a
        // single request. If 3 to 6 of columns 0 to 9 are valid, the runs are 0 to 2 and 7 to 9.
        int end = x;
        while (end < right && !columnValid_[end + 1])
            ++end;
        // At 1:256 and below samples are fetched one by one with the sampling step; above that the
        // step plays no part in this function, and either the summary or whole blocks of the file
        // are used.
        if (view_.samplesPerPixel > kDirectReadRatio && peakSummary_) {
            readColumnsFromSummary(x, end);
        } else if (view_.samplesPerPixel > kDirectReadRatio) {
            readColumnsDirect(x, end);
        } else {
            SampleDocument *doc = view_.document;
            const int channels = view_.channels == 2 ? 2 : 1;
            const int64_t frames = doc->frames;
            for (int c = x; c <= end; ++c) {
                ColumnEntry &e = columnCache_[c];
                const int64_t from = frameAtColumn(c);
                // The sound's last column may hold fewer frames than the ratio.
                const int64_t to = std::min<int64_t>(from + view_.samplesPerPixel, frames);
                for (int ch = 0; ch < channels; ++ch) {
                    // The limits start crossed over, so the first sample replaces both. The first
                    // sample is kept separately because it is the point where neighbouring columns
                    // are joined.
                    int16_t lo = 32767, hi = -32768, first = 0;
                    for (int64_t f = from; f < to; f += view_.samplingStep) {
                        const int16_t v = ReadSampleWord(doc, static_cast<int32_t>(f), static_cast<int16_t>(ch), 0);
                        if (f == from)
                            first = v;
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                    e.minimum[ch] = lo;
                    e.maximum[ch] = hi;
                    e.first[ch] = first;
                }
                columnValid_[c] = 1;
                ++counters_.columnsRead;
            }
        }
        x = end + 1;
    }
}

// Wide ratios: the columns' true minimum and maximum put together by the store from the peak
// summary, so a whole long sound is drawn without reading its data.
void DataWindow::readColumnsFromSummary(int left, int right) {
    SampleDocument *doc = view_.document;
    const int docChannels = doc->channels == 2 ? 2 : 1;
    const int channels = std::min(view_.channels == 2 ? 2 : 1, docChannels);
    const int columns = right - left + 1;
    // Three words per channel and column, in the order minimum, maximum, first. The layout follows
    // the document's channel count, which can differ from the one displayed. Channel 1 of column 2
    // in a stereo document starts at (2 * 2 + 1) * 3 = 15.
    peakColumns_.resize(static_cast<size_t>(columns) * docChannels * 3);
    const int32_t filled = ORVELPEAKCOLUMNS(doc, frameAtColumn(left), view_.samplesPerPixel, columns, peakColumns_.data());
    for (int c = left; c <= right; ++c) {
        ColumnEntry &e = columnCache_[c];
        const int k = c - left;
        for (int ch = 0; ch < 2; ++ch) {
            // For a channel that is not displayed the index falls back to an existing one, so the
            // pointer stays inside the buffer; known then keeps its words from being used.
            const int16_t *p = &peakColumns_[(static_cast<size_t>(k) * docChannels + std::min(ch, channels - 1)) * 3];
            const bool known = k < filled && ch < channels;
            // A column the store could not read is drawn empty, as a short read draws it.
            e.minimum[ch] = known ? p[0] : 32767;
            e.maximum[ch] = known ? p[1] : -32768;
            e.first[ch] = known ? p[2] : 0;
        }
        // Columns the store did not fill are marked valid too, so they are not requested again
        // until the cache is cleared.
        columnValid_[c] = 1;
        ++counters_.columnsRead;
        ++counters_.columnsFromSummary;
    }
}

// Without the summary: the data file itself, every frame, read in large sequential blocks
// rather than by refilling the 32768-byte cache sample by sample.
void DataWindow::readColumnsDirect(int left, int right) {
    SampleDocument *doc = view_.document;
    const int channels = view_.channels == 2 ? 2 : 1;
    const int64_t frameBytes = 2 * channels;
    const int64_t step = 1;
    const int64_t first = frameAtColumn(left);
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(frameAtColumn(right)) + view_.samplesPerPixel, doc->frames);
    const size_t blockSize = kDirectBlockSize;
    readBuffer_.resize(blockSize);

    // All entries are reset and marked before reading, because samples are merged into them across
    // block borders. If reading stops early, the remaining columns keep these starting values.
    for (int c = left; c <= right; ++c) {
        ColumnEntry &e = columnCache_[c];
        for (int ch = 0; ch < 2; ++ch) {
            e.minimum[ch] = 32767;
            e.maximum[ch] = -32768;
            e.first[ch] = 0;
        }
        columnValid_[c] = 1;
        ++counters_.columnsRead;
    }
    int64_t next = first; // always a frame the sampling step examines
    while (next < end) {
        // A request is cut to whole frames and to the end of the range. A full stereo block is
        // 262144 / 4 = 65536 frames.
        const int64_t want = std::min<int64_t>(static_cast<int64_t>(blockSize) / frameBytes, end - next) * frameBytes;
        // The store reads its own file, in the host's word order.
        const int32_t words = ORVELREADWORDS(doc, static_cast<int32_t>(next * channels), static_cast<int32_t>(want / 2),
                                             reinterpret_cast<int16_t *>(readBuffer_.data()));
        const ssize_t n = 2 * static_cast<ssize_t>(words);
        if (n <= 0)
            break;
        counters_.bytesReadDirect += n;
        const int64_t framesRead = n / frameBytes;
        // Less than one whole frame would never advance next, and the loop would not end.
        if (framesRead == 0)
            break;
        const uint8_t *base = readBuffer_.data();
        for (int64_t f = next; f < next + framesRead; f += step) {
            const uint8_t *p = base + (f - next) * frameBytes;
            // At 1:512 the frame 1300 after the first belongs to column left + 2, and a column
            // begins where the remainder is 0.
            const int c = left + static_cast<int>((f - first) / view_.samplesPerPixel);
            ColumnEntry &e = columnCache_[c];
            const bool columnStart = (f - first) % view_.samplesPerPixel == 0;
            for (int ch = 0; ch < channels; ++ch) {
                int16_t v;
                std::memcpy(&v, p + 2 * ch, sizeof v);
                if (columnStart)
                    e.first[ch] = v;
                e.minimum[ch] = std::min(e.minimum[ch], v);
                e.maximum[ch] = std::max(e.maximum[ch], v);
            }
        }
        next += (framesRead + step - 1) / step * step;
    }
}

// Switches the source for wide ratios. The two sources need not give identical columns, so the
// cached ones are dropped and the next paint reads afresh.
void DataWindow::setPeakSummary(bool use) {
    peakSummary_ = use;
    std::fill(columnValid_.begin(), columnValid_.end(), 0);
    view_.repaintAll = true;
    update();
}

// Plots the examined samples as single pixels. It bypasses the column cache, so the samples are
// read again each time these columns are drawn. It writes straight into the image, so no painter
// may be active on it.
void DataWindow::drawDots(QImage &image, int left, int right) {
    SampleDocument *doc = view_.document;
    const int channels = view_.channels == 2 ? 2 : 1;
    const QRgb colour = view_.waveColor.rgb();
    const int h = image.height();
    for (int x = left; x <= right; ++x) {
        const int64_t from = frameAtColumn(x);
        const int64_t to = std::min<int64_t>(from + view_.samplesPerPixel, doc->frames);
        for (int ch = 0; ch < channels; ++ch)
            for (int64_t f = from; f < to; f += view_.samplingStep) {
                const int16_t v = ReadSampleWord(doc, static_cast<int32_t>(f), static_cast<int16_t>(ch), 0);
                // Positive samples go up. At height 400 in mono, 16384 / 164 = 99 puts the dot in
                // row 101.
                const int y = view_.centre[ch] - v / view_.verticalScale;
                // Direct writes have no clipping, so rows outside the image are skipped here.
                if (y >= 0 && y < h)
                    reinterpret_cast<QRgb *>(image.scanLine(y))[x] = colour;
            }
        ++counters_.columnsRead;
    }
}

// Must run exactly once on freshly drawn columns: inverting a column twice would remove its
// highlight. The start is raised to firstFrame because columnOfFrame gives -1 for earlier frames,
// and selEnd itself is included.
void DataWindow::invertSelection(int left, int right) {
    if (!view_.hasSelection || !view_.selectionShown || view_.selEnd < view_.firstFrame)
        return;
    const int from = std::max({left, 0, columnOfFrame(std::max(view_.selStart, view_.firstFrame))});
    const int to = std::min({right, view_.clientWidth - 1, columnOfFrame(view_.selEnd)});
    for (int x = from; x <= to; ++x)
        invertStrip(canvas_, x, view_.bandTop, view_.bandBottom, 0x00FFFFFFu, false);
}

// Draws columns left..right of the off-screen image. readData: the samples of those columns are
// examined afresh; otherwise columns still in the column cache are drawn from it.
void DataWindow::renderColumns(int left, int right, bool readData) {
    const int w = view_.clientWidth, h = view_.clientHeight;
    if (w <= 0 || h <= 0)
        return;
    // A new image has no defined content, so the requested part is widened to the whole window.
    if (canvas_.size() != QSize(w, h)) {
        canvas_ = QImage(w, h, QImage::Format_RGB32);
        left = 0;
        right = w - 1;
    }
    if (static_cast<int>(columnCache_.size()) < w + 2) {
        columnCache_.resize(static_cast<size_t>(w) + 2);
        columnValid_.resize(columnCache_.size(), 0);
    }
    left = std::max(left, 0);
    right = std::min(right, w - 1);
    if (left > right)
        return;
    // The column after right is dropped as well, because the line out of column right ends at that
    // column's first sample.
    if (readData)
        std::fill(columnValid_.begin() + left, columnValid_.begin() + std::min<size_t>(right + 2, columnValid_.size()), 0);

    QPainter p(&canvas_);
    const QRect area(left, 0, right - left + 1, h);
    // Lines from the neighbouring columns reach into this area; the clip keeps them from being
    // drawn a second time over pixels outside it, which may already be inverted.
    p.setClipRect(area);
    p.fillRect(area, view_.backgroundColor);
    const int channels = view_.channels == 2 ? 2 : 1;
    if (view_.gridLines) {
        static constexpr int kLevels[5] = {-32767, -16384, 0, 16384, 32767};
        for (int ch = 0; ch < channels; ++ch)
            for (int level : kLevels) {
                p.setPen(level == 0 ? kZeroLineColor : kGridLineColor);
                const int y = view_.centre[ch] - level / view_.verticalScale;
                p.drawLine(left, y, right, y);
            }
    }
    const int last = lastColumn();
    // To the right of the sound only background and grid are drawn.
    const int drawRight = std::min(right, last);
    if (last >= 0 && drawRight >= left) {
        if (view_.drawDots) {
            // drawDots changes the image memory directly, so the painter is closed around it.
            // Reopening it loses the clip, which is therefore set again.
            p.end();
            drawDots(canvas_, left, drawRight);
            p.begin(&canvas_);
            p.setClipRect(area);
        } else {
            // Each column joins the next one's first sample, so the columns either side are needed.
            const int from = std::max(left - 1, 0);
            const int to = std::min(drawRight + 1, last);
            const int64_t before = counters_.columnsRead;
            readColumns(from, to);
            // What was requested minus what had to be read: 102 columns with 2 reads count as 100
            // from the cache.
            counters_.columnsFromCache += (to - from + 1) - (counters_.columnsRead - before);
            p.setPen(view_.waveColor);
            for (int x = from; x <= drawRight; ++x) {
                const ColumnEntry &e = columnCache_[x];
                for (int ch = 0; ch < channels; ++ch) {
                    const int c = view_.centre[ch], vs = view_.verticalScale;
                    // One vertical line covers the column's range; the line after it runs to the
                    // next column's first sample, so the trace stays connected even at 1:1.
                    p.drawLine(x, c - e.maximum[ch] / vs, x, c - e.minimum[ch] / vs);
                    if (x + 1 <= last)
                        p.drawLine(x, c - e.first[ch] / vs, x + 1, c - columnCache_[x + 1].first[ch] / vs);
                }
            }
        }
    }
    // The inversion below works on the image memory, so the painter has to be finished first.
    p.end();
    invertSelection(left, right);
}

void DataWindow::paintEvent(QPaintEvent *event) {
    // Brings the off-screen image up to date if needed, copies the exposed parts and puts caret
    // and marker on top. Those two are drawn from copied strips and never enter the image, so
    // moving them needs no waveform drawing.
    const int w = view_.clientWidth, h = view_.clientHeight;
    if (w > 0 && h > 0) {
        if (view_.repaintAll || canvas_.size() != QSize(w, h)) {
            // repaintAll doubles as the order to read samples again; a mere change of size draws
            // from the cached columns.
            renderColumns(0, w - 1, view_.repaintAll);
            view_.repaintAll = false;
        }
        QPainter p(this);
        p.setClipRect(QRect(0, 0, w, h));
        for (const QRect &r : event->region())
            p.drawImage(r.topLeft(), canvas_, r);
        // The caret: one pixel wide over the selection band, while the window has the focus.
        const int caret = columnOfFrame(view_.cursorPos);
        view_.caretShown = view_.hasFocus && view_.mouseMode == MouseIdle && caret >= 0 && caret < w;
        if (view_.caretShown) {
            QImage strip = canvas_.copy(caret, 0, 1, h);
            // In a selected column the image is already inverted, so the caret turns it back and
            // still stands out.
            invertStrip(strip, 0, view_.bandTop, view_.bandBottom, 0x00FFFFFFu, false);
            p.drawImage(caret, 0, strip);
        }
        // The playback marker, drawn by inversion with the yellow pen.
        const int marker = view_.playMarker >= 0 ? columnOfFrame(view_.playMarker) : -1;
        if (marker >= 0 && marker < w) {
            QImage strip = canvas_.copy(marker, 0, 1, h);
            // With the yellow mask and the complement, white turns yellow and black turns blue.
            // The strip comes from the image, so in a shared column it replaces the caret.
            invertStrip(strip, 0, 0, h, QColor(Qt::yellow).rgb() & 0x00FFFFFFu, true);
            p.drawImage(marker, 0, strip);
        }
    }
    // The square where the two scroll bars meet belongs to no bar: without this it keeps whatever
    // was drawn there before.
    const QRect corner(w, h, width() - w, height() - h);
    if (!corner.isEmpty() && event->region().intersects(corner)) {
        QPainter p(this);
        p.fillRect(corner, palette().color(QPalette::Window));
    }
    postMessage(frameWidget(), FWM_DATAPAINTED, orvel::windowHandle(this), 0);
}

void DataWindow::resizeEvent(QResizeEvent *) {
    const int sb = scrollBarExtent();
    hBar_->setGeometry(0, std::max(0, height() - sb), std::max(0, width() - sb), sb);
    vBar_->setGeometry(std::max(0, width() - sb), 0, sb, std::max(0, height() - sb));
    // The drawing area is what the bars leave over, never negative. It must be known before the
    // bands, the largest zoom and the scroll range are worked out from it.
    view_.clientWidth = std::max(0, width() - sb);
    view_.clientHeight = std::max(0, height() - sb);
    layoutBands();
    computeLargestZoom();
    updateScrollRange();
    if (zoomOnLoadPending_)
        zoomOnLoad();
    // Redrawn from the column cache: only columns new to the view are read.
    canvas_ = QImage();
    update();
}

void DataWindow::focusInEvent(QFocusEvent *event) {
    // The window is activated after its focus arrives, so here it still tells whether this click
    // is the one that brings it forward.
    focusedByPress_ = event->reason() == Qt::MouseFocusReason && editor().activeDataWindow != this;
    view_.hasFocus = true;
    updateBand();
    update();
}

void DataWindow::focusOutEvent(QFocusEvent *) {
    view_.hasFocus = false;
    update();
}

void DataWindow::wheelEvent(QWheelEvent *event) {
    // Both wheel axes are added, so a sideways wheel scrolls as well. A negative sum moves the
    // view right by an eighth of the window, at least one column.
    const int dy = event->angleDelta().y() + event->angleDelta().x();
    if (dy != 0)
        scrollPixels(dy < 0, std::max(1, view_.clientWidth / 8));
    event->accept();
}

// A negative frame removes the marker. Only the old and the new pixel column are repainted, and
// nothing at all if they coincide: at 1:256 from frame 0, a move from 1000 to 1020 stays in column
// 3.
void DataWindow::setPlayMarker(int32_t frame) {
    const int oldColumn = view_.playMarker >= 0 ? columnOfFrame(view_.playMarker) : -1;
    const int newColumn = frame >= 0 ? columnOfFrame(frame) : -1;
    view_.playMarker = frame;
    if (oldColumn == newColumn)
        return;
    if (oldColumn >= 0)
        update(QRect(oldColumn, 0, 1, view_.clientHeight));
    if (newColumn >= 0)
        update(QRect(newColumn, 0, 1, view_.clientHeight));
}

// Redraws only the columns whose inclusion in the selection changed.
void DataWindow::repaintSelectionChange(int32_t oldStart, int32_t oldEnd, bool oldShown) {
    // Callers change the selection in view_ first and pass the previous state. Each state becomes
    // a range of visible columns; 1 to 0 stands for an empty one.
    auto columns = [this](int32_t start, int32_t end, bool shown) {
        if (!shown || start < 0 || end < view_.firstFrame)
            return std::pair{1, 0};
        return std::pair{std::max(0, columnOfFrame(std::max(start, view_.firstFrame))),
                         std::min(view_.clientWidth - 1, columnOfFrame(end))};
    };
    auto [ol, orr] = columns(oldStart, oldEnd, oldShown);
    auto [nl, nr] = columns(view_.selStart, view_.selEnd, view_.hasSelection && view_.selectionShown);
    // There is no current image to patch, and the next paint draws all of it with the new
    // selection anyway.
    if (canvas_.isNull() || view_.repaintAll) {
        update();
        return;
    }
    auto redraw = [this](int a, int b) {
        if (a <= b) {
            renderColumns(a, b, false);
            update(QRect(a, 0, b - a + 1, view_.clientHeight));
        }
    };
    if (ol > orr || nl > nr) { // one side empty: all of the other changes
        redraw(ol, orr);
        redraw(nl, nr);
        return;
    }
    // Only the differing ends are drawn: from 10..50 to 10..70 the first call is empty and the
    // second covers 51 to 70. For separate ranges the two calls overlap, which does no harm
    // because renderColumns restores the background before inverting.
    redraw(std::min(ol, nl), std::max(ol, nl) - 1);
    redraw(std::min(orr, nr) + 1, std::max(orr, nr));
}

// ---- Messages ---------------------------------------------------------------------------------------

LResult DataWindow::message(uint32_t msg, WParam wParam, LParam lParam) {
    // For the grid, resolution and channel settings wParam is the new value, and a nonzero lParam
    // asks for a repaint; with 0 only the state changes.
    switch (msg) {
    case DWM_SETGRIDLINES:
        view_.gridLines = static_cast<int>(wParam);
        if (lParam) {
            canvas_ = QImage(); // redrawn from the column cache
            update();
        }
        return 0;
    case DWM_GETGRIDLINES:
        return view_.gridLines;
    case DWM_SETRESOLUTION:
        view_.drawResolution = static_cast<int>(wParam);
        view_.samplingStep = samplingStepOf(view_.zoomIndex, view_.drawResolution);
        // The cached extremes were taken with the old sampling step.
        std::fill(columnValid_.begin(), columnValid_.end(), 0);
        if (lParam) {
            view_.repaintAll = true;
            update();
        }
        return 0;
    case DWM_GETRESOLUTION:
        return view_.drawResolution;
    case DWM_SETCHANNELS:
        view_.channels = static_cast<int>(wParam);
        // A selection confined to one channel does not survive the switch: stereo starts with both
        // channels, mono with 0. layoutBands has to follow, since scale, centres and band depend
        // on both values.
        view_.document->selChannel = view_.channels == 2 ? 2 : 0;
        layoutBands();
        std::fill(columnValid_.begin(), columnValid_.end(), 0);
        if (lParam) {
            view_.repaintAll = true;
            update();
        }
        return 0;
    case DWM_SELECTALL:
        selectAll();
        return 0;
    case DWM_SETFIRSTFRAME:
        scrollTo(static_cast<int32_t>(lParam));
        return 0;
    case DWM_SETSELECTION: {
        // lParam is the address of two 32-bit frames, first and last selected, which must stay
        // valid during the call; null clears the selection.
        auto *range = reinterpret_cast<const int32_t *>(lParam);
        if (range)
            setSelection(range[0], range[1]);
        else
            clearSelection();
        return 0;
    }
    case DWM_SETCURSOR:
        setCursorFrame(static_cast<int32_t>(lParam));
        return 0;
    case DWM_PIXELTOFRAME:
        // Unlike frameAtColumn this does not clamp to the 32-bit range.
        return static_cast<LResult>(lParam) * view_.samplesPerPixel + view_.firstFrame;
    case DWM_FRAMETOPIXEL:
        return columnOfFrame(static_cast<int32_t>(lParam));
    case DWM_TAKEFOCUS:
        setFocus(Qt::OtherFocusReason);
        return 0;
    case DWM_SCROLL:
        scrollPixels(wParam != 0, static_cast<int>(lParam));
        return 0;
    case DWM_SETPLAYCURSOR:
        setPlayMarker(static_cast<int32_t>(lParam));
        return 0;
    case DWM_REPAINT:
        view_.repaintAll = true;
        update();
        return 0;
    case DWM_SHOWSELECTION: {
        const bool wasShown = view_.hasSelection && view_.selectionShown;
        view_.selectionShown = wParam != 0;
        // The selection itself is unchanged, so the old and new states differ only in being shown,
        // and its visible columns are redrawn.
        repaintSelectionChange(view_.selStart, view_.selEnd, wasShown);
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace orvel::editor
