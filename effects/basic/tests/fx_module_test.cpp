// ORVELFX loaded as the editor loads it, its effects run on small documents: the words each
// effect leaves, the flags it sets, its undo data word for word, Shift, Cancel and its messages.
#include <gtest/gtest.h>

#include <QApplication>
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
#include "test_document.h"
#include "ui_hooks.h"

namespace orvel::test {
namespace {

class FxModule : public EffectModuleTest {
protected:
    static void SetUpTestSuite() { loadSuite("orvelfx.dll"); }
};

TEST_F(FxModule, DescriptorHasTwentyEntriesInMenuOrder) {
    EXPECT_EQ(std::string(descriptor->signature, 4), "ORVX");
    EXPECT_STREQ(descriptor->description, "Brantel 16 Bit Stereo Effects Library -- Version 2.14");
    ASSERT_EQ(descriptor->entryCount, 20);
    EXPECT_STREQ(descriptor->entries[0].procName, "DCOffsetSample");
    EXPECT_STREQ(descriptor->entries[17].subItemName, "Normalize");
    EXPECT_STREQ(descriptor->entries[19].menuName, "Help");
    EXPECT_NE(descriptor->hInstance, 0u);
    char text[80] = {};
    EXPECT_GT(ORVELLOADSTRING(descriptor->hInstance, 5014, text, sizeof text), 0);
    EXPECT_STREQ(text, "Maximizes volume without clipping.");
}

// Family 1: one operation over the selection and channel; only the selected words change.
TEST_F(FxModule, PointEffectsChangeOnlyTheSelectedWords) {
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
    for (Case &c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " channel " + std::to_string(c.channel));
        TestDocument d(dir.path(), 2, c.in);
        select(d, 1, 2, c.channel);
        Modals modals(c.dialog);
        ASSERT_EQ(run(c.entry, d), 0);
        EXPECT_EQ(modals.seen(), static_cast<int>(c.dialog.size()));
        EXPECT_EQ(d.words(), c.out);
        EXPECT_EQ(d->modified, 1);
        EXPECT_EQ(d->needsRepaint, 1);
        EXPECT_EQ(d->positionsChanged, 0);
        EXPECT_EQ(d->selStart, 1);
        ASSERT_EQ(undo(d), 0);
        EXPECT_EQ(d.words(), c.in) << "undo restores word for word";
    }
}

TEST_F(FxModule, NormalizeBringsThePeakJustBelowFullScaleAndUndoes) {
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
    TestDocument d(dir.path(), 2, {10, 3000, -5, 3000, 2, 3000});
    select(d, 0, 2, 0); // the left channel alone, whose peak is 10
    ASSERT_EQ(run("Normalize", d), 0);
    EXPECT_EQ(d.words(), (Words{29789, 3000, -14894, 3000, 5957, 3000}));
}

TEST_F(FxModule, FadesFollowTheirRamps) {
    TestDocument in(dir.path(), 1, Words(10, 1000));
    select(in, 0, 9);
    ASSERT_EQ(run("FadeInSample", in), 0);
    EXPECT_EQ(in.words(), (Words{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));

    TestDocument out(dir.path(), 1, Words(2000, 10000));
    select(out, 0, 1999);
    ASSERT_EQ(run("FadeOutSample", out), 0);
    const Words w = out.words();
    EXPECT_EQ(w[1], 10000 * 1023 / 1024);
    EXPECT_TRUE(std::all_of(w.begin() + 1024, w.end(), [](int16_t x) { return x == 0; }));
    ASSERT_EQ(undo(out), 0);
    EXPECT_EQ(out.words(), Words(2000, 10000));

    // Custom 50 to 50: the levels are kept as the bars move, Cancel or not.
    TestDocument custom(dir.path(), 1, Words(1024, 1000));
    select(custom, 0, 1023);
    {
        Modals cancel({[](QWidget *w) {
            setBar(405, 50, false)(w);
            setBar(406, 50, false)(w);
            click(w, "2");
        }});
        EXPECT_EQ(run("FadeCustom", custom), -1);
    }
    EXPECT_EQ(custom.words(), Words(1024, 1000));
    ASSERT_EQ(run("FadeCustom", custom, true), 0);
    EXPECT_EQ(custom.words(), Words(1024, 500));
}

TEST_F(FxModule, PansMixAndMoveStereoAndRefuseMono) {
    TestDocument d(dir.path(), 2, {1000, 3000, 1000, 3000, 1000, 3000});
    select(d, 0, 2, 0); // the channel choice is ignored
    ASSERT_EQ(run("LinearPanLeftToRight", d), 0);
    EXPECT_EQ(d.words()[0], 2000);
    EXPECT_EQ(d.words()[1], 0);
    EXPECT_STREQ(d->undoText, "&Undo Pan\tCtrl+Z");

    TestDocument mono(dir.path(), 1, {1, 2, 3});
    select(mono, 0, 2);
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
    EXPECT_EQ(d.words(), (Words{1000, 500, 750, 875, 937}));
}

// Both methods of Reverse: a selection that fits the cache, and one over many blocks.
TEST_F(FxModule, ReverseMatchesAPlainReversalAndUndoes) {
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
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<int16_t>(i % 30011);
        Words expected = in;
        for (int ch = 0; ch < c.channels; ++ch) {
            if (c.channels == 2 && c.channel != 2 && c.channel != ch)
                continue;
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
    EXPECT_EQ(getPrivateProfileString("orvelfx.dll", "Silence", "", "qssound.ini"), "1.5000");
    ASSERT_EQ(undo(d), 0);
    EXPECT_EQ(d.words(), (Words{1, 2, 3, 4}));

    TestDocument tiny(dir.path(), 1, {7});
    tiny->rate = 11025;
    Modals small({setEdit(200, "0.00001")});
    const std::string journal = tiny->undoText;
    ASSERT_EQ(run("InsertSilence", tiny), 0);
    EXPECT_EQ(tiny.words(), (Words{7}));
    EXPECT_EQ(tiny->modified, 0);
}

TEST_F(FxModule, InsertSilenceIntoAnEmptyDocumentGivesItData) {
    TestDocument d(dir.path(), 1, {});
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
    Modals dialog({setBar(101, 50)}); // 150 %
    ASSERT_EQ(run("VolumeSample", d), 0);
    EXPECT_EQ(d.words(), (Words{150, 150}));
    ASSERT_EQ(run("VolumeSample", d, true), 0);
    EXPECT_EQ(dialog.seen(), 1);
    EXPECT_EQ(d.words(), (Words{225, 225}));
    // The setting survives a restart of the editor.
    EXPECT_EQ(getPrivateProfileString("orvelfx.dll", "Volume", "", "qssound.ini"), "150");
    writePrivateProfileString("orvelfx.dll", "Volume", std::string("80"), "qssound.ini");
    handler(EVT_INIT, nullptr, 0, 0);
    ASSERT_EQ(run("VolumeSample", d, true), 0);
    EXPECT_EQ(d.words(), (Words{180, 180}));
}

TEST_F(FxModule, DialogsRefuseBadNumbersAndStayOpen) {
    TestDocument d(dir.path(), 1, {100, 100});
    select(d, 0, 1);
    Modals script({setEdit(403, "12x"), pressOk(), setEdit(403, "40000"), pressOk(), setEdit(403, "-1,000")});
    ASSERT_EQ(run("DCOffsetSample", d), 0);
    ASSERT_EQ(script.seen(), 5);
    EXPECT_TRUE(script.texts[1].contains("Illegal character in number."));
    EXPECT_TRUE(script.texts[3].contains("Value must be between -32768 and 32767."));
    EXPECT_EQ(d.words(), (Words{-900, -900}));

    Modals silence({setEdit(200, "-1"), pressOk(), setEdit(200, "601"), pressOk(), [](QWidget *w) { click(w, "2"); }});
    EXPECT_EQ(run("InsertSilence", d), -1);
    ASSERT_EQ(silence.seen(), 5);
    EXPECT_TRUE(silence.texts[1].contains("Positive Lengths only please!"));
    EXPECT_TRUE(silence.texts[3].contains("Maximum Silence length is 600 Seconds"));
}

TEST_F(FxModule, NoRecordOrNoSelectionChangesNothing) {
    EXPECT_EQ(entry("ReverseSample")(nullptr), -1);
    TestDocument d(dir.path(), 1, {1, 2});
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

// Cancel in the middle of the work (or of saving the undo data) leaves the sound as it was.
TEST_F(FxModule, CancelPutsTheSoundBack) {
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
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<int16_t>((i * 7) % 20000 - 10000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        TestDocument d(dir.path(), 2, in);
        select(d, 10, 99000);
        static int yields, cancelAt;
        yields = 0;
        cancelAt = c.cancelAtYield;
        static support::UiHooks saved;
        saved = support::uiHooks();
        support::uiHooks().progressYield = [](ProgressRecord *r) -> int16_t {
            if (++yields == cancelAt)
                return 0;
            return saved.progressYield(r);
        };
        const int16_t r = run(c.entry, d);
        support::uiHooks() = saved;
        EXPECT_EQ(r, -1);
        EXPECT_GE(yields, cancelAt);
        EXPECT_TRUE(d.words() == in);
        EXPECT_STREQ(d->undoText, c.undoText);
    }
}

} // namespace
} // namespace orvel::test

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
