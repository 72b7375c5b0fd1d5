// The meter as the record dialog drives it: levels by message (sent, or posted from another
// thread), colour tables, layout by style; checked on the pixels and on the region repainted.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "controls/meter/gaugectl.h"
#include "controls/button/tests/ctlinfo_expect.h"
#include "platform/gui/window_message.h"

using namespace orvel;

namespace {

// Written out here rather than taken from the meter, so a change to its default colours makes
// these tests fail.
const QColor green(0, 255, 0), darkGreen(0, 128, 0), yellow(255, 255, 0), darkYellow(128, 128, 0),
    red(255, 0, 0), darkRed(128, 0, 0), grey(192, 192, 192), shadow(128, 128, 128);

// Collects the regions of the paint events a widget receives.
class PaintRecorder : public QObject {
public:
    QRegion painted;
    // Returning false passes the event on, so the meter still paints while it is being recorded.
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(e)->region();
        return false;
    }
};

class GaugeCtlTest : public ::testing::Test {
protected:
    // A shown meter; 10 elements with the switch at 5 unless told otherwise.
    QWidget *makeMeter(uint32_t style, QSize size) {
        // The window owns the meter. A second call in the same test destroys the previous window,
        // and the pointer returned for its meter is then dead.
        window = std::make_unique<QWidget>();
        window->resize(size + QSize(20, 20));
        QWidget *m = createWindow("GaugeCtl", window.get(), style, 307, QString(), QRect(QPoint(10, 10), size));
        EXPECT_NE(m, nullptr);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Handles paints still pending from showing the window, so that a later recording holds
        // only what its own level change caused.
        QCoreApplication::processEvents();
        return m;
    }

    // Level change with lParam 0, then the region the meter repainted for it.
    QRegion repaintedFor(QWidget *m, int level) {
        PaintRecorder recorder;
        m->installEventFilter(&recorder);
        sendMessage(m, GAUGE_SETLEVEL, level, 0);
        // update() only schedules a paint; it arrives here, while the recorder is still installed.
        QCoreApplication::processEvents();
        m->removeEventFilter(&recorder);
        return recorder.painted;
    }

    std::unique_ptr<QWidget> window;
};

// Horizontal, 124 x 20, 10 elements: each 10 x 16 at x = 4 + 12 i, y = 2.
constexpr uint32_t kStyle = 10 | (5 << GAUGE_STYLE_SWITCH_SHIFT);
QRect horizontalElement(int i) { return QRect(4 + 12 * i, 2, 10, 16); }

TEST_F(GaugeCtlTest, LevelLightsTheFirstElementsInTheDefaultColours) {
    QWidget *m = makeMeter(kStyle, {124, 20});
    struct Case {
        int level;
        int lit;
    };
    // Level 40 on a meter of 10 checks that a level above the count lights every element.
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{10, 10}, Case{40, 10}}) {
        sendMessage(m, GAUGE_SETLEVEL, c.level, 1);
        const QImage img = m->grab().toImage();
        for (int i = 0; i < 10; ++i) {
            const bool lit = i < c.lit;
            // The switch at 5 puts the green limit at 5 / 2 = 2, so elements 0 and 1 are green, 2
            // to 4 yellow and 5 to 9 red.
            const QColor expected = i < 2 ? (lit ? green : darkGreen) : i < 5 ? (lit ? yellow : darkYellow) : (lit ? red : darkRed);
            // The centre is clear of the outline and the bevel, so it shows the fill colour alone.
            EXPECT_EQ(img.pixelColor(horizontalElement(i).center()), expected) << "level " << c.level << " element " << i;
        }
    }
}

TEST_F(GaugeCtlTest, LevelChangeRepaintsOnlyTheElementsBetween) {
    QWidget *m = makeMeter(kStyle, {124, 20});
    // The union of the first and last rectangle also covers the gaps, just as the meter asks for
    // one bounding rectangle.
    EXPECT_EQ(repaintedFor(m, 10), QRegion(horizontalElement(0) | horizontalElement(9)));
    // Falling from 10 to 4 turns off elements 4 to 9; element 3 stays lit and is not touched.
    EXPECT_EQ(repaintedFor(m, 4), QRegion(horizontalElement(4) | horizontalElement(9)));
    EXPECT_EQ(repaintedFor(m, 4), QRegion()) << "no change, no paint";
    EXPECT_EQ(repaintedFor(m, 25), QRegion(horizontalElement(4) | horizontalElement(9))) << "cut to the count";
    // Level 25 was sent after 4, so element 9 must be lit again.
    const QImage img = m->grab().toImage();
    EXPECT_EQ(img.pixelColor(horizontalElement(9).center()), red);
}

TEST_F(GaugeCtlTest, LevelsPostedFromAnotherThreadArriveInOrder) {
    QWidget *m = makeMeter(kStyle, {124, 20});
    std::thread audio([m] {
        for (int level = 1; level <= 7; ++level)
            postMessage(m, GAUGE_SETLEVEL, level, 0);
    });
    // Joining first means all seven messages are queued before any is handled. Level 7 is the last
    // to arrive, so element 6 is lit and element 7 is not.
    audio.join();
    QCoreApplication::processEvents();
    const QImage img = m->grab().toImage();
    EXPECT_EQ(img.pixelColor(horizontalElement(6).center()), red);
    EXPECT_EQ(img.pixelColor(horizontalElement(7).center()), darkRed);
}

TEST_F(GaugeCtlTest, VerticalMeterStacksFromTheBottom) {
    // 15 elements in 20 x 114: each 16 x 5, element i at y = 2 + (14 - i) * 7.
    QWidget *m = makeMeter(15 | (12 << GAUGE_STYLE_SWITCH_SHIFT) | GAUGE_STYLE_VERTICAL, {20, 114});
    // With the switch at 12, elements below 6 are green and those from 12 up are red, so the top
    // and bottom of the column can be told apart by colour.
    sendMessage(m, GAUGE_SETLEVEL, 1, 1);
    const QImage img = m->grab().toImage();
    EXPECT_EQ(img.pixelColor(10, 2 + 14 * 7 + 2), green) << "element 0, lit, at the bottom";
    EXPECT_EQ(img.pixelColor(10, 2 + 13 * 7 + 2), darkGreen);
    EXPECT_EQ(img.pixelColor(10, 2 + 2), darkRed) << "element 14 at the top";
    // Element 0 covers y = 100 to 104, so 108 lies in the free strip below it.
    EXPECT_EQ(img.pixelColor(10, 108), grey) << "below the last element";
}

TEST_F(GaugeCtlTest, BevelIsRaisedOrSunken) {
    for (const bool indented : {false, true}) {
        QWidget *m = makeMeter(kStyle | (indented ? GAUGE_STYLE_INDENTED : 0), {124, 20});
        const QImage img = m->grab().toImage();
        const QRect e = horizontalElement(0);
        // The outline has the background's grey, so only the bevel one pixel further in shows the
        // style.
        EXPECT_EQ(img.pixelColor(e.topLeft()), grey) << "outline";
        // Raised is white at the top left and dark at the bottom right; sunken swaps the two.
        EXPECT_EQ(img.pixelColor(e.topLeft() + QPoint(1, 1)), indented ? shadow : QColor(Qt::white));
        EXPECT_EQ(img.pixelColor(e.bottomRight() - QPoint(1, 1)), indented ? QColor(Qt::white) : shadow);
    }
}

TEST_F(GaugeCtlTest, SquareElementsAreCentred) {
    // 124 x 40: elements 10 x 10, centred at y = 15.
    QWidget *m = makeMeter(kStyle | GAUGE_STYLE_SQUARE, {124, 40});
    const QImage img = m->grab().toImage();
    // Element 0 covers x = 4 to 13 and y = 15 to 24. The samples at 13 and 26 lie just above and
    // below it, where an element of full height would still have colour.
    EXPECT_EQ(img.pixelColor(9, 20), darkGreen);
    EXPECT_EQ(img.pixelColor(9, 13), grey);
    EXPECT_EQ(img.pixelColor(9, 26), grey);
}

TEST_F(GaugeCtlTest, SwitchingDirectionLaysOutAgain) {
    // Square and vertical in 110 x 124 centres the column at x = 50; as a row it must start at 4.
    QWidget *m = makeMeter(kStyle | GAUGE_STYLE_SQUARE | GAUGE_STYLE_VERTICAL, {110, 124});
    // Sent without the repaint flag: the new value has to be stored all the same and take effect
    // at the next layout.
    sendMessage(m, GAUGE_SETSQUARE, 0, 0);
    sendMessage(m, GAUGE_SETVERTICAL, 0, 1);
    sendMessage(m, GAUGE_SETLEVEL, 10, 1);
    const QImage img = m->grab().toImage();
    // Row elements: width (106 / 10) - 2 = 8, element i at x = 4 + 10 i.
    EXPECT_EQ(img.pixelColor(4 + 4, 60), green);
    // Element 9 covers x = 94 to 101. It would be missed if the row still started from the
    // column's centred origin.
    EXPECT_EQ(img.pixelColor(4 + 10 * 9 + 4, 60), red);
}

TEST_F(GaugeCtlTest, ZeroElementsPaintOnlyTheBackground) {
    // Style 0 has a count of zero, which also checks that the layout never divides by it.
    QWidget *m = makeMeter(0, {124, 20});
    sendMessage(m, GAUGE_SETLEVEL, 5, 1);
    const QImage img = m->grab().toImage();
    // Frame and background share the same grey, so not one pixel may differ.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(img.pixelColor(x, y), grey) << x << "," << y;
}

TEST_F(GaugeCtlTest, CustomColourTables) {
    QWidget *m = makeMeter(kStyle, {124, 20});
    uint32_t lit[GAUGE_MAX_ELEMENTS], unlit[GAUGE_MAX_ELEMENTS];
    for (int i = 0; i < GAUGE_MAX_ELEMENTS; ++i) {
        // Every index gets its own colour, so a table read with an offset would be noticed. The
        // largest blue is 231, which still fits its byte.
        lit[i] = GAUGE_RGB(0, 0, 200 + i);
        unlit[i] = GAUGE_RGB(i, 40, 40);
    }
    sendMessage(m, GAUGE_SETLITCOLOURS, 1, reinterpret_cast<LParam>(lit));
    sendMessage(m, GAUGE_SETUNLITCOLOURS, 1, reinterpret_cast<LParam>(unlit));
    sendMessage(m, GAUGE_SETLEVEL, 3, 1);
    const QImage img = m->grab().toImage();
    // Level 3 lights elements 0 to 2, so element 2 takes its colour from the lit table (200 + 2)
    // and element 3 from the unlit one.
    EXPECT_EQ(img.pixelColor(horizontalElement(2).center()), QColor(0, 0, 202));
    EXPECT_EQ(img.pixelColor(horizontalElement(3).center()), QColor(3, 40, 40));
}

TEST_F(GaugeCtlTest, CountMessageStopsAtThirtyTwo) {
    QWidget *m = makeMeter(kStyle, {340, 20});
    // Both values are far above 32, but only the count is cut when stored; the level is limited by
    // the number of elements drawn.
    sendMessage(m, GAUGE_SETCOUNT, 1000, 1);
    sendMessage(m, GAUGE_SETLEVEL, 1000, 1);
    // 32 elements of (336 / 32) - 2 = 8 pixels; the last at x = 4 + 31 * 10.
    const QImage img = m->grab().toImage();
    EXPECT_EQ(img.pixelColor(4 + 31 * 10 + 4, 10), red);
    // Where a 33rd element would be: x = 328 lies past the last one, which ends at 321.
    EXPECT_EQ(img.pixelColor(4 + 32 * 10 + 4, 10), grey);
}

TEST(GaugeCtlInfo, DescribesTheClass) {
    expectCtlInfo(QSMETERINFO(), {"GaugeCtl", "Qs Meter Control", 33, 20, 0x400000AAu, "QsMeter"});
    char text[16];
    // The result is the length of the text without its ending zero: "0x400000aa" has 10
    // characters.
    EXPECT_EQ(QSMETERFLAGS(0x400000AA, text, sizeof text), 10);
    EXPECT_STREQ(text, "0x400000aa");
}

// Fills the style dialog once it runs, then presses OK or Cancel.
void answerStyleDialog(const char *elements, const char *colourSwitch, bool vertical, const char *id, bool ok) {
    // Queued before the dialog opens and run from its event loop. Only the pointers are copied, so
    // the strings must live until then, as literals do.
    QTimer::singleShot(0, [=] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "QsMeter Control Style...");
        // The names are the ids that QSMETERSTYLE gives its fields. The Indented box is left alone
        // and so keeps the state read from the style.
        d->findChild<QLineEdit *>("102")->setText(elements);
        d->findChild<QLineEdit *>("104")->setText(colourSwitch);
        d->findChild<QLineEdit *>("257")->setText(id);
        d->findChild<QCheckBox *>("105")->setChecked(vertical);
        ok ? d->accept() : d->reject();
    });
}

TEST(GaugeCtlStyleDialog, OkRebuildsTheLowWordFromValidFields) {
    struct Case {
        const char *elements, *colourSwitch;
        bool vertical;
        uint32_t style;
    };
    const uint32_t start = 0x400000AAu | GAUGE_STYLE_SQUARE | GAUGE_STYLE_INDENTED;
    // In the first row 12 and 6 fit, giving 12 + 6 * 32 in the low bits. In the second "x" is no
    // number and 40 is above 31, so both fields become 0. Indented survives through its check box,
    // while the square bit is dropped.
    for (const Case c : {Case{"12", "6", true, 0x40000000u | 12 | (6 << 5) | GAUGE_STYLE_VERTICAL | GAUGE_STYLE_INDENTED},
                         Case{"x", "40", false, 0x40000000u | GAUGE_STYLE_INDENTED}}) {
        CTLSTYLE style{};
        style.dwStyle = start;
        style.wId = 307;
        answerStyleDialog(c.elements, c.colourSwitch, c.vertical, "308", true);
        // With no callbacks given, the id goes through the plain number conversion in both
        // directions, so "308" is stored as 308.
        EXPECT_EQ(QSMETERSTYLE(nullptr, &style, nullptr, nullptr), 1);
        EXPECT_EQ(style.dwStyle, c.style) << c.elements << " " << c.colourSwitch;
        EXPECT_EQ(style.wId, 308);
    }
    CTLSTYLE style{};
    style.dwStyle = start;
    // The entries are valid and differ from the start style, so an unchanged style can only come
    // from the Cancel path.
    answerStyleDialog("3", "3", false, "1", false);
    EXPECT_EQ(QSMETERSTYLE(nullptr, &style, nullptr, nullptr), 0);
    EXPECT_EQ(style.dwStyle, start) << "Cancel changes nothing";
}

} // namespace
