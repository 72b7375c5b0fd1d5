// The button driven as its users drive it: mouse and Space through Qt's own events, the private
// messages through sendMessage, and the parent watching notifications and posted commands.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "controls/button/pushctl.h"
#include "ctlinfo_expect.h"
#include "platform/gui/window_message.h"

using namespace orvel;

namespace {

// The defaulted comparison lets a whole vector of these be checked at once, so the tests pin the
// order and number of messages as well as their contents.
struct Received {
    uint32_t msg;
    WParam wParam;
    LParam lParam;
    bool operator==(const Received &) const = default;
};

// A parent window that records every message its controls send or post to it.
class Parent : public QWidget, public MessageWindow {
public:
    std::vector<Received> log;
    LResult message(uint32_t msg, WParam wParam, LParam lParam) override {
        log.push_back({msg, wParam, lParam});
        return 0;
    }
};

constexpr int kId = 770;

// Each test gets a new parent and a text button. The button is a Qt child of the parent, so
// destroying the parent deletes it and the raw pointer needs no cleanup.
class PushCtlTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = std::make_unique<Parent>();
        parent->resize(200, 100);
        // The 64 x 32 size is what the pixel positions in the drawing tests are worked out from;
        // changing it means recalculating them.
        button = createWindow("PushCtl", parent.get(), PUSH_TYPE_TEXT | CTL_WS_TABSTOP, kId, "Play", QRect(10, 10, 64, 32));
        ASSERT_NE(button, nullptr);
    }

    // Shows the parent as the active window, so that focus changes really happen.
    void activate() {
        parent->show();
        parent->activateWindow();
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(parent.get()));
    }

    // Runs posted messages, then returns and clears what the parent received.
    std::vector<Received> received() {
        // Notifications are already in the log at this point, but WM_COMMAND is posted and reaches
        // the parent only once the event queue runs.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        auto out = std::move(parent->log);
        // A moved-from vector has no specified contents, so it is cleared explicitly before the
        // next round.
        parent->log.clear();
        return out;
    }

    void moveWithLeftHeld(QPoint pos) {
        // A drag move has no button that changed, hence NoButton, while the left button is listed
        // among those held down.
        QMouseEvent e(QEvent::MouseMove, pos, button->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &e);
    }

    Received note(uint32_t code) const { return {code, kId, 0}; }
    // The command carries the control id with a notification code of 0, and the button's handle as
    // lParam.
    Received command() const { return {WM_COMMAND, makeCommandWParam(kId, 0), static_cast<LParam>(windowHandle(button))}; }
    // The result combines 4 for pressed and 8 for focused, so tests that don't care about the
    // focus mask it with 4.
    LResult state() const { return sendMessage(button, PUSH_GETSTATE); }
    QImage image() const { return button->grab().toImage(); }

    std::unique_ptr<Parent> parent;
    QWidget *button = nullptr;
    const QPoint inside{20, 10};
    // x = 100 lies past the button's width of 64 but still over the 200 pixel wide parent.
    const QPoint outside{100, 10};
};

// Reading the log between press and release shows that the press alone sends no command, and that
// the release notification comes before it.
TEST_F(PushCtlTest, ClickInsideSendsPressReleaseAndCommand) {
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    EXPECT_EQ(state() & 4, 4);
    EXPECT_EQ(received(), (std::vector{note(PUSH_LEFT_DOWN)}));
    QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
    EXPECT_EQ(state() & 4, 0);
    EXPECT_EQ(received(), (std::vector{note(PUSH_LEFT_UP), command()}));
}

// The moves out and back in change only the drawn state; the log holds just the press and the
// release. Where the pointer is at the release decides whether there is a command.
TEST_F(PushCtlTest, PressInsideReleaseOutsideSendsNoCommand) {
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    moveWithLeftHeld(outside);
    EXPECT_EQ(state() & 4, 0) << "raised while the pointer is outside";
    moveWithLeftHeld(inside);
    EXPECT_EQ(state() & 4, 4) << "pressed again when it comes back";
    moveWithLeftHeld(outside);
    QTest::mouseRelease(button, Qt::LeftButton, {}, outside);
    EXPECT_EQ(received(), (std::vector{note(PUSH_LEFT_DOWN), note(PUSH_LEFT_UP)}));
}

TEST_F(PushCtlTest, RightButtonNotifiesButNeverClicks) {
    QTest::mousePress(button, Qt::RightButton, {}, inside);
    EXPECT_EQ(state() & 4, 0);
    QTest::mouseRelease(button, Qt::RightButton, {}, inside);
    EXPECT_EQ(received(), (std::vector{note(PUSH_RIGHT_DOWN), note(PUSH_RIGHT_UP)}));
}

TEST_F(PushCtlTest, SpacePressesAndReleasesOnceDespiteKeyRepeat) {
    QTest::keyPress(button, Qt::Key_Space);
    EXPECT_EQ(state() & 4, 4);
    // Holding the key: Qt repeats it as release/press pairs, which must not click.
    for (int i = 0; i < 3; ++i) {
        // The final true marks the event as auto-repeat, which is how the button can tell it from
        // a real release.
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ", true);
        QApplication::sendEvent(button, &up);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
        QApplication::sendEvent(button, &down);
    }
    EXPECT_EQ(received(), (std::vector{note(PUSH_SPACE_DOWN)}));
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_EQ(state() & 4, 0);
    EXPECT_EQ(received(), (std::vector{note(PUSH_SPACE_UP), command()}));
}

// Neither the Space press nor its release may appear in the log while the mouse press is still
// being tracked.
TEST_F(PushCtlTest, SpaceIsRefusedWhileTheMouseHoldsTheButton) {
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    QTest::keyPress(button, Qt::Key_Space);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_EQ(received(), (std::vector{note(PUSH_LEFT_DOWN)}));
}

// The two ways of pressing end differently: a Space press cut short by the focus change still
// produces the command, while a mouse press does not.
TEST_F(PushCtlTest, LosingTheFocusEndsTracking) {
    activate();
    QWidget other(parent.get());
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();

    button->setFocus();
    QTest::keyPress(button, Qt::Key_Space);
    other.setFocus();
    EXPECT_EQ(received(), (std::vector{note(PUSH_SPACE_DOWN), note(PUSH_SPACE_UP), command()})) << "as a Space release";

    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    // The press has to bring the focus back to the button, otherwise the next setFocus() would
    // take nothing away from it.
    ASSERT_TRUE(button->hasFocus());
    other.setFocus();
    EXPECT_EQ(state() & 4, 0);
    EXPECT_EQ(received(), (std::vector{note(PUSH_LEFT_DOWN), note(PUSH_LEFT_UP)})) << "as a release outside";
}

// Disabling still sends the release notification, so the parent sees a matching pair even though
// no click was completed.
TEST_F(PushCtlTest, DisablingDuringAPressEndsItWithoutCommand) {
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    button->setEnabled(false);
    EXPECT_EQ(state() & 4, 0);
    EXPECT_EQ(received(), (std::vector{note(PUSH_LEFT_DOWN), note(PUSH_LEFT_UP)}));
}

TEST_F(PushCtlTest, ClickTakesTheFocusUnlessOption8000) {
    activate();
    QWidget dataWindow(parent.get());
    dataWindow.setFocusPolicy(Qt::StrongFocus);
    dataWindow.show();

    struct Case {
        bool noFocus;
        bool buttonGetsFocus;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        dataWindow.setFocus();
        // The message's wParam is inverted: 0 turns the option on and 1 turns it off.
        sendMessage(button, PUSH_SETNOFOCUS, c.noFocus ? 0 : 1);
        QTest::mousePress(button, Qt::LeftButton, {}, inside);
        EXPECT_EQ(button->hasFocus(), c.buttonGetsFocus) << c.noFocus;
        EXPECT_EQ(dataWindow.hasFocus(), !c.buttonGetsFocus) << c.noFocus;
        // 12 is pressed (4) plus focused (8); with the option on, only the 4 remains.
        EXPECT_EQ(state(), c.buttonGetsFocus ? 12 : 4) << c.noFocus;
        QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
    }
}

TEST_F(PushCtlTest, BevelShowsRaisedAndPressed) {
    EXPECT_EQ(image().pixelColor(2, 2), QColor(Qt::white));
    // This is the mirror image of (2, 2) in a 64 x 32 button: 63 - 2 = 61 and 31 - 2 = 29.
    EXPECT_EQ(image().pixelColor(61, 29), QColor(128, 128, 128));
    EXPECT_EQ(image().pixelColor(1, 0), QColor(Qt::black)) << "frame";
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    EXPECT_EQ(image().pixelColor(1, 1), QColor(128, 128, 128));
    // When pressed, the white highlight at this pixel gives way to the grey face, and the dark
    // edge appears at (1, 1).
    EXPECT_EQ(image().pixelColor(2, 2), QColor(192, 192, 192));
}

// A 2 x 1 image of solid squares: red normal at (0,0), blue disabled at (8,0).
QPixmap *twoImageBitmap() {
    // The pixmap must come from new because PUSH_SETBITMAP hands its ownership to the button.
    auto *pm = new QPixmap(16, 8);
    QPainter p(pm);
    p.fillRect(0, 0, 8, 8, Qt::red);
    p.fillRect(8, 0, 8, 8, Qt::blue);
    return pm;
}

TEST_F(PushCtlTest, BitmapButtonShowsTheDisabledImageWhileDisabled) {
    sendMessage(button, PUSH_SETTYPE, PUSH_TYPE_BITMAP, 1);
    // Right and bottom are exclusive, so {8, 0, 16, 8} is the 8 x 8 blue square. The third
    // rectangle is the spare and stays empty.
    const PUSHIMAGERECT rects[3] = {{0, 0, 8, 8}, {8, 0, 16, 8}, {0, 0, 0, 0}};
    sendMessage(button, PUSH_SETBITMAP, reinterpret_cast<WParam>(twoImageBitmap()), reinterpret_cast<LParam>(rects));
    const QPoint centre(32, 16);
    EXPECT_EQ(image().pixelColor(centre), QColor(Qt::red));
    button->setEnabled(false);
    EXPECT_EQ(image().pixelColor(centre), QColor(Qt::blue));
    button->setEnabled(true);
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    const QImage pressed = image();
    // Centred in 64 x 32, the 8 x 8 image covers (28, 12) to (35, 19) when raised. Pressed, it
    // covers (29, 13) to (36, 20), so (36, 20) turns red and (28, 12) is uncovered.
    EXPECT_EQ(pressed.pixelColor(centre + QPoint(4, 4)), QColor(Qt::red)) << "image moves one pixel down and right";
    EXPECT_NE(pressed.pixelColor(28, 12), QColor(Qt::red));
}

// No PUSH_SETBITMAP is sent here, so what is drawn is the button's built-in image.
TEST_F(PushCtlTest, DefaultBitmapHasNormalAndDisabledImages) {
    sendMessage(button, PUSH_SETTYPE, PUSH_TYPE_BITMAP, 1);
    const QImage normal = image();
    button->setEnabled(false);
    const QImage disabled = image();
    EXPECT_NE(normal, disabled);
    EXPECT_TRUE(normal.pixelColor(32, 16) == QColor(Qt::black)) << "the arrow's body";
}

// The line is dotted, so one black pixel between x = 5 and x = 58 is enough; testing a fixed x
// could land in a gap.
bool focusRectShown(const QImage &img) {
    // The dotted rectangle runs one pixel outside the text area (inset 6), along row 5.
    for (int x = 5; x < 59; ++x)
        if (img.pixelColor(x, 5) == QColor(Qt::black))
            return true;
    return false;
}

TEST_F(PushCtlTest, FocusRectangleFollowsOptions) {
    activate();
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    EXPECT_TRUE(focusRectShown(image()));
    // Either option hides the rectangle by itself. Sending 1 switches it off again, so that the
    // second message is tested alone.
    for (uint32_t msg : {PUSH_SETNOFOCUSRECT, PUSH_SETNOFOCUS}) {
        sendMessage(button, msg, 0);
        EXPECT_FALSE(focusRectShown(image())) << msg;
        sendMessage(button, msg, 1);
        EXPECT_TRUE(focusRectShown(image())) << msg;
    }
}

// Type 1 is refused as a message, so the codes stay those of the text button; only a button
// created with that type reports itself as the default. The bitmap type reports no codes at all.
TEST_F(PushCtlTest, TypeMessageRefusesTypeOneAndSetsDialogCodes) {
    EXPECT_EQ(sendMessage(button, PUSH_WM_GETDLGCODE), PUSH_DLGC_BUTTON | PUSH_DLGC_UNDEFPUSHBUTTON);
    sendMessage(button, PUSH_SETTYPE, PUSH_TYPE_DEFAULT_TEXT);
    EXPECT_EQ(sendMessage(button, PUSH_WM_GETDLGCODE), PUSH_DLGC_BUTTON | PUSH_DLGC_UNDEFPUSHBUTTON);
    sendMessage(button, PUSH_SETTYPE, PUSH_TYPE_BITMAP);
    EXPECT_EQ(sendMessage(button, PUSH_WM_GETDLGCODE), 0);

    QWidget *def = createWindow("PushCtl", parent.get(), PUSH_TYPE_DEFAULT_TEXT, 1, "OK");
    EXPECT_EQ(sendMessage(def, PUSH_WM_GETDLGCODE), PUSH_DLGC_BUTTON | PUSH_DLGC_DEFPUSHBUTTON);
}

TEST_F(PushCtlTest, TextMessageAndTextDrawing) {
    sendMessage(button, PUSH_WM_SETTEXT, 0, reinterpret_cast<LParam>("Stop"));
    EXPECT_EQ(button->windowTitle(), "Stop");
    const QImage withText = image();
    sendMessage(button, PUSH_WM_SETTEXT, 0, 0);
    EXPECT_NE(image(), withText);
}

TEST(PushCtlInfo, DescribesTheClass) {
    expectCtlInfo(QSBTNINFO(), {"PushCtl", "Qs Button Control", 33, 20, 0x40010000u, "QsBtn"});

    char text[16];
    // The return value counts the characters without the terminator: 10 for the full text, and 4
    // when a 5 byte buffer also has to hold the zero.
    EXPECT_EQ(QSBTNFLAGS(0x4001000A, text, sizeof text), 10);
    EXPECT_STREQ(text, "0x4001000a");
    EXPECT_EQ(QSBTNFLAGS(0x4001000A, text, 5), 4) << "cut to the buffer";
    EXPECT_STREQ(text, "0x40");
}

TEST(PushCtlStyleDialog, ShowsAndRewritesTheStyle) {
    CTLSTYLE style{};
    style.dwStyle = CTL_WS_CHILD | CTL_WS_TABSTOP | PUSH_TYPE_DEFAULT_TEXT;
    // QSBTNSTYLE blocks in the dialog's own event loop, so the timer must be set before the call;
    // it fires once that loop runs and finds the dialog open.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "QsButton Control Style...");
        // The dialog names its widgets after their ids: 257 is 256 plus type 1, the type passed
        // in.
        EXPECT_TRUE(d->findChild<QRadioButton *>("257")->isChecked());
        EXPECT_TRUE(d->findChild<QCheckBox *>("102")->isChecked());
        d->findChild<QRadioButton *>("266")->setChecked(true);
        d->findChild<QCheckBox *>("306")->setChecked(true);
        d->findChild<QCheckBox *>("102")->setChecked(false);
        d->accept();
    });
    EXPECT_EQ(QSBTNSTYLE(nullptr, &style, nullptr, nullptr), 1);
    // Type 1 has become 10, left text is added and the tab stop removed, while CTL_WS_CHILD, which
    // the dialog doesn't show, survives.
    EXPECT_EQ(style.dwStyle, CTL_WS_CHILD | PUSH_STYLE_LEFT_TEXT | PUSH_TYPE_BITMAP);
}

} // namespace
