// The effects host with real modules: loading from the settings (and its failures), the menu
// items with their mnemonics and numbers, running an effect on the active window and what the
// window takes from the record afterwards, events, Shift, and a new user's first effects.
#include "edit_test_support.h"

#include "editor/effects_host/effects_host.h"
#include "editor/ruler_toolbar/frame_panels.h"
#include "editor/ruler_toolbar/tool_panel.h"
#include "platform/endian.h"
#include "platform/gui/menu_helpers.h"
#include "platform/gui/module_loader.h"
#include "platform/profile.h"
#include "editor/settings/settings.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <random>

namespace orvel::editor::test {
namespace {

namespace fs = std::filesystem;

// "orvelfx" becomes liborvelfx.so in the program's directory.
QString modulePath(const char *name) { return QDir(programDirectory()).filePath(QStringLiteral("lib%1.so").arg(name)); }

QStringList itemTexts(const QMenu *menu) {
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Adds an effects host to the edit fixture. The host is owned here and not by the frame, so a test
// decides when modules load: after the settings are written and the frame exists.
class EffectsHostTest : public EditFixture {
protected:
    // The frame closes its documents while the host is still registered. The global pointer is
    // then cleared before the host is freed, so that it never points at a dead object.
    void TearDown() override {
        EditFixture::TearDown();
        setEffectsHost(nullptr);
        host.reset();
    }
    // Starts the frame with Extender01, 02, ... set to the given values.
    void startWith(const QStringList &extenders) {
        // Keys are numbered from 1 and padded to two digits: the first value goes to Extender01,
        // the tenth to Extender10. They must be in place before start(), which reads the settings.
        for (int i = 0; i < extenders.size(); ++i)
            writeSettingLine(QStringLiteral("Extender%1").arg(i + 1, 2, 10, QLatin1Char('0')).toLatin1().constData(),
                             extenders[i].toLocal8Bit().constData());
        start();
        host = std::make_unique<EffectsHost>();
        startEffectsHost(*host, *frame);
    }
    QMenu *menu(const char *title) const { return findPopupMenu(frame->documentMenu(), QString::fromLatin1(title)); }
    // Goes through the data window's message, unlike select(), which writes the document's record
    // directly; the window's view and the record both matter to these tests.
    static void selectFrames(DocumentWindow *w, int32_t start, int32_t end) {
        const int32_t range[2] = {start, end};
        sendMessage(w->dataWindow(), DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
    }
    // Searches the whole menu tree. -1 cannot be mistaken for a module item's number, since those
    // start at 900.
    int idOf(const char *text) const {
        QAction *a = findMenuItemByText(frame->documentMenu(), QString::fromLatin1(text));
        return a ? a->data().toInt() : -1;
    }

    std::unique_ptr<EffectsHost> host;
};

// The layout of the menus after ORVELFX and a second module, an empty slot between them. Pan,
// whose letters are all taken when it comes, gets the A that Flange gives up for its G.
TEST_F(EffectsHostTest, ItemsGetMnemonicsAndNumbersInRegistrationOrder) {
    // NIL stands for the empty slot: it is not counted as a module and does not stop the reading
    // of the third key.
    startWith({modulePath("orvelfx"), QStringLiteral("NIL"), modulePath("fxtest_tools")});
    EXPECT_EQ(host->moduleCount(), 2);
    // An item takes the first of its letters that is still free. Delay/Echo finds D taken and gets
    // e; Reverse finds R and e taken and gets v. The separator and Loop Sample are the editor's
    // own, and Loop Sample's L is why Flange cannot have it.
    EXPECT_EQ(itemTexts(menu("Effects")),
              (QStringList{"&DC Offset...", "D&elay/Echo...", "D&istortion...", "&Fade", "Flan&ge...", "Fli&p",
                           "I&nsert Silence...", "P&an", "P&reDelay/PreEcho...", "Re&sample", "Re&verse", "S&mooth",
                           "V&olume", "-", "&Loop Sample"}));
    EXPECT_EQ(itemTexts(findPopupMenu(menu("Effects"), QStringLiteral("Fade"))),
              (QStringList{"&In", "&Out", "&Custom...", "&Graphic..."}));
    EXPECT_EQ(itemTexts(findPopupMenu(menu("Effects"), QStringLiteral("Volume"))),
              (QStringList{"&Mute", "&Normalize", "&Set..."}));
    const QStringList help = itemTexts(menu("Help"));
    ASSERT_GE(help.size(), 4);
    EXPECT_EQ(help[1], QStringLiteral("&Effects"));
    EXPECT_EQ(help[2], QStringLiteral("-"));
    // The items of the entries ORVELFX exports are numbered from 900 without gaps.
    EXPECT_EQ(idOf("DC Offset..."), 900);
    EXPECT_EQ(idOf("Distortion..."), 902);
    // In follows Distortion directly, so the Fade popup itself used no number.
    EXPECT_EQ(idOf("In"), 903);
    EXPECT_EQ(idOf("Down"), 912);
    EXPECT_EQ(idOf("Set..."), 918);
    EXPECT_EQ(findMenuItemByText(menu("Help"), QStringLiteral("Effects"))->data().toInt(), 919);
    // The second module: appended to View, its unexported entry and its duplicate of nothing
    // skipped without a number, its own menu before Window and Help.
    const QStringList view = itemTexts(menu("View"));
    EXPECT_EQ(view.last(), QStringLiteral("Too&l Box"));
    EXPECT_EQ(idOf("Tool Box"), 920);
    // Ghost is the entry the module does not export. Tool Box has 920 and Graphic has 921, which
    // shows that the skipped entry left no gap.
    EXPECT_EQ(findMenuItemByText(menu("Effects"), QStringLiteral("Ghost")), nullptr);
    EXPECT_EQ(idOf("Graphic..."), 921);
    const QList<QAction *> tops = frame->documentMenu()->actions();
    ASSERT_GE(tops.size(), 3);
    // Window and Help are the last two menus, so the module's own menu is third from the end.
    EXPECT_EQ(menuTextWithoutMnemonic(tops[tops.size() - 3]->text()), QStringLiteral("Extras"));
    EXPECT_EQ(idOf("Thing"), 922);
    // Numbers 900 to 922 make 23 commands, counted over both modules.
    EXPECT_EQ(host->commandCount(), 23);
    EXPECT_EQ(host->helpText(919), QStringLiteral("Loads the effects help."));
    EXPECT_EQ(host->helpText(920), QString());
}

// While a menu item is highlighted the status line says what it does: the editor's items from its
// own hints, the modules' from their help strings, in popups the modules made too; closing the
// menu clears it.
TEST_F(EffectsHostTest, AHighlightedMenuItemShowsItsHelpInTheStatusLine) {
    startWith({modulePath("orvelfx"), modulePath("fxtest_tools")});
    newDocument();
    auto hint = [] { return instruments().bottomBar->hint(); };
    // A null sub means the item sits directly in the popup; a null text means the status line has
    // to stay empty.
    const struct {
        const char *popup, *sub, *item, *text;
    } cases[] = {
        {"Edit", nullptr, "Crop", "Keeps only the selection"},
        {"File", "Preferences", "Wave Devices...", "Chooses the devices for playing and recording"},
        {"Effects", "Volume", "Normalize", "Maximizes volume without clipping."},
        {"Help", nullptr, "Effects", "Loads the effects help."},
        {"View", nullptr, "Tool Box", nullptr}, // the test module's item has no help string
    };
    for (const auto &c : cases) {
        QMenu *m = menu(c.popup);
        // popup() returns at once, where exec() would block, so the checks below run while the
        // menu is open.
        m->popup(QPoint(10, 10));
        QMenu *shown = m;
        if (c.sub) {
            shown = findPopupMenu(m, QString::fromLatin1(c.sub));
            shown->popup(QPoint(60, 10));
        }
        QApplication::processEvents();
        // Highlights the item without a mouse, so the result does not depend on where the pointer
        // is.
        shown->setActiveAction(findMenuItemByText(shown, QString::fromLatin1(c.item)));
        EXPECT_EQ(hint(), c.text ? QString::fromLatin1(c.text) : QString()) << c.item;
        // A submenu is closed before its parent; without one, shown and m are the same menu and a
        // single hide is enough.
        if (shown != m)
            shown->hide();
        m->hide();
        EXPECT_EQ(hint(), QString()) << c.item << ": the hint stays after the menu closed";
    }
}

TEST_F(EffectsHostTest, ASecondModuleOfferingTheSameItemLosesItWithoutUsingANumber) {
    startWith({modulePath("fxtest_tools"), modulePath("fxtest_tools_copy")});
    EXPECT_EQ(host->moduleCount(), 2);
    // Three is what fxtest_tools brings alone (Tool Box, Graphic and Thing), so the copy added
    // nothing to the count.
    EXPECT_EQ(host->commandCount(), 3);
    EXPECT_EQ(itemTexts(findPopupMenu(menu("Effects"), QStringLiteral("Fade"))), QStringList{"&Graphic..."});
}

TEST_F(EffectsHostTest, NoModulesLeaveTheEffectsMenuAsBuilt) {
    startWith({});
    EXPECT_EQ(host->moduleCount(), 0);
    EXPECT_EQ(itemTexts(menu("Effects")), (QStringList{"-", "&Loop Sample"}));
}

// Each bad module gets its message and the next key is still read.
TEST_F(EffectsHostTest, ModulesThatDoNotLoadOrAreNotModulesAreReportedAndSkipped) {
    // Four answers for the four modules that fail: the missing file, the bad signature, the one
    // without entries and pushctl. They are queued first because the boxes open inside
    // startWith().
    MessageBoxAnswer boxes({1, 1, 1, 1});
    startWith({(dir / "missing.so").c_str(), modulePath("fxtest_badsig"), modulePath("fxtest_noentries"),
               modulePath("pushctl"), modulePath("fxtest_empty"), QStringLiteral("EndList"), modulePath("orvelfx")});
    ASSERT_EQ(boxes.count(), 4);
    EXPECT_EQ(host->moduleCount(), 1); // the empty one: loaded, no items
    // orvelfx stands after EndList, which ends the reading; had it been loaded, its items would be
    // counted here.
    EXPECT_EQ(host->commandCount(), 0);
    // The counters live inside the module. Loading it again by the same path reaches the copy the
    // host already uses, so its count of one EVT_INIT is visible here.
    auto *events = reinterpret_cast<int *(*)()>(loadModule(modulePath("fxtest_empty"))->symbol("TestModuleEvents"))();
    EXPECT_EQ(events[EVT_INIT], 1);
}

TEST_F(EffectsHostTest, MessagesNameTheReason) {
    MessageBoxAnswer boxes({1, 1});
    startWith({(dir / "missing.so").c_str(), modulePath("fxtest_badsig")});
    ASSERT_EQ(boxes.count(), 2);
    // text() is the first box's text, so this checks the message for the missing file.
    EXPECT_EQ(boxes.text(), catalogueText(5012));
}

TEST_F(EffectsHostTest, AModuleIsFoundOnAPathWithSpaces) {
    const fs::path spaced = dir / "my effects folder";
    fs::create_directories(spaced);
    // The copy gets a path of its own inside the test's directory, which TearDown removes with
    // everything else.
    fs::copy_file(modulePath("orvelfx").toStdString(), spaced / "liborvelfx.so");
    startWith({QString::fromStdString((spaced / "liborvelfx.so").string())});
    EXPECT_EQ(host->moduleCount(), 1);
    EXPECT_EQ(idOf("Reverse"), 914);
}

TEST_F(EffectsHostTest, AnEffectRunsOnTheWindowsSelectionAndUndoes) {
    startWith({modulePath("orvelfx")});
    DocumentWindow *w = soundDocument(2, ramp(100, 2));
    const Words before = soundWords(w->document());
    selectFrames(w, 10, 19);
    w->dataWindow()->moveCursor(5, false);
    run(idOf("Flip"));
    // Frames 10 to 19 in stereo are words 20 to 39. Flip negates each word, and -32768, which has
    // no positive 16-bit counterpart, becomes 32767.
    Words expected = before;
    for (size_t i = 20; i < 40; ++i)
        expected[i] = expected[i] == -32768 ? 32767 : static_cast<int16_t>(-expected[i]);
    EXPECT_EQ(soundWords(w->document()), expected);
    // Only the values changed: selection and cursor stay, the document is modified.
    EXPECT_EQ(w->dataWindow()->view().selStart, 10);
    EXPECT_EQ(w->dataWindow()->view().selEnd, 19);
    EXPECT_EQ(w->document()->modified, 1);
    // The undo item carries the name of the effect without its mnemonic mark.
    EXPECT_EQ(frame->editMenu()->actions().first()->text(), QStringLiteral("&Undo Flip\tCtrl+Z"));
    run(CmdUndo);
    EXPECT_EQ(soundWords(w->document()), before);
}

TEST_F(EffectsHostTest, WithoutASelectionTheModuleIsToldAndNothingChanges) {
    startWith({modulePath("orvelfx")});
    DocumentWindow *w = soundDocument(1, ramp(50, 1));
    // A null range clears the selection, which the record then shows as selStart -1.
    sendMessage(w->dataWindow(), DWM_SETSELECTION, 0, 0);
    MessageBoxAnswer box(1);
    run(idOf("Reverse"));
    ASSERT_TRUE(box.shown());
    EXPECT_EQ(box.text(), QStringLiteral("Select an area to perform the effect."));
    EXPECT_EQ(w->document()->selStart, -1);
    EXPECT_EQ(w->document()->modified, 0);
}

// Quiet noise with a few full-scale clicks: a drawing that skips frames misses the clicks.
Words clicks(int64_t frames, int channels) {
    // The fixed seed gives the same noise and the same click positions on every run, so a failure
    // can be repeated.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> quiet(-2000, 2000);
    std::uniform_int_distribution<int64_t> where(0, frames * channels - 1);
    Words w(static_cast<size_t>(frames * channels));
    for (auto &v : w)
        v = static_cast<int16_t>(quiet(gen));
    // Clicks alternate between the two extremes, so both the low and the high peaks are put to the
    // test. Positions may coincide, which makes 40 the upper limit.
    for (int i = 0; i < 40; ++i)
        w[static_cast<size_t>(where(gen))] = i % 2 ? 32767 : -32768;
    return w;
}

// A sound drawn at wide zooms from its peak summary: after each edit, effect and undo the
// summary holds the true peaks of the words, and the window draws exactly what reading every
// frame of the data draws, wherever the view starts.
TEST_F(EffectsHostTest, WideZoomsDrawTheTruePeaksAfterEditsEffectsAndUndo) {
    startWith({modulePath("orvelfx")});
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels == 1 ? "mono" : "stereo");
        DocumentWindow *w = soundDocument(channels, clicks(300'000 + 77, channels));
        // The frame count is odd, so with any even block size the last block is only partly
        // filled.
        ASSERT_NE(w, nullptr);
        w->subWindow()->resize(520, 300);
        QApplication::processEvents();
        DataWindow *data = w->dataWindow();
        // Checks two things after each change: the stored peaks against a search through all
        // words, and the picture drawn from them against one drawn with the summary off. A failed
        // ASSERT in here leaves only the lambda, so the test goes on with the next edit.
        auto expectTruePeaks = [&](const char *after) {
            SCOPED_TRACE(after);
            SampleDocument *doc = w->document();
            const Words words = soundWords(doc);
            // Rounded up, so a partly filled last block counts as one: a single frame more than a
            // full block makes two blocks.
            const int32_t blocks = static_cast<int32_t>((doc->frames + ORVEL_PEAK_BLOCK_FRAMES - 1) / ORVEL_PEAK_BLOCK_FRAMES);
            // Each block holds a low and a high word per channel. In stereo a block is four words:
            // low and high of channel 0, then low and high of channel 1.
            Words peaks(static_cast<size_t>(blocks) * channels * 2), brute;
            ASSERT_EQ(ORVELREADPEAKS(doc, 0, blocks, peaks.data()), blocks);
            for (int32_t b = 0; b < blocks; ++b)
                for (int ch = 0; ch < channels; ++ch) {
                    // Starting each bound at the opposite extreme lets the first word replace
                    // both.
                    int16_t lo = 32767, hi = -32768;
                    // The end is held to the document's length, or the last block would read past
                    // the words.
                    for (int64_t f = int64_t{b} * ORVEL_PEAK_BLOCK_FRAMES;
                         f < std::min<int64_t>(doc->frames, int64_t{b + 1} * ORVEL_PEAK_BLOCK_FRAMES); ++f) {
                        lo = std::min(lo, words[static_cast<size_t>(f * channels + ch)]);
                        hi = std::max(hi, words[static_cast<size_t>(f * channels + ch)]);
                    }
                    brute.push_back(lo);
                    brute.push_back(hi);
                }
            ASSERT_EQ(peaks, brute);
            // The widest zoom from the start, and a narrower one from a frame inside a block.
            for (int view : {0, 1}) {
                if (view == 0) {
                    data->zoomOut();
                } else {
                    data->setZoomIndex(10);
                    sendMessage(data, DWM_SETFIRSTFRAME, 0, 12345);
                }
                // The views have to be wide enough for the summary to be used; at a closer zoom
                // the comparison below would prove nothing.
                ASSERT_GE(data->view().samplesPerPixel, 2 * ORVEL_PEAK_BLOCK_FRAMES);
                // Cleared so that columnsFromSummary counts this paint alone.
                data->counters() = PaintCounters{};
                sendMessage(data, DWM_REPAINT);
                data->repaint();
                // A deep copy, because the next repaint draws over the same canvas.
                const QImage fromSummary = data->canvas().copy();
                EXPECT_GT(data->counters().columnsFromSummary, 0);
                data->setPeakSummary(false);
                data->repaint();
                EXPECT_EQ(fromSummary, data->canvas()) << "view " << view;
                data->setPeakSummary(true);
            }
        };
        expectTruePeaks("open");
        // Both ends are included, so 49001 frames are cut and 251076 remain; the paste position
        // 200001 below is still inside the sound.
        selectFrames(w, 1000, 50'000);
        run(CmdCut);
        expectTruePeaks("cut");
        sendMessage(w->dataWindow(), DWM_SETSELECTION, 0, 0);
        // Odd positions such as this one and 10003 put the edges of the edits inside blocks of
        // even size, where old and new words share one peak entry.
        w->dataWindow()->moveCursor(200'001, false);
        run(CmdPaste);
        expectTruePeaks("paste");
        selectFrames(w, 10'003, 150'000);
        run(idOf("Reverse"));
        expectTruePeaks("reverse");
        run(CmdUndo);
        expectTruePeaks("undo");
        selectFrames(w, 5'000, 6'000);
        run(CmdDelete);
        expectTruePeaks("delete");
        // The document is closed before the next channel count gets its own, with the modified
        // flag cleared first.
        w->document()->modified = 0;
        w->destroyWindow();
        QApplication::processEvents();
    }
}

TEST_F(EffectsHostTest, ShiftRunsTheEffectWithItsLastSettings) {
    // The setting is stored before the module is loaded. 200 is a percentage: words of 100 come
    // out as 200.
    writePrivateProfileString("orvelfx.dll", "Volume", std::string("200"), "QSSOUND.INI");
    startWith({modulePath("orvelfx")});
    DocumentWindow *w = soundDocument(1, Words{100, 100, 100});
    selectFrames(w, 0, 2);
    holdShift(true);
    // No dialog answer is queued here, because with Shift held the effect runs straight from the
    // stored setting.
    run(idOf("Set..."));
    holdShift(false);
    EXPECT_EQ(soundWords(w->document()), (Words{200, 200, 200}));
}

TEST_F(EffectsHostTest, InsertSilenceIntoAnEmptyWindowGivesItDataAndTheNewLength) {
    startWith({modulePath("orvelfx")});
    DocumentWindow *w = newDocument();
    ASSERT_TRUE(w);
    SampleDocument *doc = w->document();
    ASSERT_EQ(doc->contentState, 0);
    // The dialog's controls are found by object names that are their numbers: 200 is the length
    // field and 1 the OK button. The script is set up first because run() does not return until
    // the dialog closes.
    ModalScript script({[](QWidget *d) {
        d->findChild<QLineEdit *>(QStringLiteral("200"))->setText(QStringLiteral("0.5"));
        d->findChild<QPushButton *>(QStringLiteral("1"))->click();
        return true;
    }});
    run(idOf("Insert Silence..."));
    EXPECT_EQ(doc->contentState, 2);
    // Half a second is half the rate in frames: at 22050 that is 11025.
    EXPECT_EQ(doc->frames, doc->rate / 2);
    EXPECT_TRUE(findMenuItem(frame->documentMenu(), CmdSaveAs)->isEnabled());
    EXPECT_EQ(soundWords(doc), Words(doc->sampleWords, 0));
}

TEST_F(EffectsHostTest, AnEffectThatOnlyRepaintsLeavesTheWindowAsItWas) {
    startWith({modulePath("fxtest_tools")});
    DocumentWindow *w = soundDocument(1, ramp(5000, 1));
    selectFrames(w, 100, 200);
    w->dataWindow()->moveCursor(150, false);
    // Taken after the cursor has moved, since that may scroll the view; only a change made by the
    // effect itself would then show.
    const int32_t first = w->dataWindow()->view().firstFrame;
    run(idOf("Graphic..."));
    EXPECT_EQ(w->dataWindow()->view().selStart, 100);
    EXPECT_EQ(w->dataWindow()->view().selEnd, 200);
    EXPECT_EQ(w->dataWindow()->view().firstFrame, first);
}

TEST_F(EffectsHostTest, EventsReachEveryModuleAndPlaybackGraysTheEffects) {
    startWith({modulePath("orvelfx"), modulePath("fxtest_tools")});
    auto tools = loadModule(modulePath("fxtest_tools"));
    // This points at the module's live counters, so later reads see the events that arrive in
    // between.
    int *events = reinterpret_cast<int *(*)()>(tools->symbol("TestModuleEvents"))();
    // Starting the frame may already have sent activations, so the check below looks for an
    // increase and not for a fixed count.
    const int activations = events[EVT_DOCACTIVATE];
    soundDocument(1, ramp(10, 1));
    EXPECT_GT(events[EVT_DOCCREATE], 0);
    EXPECT_GT(events[EVT_DOCACTIVATE], activations);

    broadcastEffectEvent(EVT_PLAYSTART);
    // 900 to 919 are the 20 items of orvelfx, which grays its own; the items of fxtest_tools start
    // at 920 and stay enabled.
    for (int id = 900; id <= 919; ++id)
        EXPECT_FALSE(findMenuItem(frame->documentMenu(), id)->isEnabled()) << id;
    EXPECT_TRUE(findMenuItem(frame->documentMenu(), 920)->isEnabled()); // another module's item
    host->broadcastPlayPosition(1234);
    EXPECT_EQ(reinterpret_cast<int32_t (*)()>(tools->symbol("TestModulePlayPosition"))(), 1234);
    broadcastEffectEvent(EVT_PLAYSTOP);
    for (int id = 900; id <= 919; ++id)
        EXPECT_TRUE(findMenuItem(frame->documentMenu(), id)->isEnabled()) << id;
}

// The extended effects module after the basic one: its items join the basic module's submenus,
// numbered after them, and gray while playback runs.
TEST_F(EffectsHostTest, TheExtendedModuleJoinsTheBasicMenusAndGraysDuringPlayback) {
    startWith({modulePath("orvelfx"), modulePath("orvelfxx")});
    ASSERT_EQ(host->moduleCount(), 2);
    QMenu *effects = menu("Effects");
    const QStringList fade = itemTexts(findPopupMenu(effects, QStringLiteral("Fade")));
    const QStringList pan = itemTexts(findPopupMenu(effects, QStringLiteral("Pan")));
    ASSERT_FALSE(fade.isEmpty());
    ASSERT_FALSE(pan.isEmpty());
    EXPECT_EQ(menuTextWithoutMnemonic(fade.last()), QStringLiteral("Graphic..."));
    EXPECT_EQ(menuTextWithoutMnemonic(pan.last()), QStringLiteral("Graphic..."));
    const int last = idOf("Noise Gate...");
    // Numbers start at 900, so the last one is 899 plus the count. This also shows that the second
    // module's numbers follow the first's without a gap.
    EXPECT_EQ(last, 899 + host->commandCount());
    // Looked up inside Pan because Fade has an item with the same text. The extended module's
    // three items are Pan's Graphic, Fade's Graphic and Noise Gate, in that order.
    EXPECT_EQ(findMenuItemByText(findPopupMenu(effects, QStringLiteral("Pan")), QStringLiteral("Graphic..."))->data().toInt(),
              last - 2);
    EXPECT_EQ(host->helpText(last - 1), QStringLiteral("Apply a graphical fade to the sample."));

    soundDocument(1, ramp(10, 1));
    broadcastEffectEvent(EVT_PLAYSTART);
    for (int id = last - 2; id <= last; ++id)
        EXPECT_FALSE(findMenuItem(frame->documentMenu(), id)->isEnabled()) << id;
    broadcastEffectEvent(EVT_PLAYSTOP);
    for (int id = last - 2; id <= last; ++id)
        EXPECT_TRUE(findMenuItem(frame->documentMenu(), id)->isEnabled()) << id;
}

TEST_F(EffectsHostTest, AFreshUserGetsTheModulesBuiltBesideTheProgram) {
    // The result is the number of keys written. orvelfx is always expected; each of the other two
    // adds 1 when its file exists, so with both built the count is 3.
    ASSERT_EQ(writeDefaultExtenderKeys(programDirectory()), 1 + QFileInfo::exists(modulePath("orvelfxx")) +
                                                                QFileInfo::exists(modulePath("orveltb")));
    EXPECT_EQ(QString::fromStdString(getPrivateProfileString(kSettingsSection, "Extender01", "", kSettingsFile)),
              QFileInfo(modulePath("orvelfx")).absoluteFilePath());
    // A second start keeps what is there.
    EXPECT_EQ(writeDefaultExtenderKeys(programDirectory()), 0);
    // startWith() is not used, as it would write Extender keys of its own over the defaults under
    // test.
    start();
    host = std::make_unique<EffectsHost>();
    startEffectsHost(*host, *frame);
    EXPECT_EQ(idOf("DC Offset..."), 900);
}

// Builds a 44-byte header for 16-bit PCM followed by the words. They are copied as they lie in
// memory, which matches the file's little-endian order on a little-endian machine.
QByteArray waveFile(const Words &words, uint16_t channels, uint32_t rate) {
    QByteArray w(44, '\0');
    auto *h = reinterpret_cast<uint8_t *>(w.data());
    const uint32_t bytes = static_cast<uint32_t>(2 * words.size());
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 6000 words are 12000 bytes, so the field
    // holds 12036 and the file has 12044.
    putLE32(h + 4, bytes + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLE32(h + 16, 16);
    putLE16(h + 20, 1);
    putLE16(h + 22, channels);
    putLE32(h + 24, rate);
    // Bytes per second: 22050 frames of two 2-byte words make 88200.
    putLE32(h + 28, rate * channels * 2);
    putLE16(h + 32, static_cast<uint16_t>(channels * 2));
    putLE16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    putLE32(h + 40, bytes);
    return w + QByteArray(reinterpret_cast<const char *>(words.data()), bytes);
}

// As a new user would: open a WAVE file, select, Normalize, Fade Out, Reverse, undo once.
TEST_F(EffectsHostTest, EndToEndNormalizeFadeOutReverseUndo) {
    startWith({modulePath("orvelfx")});
    Words original(2 * 3000);
    // 37 and 2001 have no common factor, so any 2001 words in a row take each value from -1000 to
    // 1000 once. The 4000 selected words therefore contain both peaks.
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<int16_t>(((i * 37) % 2001) - 1000); // peak 1000
    const QByteArray file = waveFile(original, 2, 22050);
    const std::string path = (dir / "take one.wav").string();
    std::ofstream(path, std::ios::binary).write(file.constData(), file.size());
    if (editor().openFile) {
        ASSERT_TRUE(editor().openFile(QString::fromStdString(path)));
    } else {
        // Without an opening hook the same bytes come in through the clipboard, and the rest of
        // the test is the same for both ways.
        auto *mime = new QMimeData;
        mime->setData("audio/wav", file);
        QGuiApplication::clipboard()->setMimeData(mime);
        run(CmdCreateClipWindow);
    }
    DocumentWindow *w = editor().activeDocumentWindow;
    ASSERT_TRUE(w);
    ASSERT_EQ(soundWords(w->document()), original);
    selectFrames(w, 1000, 2999);

    // A missing item fails the test but leaves only this lambda; the comparisons that follow then
    // show which step did not happen.
    auto trigger = [&](const char *item) {
        QAction *a = findMenuItemByText(frame->documentMenu(), QString::fromLatin1(item));
        ASSERT_TRUE(a) << item;
        a->trigger();
    };
    trigger("Normalize");
    trigger("Out");
    Words expected = original;
    // Integer division gives 3273, a percentage: the peak of 1000 becomes 1000 * 3273 / 100 =
    // 32730, still inside 16 bits.
    const int32_t scale = 3276800 / 1001;
    for (size_t i = 2000; i < expected.size(); ++i)
        expected[i] = static_cast<int16_t>(expected[i] * scale / 100);
    // Fade out over 2000 frames: 1024 steps, one frame each.
    int32_t g = 1024;
    // Frame 1000 keeps its full level at g = 1024 and frame 1001 gets 1023 / 1024. g reaches 0 at
    // frame 2024, so the rest of the selection is silent.
    for (size_t f = 1000; f < 3000; ++f) {
        for (size_t c = 0; c < 2; ++c)
            expected[2 * f + c] = static_cast<int16_t>(expected[2 * f + c] * g / 1024);
        if (g > 0)
            --g;
    }
    ASSERT_EQ(soundWords(w->document()), expected);
    const Words beforeReverse = expected;
    trigger("Reverse");
    // Whole frames change places while each channel keeps its side. With 2000 frames the last pair
    // swapped is 1999 and 2000.
    for (size_t j = 1000, k = 2999; j < k; ++j, --k)
        for (size_t c = 0; c < 2; ++c)
            std::swap(expected[2 * j + c], expected[2 * k + c]);
    ASSERT_EQ(soundWords(w->document()), expected);
    // A single undo takes back Reverse alone; the normalized and faded words must still be there.
    run(CmdUndo);
    EXPECT_EQ(soundWords(w->document()), beforeReverse);
}

} // namespace
} // namespace orvel::editor::test
