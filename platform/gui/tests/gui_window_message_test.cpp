/*
 * Exercises sending, posting, command packing, the filter on posted messages and the registry of
 * window classes. A recording widget stores what reaches its handler. Results of sent messages are
 * checked at once, those of posted ones only after processEvents, because they wait in the Qt
 * queue until then.
 */
#include "platform/gui/window_message.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace orvel;

struct Received {
    uint32_t msg;
    WParam w;
    LParam l;
};

class Recorder : public QWidget, public MessageWindow {
public:
    using QWidget::QWidget;
    std::vector<Received> got;
    LResult message(uint32_t msg, WParam w, LParam l) override {
        got.push_back({msg, w, l});
        // One more than the message number, so a handled message is told apart from the 0 that
        // sendMessage gives for a widget without a handler: 0x405 answers 0x406.
        return static_cast<LResult>(msg) + 1;
    }
};

TEST(WindowMessage, SendReachesHandlerAndPlainWidgetsAnswerZero) {
    Recorder r;
    EXPECT_EQ(sendMessage(&r, 0x405, 7, -3), 0x406);
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_EQ(r.got[0].w, 7u);
    EXPECT_EQ(r.got[0].l, -3);
    QWidget plain;
    EXPECT_EQ(sendMessage(&plain, 0x405), 0);
    EXPECT_EQ(sendMessage(nullptr, 0x405), 0);
}

TEST(WindowMessage, PostedMessagesArriveInOrderFromAnyThreadAndDieWithTheTarget) {
    Recorder r;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            postMessage(&r, WM_USER + 1, static_cast<WParam>(i));
    });
    // Joined before got is looked at, so the recorder is examined only when all fifty calls are
    // queued.
    worker.join();
    EXPECT_TRUE(r.got.empty()); // nothing runs before the event loop does
    QCoreApplication::processEvents();
    ASSERT_EQ(r.got.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(r.got[i].w, static_cast<WParam>(i));

    auto *doomed = new Recorder;
    postMessage(doomed, WM_USER + 2);
    delete doomed;
    QCoreApplication::processEvents(); // must not touch the destroyed window
    EXPECT_FALSE(postMessage(nullptr, WM_USER));
}

TEST(WindowMessage, CommandPacksIdNotifyAndControl) {
    Recorder parent;
    QWidget control;
    // The id 329 is 0x149, so wParam becomes 0x05010149, and commandId and commandNotify take the
    // two halves apart again.
    EXPECT_EQ(sendCommand(&parent, 329, 0x501, &control), LResult(WM_COMMAND + 1));
    postCommand(&parent, 12);
    QCoreApplication::processEvents();
    ASSERT_EQ(parent.got.size(), 2u);
    EXPECT_EQ(commandId(parent.got[0].w), 329);
    EXPECT_EQ(commandNotify(parent.got[0].w), 0x501);
    EXPECT_EQ(widgetFromHandle(static_cast<uintptr_t>(parent.got[0].l)), &control);
    EXPECT_EQ(parent.got[1].w, WParam(12));
    EXPECT_EQ(parent.got[1].l, 0);
}

TEST(WindowMessage, FilterDropsPostedMessagesWhileSet) {
    Recorder a, b;
    // The filter holds a by reference, so it must be taken out again before a goes out of scope.
    auto previous = setPostedMessageFilter([&](QWidget *target, uint32_t msg, WParam, LParam) {
        return target != &a && msg == WM_COMMAND;
    });
    postCommand(&a, 1);
    postCommand(&b, 2);
    postMessage(&b, WM_USER + 5);
    QCoreApplication::processEvents();
    // The filter is asked at delivery, not at posting. Put back before the events ran, the old one
    // would have let command 2 through.
    setPostedMessageFilter(previous);
    postCommand(&b, 3);
    QCoreApplication::processEvents();
    ASSERT_EQ(a.got.size(), 1u);
    // Command 2 was dropped; the user message passed the filter and command 3 came after it was
    // lifted.
    ASSERT_EQ(b.got.size(), 2u);
    EXPECT_EQ(b.got[0].msg, WM_USER + 5);
    EXPECT_EQ(b.got[1].w, WParam(3));
}

// Matches WindowFactory. The style goes into a dynamic property so that the test can read back
// what createWindow passed on.
QWidget *makeRecorder(QWidget *parent, uint32_t style, int id, const QString &text) {
    auto *w = new Recorder(parent);
    w->setWindowTitle(text);
    w->setProperty("style", style);
    return w;
}

TEST(WindowMessage, ClassRegistryCreatesByCaseInsensitiveName) {
    // The registry is shared by the whole process, so the test takes its class out again at the
    // end.
    registerWindowClass("TestCtl", makeRecorder);
    EXPECT_TRUE(isWindowClassRegistered("TESTCTL"));
    QWidget parent;
    QWidget *w = createWindow("testctl", &parent, 0x5, 329, "Hello", QRect(1, 2, 30, 40));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parent(), &parent);
    // The factory sets no object name, so createWindow fills in the id in decimal.
    EXPECT_EQ(parent.findChild<QWidget *>("329"), w);
    EXPECT_EQ(w->geometry(), QRect(1, 2, 30, 40));
    EXPECT_EQ(w->windowTitle(), "Hello");
    EXPECT_EQ(w->property("style").toUInt(), 5u);
    unregisterWindowClass("TESTCTL");
    EXPECT_FALSE(isWindowClassRegistered("TestCtl"));
    EXPECT_EQ(createWindow("TestCtl", &parent, 0, 1, ""), nullptr);
}

} // namespace
