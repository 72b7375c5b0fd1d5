// Selection and cursor: the mouse with its channel choice, extension with the right button, select
// all, the keys with and without Shift and Ctrl, Rewind and Forward, and the drag onto another
// window with the Drag Options dialog.
#include "sound_files.h"

#include "editor/core/commands.h"
#include "platform/gui/dialog_builder.h"
#include "editor/core/drag_options.h"
#include "smpconv.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

namespace orvel::editor::test {
namespace {


// Sends one press, one move straight to the end point and one release there. All three go to the
// same widget, even when the end point lies outside it.
void drag(QWidget *w, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonPress, from, button);
    mouse(w, QEvent::MouseMove, to, button);
    mouse(w, QEvent::MouseButtonRelease, to, button);
}


// At 1:1 one pixel is one frame, so the tests work out an expected frame as x plus the first
// visible frame. Selections are compared as first and last frame, both included, while the cursor
// stands between frames and can reach 1000 in a sound of 1000.
class SelectionTest : public ViewFixture {
protected:
    // A sound of frames frames at 1:1 in a 400 x 200 drawing area.
    DataWindow *openSound(uint16_t channels, uint32_t frames = 1000, const std::string &name = "sound.wav") {
        DocumentWindow *w = open(writeSound(dir, name, SMP_TYPE_WAVE, SoundShape{22050, channels, 16, frames}));
        // Null is passed on for the caller's ASSERT_NE to catch, since gtest's fatal assertions
        // can only be used in functions that return void.
        if (!w)
            return nullptr;
        sizeDrawingArea(w, 400, 200);
        // The 1 key sets the 1:1 zoom, on which the pixel arithmetic in the tests rests.
        key(w->dataWindow(), Qt::Key_1);
        return w->dataWindow();
    }
    static void setCursor(DataWindow *data, int32_t frame) {
        // The selection goes first, so that a following Shift key extends from the new cursor and
        // not from an older range.
        sendMessage(data, DWM_SETSELECTION, 0, 0);
        sendMessage(data, DWM_SETCURSOR, 0, frame);
    }
    // Both values are -1 when nothing is selected.
    static std::pair<int32_t, int32_t> selection(DataWindow *data) { return {data->view().selStart, data->view().selEnd}; }
};

TEST_F(SelectionTest, ClickPlacesTheCursorAndDragSelects) {
    startEditor();
    DataWindow *data = openSound(1);
    ASSERT_NE(data, nullptr);
    // With frame 100 at the left edge, x 120 stands for frame 220, x 200 for 300 and x 80 for 180.
    sendMessage(data, DWM_SETFIRSTFRAME, 0, 100);

    mouse(data, QEvent::MouseButtonPress, QPoint(120, 100));
    mouse(data, QEvent::MouseButtonRelease, QPoint(120, 100));
    EXPECT_FALSE(data->view().hasSelection) << "a click without movement leaves no selection";
    EXPECT_EQ(data->view().cursorPos, 220);
    EXPECT_EQ(data->document()->cursorPos, 220);

    drag(data, QPoint(200, 100), QPoint(80, 100));
    EXPECT_EQ(selection(data), std::pair(180, 300)) << "ordered whichever way the mouse went";
    // The cursor is expected at 300, where the button went down, although the mouse ended at 180.
    EXPECT_EQ(data->view().cursorPos, 300);
    EXPECT_EQ(data->document()->selStart, 180);
    EXPECT_EQ(data->document()->selEnd, 300);

    // The right button moves the nearer end.
    mouse(data, QEvent::MouseButtonPress, QPoint(100, 100), Qt::RightButton);
    // x 100 is frame 200, which is 20 from the start at 180 but 100 from the end at 300, so the
    // start moves.
    mouse(data, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::RightButton);
    EXPECT_EQ(selection(data), std::pair(200, 300));
    // x 350 is frame 450, 150 from the end at 300 and 250 from the start at 200, so this time the
    // end moves.
    mouse(data, QEvent::MouseButtonPress, QPoint(350, 100), Qt::RightButton);
    mouse(data, QEvent::MouseButtonRelease, QPoint(350, 100), Qt::RightButton);
    EXPECT_EQ(selection(data), std::pair(200, 450));

    // Past the end of the sound the selection stops at the last frame.
    sendMessage(data, DWM_SETFIRSTFRAME, 0, 800);
    // x 390 would be frame 1190, which is cut to 999, the last of the 1000 frames.
    drag(data, QPoint(10, 100), QPoint(390, 100));
    EXPECT_EQ(selection(data), std::pair(810, 999));
}

TEST_F(SelectionTest, StereoClickChoosesTheChannelByHeight) {
    startEditor();
    DataWindow *data = openSound(2);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->document()->selChannel, 2) << "a stereo window starts with both channels";
    const int h = data->view().clientHeight;
    // The top quarter picks channel 0, the bottom quarter channel 1 and the half between them
    // both, written as 2. If h were 200, the heights would be 48, 152, 100 and 51, three of them
    // within two pixels of a border.
    struct Case {
        int y, channel;
    } cases[] = {{h / 4 - 2, 0}, {h * 3 / 4 + 2, 1}, {h / 2, 2}, {h / 4 + 1, 2}};
    for (const Case &c : cases) {
        drag(data, QPoint(10, c.y), QPoint(60, c.y));
        EXPECT_EQ(data->document()->selChannel, c.channel) << "y " << c.y;
        // This click lies outside the selected 10 to 60 and clears it, so the next height starts
        // without a selection.
        mouse(data, QEvent::MouseButtonPress, QPoint(300, h / 2));
        mouse(data, QEvent::MouseButtonRelease, QPoint(300, h / 2));
    }
    // Tab and Shift+Tab cycle the channel; a double click selects everything in both.
    drag(data, QPoint(10, 2), QPoint(60, 2));
    // The drag at y 2 chose channel 0, so Tab steps from 0 to 1 and then to 2, and the way back
    // gives 1.
    key(data, Qt::Key_Tab);
    EXPECT_EQ(data->document()->selChannel, 1);
    key(data, Qt::Key_Tab);
    EXPECT_EQ(data->document()->selChannel, 2);
    // Qt reports Shift+Tab as a key of its own, Key_Backtab.
    key(data, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(data->document()->selChannel, 1);
    // y 2 lies in the zone of channel 0 and channel 1 is current, so a result of 2 can only come
    // from the double click itself.
    mouse(data, QEvent::MouseButtonDblClick, QPoint(30, 2));
    EXPECT_EQ(data->document()->selChannel, 2);
    EXPECT_EQ(selection(data), std::pair(0, 999));
}

TEST_F(SelectionTest, KeysMoveTheCursorAndExtendTheSelection) {
    startEditor();
    DataWindow *data = openSound(1);
    ASSERT_NE(data, nullptr);
    const auto Ctrl = Qt::ControlModifier, Shift = Qt::ShiftModifier;
    // Single steps are 1 frame, 10 with Ctrl, and a page is 50. Results are held within 0 and
    // 1000: 5 - 50 gives 0 and 995 + 50 gives 1000.
    struct Case {
        const char *what;
        int32_t cursor;
        int key;
        Qt::KeyboardModifiers mods;
        int32_t expected;
    } cases[] = {
        {"left", 500, Qt::Key_Left, {}, 499},       {"ctrl left", 500, Qt::Key_Left, Ctrl, 490},
        {"right", 500, Qt::Key_Right, {}, 501},     {"ctrl right", 500, Qt::Key_Right, Ctrl, 510},
        {"page up", 500, Qt::Key_PageUp, {}, 450},  {"page down", 500, Qt::Key_PageDown, {}, 550},
        {"minus", 500, Qt::Key_Minus, {}, 499},     {"ctrl minus", 500, Qt::Key_Minus, Ctrl, 490},
        {"insert", 500, Qt::Key_Insert, {}, 499},   {"equals", 500, Qt::Key_Equal, {}, 501},
        {"keypad plus", 500, Qt::Key_Plus, Qt::KeypadModifier, 501},
        {"not below 0", 5, Qt::Key_PageUp, {}, 0},  {"not past the end", 995, Qt::Key_PageDown, {}, 1000},
        {"left at 0", 0, Qt::Key_Left, Ctrl, 0},    {"right at the end", 1000, Qt::Key_Right, {}, 1000},
        {"home", 500, Qt::Key_Home, {}, 0},         {"end", 500, Qt::Key_End, {}, 1000},
    };
    for (const Case &c : cases) {
        // Each row sets its own start, so no row depends on where the one before it left the
        // cursor.
        setCursor(data, c.cursor);
        key(data, c.key, c.mods);
        EXPECT_EQ(data->view().cursorPos, c.expected) << c.what;
        EXPECT_FALSE(data->view().hasSelection) << c.what;
    }
    // This looks at the view left by the last row of the table, so the End row must stay last.
    // Three quarters of 400 pixels is 300, which puts frame 700 at the left edge.
    EXPECT_EQ(data->view().firstFrame, 1000 - 300) << "End shows the end at three quarters of the width";

    // Shift extends from the cursor and shrinks back.
    setCursor(data, 500);
    key(data, Qt::Key_Right, Shift);
    // One step right moves the cursor to 501 and selects the single frame 500, as the last
    // selected frame is one before the cursor.
    EXPECT_EQ(selection(data), std::pair(500, 500));
    key(data, Qt::Key_Right, Shift | Ctrl);
    EXPECT_EQ(selection(data), std::pair(500, 510));
    EXPECT_EQ(data->view().cursorPos, 511);
    // Ten back from 511 and then one more return the cursor to 500, where the extension began, so
    // the selection vanishes.
    key(data, Qt::Key_Minus, Shift | Ctrl);
    key(data, Qt::Key_Left, Shift);
    EXPECT_EQ(selection(data), std::pair(-1, -1));
    EXPECT_EQ(data->view().cursorPos, 500);
    // Going left from 500, frame 500 itself stays out: the range is 450 to 499. Home then keeps
    // the same fixed end.
    key(data, Qt::Key_PageUp, Shift);
    EXPECT_EQ(selection(data), std::pair(450, 499));
    key(data, Qt::Key_Home, Shift);
    EXPECT_EQ(selection(data), std::pair(0, 499));
    EXPECT_EQ(data->view().cursorPos, 0);
    setCursor(data, 700);
    key(data, Qt::Key_End, Shift);
    EXPECT_EQ(selection(data), std::pair(700, 999));
    EXPECT_EQ(data->view().cursorPos, 1000);

    // Clear jumps between the ends of the selection.
    key(data, Qt::Key_Clear);
    // The cursor was at 1000, just behind the last selected frame 999, so the first jump goes to
    // the start.
    EXPECT_EQ(data->view().cursorPos, 700);
    key(data, Qt::Key_Clear);
    EXPECT_EQ(data->view().cursorPos, 1000);

    // Rewind and Forward clear the selection and put the cursor at an end.
    frame->routeCommand(CmdRewind);
    EXPECT_EQ(data->view().cursorPos, 0);
    EXPECT_FALSE(data->view().hasSelection);
    frame->routeCommand(CmdForward);
    EXPECT_EQ(data->view().cursorPos, 1000);
    // Only a pixel of 0 or more is asked for, which leaves the exact scroll position open.
    EXPECT_GE(sendMessage(data, DWM_FRAMETOPIXEL, 0, 999), 0) << "the end is brought into view";
}

TEST_F(SelectionTest, DragOntoAnotherWindowAsksAndHandsOverTheAnswer) {
    startEditor();
    DataWindow *source = openSound(1, 1000, "source.wav");
    DataWindow *destination = openSound(1, 1000, "destination.wav");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    struct Drop {
        int answer;
        DataWindow *source, *destination;
    };
    std::vector<Drop> drops;
    setDragDropHandler([&](int answer, DataWindow *s, DataWindow *d) { drops.push_back({answer, s, d}); });

    // Without a selection, or onto itself, nothing happens.
    dropSelection(source, destination);
    const int32_t range[2] = {10, 20};
    // The range travels as a pointer to two int32_t, first and last frame.
    sendMessage(source, DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
    dropSelection(source, source);
    EXPECT_TRUE(drops.empty());

    QStringList titles;
    // The answer must be prepared before the drop, because dropSelection returns only once the
    // dialog has been answered. The two texts are read before the click closes it.
    ModalAction paste(QStringLiteral("300"), [&](QWidget *d) {
        titles << dialogItemText(d, 301) << dialogItemText(d, 302);
        dialogItem<QPushButton>(d, DragPaste)->click();
    });
    dropSelection(source, destination);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].answer, DragPaste);
    EXPECT_EQ(drops[0].source, source);
    EXPECT_EQ(drops[0].destination, destination);
    EXPECT_EQ(titles, QStringList({QStringLiteral("source.wav"), QStringLiteral("destination.wav")}));
    EXPECT_EQ(editor().activeDataWindow, destination) << "the destination's window is activated";

    // Shift reuses the last answer without asking; Cancel does nothing.
    editor().keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier); };
    dropSelection(source, destination);
    // Without this reset the next drop would still see Shift held and would not ask.
    editor().keyboardModifiers = nullptr;
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[1].answer, DragPaste);
    ModalAction cancel(QStringLiteral("300"), [](QWidget *d) { dialogItem<QPushButton>(d, DragCancel)->click(); });
    dropSelection(source, destination);
    // This shows that the dialog did appear, so the unchanged count below is due to Cancel. The
    // remembered answer stays DragPaste too.
    EXPECT_TRUE(cancel.done());
    EXPECT_EQ(drops.size(), 2u);
    EXPECT_EQ(lastDragAnswer(), DragPaste);
    setDragDropHandler(nullptr);

    // With two windows open, pressing inside the selection and moving starts the drag.
    sendMessage(source, DWM_SETFIRSTFRAME, 0, 0);
    // x 15 is frame 15, inside the selected 10 to 20. The press alone gives mode 1, and only the
    // move turns it into the drag, mode 5.
    mouse(source, QEvent::MouseButtonPress, QPoint(15, 100));
    EXPECT_EQ(source->view().mouseMode, 1);
    mouse(source, QEvent::MouseMove, QPoint(60, 100));
    EXPECT_EQ(source->view().mouseMode, 5);
    key(source, Qt::Key_Escape);
    EXPECT_EQ(source->view().mouseMode, 0) << "Escape cancels the drag";
    // The release after Escape must neither drop nor change the selection, which a plain click
    // would clear.
    mouse(source, QEvent::MouseButtonRelease, QPoint(60, 100));
    EXPECT_EQ(selection(source), std::pair(10, 20));

    // Let go over the other window: the drop asks there.
    frame->routeCommand(CmdTileVertically);
    // Lets the new window layout take effect before positions are mapped between the two windows.
    QApplication::processEvents();
    setDragDropHandler([&](int answer, DataWindow *s, DataWindow *d) { drops.push_back({answer, s, d}); });
    ModalAction mix(QStringLiteral("300"), [](QWidget *d) { dialogItem<QPushButton>(d, DragMix)->click(); });
    // The source gets all mouse events of the drag, so the point over the destination has to be
    // given in the source's coordinates.
    const QPoint inside = source->mapFromGlobal(destination->mapToGlobal(QPoint(20, 20)));
    mouse(source, QEvent::MouseButtonPress, QPoint(15, 100));
    mouse(source, QEvent::MouseMove, QPoint(60, 100));
    mouse(source, QEvent::MouseButtonRelease, inside);
    EXPECT_TRUE(mix.done());
    ASSERT_EQ(drops.size(), 3u);
    EXPECT_EQ(drops[2].answer, DragMix);
    EXPECT_EQ(drops[2].destination, destination);
    // The handler refers to the local drops, so it is taken out before that goes out of scope.
    setDragDropHandler(nullptr);
}

} // namespace
} // namespace orvel::editor::test
