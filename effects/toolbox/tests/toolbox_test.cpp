// The effects toolbox: its buttons find their commands by menu path, View > Tool Box shows and
// hides it beside the frame, a button pressed with the mouse runs its effect on the active window
// through the frame, and the palette's own messages, close box and busy state.
#include "editor/tests/edit_test_support.h"

#include "editor/effects_host/effects_host.h"
#include "editor/ruler_toolbar/frame_panels.h"
#include "effects/toolbox/menu_path.h"
#include "effects/toolbox/tb_palette.h"
#include "editor/ruler_toolbar/tool_panel.h"

#include "platform/gui/menu_helpers.h"
#include "platform/gui/module_loader.h"
#include "platform/profile.h"

#include <QDir>
#include <QMenuBar>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <vector>

namespace orvel::editor::test {
namespace {

using orvel::tb::TbItem;
using orvel::tb::TbPalette;

// Builds a small menu bar by hand and resolves name paths against it. Zero stands for every path
// that ends in no command, whether a name is missing, the path stops at a submenu or the path is
// empty.
TEST(MenuPath, FindsTheCommandByItsTexts) {
    QMenuBar bar;
    QMenu *effects = bar.addMenu(QStringLiteral("Effe&cts"));
    addMenuCommand(effects->addMenu(QStringLiteral("&Volume")), QStringLiteral("&Mute"), 916);
    addMenuCommand(effects, QStringLiteral("&Reverse"), 909);
    addMenuCommand(effects, QStringLiteral("Rock && &Roll"), 930);
    // "Resample Everything" is exactly 19 characters long, so this item is also found under a name
    // that differs only after that point, while the shorter "Resample" must not match it.
    addMenuCommand(effects, QStringLiteral("Resample Everything &Now\tCtrl+R"), 931);
    addMenuCommand(bar.addMenu(QStringLiteral("&View")), QStringLiteral("Tool &Bar"), 200);
    const struct {
        QStringList path;
        int id;
    } cases[] = {
        {{"Effects", "Volume", "Mute"}, 916},
        {{"Effects", "Reverse"}, 909},
        {{"Effects", "Rock & Roll"}, 930},              // "&&" is a literal ampersand
        {{"Effects", "Resample Everything Now"}, 931},  // accelerator text is not part of the name
        {{"Effects", "Resample Everything Else"}, 931}, // only 19 characters count
        {{"Effects", "Resample"}, 0},
        {{"Effects", "Volume"}, 0},                     // a submenu is no command
        {{"Effects", "Volume", "Set..."}, 0},
        {{"Effects", "Fade", "In"}, 0},
        {{"Effect", "Reverse"}, 0},
        {{"Tool Bar"}, 0},                              // the first name is a top-level pop-up
        {{"View", "Tool Bar"}, 200},
        {{}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvel::tb::resolveMenuPath(&bar, c.path), c.id) << c.path.join(QStringLiteral(" > ")).toStdString();
}

// A frame that keeps the messages it is sent.
class RecordingFrame : public QWidget, public MessageWindow {
public:
    // Keeps the message and its wParam in order of arrival and drops the lParam. Sent messages
    // land here at once, posted ones only when the event loop runs.
    LResult message(uint32_t msg, WParam wParam, LParam) override {
        got.push_back({msg, wParam});
        return 0;
    }
    std::vector<std::pair<uint32_t, WParam>> got;
};

// The bar's messages on a layout of its own: a latchable button, a plain one, a text field and
// a message field.
TEST(ToolboxPalette, AnswersTheButtonBarMessages) {
    RecordingFrame frame;
    TbPalette palette(&frame);
    // Fields follow TbItem: kind, id, x, y, width, height, image, latchAllowed, command. Button
    // 301 starts at x 29, right where button 300 ends (4 + 25). The closing TbEnd entry is
    // required, because the message carries no item count.
    const TbItem layout[] = {{tb::TbButton, 300, 4, 4, 25, 22, 0, 1, 950}, {tb::TbButton, 301, 29, 4, 25, 22, 1, 0, 951},
                             {tb::TbTextField, 400, 4, 30, 70, 14, -1, 0, 0}, {tb::TbMessageField, 401, 4, 50, 70, 14, -1, 0, 0},
                             {tb::TbEnd, 0, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(sendMessage(&palette, SMOD_TBM_SETLAYOUT, 1, reinterpret_cast<LParam>(layout)), 1);
    ASSERT_TRUE(palette.record(300) && palette.record(301) && palette.record(400));
    auto state = [&](int id) { return palette.record(id)->state; };

    // The latch message takes the control number in wParam and on or off in lParam. An unknown
    // number such as 999 is answered with 0.
    sendMessage(&palette, SMOD_TBM_LATCH, 300, 1);
    sendMessage(&palette, SMOD_TBM_LATCH, 301, 1);
    EXPECT_TRUE(state(300) & tb::TbLatched);
    EXPECT_FALSE(state(301) & tb::TbLatched) << "a button that does not allow it is not latched";
    sendMessage(&palette, SMOD_TBM_LATCH, 300, 0);
    EXPECT_FALSE(state(300) & tb::TbLatched);
    EXPECT_EQ(sendMessage(&palette, SMOD_TBM_LATCH, 999, 1), 0);

    sendMessage(&palette, SMOD_TBM_SETFIELD, 400, reinterpret_cast<LParam>("44100"));
    EXPECT_EQ(palette.record(400)->text, QStringLiteral("44100"));
    const std::string longText(100, 'x');
    // A message text of 100 characters is kept only up to its first 79.
    sendMessage(&palette, SMOD_TBM_SETMESSAGE, 0, reinterpret_cast<LParam>(longText.c_str()));
    EXPECT_EQ(palette.messageText().size(), 79);

    // Disabled, inactive or right-clicked buttons say nothing to the frame; an enabled one shows
    // its help while pressed and posts its command.
    const QPoint at = palette.clientToWidget(QPoint(16, 15));
    // Empties the record first, so each check sees only its own click. No events are processed
    // here, so a command the click posts is not in the record yet. The point (16, 15) is the
    // middle of button 300: 4 + 12 across and 4 + 11 down.
    auto click = [&](Qt::MouseButton b) {
        frame.got.clear();
        QTest::mousePress(&palette, b, {}, at);
        QTest::mouseRelease(&palette, b, {}, at);
    };
    sendMessage(&palette, SMOD_TBM_DISABLE, 300, 1);
    click(Qt::LeftButton);
    EXPECT_TRUE(frame.got.empty());
    sendMessage(&palette, SMOD_TBM_DISABLE, 300, 0);
    // Unlike the disable message, which names one button, this one switches the whole bar, with
    // the flag in wParam.
    sendMessage(&palette, SMOD_TBM_SETACTIVE, 0, 0);
    click(Qt::LeftButton);
    EXPECT_TRUE(frame.got.empty());
    sendMessage(&palette, SMOD_TBM_SETACTIVE, 1, 0);
    click(Qt::RightButton);
    EXPECT_TRUE(frame.got.empty());
    click(Qt::LeftButton);
    using Msg = std::pair<uint32_t, WParam>;
    // The two help messages are sent directly and so are already here, carrying the button's
    // command rather than its control number. The command itself is posted and becomes the third
    // entry only after the event loop has run.
    EXPECT_EQ(frame.got, (std::vector<Msg>{{SMOD_FWM_HELPPRESS, 950}, {SMOD_FWM_HELPRELEASE, 950}}));
    QApplication::processEvents();
    ASSERT_EQ(frame.got.size(), 3u);
    EXPECT_EQ(frame.got[2], Msg(WM_COMMAND, 950));
}

TEST(ToolboxPalette, DraggingTheCaptionMovesIt) {
    RecordingFrame frame;
    TbPalette palette(&frame);
    palette.move(100, 100);
    palette.show();
    // Half the caption height plus one pixel lies inside the caption, so the press starts a move
    // rather than reaching a button.
    const QPoint grip(40, palette.captionHeight() / 2 + 1);
    QTest::mousePress(&palette, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&palette, grip + QPoint(25, 15));
    QTest::mouseRelease(&palette, Qt::LeftButton, {}, grip + QPoint(25, 15));
    // The window follows the pointer by its full travel: 100 + 25 and 100 + 15. The frame must
    // hear nothing of it.
    EXPECT_EQ(palette.pos(), QPoint(125, 115));
    EXPECT_TRUE(frame.got.empty());
}

// Gives the full path of a module beside the test program: "orveltb" becomes liborveltb.so in that
// folder.
QString modulePath(const char *name) { return QDir(programDirectory()).filePath(QStringLiteral("lib%1.so").arg(name)); }

// Runs the real frame with real effect modules loaded. A test calls startWith() first, since that
// creates the host, then usually opens a sound and calls toggle() to show the palette before it
// uses button().
class ToolboxTest : public EditFixture {
protected:
    void SetUp() override {
        EditFixture::SetUp();
        // Watches the commands posted to the frame on their way in.
        previousFilter_ = setPostedMessageFilter([this](QWidget *target, uint32_t msg, WParam w, LParam) {
            // Only commands bound for the frame are noted. Returning false lets the message travel
            // on, which the tests that wait for an effect's result depend on.
            if (target == frame.get() && msg == WM_COMMAND)
                posted.push_back(commandId(w));
            return false;
        });
    }
    void TearDown() override {
        // The filter goes first because its lambda holds this fixture. The host outlives the base
        // teardown, and the global pointer to it is cleared before the host is destroyed, so
        // nothing can reach a dead host through it.
        setPostedMessageFilter(previousFilter_);
        EditFixture::TearDown();
        setEffectsHost(nullptr);
        host.reset();
    }
    void startWith(const QStringList &modules) {
        // The modules are named to the host only through numbered setting lines, Extender01,
        // Extender02 and so on, so these must be written before the host starts.
        for (int i = 0; i < modules.size(); ++i)
            writeSettingLine(QStringLiteral("Extender%1").arg(i + 1, 2, 10, QLatin1Char('0')).toLatin1().constData(),
                             modules[i].toLocal8Bit().constData());
        start();
        frame->show();
        host = std::make_unique<EffectsHost>();
        startEffectsHost(*host, *frame);
    }
    // Returns -1 when no menu holds the item, which callers tell from a real command by testing
    // for a value above 0.
    int idOf(const QString &text) const {
        QAction *a = findMenuItemByText(frame->documentMenu(), text);
        return a ? a->data().toInt() : -1;
    }
    QAction *toolBoxItem() const { return findMenuItemByText(frame->documentMenu(), QStringLiteral("Tool Box")); }
    void toggle() { run(idOf(QStringLiteral("Tool Box"))); }
    // The shown palette, or null.
    QWidget *palette() const {
        // Looked up afresh on each call, since hiding or closing the palette can destroy it. A
        // pointer kept across toggle() could dangle.
        for (QWidget *w : frame->findChildren<QWidget *>(QStringLiteral("OrvelTBClass")))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // The middle of button id, in the palette's coordinates.
    QPoint button(int id) const {
        // Buttons stand three to a row, each 25 by 22, inside a one pixel border, below the
        // caption and a margin of 4. Button 307 has k = 7, so column 1 and row 2: x is 1 + 4 + 25
        // + 12 = 42, y is 60 plus the caption height.
        const int k = id - 300;
        return QPoint(1 + 4 + 25 * (k % 3) + 12, 1 + palette()->property("ibSize").toInt() + 4 + 22 * (k / 3) + 11);
    }
    QString hint() const { return instruments().bottomBar->hint(); }
    std::string setting() const { return getPrivateProfileString("orveltb.dll", "Toolbox", "", kSettingsFile); }
    // Several rounds, because handling one posted message can post another. Tests use it before
    // checking that nothing happened, where there is no condition to wait for.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    std::unique_ptr<EffectsHost> host;
    // Command numbers in the order they were seen. Nothing here empties the list, so a test that
    // waits for a second command must clear it first.
    std::vector<int> posted;

private:
    PostedMessageFilter previousFilter_;
};

TEST_F(ToolboxTest, ViewToolBoxShowsThePaletteBesideTheFrameThenHidesIt) {
    writePrivateProfileString("orveltb.dll", "Toolbox", std::string("On"), kSettingsFile); // not read back
    startWith({modulePath("orveltb")});
    soundDocument(1, ramp(100, 1));
    EXPECT_EQ(palette(), nullptr);
    ASSERT_TRUE(toolBoxItem());
    EXPECT_EQ(toolBoxItem()->text(), QStringLiteral("Too&l Box"));
    EXPECT_EQ(host->helpText(idOf(QStringLiteral("Tool Box"))), QStringLiteral("Shows/Hides the effects toolbox."));

    toggle();
    QWidget *p = palette();
    ASSERT_TRUE(p);
    EXPECT_TRUE(toolBoxItem()->isChecked());
    EXPECT_EQ(setting(), "On");
    // The palette is 85 wide and starts 90 left of the frame's right edge, which leaves 5 pixels
    // between them. Its height is centred on the frame, but its top stays at least 20 pixels below
    // the frame's.
    const QRect f = frame->frameGeometry();
    const int caption = p->property("ibSize").toInt();
    EXPECT_GT(caption, 1);
    EXPECT_EQ(p->size(), QSize(85, 98 + caption));
    EXPECT_EQ(p->pos(), QPoint(f.x() + f.width() - 90, f.y() + std::max(20, (f.height() - p->height()) / 2)));

    toggle();
    EXPECT_EQ(palette(), nullptr);
    EXPECT_FALSE(toolBoxItem()->isChecked());
    EXPECT_EQ(setting(), "Off");
}

// Each button shows the status-line help of the item its path names while it is held, or does
// nothing at all when no loaded module offers that item; released outside, it sends nothing.
TEST_F(ToolboxTest, EachButtonFollowsTheItemOfItsPath) {
    startWith({modulePath("orvelfx"), modulePath("orveltb")});
    DocumentWindow *w = soundDocument(1, ramp(100, 1));
    const Words before = soundWords(w->document());
    toggle();
    ASSERT_TRUE(palette());
    // In button order, so items[id - 300] belongs to button id: "Reverse" at index 7 is button
    // 307.
    const char *items[12] = {"Mute", "Normalize", "Set...", "Out", "In", "Left to Right", "Right to Left", "Reverse",
                             "Insert Silence...", "Delay/Echo...", "Up", "Down"};
    for (int id = 300; id <= 311; ++id) {
        const int command = idOf(QString::fromLatin1(items[id - 300]));
        QTest::mousePress(palette(), Qt::LeftButton, {}, button(id));
        EXPECT_EQ(hint(), command > 0 ? host->helpText(command) : QString()) << id;
        if (command > 0) {
            EXPECT_FALSE(hint().isEmpty()) << id;
        }
        // Two pixels above the palette's lower edge is caption + 96, while the last row of buttons
        // ends at caption + 93. The release therefore falls outside every button and must cancel
        // the press.
        QTest::mouseMove(palette(), QPoint(2, palette()->height() - 2));
        QTest::mouseRelease(palette(), Qt::LeftButton, {}, QPoint(2, palette()->height() - 2));
        EXPECT_EQ(hint(), QString()) << id;
    }
    // Gives a wrongly posted command the chance to arrive and run, so that the two checks below
    // would catch it.
    settle();
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(soundWords(w->document()), before);
}

TEST_F(ToolboxTest, WithoutTheEffectsModuleEveryButtonDoesNothing) {
    startWith({modulePath("orveltb")});
    soundDocument(1, ramp(100, 1));
    toggle();
    ASSERT_TRUE(palette());
    for (int id = 300; id <= 311; ++id) {
        QTest::mouseClick(palette(), Qt::LeftButton, {}, button(id));
        EXPECT_EQ(hint(), QString());
    }
    settle();
    EXPECT_TRUE(posted.empty());
}

// The whole way: the mouse on Reverse, its help in the status line, the command posted to the
// frame, the effect run on the selection of the active window.
TEST_F(ToolboxTest, PressingReverseWithTheMouseReversesTheActiveWindowsSelection) {
    startWith({modulePath("orvelfx"), modulePath("orveltb")});
    DocumentWindow *w = soundDocument(2, ramp(50, 2));
    const int32_t range[2] = {10, 19};
    sendMessage(w->dataWindow(), DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
    Words expected = soundWords(w->document());
    // Both ends of the range are inclusive, so frames 10 to 19 swap in five pairs, 10 with 19 up
    // to 14 with 15. Samples are interleaved, hence 2 * j + c: words 20 and 21 trade places with
    // 38 and 39, and each channel stays its own.
    for (size_t j = 10, k = 19; j < k; ++j, --k)
        for (size_t c = 0; c < 2; ++c)
            std::swap(expected[2 * j + c], expected[2 * k + c]);
    toggle();
    ASSERT_TRUE(palette());

    QTest::mousePress(palette(), Qt::LeftButton, {}, button(307));
    EXPECT_EQ(hint(), QStringLiteral("Reverses the sample data."));
    QTest::mouseRelease(palette(), Qt::LeftButton, {}, button(307));
    EXPECT_EQ(hint(), QString());
    // The release only posts the command, so the test has to run the event loop until it shows up.
    ASSERT_TRUE(processUntil([&] { return !posted.empty(); }));
    EXPECT_EQ(posted, std::vector<int>{idOf(QStringLiteral("Reverse"))});
    settle();
    EXPECT_EQ(soundWords(w->document()), expected);
    EXPECT_EQ(frame->editMenu()->actions().first()->text(), QStringLiteral("&Undo Reverse\tCtrl+Z"));
}

// Mute on the whole sound changes only samples: the window keeps showing its start although the
// cursor stands at the far end. Resample Down halves the sound, and the length field says so.
TEST_F(ToolboxTest, MuteKeepsTheViewAndResampleDownShowsTheNewLength) {
    startWith({modulePath("orvelfx"), modulePath("orveltb")});
    constexpr int32_t kFrames = 20000;
    DocumentWindow *w = soundDocument(1, ramp(kFrames, 1), 22050);
    DataWindow *data = w->dataWindow();
    data->setZoomIndex(0);
    // Puts the status panel in samples, so that the length read at the end is a frame count.
    run(CmdStatusSamples);
    const int32_t all[2] = {0, kFrames - 1};
    sendMessage(data, DWM_SETSELECTION, 0, reinterpret_cast<LParam>(all));
    sendMessage(data, DWM_SETCURSOR, 0, kFrames);
    // Set after the cursor, so the view begins at frame 0 whatever the cursor message did to it.
    sendMessage(data, DWM_SETFIRSTFRAME, 0, 0);
    // The window must be too narrow for the whole sound. Otherwise the view could not scroll and
    // the check on firstFrame would prove nothing.
    ASSERT_LT(data->view().clientWidth, kFrames);
    toggle();
    ASSERT_TRUE(palette());

    QTest::mouseClick(palette(), Qt::LeftButton, {}, button(300));
    ASSERT_TRUE(processUntil([&] { return !posted.empty(); }));
    settle();
    EXPECT_EQ(soundWords(w->document()), Words(kFrames, 0)) << "muted";
    EXPECT_EQ(data->view().firstFrame, 0);
    EXPECT_EQ(data->view().cursorPos, kFrames);
    EXPECT_TRUE(data->view().hasSelection);

    // Without this the wait below would end at once on the Mute command still in the list.
    posted.clear();
    QTest::mouseClick(palette(), Qt::LeftButton, {}, button(311));
    ASSERT_TRUE(processUntil([&] { return !posted.empty(); }));
    settle();
    EXPECT_EQ(w->document()->frames, static_cast<uint32_t>(kFrames / 2));
    EXPECT_EQ(instruments().statusPanel->fieldText(FieldLength).trimmed(), QStringLiteral("10,000"));
}

// Each button names the item it runs when the pointer rests on it.
TEST_F(ToolboxTest, ButtonsTellTheirItemInATip) {
    startWith({modulePath("orvelfx"), modulePath("orveltb")});
    soundDocument(1, ramp(100, 1));
    toggle();
    ASSERT_TRUE(palette());
    const std::pair<int, const char *> tips[] = {{300, "Volume > Mute"}, {307, "Reverse"}, {311, "Resample > Down"}};
    for (auto [id, tip] : tips) {
        // The tip event is sent directly, so the test need not wait for the pointer to rest.
        QHelpEvent e(QEvent::ToolTip, button(id), palette()->mapToGlobal(button(id)));
        QApplication::sendEvent(palette(), &e);
        EXPECT_EQ(QToolTip::text(), QString::fromLatin1(tip)) << id;
    }
    // Over the caption there is no tip to give.
    QHelpEvent caption(QEvent::ToolTip, QPoint(40, 1), palette()->mapToGlobal(QPoint(40, 1)));
    QApplication::sendEvent(palette(), &caption);
    // Events start out accepted, so a false here shows that the palette turned this one down.
    EXPECT_FALSE(caption.isAccepted());
}

TEST_F(ToolboxTest, WhilePlayingOrRecordingButtonsSendNothing) {
    startWith({modulePath("orvelfx"), modulePath("orveltb")});
    DocumentWindow *w = soundDocument(1, ramp(100, 1));
    const int32_t range[2] = {0, 9};
    sendMessage(w->dataWindow(), DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
    toggle();
    ASSERT_TRUE(palette());
    // Each start event is paired with the stop that ends it, and the same click is tried in both
    // states.
    for (auto [start, stop] : {std::pair{EVT_PLAYSTART, EVT_PLAYSTOP}, std::pair{EVT_RECSTART, EVT_RECSTOP}}) {
        posted.clear();
        broadcastEffectEvent(start);
        QTest::mouseClick(palette(), Qt::LeftButton, {}, button(307));
        settle();
        EXPECT_TRUE(posted.empty()) << start;
        broadcastEffectEvent(stop);
        QTest::mouseClick(palette(), Qt::LeftButton, {}, button(307));
        ASSERT_TRUE(processUntil([&] { return !posted.empty(); })) << stop;
        // Exactly one command: the click made during the busy state was dropped, not held back
        // until the stop.
        EXPECT_EQ(posted, std::vector<int>{idOf(QStringLiteral("Reverse"))});
        settle();
    }
}

TEST_F(ToolboxTest, ItsCloseBoxHidesItAndLeavesTheSetting) {
    startWith({modulePath("orveltb")});
    soundDocument(1, ramp(100, 1));
    toggle();
    ASSERT_TRUE(palette());
    const int caption = palette()->property("ibSize").toInt();
    // The system box is a square as wide as the caption is high, inside the one pixel border, so
    // this is its middle. It takes a double click to close.
    QTest::mouseDClick(palette(), Qt::LeftButton, {}, QPoint(1 + caption / 2, 1 + caption / 2));
    EXPECT_TRUE(processUntil([&] { return palette() == nullptr; }));
    EXPECT_FALSE(toolBoxItem()->isChecked());
    // Closing the palette itself unchecks the menu item but leaves the setting alone; only the
    // menu command writes "Off".
    EXPECT_EQ(setting(), "On");
    toggle(); // shown again, not hidden
    ASSERT_TRUE(palette());
    EXPECT_TRUE(toolBoxItem()->isChecked());
    // Closed by the window manager, the same.
    palette()->close();
    EXPECT_TRUE(processUntil([&] { return palette() == nullptr; }));
    EXPECT_FALSE(toolBoxItem()->isChecked());
    EXPECT_EQ(setting(), "On");
}

} // namespace
} // namespace orvel::editor::test
