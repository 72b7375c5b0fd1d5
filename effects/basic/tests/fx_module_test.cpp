// ORVELFX loaded as the editor loads it, its effects run on small documents: the words each
// effect leaves, the flags it sets, its undo data word for word, Shift, Cancel and its messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>

#include "platform/gui/module_loader.h"
#include "orvel_module.h"
#include "platform/profile.h"
#include "module_test_support.h"

#include <QTest>
#include "support/tests/test_document.h"
#include "support/ui_hooks.h"

namespace orvel::test {
namespace {

// SetUpTestSuite runs once before the first test, so the library is loaded a single time and a new
// fixture object does not load it again.
class FxModule : public EffectModuleTest {
protected:
    static void SetUpTestSuite() { loadSuite("orvelfx.dll"); }
};

// The indices 17 and 19 and the count of 20 depend on the row order of the module's table, so
// inserting an entry there means changing them here.
TEST_F(FxModule, DescriptorHasTwentyEntriesInMenuOrder) {
    EXPECT_EQ(std::string(descriptor->signature, 4), "ORVX");
    EXPECT_STREQ(descriptor->description, "Brantel 16 Bit Stereo Effects Library -- Version 2.14");
    ASSERT_EQ(descriptor->entryCount, 20);
    EXPECT_STREQ(descriptor->entries[0].procName, "DCOffsetSample");
    EXPECT_STREQ(descriptor->entries[17].subItemName, "Normalize");
    EXPECT_STREQ(descriptor->entries[19].menuName, "Help");
    EXPECT_NE(descriptor->hInstance, 0u);
    char text[80] = {};
    // This works only because the module registered its help texts when its descriptor was asked
    // for; the lookup goes through the support library by instance and id.
    EXPECT_GT(ORVELLOADSTRING(descriptor->hInstance, 5014, text, sizeof text), 0);
    EXPECT_STREQ(text, "Maximizes volume without clipping.");
}

// Family 1: one operation over the selection and channel; only the selected words change.
TEST_F(FxModule, PointEffectsChangeOnlyTheSelectedWords) {
    // Words are interleaved, left then right. Channel 0 is left, 1 right and 2 both. The selection
    // covers frames 1 and 2, both included, so the first two words must come out unchanged in each
    // case.
    struct Case {
        const char *entry;
        std::vector<Modals::Step> dialog;
        int channel;
        Words in, out;
    } cases[] = {
        {"MuteSample", {}, 2, {100, -100, 200, -200, 300, -300}, {100, -100, 0, 0, 0, 0}},
        {"FlipSample", {}, 2, {1, 1, -32768, 32767, 5, -5}, {1, 1, 32767, -32767, -5, 5}},
        {"FlipSample", {}, 1, {1, 1, -32768, 32767, 5, -5}, {1, 1, -32768, -32767, 5, 5}},
        {"DCOffsetSample", {setEdit(403, "1000")}, 2, {0, 0, 32000, -1000, 7, 8}, {0, 0, 32767, 0, 1007, 1008}},
        {"OverDriveSample", {[](QWidget *w) { setEdit(411, "4096", false)(w); setEdit(415, "32767")(w); }}, 2,
         {0, 0, 5000, -5000, 4096, -4096}, {0, 0, 32767, -32767, 4096, -4096}},
        {"VolumeSample", {setBar(101, 0)}, 2, {0, 0, 20000, -20000, 3, -3}, {0, 0, 32767, -32768, 6, -6}},
        {"VolumeSample", {setBar(101, 100)}, 0, {9, 9, 1234, -1234, 3, -3}, {9, 9, 1234, -1234, 3, -3}},
        {"VolumeSample", {setBar(101, 200)}, 0, {9, 9, 1234, -1234, 3, -3}, {9, 9, 0, -1234, 0, -3}},
    };
    // Some of the expected words show a limit: Flip turns -32768 into 32767 because 32768 does not
    // fit, 32000 + 1000 clips at 32767, and the distortion leaves 4096 alone since it is not above
    // the threshold. The volume bar is inverted, so position 0 means 200 percent and position 200
    // means 0.
    for (Case &c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " channel " + std::to_string(c.channel));
        TestDocument d(dir.path(), 2, c.in);
        select(d, 1, 2, c.channel);
        Modals modals(c.dialog);
        ASSERT_EQ(run(c.entry, d), 0);
        // Mute and Flip have an empty script, so this also proves that they open no dialog.
        EXPECT_EQ(modals.seen(), static_cast<int>(c.dialog.size()));
        EXPECT_EQ(d.words(), c.out);
        EXPECT_EQ(d->modified, 1);
        EXPECT_EQ(d->needsRepaint, 1);
        // These effects keep the length of the sound, so the flag for moved positions must stay
        // clear.
        EXPECT_EQ(d->positionsChanged, 0);
        EXPECT_EQ(d->selStart, 1);
        ASSERT_EQ(undo(d), 0);
        EXPECT_EQ(d.words(), c.in) << "undo restores word for word";
    }
}

TEST_F(FxModule, NormalizeBringsThePeakJustBelowFullScaleAndUndoes) {
    // The expected words fit a whole percentage of 199, truncated toward zero: 16384 x 199 / 100
    // gives 32604 and 50 x 199 / 100 = 99.5 gives 99. The peak thus ends a little under 32767.
    const Words in = {16384, -8192, 100, 0, 50};
    TestDocument d(dir.path(), 1, in);
    select(d, 0, 4);
    ASSERT_EQ(run("Normalize", d), 0);
    EXPECT_EQ(d.words(), (Words{32604, -16302, 199, 0, 99}));
    EXPECT_STREQ(d->undoText, "&Undo Normalize\tCtrl+Z");
    ASSERT_EQ(undo(d), 0);
    EXPECT_EQ(d.words(), in);
}

TEST_F(FxModule, NormalizeOfAQuietSoundAlsoReachesFullScale) {
    // The right channel is much louder, so a scan that included it would find a peak of 3000 and
    // scale far less. The results fit a factor of 297890 percent: 10 becomes 29789, and -5 becomes
    // -14894.5, cut to -14894.
    TestDocument d(dir.path(), 2, {10, 3000, -5, 3000, 2, 3000});
    select(d, 0, 2, 0); // the left channel alone, whose peak is 10
    ASSERT_EQ(run("Normalize", d), 0);
    EXPECT_EQ(d.words(), (Words{29789, 3000, -14894, 3000, 5957, 3000}));
}

TEST_F(FxModule, FadesFollowTheirRamps) {
    // Ten frames of 1000 rise by a tenth per frame, starting from silence. The last selected frame
    // is at nine tenths, not at full level.
    TestDocument in(dir.path(), 1, Words(10, 1000));
    select(in, 0, 9);
    ASSERT_EQ(run("FadeInSample", in), 0);
    EXPECT_EQ(in.words(), (Words{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));

    TestDocument out(dir.path(), 1, Words(2000, 10000));
    select(out, 0, 1999);
    ASSERT_EQ(run("FadeOutSample", out), 0);
    const Words w = out.words();
    // One step down is 1/1024, so the second word is 9990. From frame 1024 on silence is expected,
    // although the selection runs on to frame 1999.
    EXPECT_EQ(w[1], 10000 * 1023 / 1024);
    EXPECT_TRUE(std::all_of(w.begin() + 1024, w.end(), [](int16_t x) { return x == 0; }));
    ASSERT_EQ(undo(out), 0);
    EXPECT_EQ(out.words(), Words(2000, 10000));

    // Custom 50 to 50: the levels are kept as the bars move, Cancel or not.
    TestDocument custom(dir.path(), 1, Words(1024, 1000));
    select(custom, 0, 1023);
    {
        // Position 50 on a bar of 100 is a level of 50 either way round. Control "2" is Cancel, so
        // the run returns -1 and the sound keeps its 1000s.
        Modals cancel({[](QWidget *w) {
            setBar(405, 50, false)(w);
            setBar(406, 50, false)(w);
            click(w, "2");
        }});
        EXPECT_EQ(run("FadeCustom", custom), -1);
    }
    EXPECT_EQ(custom.words(), Words(1024, 1000));
    // The last argument stands for Shift: no dialog opens, and the levels left by the cancelled
    // one are used. 50 percent of 1000 is 500 throughout.
    ASSERT_EQ(run("FadeCustom", custom, true), 0);
    EXPECT_EQ(custom.words(), Words(1024, 500));
}

TEST_F(FxModule, PansMixAndMoveStereoAndRefuseMono) {
    TestDocument d(dir.path(), 2, {1000, 3000, 1000, 3000, 1000, 3000});
    select(d, 0, 2, 0); // the channel choice is ignored
    // The first frame holds the mix of both channels on the left, (1000 + 3000) / 2 = 2000, and
    // nothing on the right.
    ASSERT_EQ(run("LinearPanLeftToRight", d), 0);
    EXPECT_EQ(d.words()[0], 2000);
    EXPECT_EQ(d.words()[1], 0);
    EXPECT_STREQ(d->undoText, "&Undo Pan\tCtrl+Z");

    TestDocument mono(dir.path(), 1, {1, 2, 3});
    select(mono, 0, 2);
    // The script must exist before the effect runs, because the message box is modal and run()
    // would not return until somebody pressed OK.
    Modals box({pressOk()});
    EXPECT_EQ(run("LinearPanRightToLeft", mono), -1);
    ASSERT_EQ(box.seen(), 1);
    EXPECT_TRUE(box.texts[0].contains("Only Stereo files can be panned."));
    EXPECT_EQ(mono.words(), (Words{1, 2, 3}));
    EXPECT_EQ(mono->modified, 0);
}

TEST_F(FxModule, SmoothApproachesAConstant) {
    TestDocument d(dir.path(), 1, Words(5, 1000));
    select(d, 1, 4);
    ASSERT_EQ(run("SmoothSample", d), 0);
    // Each output is the average of the previous output and the input, starting from 0 and not
    // from the 1000 in front of the selection: 500, 750, 875, then 937.5 cut to 937. Frame 0 lies
    // outside the selection and stays.
    EXPECT_EQ(d.words(), (Words{1000, 500, 750, 875, 937}));
}

// Both methods of Reverse: a selection that fits the cache, and one over many blocks.
TEST_F(FxModule, ReverseMatchesAPlainReversalAndUndoes) {
    // The bounds are inclusive frames. The case from 0 to 0 selects a single frame, for which a
    // reversal changes nothing.
    struct Case {
        int channels, channel;
        int32_t frames, start, end;
    } cases[] = {
        {1, 0, 9, 2, 6},          {2, 2, 9, 0, 0},          {2, 1, 9, 1, 7},
        {1, 0, 70001, 3, 69998},  {2, 2, 50001, 1, 49999},  {2, 0, 50001, 0, 50000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + "/" + std::to_string(c.channel) + "/" + std::to_string(c.frames));
        Words in(static_cast<size_t>(c.frames) * c.channels);
        // The values stay below 32768, so the cast keeps them, and they repeat only after 30011
        // words, so a block written to a wrong place shows up.
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<int16_t>(i % 30011);
        Words expected = in;
        for (int ch = 0; ch < c.channels; ++ch) {
            // With one channel of a stereo sound selected, the other must keep its order; only the
            // words of the chosen one are swapped.
            if (c.channels == 2 && c.channel != 2 && c.channel != ch)
                continue;
            // The swaps go inward from both ends and stop when the indices meet, so the middle
            // frame of an odd number stays where it is.
            for (int32_t j = c.start, k = c.end; j < k; ++j, --k)
                std::swap(expected[j * c.channels + ch], expected[k * c.channels + ch]);
        }
        TestDocument d(dir.path(), static_cast<uint16_t>(c.channels), in);
        select(d, c.start, c.end, c.channel);
        ASSERT_EQ(run("ReverseSample", d), 0);
        EXPECT_TRUE(d.words() == expected);
        ASSERT_EQ(undo(d), 0);
        EXPECT_TRUE(d.words() == in);
    }
}

TEST_F(FxModule, InsertSilenceAtTheCursorUndoesAndIgnoresTooShortLengths) {
    TestDocument d(dir.path(), 2, {1, 2, 3, 4});
    // At 2 frames a second, 1.5 seconds are 3 frames, or 6 zero words in stereo. The cursor at 1
    // puts them behind the first frame, and the cursor itself stays in front of the silence.
    d->rate = 2;
    d->cursorPos = 1;
    Modals dialog({[](QWidget *w) {
        w->findChild<QRadioButton *>(QStringLiteral("414"))->setChecked(true);
        setEdit(200, "1.5")(w);
    }});
    ASSERT_EQ(run("InsertSilence", d), 0);
    EXPECT_EQ(d.words(), (Words{1, 2, 0, 0, 0, 0, 0, 0, 3, 4}));
    EXPECT_EQ(d->positionsChanged, 1);
    EXPECT_EQ(d->cursorPos, 1);
    EXPECT_EQ(getPrivateProfileString("orvelfx.dll", "Silence", "", "QSSOUND.INI"), "1.5000");
    ASSERT_EQ(undo(d), 0);
    EXPECT_EQ(d.words(), (Words{1, 2, 3, 4}));

    TestDocument tiny(dir.path(), 1, {7});
    // 0.00001 seconds at 11025 is about a tenth of a frame, so there is nothing to insert. The
    // effect still reports success, but the document must not count as modified.
    tiny->rate = 11025;
    Modals small({setEdit(200, "0.00001")});
    const std::string journal = tiny->undoText;
    ASSERT_EQ(run("InsertSilence", tiny), 0);
    EXPECT_EQ(tiny.words(), (Words{7}));
    EXPECT_EQ(tiny->modified, 0);
}

TEST_F(FxModule, InsertSilenceIntoAnEmptyDocumentGivesItData) {
    TestDocument d(dir.path(), 1, {});
    // One second at 4 frames a second gives exactly the four words checked below, here through the
    // "End of File" choice, control 413.
    d->rate = 4;
    Modals dialog({[](QWidget *w) {
        w->findChild<QRadioButton *>(QStringLiteral("413"))->setChecked(true);
        setEdit(200, "1")(w);
    }});
    ASSERT_EQ(run("InsertSilence", d), 0);
    EXPECT_EQ(d->sampleWords, 4u);
    EXPECT_EQ(d.words(), Words(4, 0));
}

TEST_F(FxModule, ShiftRepeatsTheLastSettingsWithoutADialog) {
    TestDocument d(dir.path(), 1, {100, 100});
    select(d, 0, 1);
    // The bar is inverted, so position 50 is 150 percent. The repeat with Shift applies it to the
    // result of the first run: 150 x 150 / 100 = 225.
    Modals dialog({setBar(101, 50)}); // 150 %
    ASSERT_EQ(run("VolumeSample", d), 0);
    EXPECT_EQ(d.words(), (Words{150, 150}));
    ASSERT_EQ(run("VolumeSample", d, true), 0);
    // The count is still 1 after the second run, so Shift opened no dialog.
    EXPECT_EQ(dialog.seen(), 1);
    EXPECT_EQ(d.words(), (Words{225, 225}));
    // The setting survives a restart of the editor.
    EXPECT_EQ(getPrivateProfileString("orvelfx.dll", "Volume", "", "QSSOUND.INI"), "150");
    writePrivateProfileString("orvelfx.dll", "Volume", std::string("80"), "QSSOUND.INI");
    // A second EVT_INIT makes the module read its settings again, as a fresh start would. The 80
    // written to the profile then replaces the 150 in memory: 225 x 80 / 100 = 180.
    handler(EVT_INIT, nullptr, 0, 0);
    ASSERT_EQ(run("VolumeSample", d, true), 0);
    EXPECT_EQ(d.words(), (Words{180, 180}));
}

// The value bars from the keyboard: reached with Tab, a unit per arrow, five per page key, and
// Home and End at the far ends the other way round; the value text follows every key.
TEST_F(FxModule, ValueBarsFollowTheArrowPageAndEndKeys) {
    // Each list begins with a key that goes to one end of the bar, so the expected texts do not
    // depend on the setting left by an earlier test. For the volume the trace is 0, 1, 6, 5, 0,
    // 200.
    const struct {
        const char *entry;
        int bar, text;
        std::vector<std::pair<Qt::Key, const char *>> keys;
    } cases[] = {
        {"VolumeSample", 101, 102,
         {{Qt::Key_Home, "0"}, {Qt::Key_Up, "1"}, {Qt::Key_PageUp, "6"}, {Qt::Key_Down, "5"}, {Qt::Key_PageDown, "0"},
          {Qt::Key_End, "200"}}},
        {"DelaySample", 101, 102,
         {{Qt::Key_End, "0"}, {Qt::Key_Right, "1"}, {Qt::Key_PageDown, "6"}, {Qt::Key_Left, "5"}, {Qt::Key_PageUp, "0"},
          {Qt::Key_Home, "200"}}},
        {"FadeCustom", 405, 407,
         {{Qt::Key_End, "100 %"}, {Qt::Key_Down, "99 %"}, {Qt::Key_PageDown, "94 %"}, {Qt::Key_Up, "95 %"},
          {Qt::Key_Home, "0 %"}}},
    };
    TestDocument d(dir.path(), 1, {100, 100});
    for (const auto &c : cases) {
        select(d, 0, 1);
        std::vector<std::string> shown;
        bool reached = false, opensOnTheBar = false;
        Modals script({[&](QWidget *w) {
            QWidget *bar = w->findChild<QWidget *>(QString::number(c.bar));
            opensOnTheBar = QApplication::focusWidget() == bar;
            // At most six presses of Tab, so a bar that cannot be reached makes the test fail and
            // does not leave it looping.
            for (int i = 0; i < 6 && QApplication::focusWidget() != bar; ++i)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Tab);
            reached = QApplication::focusWidget() == bar;
            for (const auto &[key, text] : c.keys) {
                QTest::keyClick(bar, key);
                // The text is read after each key, not only at the end, so a label that lags one
                // step behind is caught.
                shown.push_back(w->findChild<QLabel *>(QString::number(c.text))->text().toStdString());
            }
            // The script closes with Cancel, which is why -1 is expected below and the sound stays
            // as it was.
            click(w, "2");
        }});
        EXPECT_EQ(run(c.entry, d), -1) << c.entry;
        EXPECT_TRUE(reached) << c.entry;
        // The volume and the fade levels are all those dialogs ask for: they open on them.
        EXPECT_EQ(opensOnTheBar, std::string(c.entry) != "DelaySample") << c.entry;
        std::vector<std::string> expected;
        for (const auto &k : c.keys)
            expected.push_back(k.second);
        EXPECT_EQ(shown, expected) << c.entry;
    }
}

TEST_F(FxModule, DialogsRefuseBadNumbersAndStayOpen) {
    TestDocument d(dir.path(), 1, {100, 100});
    select(d, 0, 1);
    // Steps alternate between the dialog and the message box it raises, so entries 1 and 3 of
    // texts belong to the boxes. The last number has a thousands separator and is accepted: 100 -
    // 1000 = -900.
    Modals script({setEdit(403, "12x"), pressOk(), setEdit(403, "40000"), pressOk(), setEdit(403, "-1,000")});
    ASSERT_EQ(run("DCOffsetSample", d), 0);
    ASSERT_EQ(script.seen(), 5);
    EXPECT_TRUE(script.texts[1].contains("Illegal character in number."));
    EXPECT_TRUE(script.texts[3].contains("Value must be between -32768 and 32767."));
    EXPECT_EQ(d.words(), (Words{-900, -900}));

    // Both refusals leave the dialog open, so the script needs a fifth step that cancels it;
    // otherwise run() would not return.
    Modals silence({setEdit(200, "-1"), pressOk(), setEdit(200, "601"), pressOk(), [](QWidget *w) { click(w, "2"); }});
    EXPECT_EQ(run("InsertSilence", d), -1);
    ASSERT_EQ(silence.seen(), 5);
    EXPECT_TRUE(silence.texts[1].contains("Positive Lengths only please!"));
    EXPECT_TRUE(silence.texts[3].contains("Maximum Silence length is 600 Seconds"));
}

TEST_F(FxModule, NoRecordOrNoSelectionChangesNothing) {
    // A null document is refused with -1 before anything is read from it.
    EXPECT_EQ(entry("ReverseSample")(nullptr), -1);
    TestDocument d(dir.path(), 1, {1, 2});
    // The new document has had no selection made, and Flip must say so and not fall back on the
    // whole sound.
    Modals box({pressOk()});
    EXPECT_EQ(run("FlipSample", d), -1);
    ASSERT_EQ(box.seen(), 1);
    EXPECT_TRUE(box.texts[0].contains("Select an area to perform the effect."));
    EXPECT_EQ(d->modified, 0);
}

// An undo buffer of 100000 bytes cannot hold 2 x 80000 words: OK runs without undo.
TEST_F(FxModule, ALargerEffectThanTheUndoBufferAsksAndRunsWithoutUndo) {
    TestDocument d(dir.path(), 2, Words(80000, 2));
    d->undoBufferSize = 100000;
    select(d, 0, 39999);
    // Cancel in the question about the undo buffer gives up the effect, so the words remain 2. The
    // second run answers OK and gets -2 everywhere, with Undo marked as unavailable.
    Modals box({pressText(QStringLiteral("Cancel"))});
    EXPECT_EQ(run("FlipSample", d), -1);
    EXPECT_TRUE(box.texts[0].contains("larger than the Undo Buffer"));
    EXPECT_EQ(d.words(), Words(80000, 2));

    Modals ok({pressOk()});
    ASSERT_EQ(run("FlipSample", d), 0);
    EXPECT_EQ(d.words(), Words(80000, -2));
    EXPECT_STREQ(d->undoText, "Can't &Undo");
    EXPECT_EQ(d->undoMenuFlags, 1);
}

// After an effect too large to undo, Undo has nothing to replay: the journal of the effect before
// would write its words over the later sound.
TEST_F(FxModule, AnUndoAfterATooLargeEffectReplaysNoEarlierJournal) {
    TestDocument d(dir.path(), 2, Words(80000, 2));
    // Ten frames are few enough to be saved, so this Flip leaves a valid journal. It is the one
    // that must not be used after the larger effect.
    select(d, 0, 9);
    ASSERT_EQ(run("FlipSample", d), 0);
    ASSERT_STREQ(d->undoText, "&Undo Flip\tCtrl+Z");

    d->undoBufferSize = 100000;
    select(d, 0, 39999);
    Modals ok({pressOk()});
    ASSERT_EQ(run("MuteSample", d), 0);
    ASSERT_EQ(ok.seen(), 1);
    EXPECT_STREQ(d->undoText, "Can't &Undo");
    // Undo reports success but changes nothing. Replaying the journal of the Flip would put 2 back
    // into the first ten frames, which the comparison with zeros would catch.
    ASSERT_EQ(undo(d), 0);
    EXPECT_EQ(d.words(), Words(80000, 0));
}

// Cancel in the middle of the work (or of saving the undo data) leaves the sound as it was.
TEST_F(FxModule, CancelPutsTheSoundBack) {
    // cancelAtYield is the turn of the progress dialog at which Cancel is pressed. The numbers
    // depend on the size of the sound and on how the effects divide their work, so a change to
    // either may move a case into another phase.
    struct Case {
        const char *entry;
        int cancelAtYield;
        const char *undoText;
    } cases[] = {
        // Saving the undo data takes the first 14 turns of the dialog, the work the next ones.
        {"FadeOutSample", 18, "Can't &Undo"}, {"ReverseSample", 17, "Can't &Undo"}, {"FlipSample", 18, "Can't &Undo"},
        {"Normalize", 32, "Can't &Undo"}, {"SmoothSample", 3, "Can't &Undo"},
        // A cancelled scan has changed nothing, so it leaves nothing to undo.
        {"Normalize", 20, "Can't &Undo"},
    };
    Words in(200000);
    // The subtraction is done in size_t and wraps below zero; the cast to int16_t brings the
    // negative value back, so the first word is -10000. The range is -10000 to 9999.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<int16_t>((i * 7) % 20000 - 10000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        TestDocument d(dir.path(), 2, in);
        select(d, 10, 99000);
        int16_t r, yields;
        {
            // The watch must be alive while the effect runs and must be gone before the next case,
            // hence the inner block; its count is copied out first.
            ProgressWatch cancel(c.cancelAtYield);
            r = run(c.entry, d);
            yields = static_cast<int16_t>(cancel.yields);
        }
        EXPECT_EQ(r, -1);
        // Shows that the run got as far as the chosen turn. Without it, an effect that refused at
        // once with -1 would pass the other checks too.
        EXPECT_GE(yields, c.cancelAtYield);
        EXPECT_TRUE(d.words() == in);
        EXPECT_STREQ(d->undoText, c.undoText);
    }
}


// ---- Echoes and resampling ----

// The delay dialog's settings; the check box is clicked only when it must change.
Modals::Step delayStep(const QString &seconds, int feedback, bool multiple) {
    // The values are captured by copy, since the step runs later, when the dialog is open. The
    // edit comes last because setEdit also presses OK, so the box and the bar must be set by then.
    return [=](QWidget *w) {
        auto *box = w->findChild<QCheckBox *>(QStringLiteral("202"));
        if (box->isChecked() != multiple)
            box->click();
        w->findChild<QScrollBar *>(QStringLiteral("101"))->setValue(feedback);
        setEdit(200, seconds)(w);
    };
}

// Written apart from the module's own arithmetic so that the two can disagree. The product cannot
// overflow an int: 32768 x 200 is about 6.6 million.
int16_t mixModel(int16_t w, int16_t e, int fb) { return static_cast<int16_t>(std::clamp(w + e * fb / 100, -32768, 32767)); }

// The words of a frame an effect touches.
struct ChannelMask {
    // One flag per word of a frame. A mono sound gets both set, but the loops stop at the channel
    // count and so never look at the second.
    bool word[2];
    static ChannelMask of(int channels, int channel) {
        if (channels == 2 && channel != 2)
            return {{channel == 0, channel == 1}};
        return {{true, true}};
    }
};

// The echoes as plain loops over the whole sound, in the order each one is defined in: what the
// block and cache paths must produce.
struct EchoCase {
    // Positions and the delay d are in frames, and selEnd is the last selected frame, not the one
    // after it. fb is a percentage and cacheSize goes into the document to steer which path is
    // taken.
    bool before, multiple;
    int channels, channel;
    int32_t frames, selStart, selEnd, d;
    int fb;
    uint16_t cacheSize;
};
Words echoModel(const EchoCase &c, Words x) {
    const int ch = c.channels;
    const ChannelMask mask = ChannelMask::of(ch, c.channel);
    // Adds frame from of src to frame n of y. Whether src is the sound being changed or a copy of
    // the old one decides between echoes of echoes and a single echo.
    auto mixFrame = [&](Words &y, const Words &src, int64_t n, int64_t from) {
        for (int k = 0; k < ch; ++k)
            if (mask.word[k])
                y[n * ch + k] = mixModel(y[n * ch + k], src[from * ch + k], c.fb);
    };
    if (!c.before) {
        // E is the frame that receives the echo of the last selected one. With selEnd 699 and d 25
        // it is 724, so a sound of 700 frames grows to 725; with selEnd 500 and d 100 it is 600
        // and nothing grows.
        const int64_t E = c.selEnd + static_cast<int64_t>(c.d);
        if (static_cast<int64_t>(x.size()) < (E + 1) * ch)
            x.resize((E + 1) * ch, 0);
        const Words old = x;
        // Going forwards, frame n - d has already received its own echo when it is read from x,
        // which makes the echoes repeat. Read from old, it still has its first value.
        for (int64_t n = c.selStart + c.d; n <= E; ++n)
            mixFrame(x, c.multiple ? x : old, n, n - c.d);
        return x;
    }
    // f is the room missing before the selection: a start at 10 with a delay of 25 needs 15 frames
    // more. The selection moves by the same amount, so s - d cannot be negative.
    const int64_t f = c.selStart < c.d ? c.d - c.selStart : 0;
    x.insert(x.begin(), f * ch, 0);
    const int64_t s = c.selStart + f, e = c.selEnd + f;
    const Words old = x;
    // The source now lies ahead, so the recursive echo has to go backwards: frame n + d must have
    // got its echo before n reads it. The signed 64-bit index lets the loop end at -1 when s - d
    // is 0.
    if (c.multiple)
        for (int64_t n = e - c.d; n >= s - c.d; --n)
            mixFrame(x, x, n, n + c.d);
    else
        for (int64_t n = s - c.d; n <= e - c.d; ++n)
            mixFrame(x, old, n, n + c.d);
    return x;
}

// A sound with every kind of word, and loud enough to clip with large feedback.
Words busySound(size_t words) {
    // The values run from -30000 to 30000, so even moderate feedback can push a sum past 16 bits.
    // As in the cancel test above, the negative ones come from a size_t that wraps and is cast
    // back.
    Words w(words);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<int16_t>((i * 7919) % 60001 - 30000);
    return w;
}

// The range 0 to -1 is an empty one, so words cached under the old size are not taken as valid;
// one word is then read through the cache with the new size.
void setCacheSize(TestDocument &d, uint16_t size) {
    d->cacheSize = size;
    d->cacheStart = 0;
    d->cacheEnd = -1;
    ReadSampleWord(d.get(), 0, 0, 1);
}

// The worked click trains at 11025 Hz (d = 1102): one echo, or echoes of echoes every d frames
// to the end of the grown sound, clipped at full scale.
TEST_F(FxModule, DelayClickTrainsGrowTheSoundAndUndo) {
    // 0.1 x 11025 is 1102.5, cut to 1102. The echoes fall at 100 + 1102k; the one at 4508 would
    // lie past the last frame, 4101, so the train ends at 3406.
    struct Case {
        int feedback;
        bool multiple;
        std::vector<std::pair<int32_t, int16_t>> clicks; // every non-zero frame afterwards
    } cases[] = {
        {50, false, {{100, 10000}, {1202, 5000}}},
        {50, true, {{100, 10000}, {1202, 5000}, {2304, 2500}, {3406, 1250}}},
        {200, true, {{100, 10000}, {1202, 20000}, {2304, 32767}, {3406, 32767}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.feedback) + (c.multiple ? " multiple" : " single"));
        Words in(3000, 0);
        in[100] = 10000;
        TestDocument d(dir.path(), 1, in);
        d->rate = 11025;
        select(d, 100, 2999);
        Modals dialog({delayStep(QStringLiteral("0.1"), c.feedback, c.multiple)});
        ASSERT_EQ(run("DelaySample", d), 0);
        ASSERT_EQ(dialog.titles.value(0), QStringLiteral("Delay/Echo"));
        // The last selected frame, 2999, echoes at 4101, so the sound needs 4102 frames.
        EXPECT_EQ(d->sampleWords, 3000u + 1102u);
        EXPECT_EQ(d->frames, 4102u);
        Words expected(4102, 0);
        for (auto [at, value] : c.clicks)
            expected[at] = value;
        EXPECT_EQ(d.words(), expected);
        // The selection grows to take in the echoes and the cursor goes just behind it.
        EXPECT_EQ(d->selStart, 100);
        EXPECT_EQ(d->selEnd, 4101);
        EXPECT_EQ(d->cursorPos, 4102);
        EXPECT_EQ(d->positionsChanged, 1);
        EXPECT_EQ(d->modified, 1);
        EXPECT_STREQ(d->undoText, "&Undo Delay\tCtrl+Z");
        ASSERT_EQ(undo(d), 0);
        EXPECT_EQ(d->sampleWords, 3000u);
        EXPECT_EQ(d.words(), in);
    }
}

// Every path (word by word through the cache, blocks shorter than the delay, whole buffers;
// forwards and backwards; stereo channels; growth at either end or none) against the loops
// above, and undo back to the exact sound. A small cache makes short sounds take each path.
TEST_F(FxModule, EchoPathsAgreeWithTheDefinitionAndUndoExactly) {
    // The columns follow EchoCase. The delay is compared with the cache size, so the same code
    // path is reached with a few hundred frames that would otherwise need a long sound.
    const EchoCase cases[] = {
        // after the sound: small delay (cache), delay below one buffer, delay above one buffer
        {false, true, 2, 2, 700, 40, 699, 25, 60, 256},   {false, true, 2, 2, 700, 40, 699, 50, 60, 256},
        {false, true, 2, 1, 700, 40, 500, 100, 150, 256}, {false, true, 1, 0, 700, 3, 600, 100, 90, 256},
        {false, true, 1, 0, 900, 0, 899, 25, 50, 32768},  {false, false, 2, 0, 700, 40, 699, 25, 100, 256},
        {false, false, 1, 0, 700, 10, 300, 100, 200, 256},
        // before the sound: with room made at the start and without
        {true, false, 2, 2, 700, 10, 699, 25, 60, 256},   {true, false, 2, 2, 700, 60, 650, 50, 60, 256},
        {true, false, 1, 0, 700, 150, 699, 100, 80, 256}, {true, true, 2, 2, 700, 10, 600, 50, 70, 256},
        {true, true, 2, 0, 700, 300, 699, 100, 200, 256}, {true, true, 1, 0, 900, 30, 899, 25, 50, 32768},
    };
    for (const EchoCase &c : cases) {
        SCOPED_TRACE(std::string(c.before ? "pre " : "") + (c.multiple ? "multi" : "single") + " channels " +
                     std::to_string(c.channels) + "/" + std::to_string(c.channel) + " d " + std::to_string(c.d) +
                     " cache " + std::to_string(c.cacheSize));
        const Words in = busySound(static_cast<size_t>(c.frames) * c.channels);
        TestDocument d(dir.path(), static_cast<uint16_t>(c.channels), in);
        setCacheSize(d, c.cacheSize);
        d->rate = 100; // d = 100 x seconds exactly
        select(d, c.selStart, c.selEnd, c.channel);
        // The dialog wants seconds, so the delay is converted back: 25 frames are typed as 0.25.
        Modals dialog({delayStep(QString::number(c.d / 100.0), c.fb, c.multiple)});
        ASSERT_EQ(run(c.before ? "PreDelaySample" : "DelaySample", d), 0);
        const Words expected = echoModel(c, in);
        // The length is checked apart from the words, so a failure tells wrong growth from wrong
        // mixing.
        EXPECT_EQ(d->sampleWords, expected.size());
        EXPECT_TRUE(d.words() == expected);
        ASSERT_EQ(undo(d), 0);
        EXPECT_EQ(d->sampleWords, in.size());
        EXPECT_TRUE(d.words() == in);
    }
}

TEST_F(FxModule, PreDelayMakesRoomAtTheStartAndUndoRemovesIt) {
    Words in(2000, 0);
    in[100] = 10000;
    for (bool multiple : {false, true}) {
        SCOPED_TRACE(multiple ? "multiple" : "single");
        TestDocument d(dir.path(), 1, in);
        d->rate = 11025; // d = 1102: 1002 frames more than there are before the selection
        d->cursorPos = 100;
        select(d, 100, 1999);
        Modals dialog({delayStep(QStringLiteral("0.1"), 50, multiple)});
        ASSERT_EQ(run("PreDelaySample", d), 0);
        ASSERT_EQ(dialog.titles.value(0), QStringLiteral("PreDelay/PreEcho"));
        EXPECT_EQ(d->sampleWords, 3002u);
        // Both modes expect the same words, because a second echo of the click would have to land
        // 1102 frames before frame 0.
        Words expected(3002, 0);
        expected[0] = 5000; // the pre-echo d frames before the click, which moved by 1002
        expected[1102] = 10000;
        EXPECT_EQ(d.words(), expected);
        // The single echo keeps the selection on the same sound; the multiple one takes in the echo.
        EXPECT_EQ(d->selStart, multiple ? 0 : 1102);
        EXPECT_EQ(d->selEnd, 3001);
        EXPECT_EQ(d->cursorPos, multiple ? 3002 : 1102);
        EXPECT_STREQ(d->undoText, "&Undo PreDelay\tCtrl+Z");
        ASSERT_EQ(undo(d), 0);
        EXPECT_EQ(d->sampleWords, 2000u);
        EXPECT_EQ(d.words(), in);
    }
}

// 8 ms at 22050 are 176.4 frames, cut to 176. The flange is a recursive echo that stays within the
// selection, so neither the length nor the end of the selection changes.
TEST_F(FxModule, FlangeEchoesEveryEightMillisecondsInsideTheSelection) {
    Words in(1000, 0);
    in[0] = 10000;
    TestDocument d(dir.path(), 1, in);
    d->rate = 22050; // d = 176
    select(d, 0, 999);
    // A type clicked in a cancelled dialog stays chosen; its feedback comes only with OK.
    Modals cancelled({[](QWidget *w) {
        w->findChild<QRadioButton *>(QStringLiteral("105"))->click();
        click(w, "2");
    }});
    EXPECT_EQ(run("FlangeSample", d), -1);
    Modals light({[](QWidget *w) {
        // The button clicked in the cancelled dialog must be checked when the next one opens.
        // Light is then chosen and OK sets the feedback to 70 percent.
        EXPECT_TRUE(w->findChild<QRadioButton *>(QStringLiteral("105"))->isChecked());
        w->findChild<QRadioButton *>(QStringLiteral("103"))->click();
        click(w, "1");
    }});
    ASSERT_EQ(run("FlangeSample", d), 0);
    Words expected(1000, 0);
    // The model multiplies the previous value again and truncates at each step: 2401 x 70 / 100 =
    // 1680.7 becomes 1680. Six values fit, the last at frame 880.
    int16_t v = 10000;
    for (int at = 0; at < 1000; at += 176, v = static_cast<int16_t>(v * 70 / 100))
        expected[at] = v; // 10000, 7000, 4900, 3430, 2401, 1680
    EXPECT_EQ(d.words(), expected);
    EXPECT_EQ(d->sampleWords, 1000u);
    EXPECT_EQ(d->selEnd, 999);
    EXPECT_EQ(d->cursorPos, 1000);
    EXPECT_STREQ(d->undoText, "&Undo Flange\tCtrl+Z");
    ASSERT_EQ(undo(d), 0);
    EXPECT_EQ(d.words(), in);
}

TEST_F(FxModule, DelayDialogRefusesBadTimesAndZeroDoesNothing) {
    TestDocument d(dir.path(), 1, {1, 2, 3});
    d->rate = 11025;
    select(d, 0, 2);
    // Three refusals take two steps each, and the seventh types 0. The dialog accepts a delay of
    // 0, but the effect then returns -1 and leaves the document unmodified.
    Modals script({setEdit(200, "5.00001"), pressOk(), setEdit(200, "-1"), pressOk(), setEdit(200, "1x"), pressOk(),
                   setEdit(200, "0")});
    EXPECT_EQ(run("DelaySample", d), -1);
    ASSERT_EQ(script.seen(), 7);
    EXPECT_TRUE(script.texts[1].contains("Delay can't be greater than 5.0 Seconds."));
    EXPECT_TRUE(script.texts[3].contains("Positive delay times only please!"));
    EXPECT_TRUE(script.texts[5].contains("Illegal character in number."));
    EXPECT_EQ(d.words(), (Words{1, 2, 3}));
    EXPECT_EQ(d->modified, 0);

    // The check box keeps its click through Cancel; 5.0 itself is accepted.
    bool before = false;
    Modals cancel({[&](QWidget *w) {
        auto *box = w->findChild<QCheckBox *>(QStringLiteral("202"));
        before = box->isChecked();
        box->click();
        click(w, "2");
    }});
    EXPECT_EQ(run("PreDelaySample", d), -1);
    Modals again({[&](QWidget *w) {
        EXPECT_NE(w->findChild<QCheckBox *>(QStringLiteral("202"))->isChecked(), before);
        setEdit(200, "5.0")(w);
    }});
    // The selection starts at frame 0, so the whole delay of 5 x 11025 = 55125 frames has to be
    // added in front.
    EXPECT_EQ(run("PreDelaySample", d), 0);
    EXPECT_EQ(d->sampleWords, 3u + 55125u);
}

TEST_F(FxModule, ResampleHalvesOrDoublesTheWholeSoundAndUndoes) {
    // The words show the truncation toward zero: (-3 - 4) / 2 gives -3, and halfway from -10 to
    // -21 is -10 - 5 = -15. From -32768 to 32767 the difference is 65535, and its half, 32767,
    // leads to -1.
    struct Case {
        const char *entry;
        int channels;
        Words in, out;
    } cases[] = {
        {"DownSample", 1, {100, 200, -3, -4}, {150, -3}},
        {"DownSample", 1, {100, 200, 7}, {150}},                // the last odd word is dropped
        {"DownSample", 2, {1, 2, 3, 4, 5, 6}, {2, 3}},          // and an odd last frame, whole
        {"UpSample", 1, {100, 200}, {100, 100, 150, 200}},
        {"UpSample", 1, {-32768, 32767}, {-32768, -32768, -1, 32767}},
        {"UpSample", 2, {10, -10, 20, -21}, {10, -10, 10, -10, 15, -15, 20, -21}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        TestDocument d(dir.path(), static_cast<uint16_t>(c.channels), c.in);
        d->contentState = ORVEL_CONTENT_LOADED;
        d->viewStart = 1;
        // Only frame 0 is selected, yet the whole sound must be converted. Afterwards the
        // selection is cleared to -1 and the view goes back to the start, since the old frame
        // numbers no longer fit.
        select(d, 0, 0);
        ASSERT_EQ(run(c.entry, d), 0);
        EXPECT_EQ(d.words(), c.out);
        EXPECT_EQ(d->frames, c.out.size() / c.channels);
        EXPECT_EQ(d->rate, 22050u);
        EXPECT_EQ(d->selStart, -1);
        EXPECT_EQ(d->selEnd, -1);
        EXPECT_EQ(d->viewStart, 0);
        EXPECT_EQ(d->needsRelayout, 1);
        EXPECT_EQ(d->positionsChanged, 1);
        ASSERT_EQ(undo(d), 0);
        EXPECT_EQ(d.words(), c.in);
    }
    // An empty sound has nothing to resample: -1, and the document stays unmodified.
    TestDocument empty(dir.path(), 1, {});
    EXPECT_EQ(run("DownSample", empty), -1);
    EXPECT_EQ(empty->modified, 0);
}

// Over many blocks the block edges must not show: the whole result equals the arithmetic done on
// the whole sound at once.
TEST_F(FxModule, ResampleAcrossBlocks) {
    const Words in = busySound(2 * 30001);
    // 30001 stereo frames make 15000 averaged ones, 30000 words, with the odd last frame dropped;
    // doubled they make 60002 frames, or 4 x 30001 words.
    Words down(30000), up(4 * 30001);
    // Output word i belongs to frame i / 2 and channel i % 2. Its two sources are that channel's
    // words in input frames 2(i / 2) and the next one, which start at words 4(i / 2) and 4(i / 2)
    // + 2.
    for (size_t i = 0; i < down.size(); ++i)
        down[i] = static_cast<int16_t>((in[4 * (i / 2) + i % 2] + in[4 * (i / 2) + 2 + i % 2]) / 2);
    for (size_t f = 0; f < 30001; ++f)
        for (int k = 0; k < 2; ++k) {
            // The first frame has no predecessor and uses itself, so it appears twice in the
            // output.
            const int p = in[2 * (f ? f - 1 : 0) + k], g = in[2 * f + k];
            up[4 * f + k] = static_cast<int16_t>(p + (g - p) / 2);
            up[4 * f + 2 + k] = static_cast<int16_t>(g);
        }
    for (uint16_t cache : {uint16_t{256}, uint16_t{32768}}) {
        TestDocument d(dir.path(), 2, in);
        d->contentState = ORVEL_CONTENT_LOADED;
        setCacheSize(d, cache);
        ASSERT_EQ(run("DownSample", d), 0);
        EXPECT_TRUE(d.words() == down);
        // The halved sound is replaced by the original, so Up starts from the same input as Down
        // did.
        d.setWords(in);
        ASSERT_EQ(run("UpSample", d), 0);
        EXPECT_TRUE(d.words() == up);
        ASSERT_EQ(undo(d), 0);
        EXPECT_TRUE(d.words() == in);
    }
}

// Cancel in the middle of the work: the journal puts back every word and the length.
TEST_F(FxModule, CancelledEchoesAndResamplingPutTheSoundBack) {
    // The pre-echo cases differ in whether the sound grows at the front: 2 seconds are 22050
    // frames, more than the 3000 before the selection, while 0.1 second is 1102 and fits.
    struct Case {
        const char *entry;
        std::vector<Modals::Step> dialog;
        uint32_t rate;
    } cases[] = {
        {"DelaySample", {delayStep(QStringLiteral("1"), 50, false)}, 11025},
        {"DelaySample", {delayStep(QStringLiteral("0.1"), 50, true)}, 11025},  // through the cache
        {"DelaySample", {delayStep(QStringLiteral("1"), 50, true)}, 11025},    // in blocks
        {"PreDelaySample", {delayStep(QStringLiteral("2"), 50, true)}, 11025}, // after making room
        {"PreDelaySample", {delayStep(QStringLiteral("0.1"), 50, false)}, 11025},
        {"FlangeSample", {[](QWidget *w) { click(w, "1"); }}, 44100},
        {"DownSample", {}, 11025},
        {"UpSample", {}, 11025},
    };
    const Words in = busySound(200000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        int total = 0;
        for (int pass = 0; pass < 2; ++pass) {
            // The first pass counts the dialog's turns, the second cancels two turns before the end.
            ProgressWatch cancel(pass == 0 ? 0 : total - 2);
            // A new document for each pass, because the uncancelled first pass has changed its
            // own.
            TestDocument d(dir.path(), 2, in);
            d->rate = c.rate;
            d->contentState = ORVEL_CONTENT_LOADED;
            select(d, 3000, 99999);
            Modals dialog(c.dialog);
            const int16_t r = run(c.entry, d);
            if (pass == 0) {
                ASSERT_EQ(r, 0);
                total = cancel.yields;
                // The second pass cancels at total - 2, so the count must be large enough for that
                // turn to exist and to fall late in the run.
                ASSERT_GT(total, 20);
                continue;
            }
            EXPECT_EQ(r, -1);
            // The length is compared as well as the words, since some of these effects have
            // already grown or shrunk the sound when Cancel comes.
            EXPECT_EQ(d->sampleWords, in.size());
            EXPECT_EQ(d->frames, in.size() / 2);
            EXPECT_TRUE(d.words() == in);
            EXPECT_STREQ(d->undoText, "Can't &Undo");
        }
    }
}
} // namespace
} // namespace orvel::test

// The dialogs are real widgets, so a QApplication must exist before the first test. It is made
// first and takes the arguments meant for Qt out of argv before GoogleTest reads the rest.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
