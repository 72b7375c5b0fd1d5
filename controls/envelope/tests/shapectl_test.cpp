// The envelope as a dialog uses it: made by class name, edited with the mouse, read back through
// message 1280 in its published byte layout; painting checked on the inverted pixels.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "platform/endian.h"
#include "controls/envelope/shapectl.h"
#include "controls/button/tests/ctlinfo_expect.h"
#include "platform/gui/window_message.h"

using namespace orvel;

namespace {

// Drives the envelope control through synthetic events and messages, then judges it by the record
// it copies out and the pixels it paints. The fixture makes a fresh 200 x 100 control for a test;
// its helpers deliver input synchronously, so a read straight after an event sees its effect.
// Expected numbers follow from that size: the flat line starts as (3,50) to (197,50). The colours
// are exact: the figure inverts what lies under it, so black is inverted white background and cyan
// is inverted red grid. The last tests call the exported functions without the fixture.
const QColor white(255, 255, 255), black(0, 0, 0), red(255, 0, 0), cyan(0, 255, 255);

// Decodes the copied bytes by published offset rather than through a struct, so the layout itself
// is under test. Fields are 16-bit little-endian, and the cast to int16_t restores the sign.
struct Envelope {
    std::array<uint8_t, ENVELOPE_RECORD_SIZE> bytes;
    int field(int offset) const { return static_cast<int16_t>(getLE16(&bytes[offset])); }
    int count() const { return field(ENVELOPE_OFS_COUNT); }
    // Points take four bytes each: point 1 has its x at byte 24 and its y at byte 26.
    QPoint point(int i) const {
        return {field(ENVELOPE_OFS_POINTS + 4 * i), field(ENVELOPE_OFS_POINTS + 4 * i + 2)};
    }
};

// The window owns the control as its child, so graph is a plain pointer that ends with the window.
class ShapeCtlTest : public ::testing::Test {
protected:
    // A 200 x 100 control, given its size after it is made, as dialogs do.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(220, 120);
        graph = createWindow("OrvelEnvelope", window.get(), 0, 407, QString(), QRect(10, 10, 200, 100));
        ASSERT_NE(graph, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Takes a new snapshot at each call; an Envelope read earlier does not follow later edits.
    Envelope read() const {
        Envelope e{};
        EXPECT_EQ(sendMessage(graph, ENVELOPE_GETRECORD, e.bytes.size(), reinterpret_cast<LParam>(e.bytes.data())), 0);
        return e;
    }

    void mouse(QEvent::Type type, Qt::MouseButton button, QPoint pos) {
        // Qt reports a move with no causing button but with the held one in buttons(), and a
        // release with the button already gone from buttons(). The events are built the same way,
        // since a drag may depend on either.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, pos, graph->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
        QApplication::sendEvent(graph, &e);
    }

    void drag(QPoint from, std::initializer_list<QPoint> path) {
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, from);
        for (QPoint to : path)
            mouse(QEvent::MouseMove, Qt::LeftButton, to);
        // Releases where the path ended, or at the press when the path is empty, so that the
        // release itself adds no movement.
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, path.size() ? *(path.end() - 1) : from);
    }

    // The whole sequence a double click delivers: press, release, double click, release.
    void doubleClick(Qt::MouseButton button, QPoint pos) {
        mouse(QEvent::MouseButtonPress, button, pos);
        mouse(QEvent::MouseButtonRelease, button, pos);
        mouse(QEvent::MouseButtonDblClick, button, pos);
        mouse(QEvent::MouseButtonRelease, button, pos);
    }

    QImage image() const { return graph->grab().toImage(); }

    std::unique_ptr<QWidget> window;
    QWidget *graph = nullptr;
};

TEST_F(ShapeCtlTest, NewControlHoldsTheFlatLineInTheRecordLayout) {
    const Envelope e = read();
    // The right and bottom edges are one past the last pixel, hence 200 and 100, while the highest
    // y is a usable row, 100 - 1 = 99.
    const std::array<uint8_t, 24> head = {0, 0, 0, 0, 200, 0, 100, 0, // client rectangle
                                          0, 0, 0, 0, 0, 0, 99, 0,     // dragging, index, lowest, highest y
                                          0, 0, 2, 0,                  // unused, count
                                          3, 0, 50, 0};                // first point
    EXPECT_TRUE(std::equal(head.begin(), head.end(), e.bytes.begin()));
    EXPECT_EQ(e.point(1), QPoint(197, 50));
    // Two points end at byte 20 + 2 * 4 = 28; the unused room behind them must be zero.
    EXPECT_TRUE(std::all_of(e.bytes.begin() + 28, e.bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(ShapeCtlTest, RecordCopyStopsAtTheCallersSize) {
    std::array<uint8_t, 600> buffer;
    // One size cuts the record short and the other exceeds it. With 600 only 532 bytes may be
    // written, so the last 68 must still hold the fill value.
    for (const size_t size : {size_t(100), size_t(600)}) {
        buffer.fill(0xAB);
        EXPECT_EQ(sendMessage(graph, ENVELOPE_GETRECORD, size, reinterpret_cast<LParam>(buffer.data())), 0);
        const size_t copied = std::min<size_t>(size, ENVELOPE_RECORD_SIZE);
        EXPECT_EQ(buffer[18], 2) << size;
        EXPECT_TRUE(std::all_of(buffer.begin() + copied, buffer.end(), [](uint8_t b) { return b == 0xAB; })) << size;
    }
    EXPECT_EQ(sendMessage(graph, ENVELOPE_GETRECORD, 100, 0), 0) << "no buffer, nothing copied";
}

TEST_F(ShapeCtlTest, DragMovesThePointVerticallyWithinTheControl) {
    // The press is one column and two rows off the point at (197,50), so this also checks that a
    // near hit is enough.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, {196, 52});
    EXPECT_EQ(read().field(ENVELOPE_OFS_DRAGGING), 1);
    EXPECT_EQ(read().field(ENVELOPE_OFS_DRAGINDEX), 1);
    struct Step {
        QPoint to;
        int y;
    };
    // The column stays 197 wherever the mouse goes. A move above the top leaves the last height,
    // 20, while one below the bottom stops at row 99; row 0 itself is accepted.
    for (const Step s : {Step{{150, 20}, 20}, Step{{197, -5}, 20}, Step{{197, 150}, 99}, Step{{197, 0}, 0}}) {
        mouse(QEvent::MouseMove, Qt::LeftButton, s.to);
        EXPECT_EQ(read().point(1), QPoint(197, s.y)) << s.to.x() << "," << s.to.y();
    }
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {197, 0});
    EXPECT_EQ(read().field(ENVELOPE_OFS_DRAGGING), 0);
    // This move still claims a held left button, so only the ended drag can keep the point in
    // place.
    mouse(QEvent::MouseMove, Qt::LeftButton, {197, 40});
    EXPECT_EQ(read().point(1), QPoint(197, 0)) << "no drag after the release";
}

TEST_F(ShapeCtlTest, PressAwayFromPointsStartsNoDrag) {
    // The press is on the line but 97 columns from either end point: the line itself cannot be
    // dragged.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, {100, 50});
    mouse(QEvent::MouseMove, Qt::LeftButton, {100, 10});
    EXPECT_EQ(read().field(ENVELOPE_OFS_DRAGGING), 0);
    EXPECT_EQ(read().point(0).y(), 50);
    EXPECT_EQ(read().point(1).y(), 50);
}

TEST_F(ShapeCtlTest, DoubleClickInsertsThePointOfTheTracedLine) {
    drag({3, 50}, {{3, 10}});
    drag({197, 50}, {{197, 30}});
    // Only the column of the click counts. Column 100 is midway between 3 and 197, so the height
    // is (10 + 30) / 2 = 20 and the clicked row 77 plays no part.
    doubleClick(Qt::LeftButton, {100, 77});
    const Envelope e = read();
    ASSERT_EQ(e.count(), 3);
    EXPECT_EQ(e.point(0), QPoint(3, 10));
    EXPECT_EQ(e.point(1), QPoint(100, 20)) << "halfway between heights 10 and 30";
    EXPECT_EQ(e.point(2), QPoint(197, 30));
    EXPECT_EQ(e.field(ENVELOPE_OFS_DRAGGING), 0);
}

TEST_F(ShapeCtlTest, InsertedPointLiesOnTheDrawnLine) {
    // (3,0) to (10,99) is steep, several pixels per column; (10,99) to (197,50) is shallow.
    drag({3, 50}, {{3, 0}});
    doubleClick(Qt::LeftButton, {10, 70});
    // The new point's height comes from the traced line, so it is read back to give the drag a
    // start that surely hits.
    const int y10 = read().point(1).y();
    drag({10, y10}, {{10, 99}});
    ASSERT_EQ(read().point(1), QPoint(10, 99));
    // Taken before the insertions, because a new point's square would invert the very pixel to be
    // checked.
    const QImage before = image();
    for (const int x : {6, 77, 150}) {
        doubleClick(Qt::LeftButton, {x, 5});
        const Envelope e = read();
        int y = -1;
        for (int i = 0; i < e.count(); ++i)
            if (e.point(i).x() == x)
                y = e.point(i).y();
        ASSERT_GE(y, 0) << x;
        // An inverted pixel is black off the grid and cyan on it; either proves that the line
        // passed through the inserted point.
        const QColor drawn = before.pixelColor(x, y);
        EXPECT_TRUE(drawn == black || drawn == cyan) << x << "," << y;
    }
}

TEST_F(ShapeCtlTest, DoubleClicksOutsideTheInsertableColumnsAreIgnored) {
    // Gives column 100 a point, so that the loop covers an occupied middle column as well as the
    // end columns 3 and 197 and those beyond them.
    doubleClick(Qt::LeftButton, {100, 10});
    for (const int x : {0, 2, 3, 100, 197, 198, 199}) {
        doubleClick(Qt::LeftButton, {x, 70});
        EXPECT_EQ(read().count(), 3) << x;
    }
}

TEST_F(ShapeCtlTest, InsertionStopsAtTheRecordsRoom) {
    // Columns 4 to 129 give 126 points, which with the two ends make 128. Column 180 is free, so
    // only the full record can refuse the next one.
    for (int x = 4; x < 4 + ENVELOPE_MAX_POINTS - 2; ++x)
        doubleClick(Qt::LeftButton, {x, 10});
    EXPECT_EQ(read().count(), ENVELOPE_MAX_POINTS);
    doubleClick(Qt::LeftButton, {180, 10});
    const Envelope e = read();
    EXPECT_EQ(e.count(), ENVELOPE_MAX_POINTS);
    EXPECT_EQ(e.point(ENVELOPE_MAX_POINTS - 1), QPoint(197, 50));
    for (int i = 1; i < e.count(); ++i)
        ASSERT_LT(e.point(i - 1).x(), e.point(i).x()) << "sorted by x";
}

TEST_F(ShapeCtlTest, RightDoubleClickRemovesMiddlePointsOnly) {
    doubleClick(Qt::LeftButton, {60, 10});
    doubleClick(Qt::LeftButton, {120, 10});
    ASSERT_EQ(read().count(), 4);
    // The ends are hit exactly, so their staying is due to the rule and not to a missed click.
    for (const QPoint end : {QPoint(3, 50), QPoint(197, 50)}) {
        doubleClick(Qt::RightButton, end);
        EXPECT_EQ(read().count(), 4);
    }
    // One column and two rows off (60,50), which is near enough; the later points then move down
    // one index.
    doubleClick(Qt::RightButton, {59, 52});
    const Envelope e = read();
    ASSERT_EQ(e.count(), 3);
    EXPECT_EQ(e.point(1), QPoint(120, 50));
    EXPECT_EQ(e.point(2), QPoint(197, 50));
}

// Everything the mouse does, from the keyboard: choose a point, move it within the control, add
// one halfway to the next on the drawn line, remove it again; the ends stay.
TEST_F(ShapeCtlTest, KeysChooseMoveAddAndRemovePoints) {
    graph->setFocus();
    auto keys = [&](std::initializer_list<Qt::Key> list) {
        for (Qt::Key k : list)
            QTest::keyClick(graph, k);
    };
    // The first point is the chosen one from the start, and an arrow key moves it one row: 50 - 3
    // = 47.
    keys({Qt::Key_Up, Qt::Key_Up, Qt::Key_Up});
    EXPECT_EQ(read().point(0), QPoint(3, 47));
    // A page is 100 / 10 = 10 rows, so 47 + 10 + 1 = 58.
    keys({Qt::Key_PageDown, Qt::Key_Down});
    EXPECT_EQ(read().point(0), QPoint(3, 58)) << "a page is a tenth of the height";
    // The second Right has no further point to go to and must stay on the last one.
    keys({Qt::Key_Right, Qt::Key_Right});
    // Twelve pages are 120 rows, far more than the 50 available, so the stop at row 0 is reached.
    for (int i = 0; i < 12; ++i)
        keys({Qt::Key_PageUp});
    EXPECT_EQ(read().point(1), QPoint(197, 0)) << "the last point stops at the top";
    // Leaves the ends at (3,58) and (197,10) with the first chosen, so Insert lands at column 100,
    // near row 34.
    keys({Qt::Key_PageDown, Qt::Key_Home, Qt::Key_Insert});
    Envelope e = read();
    ASSERT_EQ(e.count(), 3);
    EXPECT_EQ(e.point(1).x(), 100);
    EXPECT_NEAR(e.point(1).y(), (58 + 10) / 2, 1) << "on the line between the two";
    const int y = e.point(1).y();
    keys({Qt::Key_Down});
    EXPECT_EQ(read().point(1).y(), y + 1) << "the new point is the chosen one";
    // The first Delete removes the middle point; the other two meet an end point and must change
    // nothing.
    keys({Qt::Key_Delete, Qt::Key_Delete, Qt::Key_End, Qt::Key_Delete});
    e = read();
    ASSERT_EQ(e.count(), 2);
    EXPECT_EQ(e.point(0), QPoint(3, 58));
    EXPECT_EQ(e.point(1), QPoint(197, 10));
}

TEST_F(ShapeCtlTest, TheChosenPointIsFilledWhileTheControlHasTheFocus) {
    // Pixel (4,49) lies inside the square around (3,50) but off the line and grid on row 50, so it
    // tells a filled square from an empty one.
    EXPECT_EQ(image().pixelColor(4, 49), white);
    graph->setFocus();
    EXPECT_EQ(image().pixelColor(4, 49), black);
    QTest::keyClick(graph, Qt::Key_Right);
    const QImage img = image();
    EXPECT_EQ(img.pixelColor(4, 49), white);
    EXPECT_EQ(img.pixelColor(196, 49), black);
}

TEST_F(ShapeCtlTest, FigureIsDrawnInvertingOverTheGrid) {
    const QImage img = image();
    EXPECT_EQ(img.pixelColor(120, 0), red) << "top grid line";
    EXPECT_EQ(img.pixelColor(50, 30), red) << "grid column at a quarter";
    EXPECT_EQ(img.pixelColor(120, 30), white);
    EXPECT_EQ(img.pixelColor(120, 50), cyan) << "the line inverts the middle grid row";
    EXPECT_EQ(img.pixelColor(1, 48), black) << "square corner on the background";
    // The square reaches two pixels from (3,50), so its right side crosses the line at (5,50). Two
    // inversions restore the red of the grid row.
    EXPECT_EQ(img.pixelColor(5, 50), red) << "where square and line overlap they cancel";

    drag({197, 50}, {{197, 30}});
    const QImage moved = image();
    EXPECT_EQ(moved.pixelColor(195, 28), black) << "square at the new place";
    EXPECT_EQ(moved.pixelColor(195, 50), red) << "old square gone from the grid row";
}

TEST_F(ShapeCtlTest, ResizeKeepsPointsAndResetFollowsTheNewSize) {
    // A resize changes the bounds in the record but leaves the points, even where they no longer
    // span the width.
    graph->resize(300, 60);
    Envelope e = read();
    EXPECT_EQ(e.field(ENVELOPE_OFS_RIGHT), 300);
    EXPECT_EQ(e.field(ENVELOPE_OFS_BOTTOM), 60);
    EXPECT_EQ(e.field(ENVELOPE_OFS_HIGHESTY), 59);
    EXPECT_EQ(e.point(1), QPoint(197, 50));
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, {197, 50});
    mouse(QEvent::MouseMove, Qt::LeftButton, {197, 90});
    EXPECT_EQ(read().point(1).y(), 59);

    // Sent while the button is still down, so the reset has to end the drag too. The new ends come
    // from 300 x 60: columns 3 and 297, row 60 / 2 = 30.
    EXPECT_EQ(sendMessage(graph, ENVELOPE_RESET), 1);
    e = read();
    EXPECT_EQ(e.count(), 2);
    EXPECT_EQ(e.point(0), QPoint(3, 30));
    EXPECT_EQ(e.point(1), QPoint(297, 30));
    EXPECT_EQ(e.field(ENVELOPE_OFS_DRAGGING), 0);
}

TEST(ShapeCtlExports, TraceCallbackKeepsTheLastYAtItsColumn) {
    ENVELOPETRACE trace{5, 0, 0};
    MYCALLBACK(4, 7, reinterpret_cast<intptr_t>(&trace));
    EXPECT_EQ(trace.found, 0);
    MYCALLBACK(5, 8, reinterpret_cast<intptr_t>(&trace));
    // A steep line reports several rows for one column; the later report replaces the earlier.
    MYCALLBACK(5, 9, reinterpret_cast<intptr_t>(&trace));
    EXPECT_EQ(trace.found, 1);
    EXPECT_EQ(trace.y, 9);
}

TEST(ShapeCtlExports, ExampleWindowAndInformation) {
    auto *example = widgetFromHandle(ENVELOPEME());
    ASSERT_NE(example, nullptr);
    EXPECT_EQ(example->windowTitle(), "Brantel Envelope Example");
    EXPECT_EQ(example->size(), QSize(400, 200));
    // The window deletes itself only when closed, which does not happen here, so the test deletes
    // it, and its envelope with it.
    delete example;

    expectCtlInfo(ENVELOPEINFO(), {"OrvelEnvelope", "Qs Envelope Control", 100, 50, 0x40000000u, "QsEnvelope"});
    char text[16];
    // The result counts the ten characters of the text without the terminating zero.
    EXPECT_EQ(ENVELOPEFLAGS(0x40000000, text, sizeof text), 10);
    EXPECT_STREQ(text, "0x40000000");
}

} // namespace
