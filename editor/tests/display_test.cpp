// The waveform display on grabbed pixels: where the sound ends, zoom choices, the bands and the
// selection's inversion, the column cache and the direct reads, scrolling, the playback marker
// and the Display Preferences dialog.
#include "sound_files.h"

#include "editor/core/commands.h"
#include "platform/gui/dialog_builder.h"
#include "smpconv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <unistd.h>

namespace orvel::editor::test {
namespace {

// Each test starts the editor, lets openSound write a sound file, open it and size the drawing
// area, then drives the data window by messages, keys, commands or mouse events. Results are read
// from the view's fields, the paint counters or copied pixels. openSound gives null when the file
// does not open, so the tests assert on it before they use the window.
class DisplayTest : public ViewFixture {
protected:
    // Opens a 16-bit sound of the test signal with the drawing area at width x height.
    DataWindow *openSound(const SoundShape &shape, int width, int height) {
        const std::string path = writeSound(dir, "sound.wav", SMP_TYPE_WAVE, shape);
        DocumentWindow *w = open(path);
        if (!w)
            return nullptr;
        sizeDrawingArea(w, width, height);
        return w->dataWindow();
    }
    // The drawing area as painted now.
    static QImage painted(DataWindow *data) {
        // repaint() paints before it returns, where update() would only queue the work, so the
        // canvas is current when it is copied. The copy keeps its pixels when later painting
        // changes the canvas, which lets a test compare before and after.
        data->repaint();
        return data->canvas().copy();
    }
    static bool columnIsBackground(const QImage &image, int x, QRgb background) {
        // A single pixel of another colour in any row is enough to say that the column holds
        // something.
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background)
                return false;
        return true;
    }
};



TEST_F(DisplayTest, ASoundShorterThanTheWindowStopsAtItsLastFrame) {
    startEditor();
    DataWindow *data = openSound(SoundShape{22050, 1, 16, 100}, 400, 200);
    ASSERT_NE(data, nullptr);
    // Column x stands for frame x only at 1:1, so the ratio is checked before the loops use 100 as
    // both the frame count and the first empty column.
    EXPECT_EQ(data->view().samplesPerPixel, 1);
    const QImage image = painted(data);
    const QRgb background = data->view().backgroundColor.rgb();
    for (int x = 0; x < 100; ++x)
        ASSERT_FALSE(columnIsBackground(image, x, background)) << "column " << x << " holds a frame";
    for (int x = 100; x < 400; ++x)
        ASSERT_TRUE(columnIsBackground(image, x, background)) << "column " << x << " is past the end";
}

// The square between the two scroll bars is painted, so nothing drawn there before stays.
TEST_F(DisplayTest, TheCornerBetweenTheScrollBarsIsPainted) {
    startEditor();
    DataWindow *data = openSound(SoundShape{22050, 1, 16, 100}, 400, 200);
    ASSERT_NE(data, nullptr);
    QImage image(data->size(), QImage::Format_ARGB32);
    const QRgb stale = qRgb(255, 0, 255);
    // The image starts in a colour the window is not expected to use, so a pixel that painting
    // skips can be told from a painted one.
    image.fill(stale);
    data->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // Two pixels in from the lower right corner of the whole window, which is outside the drawing
    // area and beside the ends of both bars.
    const QPoint corner(data->width() - 2, data->height() - 2);
    ASSERT_GE(data->view().clientWidth, 1);
    EXPECT_NE(image.pixel(corner), stale);
}

TEST_F(DisplayTest, ZoomOutAndZoomSelectionChooseTheirLevels) {
    startEditor();
    DataWindow *data = openSound(SoundShape{22050, 1, 16, 1000}, 500, 200);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->view().clientWidth, 500);
    sendMessage(data, DWM_SETFIRSTFRAME, 0, 300);
    // In 500 columns 1:1 spans 500 frames and 1:2 spans exactly 1000, the length of the sound. The
    // command goes on to 1:4, which spans 2000, and the view moves back from frame 300 to 0.
    frame->routeCommand(CmdZoomOut);
    EXPECT_EQ(data->view().samplesPerPixel, 4) << "1:1 and 1:2 both span no more than the sound";
    EXPECT_EQ(data->view().firstFrame, 0);

    // Both ends belong to the selection, so it holds 250 frames. They fit in 500 columns at 1:1,
    // and the view then starts at the selection's first frame.
    const int32_t range[2] = {100, 349};
    sendMessage(data, DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
    frame->routeCommand(CmdZoomSelection);
    EXPECT_EQ(data->view().samplesPerPixel, 1);
    EXPECT_EQ(data->view().firstFrame, 100);

    // The sampling steps of the three resolutions at a few ratios.
    struct Step {
        int index, resolution, step;
    } steps[] = {{6, 0, 1}, {7, 0, 2}, {14, 0, 256}, {5, 1, 1}, {6, 1, 2}, {14, 1, 512}, {3, 2, 1}, {4, 2, 2}, {14, 2, 2048}};
    // Index n means the ratio 1:2^n. The rows follow 2^(index - 6), 2^(index - 5) and 2^(index -
    // 3) for resolutions 0, 1 and 2. At index 14, a column of 16384 frames is thus sampled 64, 32
    // or 8 times.
    for (const Step &s : steps)
        EXPECT_EQ(DataWindow::samplingStepOf(s.index, s.resolution), s.step) << s.index << "/" << s.resolution;
}

TEST_F(DisplayTest, ARightChannelSelectionInvertsOnlyTheLowerBand) {
    startEditor();
    DataWindow *data = openSound(SoundShape{22050, 2, 16, 1000}, 400, 200);
    ASSERT_NE(data, nullptr);
    // 1000 frames in 400 columns lead to 1:4, so the sound fills 250 columns and the dragged
    // columns 50 to 150 all lie inside it.
    frame->routeCommand(CmdZoomOut);
    const QImage before = painted(data);
    const int h = data->view().clientHeight;
    // Ten pixels above the bottom edge is in the lower band. The whole drag stays at that height,
    // and this is what limits the selection to channel 1.
    mouse(data, QEvent::MouseButtonPress, QPoint(50, h - 10));
    mouse(data, QEvent::MouseMove, QPoint(150, h - 10));
    mouse(data, QEvent::MouseButtonRelease, QPoint(150, h - 10));
    EXPECT_EQ(data->document()->selChannel, 1);
    const QImage after = painted(data);
    const DataView &v = data->view();
    EXPECT_GT(v.bandTop, h / 2 - 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 400; ++x) {
            // The columns of the press and of the release are both inverted, while bandBottom is
            // the first row below the band.
            const bool inside = x >= 50 && x <= 150 && y >= v.bandTop && y < v.bandBottom;
            // The mask flips red, green and blue and leaves the alpha byte alone, as both images
            // are opaque.
            const QRgb expected = inside ? (before.pixel(x, y) ^ 0x00FFFFFFu) : before.pixel(x, y);
            ASSERT_EQ(after.pixel(x, y), expected) << x << "," << y;
        }
}

TEST_F(DisplayTest, DigitKeysAndArrowsChangeTheZoom) {
    startEditor();
    DataWindow *data = openSound(SoundShape{22050, 1, 16, 100000}, 400, 200);
    ASSERT_NE(data, nullptr);
    // 400 columns at 1:128 cover 51200 frames, too few; at 1:256 they cover 102400, which holds
    // all 100000. The largest index is therefore 8.
    const int largest = data->view().largestZoomIndex;
    EXPECT_EQ(largest, 8) << "400 columns of 1:256 still fit in 100000 frames";
    key(data, Qt::Key_0);
    EXPECT_EQ(data->view().zoomIndex, largest);
    key(data, Qt::Key_1);
    EXPECT_EQ(data->view().samplesPerPixel, 1);
    // The digits spread over the range from 0 to the largest index: 1 gives 0, and 5 gives 4 * 8 /
    // 9 = 3.56, rounded to 4.
    key(data, Qt::Key_5);
    EXPECT_EQ(data->view().zoomIndex, 4) << "4 x 8 / 9 rounded";
    key(data, Qt::Key_Down);
    EXPECT_EQ(data->view().zoomIndex, 5);
    key(data, Qt::Key_Up);
    key(data, Qt::Key_Up);
    EXPECT_EQ(data->view().zoomIndex, 3);
    key(data, Qt::Key_0);
    key(data, Qt::Key_Down);
    EXPECT_EQ(data->view().zoomIndex, largest) << "never past the whole sound";
}

TEST_F(DisplayTest, LargeRatiosDrawFromThePeakSummaryAndPartialRepaintsUseTheColumnCache) {
    startEditor();
    DataWindow *data = openSound(SoundShape{22050, 2, 16, 1'000'000}, 400, 200);
    ASSERT_NE(data, nullptr);
    // At 1:1024 the window covers 409600 of the million frames, so there is sound left to scroll
    // to.
    ASSERT_EQ(data->view().samplesPerPixel, 1024) << "MaxZoom 10 on load";
    PaintCounters &n = data->counters();

    // n refers to the window's own counters, so assigning a fresh value resets them and the checks
    // that follow count one phase only.
    n = PaintCounters{};
    sendMessage(data, DWM_REPAINT);
    const QImage full = painted(data);
    EXPECT_GE(n.columnsRead, 400);
    EXPECT_GE(n.columnsFromSummary, 400) << "1:1024 is drawn from the peak summary";

    // Scrolling draws only the uncovered columns, and draws them as a full repaint would.
    n = PaintCounters{};
    sendMessage(data, DWM_SCROLL, 1, 10);
    const QImage scrolled = painted(data);
    // Ten columns come into view; the limit of 11 allows one more at the edge.
    EXPECT_LE(n.columnsRead, 11);
    EXPECT_EQ(data->view().firstFrame, 10 * 1024);
    sendMessage(data, DWM_REPAINT);
    EXPECT_EQ(painted(data), scrolled);
    // The test signal repeats within a column, so every column spans the same true peaks; what
    // the summary drew is what every frame of the data draws.
    data->setPeakSummary(false);
    EXPECT_EQ(painted(data), scrolled);
    EXPECT_EQ(scrolled, full);
    data->setPeakSummary(true);
    // This paint settles the switch back to the summary before the counters are reset, so its
    // reads are not charged to the selection change.
    painted(data);

    // A selection change redraws its columns from the cache without reading the file.
    n = PaintCounters{};
    // With the view starting at frame 10240, this range covers window columns 40 to 70. They have
    // all been drawn already, so the cache can supply them.
    const int32_t range[2] = {50 * 1024, 80 * 1024};
    sendMessage(data, DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
    painted(data);
    EXPECT_EQ(n.columnsRead, 0);
    EXPECT_EQ(n.bytesReadDirect, 0);
    EXPECT_GT(n.columnsFromCache, 0);
}

// Zoom out goes on until the whole sound fits: an hour of 44.1 kHz stereo in 400 columns (its
// working file made sparse, so the test writes nothing).
TEST_F(DisplayTest, ZoomOutFitsAnHourLongSound) {
    startEditor();
    DataWindow *data = openSound(SoundShape{44100, 2, 16, 1000}, 400, 200);
    ASSERT_NE(data, nullptr);
    SampleDocument *doc = data->document();
    const int64_t frames = int64_t{44100} * 3600;
    // The callback gets the descriptor of the working file and grows it to 635,040,000 bytes, at 4
    // bytes a stereo frame. Its 0 or -1 comes back as the result of the call.
    ASSERT_EQ(ORVELWITHDATAFILE(doc, 1, [](int fd, void *) -> int16_t {
        return ::ftruncate(fd, int64_t{44100} * 3600 * 4) == 0 ? 0 : -1;
    }, nullptr), 0);
    // sampleWords counts one word per channel, hence twice the frames. Both fields must be set
    // before documentChanged, after which the view's new ratio is checked.
    doc->sampleWords = static_cast<uint32_t>(2 * frames);
    doc->frames = static_cast<uint32_t>(frames);
    data->documentChanged(true);
    const int64_t spp = data->view().samplesPerPixel;
    // 2^19 * 400 = 209,715,200 covers the 158,760,000 frames, while half of it, 104,857,600, does
    // not.
    EXPECT_EQ(spp, 1 << 19);
    EXPECT_GE(spp * 400, frames) << "the whole sound fits";
    EXPECT_LT(spp / 2 * 400, frames) << "one step less does not";
    EXPECT_EQ(data->view().zoomIndex, data->view().largestZoomIndex);
    // The last frame, 158,759,999, divided by 524288 gives column 302, so the sound ends inside
    // the window.
    const LResult last = sendMessage(data, DWM_FRAMETOPIXEL, 0, static_cast<LParam>(frames - 1));
    EXPECT_GE(last, 300);
    EXPECT_LT(last, 400);
    // Down stops at the whole sound; Up steps back in; 0 goes straight out again.
    key(data, Qt::Key_Down);
    EXPECT_EQ(data->view().samplesPerPixel, spp);
    key(data, Qt::Key_Up);
    EXPECT_EQ(data->view().samplesPerPixel, spp / 2);
    key(data, Qt::Key_0);
    EXPECT_EQ(data->view().samplesPerPixel, spp);
    // Fifty columns to the right at this ratio stay a frame of the sound.
    data->moveCursor(0, false);
    key(data, Qt::Key_PageDown, Qt::ControlModifier);
    // The cursor may stand one position past the last frame, so the frame count itself is a valid
    // place for it.
    EXPECT_EQ(data->view().cursorPos, frames);
    // Back to the short sound before anything draws the hour.
    doc->sampleWords = 2000;
    doc->frames = 1000;
    data->documentChanged(true);
}

TEST_F(DisplayTest, ScrollBarsMoveTheViewAndTheZoom) {
    startEditor();
    DataWindow *data = openSound(SoundShape{22050, 1, 16, 10000}, 400, 200);
    ASSERT_NE(data, nullptr);
    key(data, Qt::Key_1);
    QScrollBar *h = data->horizontalBar();
    // 10000 is below the cap of 32000 in this expression, so at 1:1 the bar has one position per
    // frame.
    EXPECT_EQ(h->maximum(), 10000 / 1 > 32000 ? 32000 : 10000);
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(data->view().firstFrame, 50) << "an eighth of the width";
    h->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page is half the width: 50 + 200 = 250.
    EXPECT_EQ(data->view().firstFrame, 250);
    h->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(data->view().firstFrame, 9999) << "past the end the last column stands at the left edge";
    EXPECT_EQ(sendMessage(data, DWM_FRAMETOPIXEL, 0, 9999), 0);

    QScrollBar *v = data->verticalBar();
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step raises the index from 0 to 2, that is from 1:1 to 1:4. The bar's ends run the
    // other way: its maximum gives index 0 and its minimum the largest index.
    EXPECT_EQ(data->view().zoomIndex, 2);
    v->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(data->view().zoomIndex, 0);
    v->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(data->view().zoomIndex, data->view().largestZoomIndex);
}

TEST_F(DisplayTest, PlaybackMarkerIsDrawnOverTheImageAndRemoved) {
    startEditor();
    DataWindow *data = openSound(SoundShape{22050, 1, 16, 1000}, 400, 200);
    ASSERT_NE(data, nullptr);
    key(data, Qt::Key_1);
    data->clearFocus();
    const QImage canvas = painted(data);
    sendMessage(data, DWM_SETPLAYCURSOR, 0, 120);
    // The grab shows the marker, which the canvas does not hold. Converting to RGB32 gives both
    // images the same opaque alpha, so their pixels can be compared.
    QImage shown = data->grab(QRect(0, 0, 400, 200)).toImage().convertToFormat(QImage::Format_RGB32);
    // The XOR flips red and green and the complement flips all three colours, so in effect only
    // blue is inverted: white turns yellow and black turns blue. The OR restores the alpha.
    for (int y = 0; y < 200; ++y)
        ASSERT_EQ(shown.pixel(120, y), ~(canvas.pixel(120, y) ^ qRgb(255, 255, 0)) | 0xFF000000u);
    EXPECT_EQ(shown.pixel(119, 5), canvas.pixel(119, 5));
    // A negative frame takes the marker away, and the column shows the canvas again.
    sendMessage(data, DWM_SETPLAYCURSOR, 0, -1);
    shown = data->grab(QRect(0, 0, 400, 200)).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(120, 5), canvas.pixel(120, 5));
}

TEST_F(DisplayTest, DisplayPreferencesApplyAndAreWritten) {
    startEditor();
    DataWindow *data = openSound(SoundShape{22050, 1, 16, 100}, 400, 200);
    ASSERT_NE(data, nullptr);
    // The answer has to be in place before the command runs, because the command does not return
    // while the modal dialog is open.
    ModalAction answer(QStringLiteral("DISPLAYPREF"), [](QWidget *d) {
        EXPECT_FALSE(dialogItem<QCheckBox>(d, 359)->isChecked());
        EXPECT_TRUE(dialogItem<QRadioButton>(d, 353)->isChecked());
        EXPECT_EQ(dialogItem<QComboBox>(d, 410)->currentText(), QStringLiteral("1:1024"));
        dialogItem<QCheckBox>(d, 359)->setChecked(true);
        dialogItem<QRadioButton>(d, 355)->setChecked(true);
        dialogItem<QComboBox>(d, 410)->setCurrentIndex(3);
        dialogItem<QPushButton>(d, 1)->click();
    });
    frame->routeCommand(CmdDisplayPrefs);
    ASSERT_TRUE(answer.done());
    EXPECT_EQ(sendMessage(data, DWM_GETGRIDLINES), 1);
    EXPECT_EQ(sendMessage(data, DWM_GETRESOLUTION), 2);
    // "On" reads back as on, since its second character is not an F.
    EXPECT_EQ(readRawSetting("GridLines"), "On");
    EXPECT_EQ(readRawSetting("DrawResolution"), "Low");
    EXPECT_EQ(readRawSetting("DrawType"), "Lines");
    EXPECT_EQ(readRawSetting("MaxZoom"), "3");
    // The zero line of the band, dark blue, past the end of the sound.
    const QImage image = painted(data);
    // Column 300 is past the 100 frames at any ratio, so no waveform can cover the line there.
    EXPECT_EQ(image.pixel(300, data->view().centre[0]), qRgb(0, 0, 0x80));
}

} // namespace
} // namespace orvel::editor::test
