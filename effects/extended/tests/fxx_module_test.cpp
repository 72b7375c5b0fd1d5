// ORVELFXX loaded as the editor loads it: the graphic fade and pan drawn on the envelope of their
// dialogs, the noise gate and its dialog, their undo data word for word (also after a cancel in
// the middle), their messages, and what happens without the envelope control library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>

#include <algorithm>
#include <filesystem>

#include "effects/basic/tests/module_test_support.h"
#include "controls/envelope/shapectl.h"
#include "platform/gui/window_message.h"

namespace orvel::test {
namespace {

class FxxModule : public EffectModuleTest {
protected:
    static void SetUpTestSuite() { loadSuite("orvelfxx.dll"); }
};

void mouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, QPoint pos) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Adds a point halfway along the flat line and drags it to the top of the graph, then OK.
Modals::Step peakInTheMiddle() {
    return [](QWidget *dialog) {
        QWidget *graph = dialog->findChild<QWidget *>(QStringLiteral("407"));
        const QPoint middle(graph->width() / 2, graph->height() / 2);
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                          QEvent::MouseButtonRelease})
            mouse(graph, type, Qt::LeftButton, middle);
        mouse(graph, QEvent::MouseButtonPress, Qt::LeftButton, middle);
        mouse(graph, QEvent::MouseMove, Qt::LeftButton, QPoint(middle.x(), 0));
        mouse(graph, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(middle.x(), 0));
        click(dialog, "1");
    };
}

Modals::Step halfVolume(bool on) {
    return [on](QWidget *dialog) {
        dialog->findChild<QCheckBox *>(QStringLiteral("101"))->setChecked(on);
        click(dialog, "1");
    };
}

// The noise gate dialog filled in: times in milliseconds and the threshold on the bar.
Modals::Step gateSettings(const QString &attack, const QString &release, int threshold) {
    return [=](QWidget *dialog) {
        setBar(106, threshold, false)(dialog);
        setEdit(105, release, false)(dialog);
        setEdit(103, attack)(dialog);
    };
}

// Level of each word relative to the original, in percent.
std::vector<double> levels(const Words &out, const Words &in) {
    std::vector<double> l;
    for (size_t i = 0; i < out.size(); ++i)
        l.push_back(100.0 * out[i] / in[i]);
    return l;
}

TEST_F(FxxModule, DescriptorHasItsThreeEntries) {
    EXPECT_EQ(std::string(descriptor->signature, 4), "ORVX");
    EXPECT_STREQ(descriptor->description, "Brantel Extended Sample Effects Library -- Version 1.01");
    ASSERT_EQ(descriptor->entryCount, 3);
    const char *items[3][3] = {{"CustomPan", "Pan", "Graphic..."}, {"CustomFade", "Fade", "Graphic..."},
                               {"NoiseGate", "Noise Gate...", nullptr}};
    for (int i = 0; i < 3; ++i) {
        const SModEntry &e = descriptor->entries[i];
        EXPECT_STREQ(e.procName, items[i][0]);
        EXPECT_STREQ(e.menuName, "Effects");
        EXPECT_STREQ(e.itemName, items[i][1]);
        EXPECT_EQ(e.subItemName == nullptr, items[i][2] == nullptr);
        EXPECT_NE(mod->symbol(e.procName), nullptr);
    }
    EXPECT_NE(mod->symbol("DoHelp"), nullptr);
    char text[80] = {};
    EXPECT_GT(ORVELLOADSTRING(descriptor->hInstance, 5003, text, sizeof text), 0);
    EXPECT_STREQ(text, "Apply a noise gate to the sample.");
}

TEST_F(FxxModule, TheInitialFlatEnvelopeFadesToHalfAndUndoes) {
    const Words in = ramp(4000, 1000, 3); // 1000 .. 12997, mono
    TestDocument d(dir.path(), 1, in);
    select(d, 0, 3999);
    Modals dialog({pressOk()});
    ASSERT_EQ(run("CustomFade", d), 0);
    ASSERT_EQ(dialog.seen(), 1);
    EXPECT_EQ(dialog.titles[0], "Graphic Fade");
    for (double l : levels(d.words(), in))
        ASSERT_NEAR(l, 50.0, 1.0);
    EXPECT_EQ(d->modified, 1);
    EXPECT_EQ(d->needsRepaint, 1);
    EXPECT_STREQ(d->undoText, "&Undo Fade\tCtrl+Z");
    ASSERT_EQ(undo(d), 0);
    EXPECT_EQ(d.words(), in);
}

TEST_F(FxxModule, APeakInTheMiddleGivesTwoSectionsRisingToFullAndFalling) {
    const Words in(2 * 3000, 10000); // stereo
    TestDocument d(dir.path(), 2, in);
    select(d, 0, 2999, 1); // the right channel only
    Modals dialog({peakInTheMiddle()});
    ProgressWatch watch;
    ASSERT_EQ(run("CustomFade", d), 0);
    EXPECT_EQ(watch.lines, (std::vector<std::string>{"Section 1", "Section 2"}));
    const Words w = d.words();
    std::vector<int16_t> right;
    for (size_t f = 0; f < 3000; ++f) {
        ASSERT_EQ(w[2 * f], 10000) << "the left channel is not selected";
        right.push_back(w[2 * f + 1]);
    }
    EXPECT_NEAR(right.front(), 5000, 100);
    EXPECT_NEAR(right[1500], 10000, 100);
    EXPECT_NEAR(right.back(), 5000, 150);
    EXPECT_TRUE(std::is_sorted(right.begin(), right.begin() + 1400));
    EXPECT_TRUE(std::is_sorted(right.rbegin(), right.rbegin() + 1400));
    ASSERT_EQ(undo(d), 0);
    EXPECT_EQ(d.words(), in);
}

TEST_F(FxxModule, AOneFrameSelectionIsFadedAndPanned) {
    TestDocument d(dir.path(), 2, {1000, 3000, 1000, 3000, 1000, 3000});
    select(d, 1, 1);
    Modals fade({pressOk()});
    ASSERT_EQ(run("CustomFade", d), 0);
    Modals pan({halfVolume(true)});
    ASSERT_EQ(run("CustomPan", d), 0);
    const Words w = d.words();
    EXPECT_EQ((Words{w[0], w[1], w[4], w[5]}), (Words{1000, 3000, 1000, 3000}));
    EXPECT_NEAR(w[2], 500, 2); // half of (500 + 1500) / 2
    EXPECT_NEAR(w[3], 500, 2);
}

// Half Volume halves the mix before the gains; at the middle each side gets half of it. (Over
// fewer than 1024 frames the ramp has fewer steps, and half a level is only approached.)
TEST_F(FxxModule, PanAtTheMiddleSendsHalfTheMixToEachSide) {
    const Words frames = {1000, 3000, -2000, 600, 32767, 32767, 40, -40};
    Words in;
    for (int i = 0; i < 300; ++i)
        in.insert(in.end(), frames.begin(), frames.end());
    struct Case {
        bool half;
        int divisor;
    } cases[] = {{true, 4}, {false, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.half);
        TestDocument d(dir.path(), 2, in);
        select(d, 0, 1199, 0); // the channel choice is ignored
        Modals dialog({halfVolume(c.half)});
        ASSERT_EQ(run("CustomPan", d), 0);
        EXPECT_EQ(dialog.titles[0], "Graphic Pan");
        const Words w = d.words();
        for (size_t f = 0; f < 1200; ++f) {
            const double expected = (in[2 * f] + in[2 * f + 1]) / static_cast<double>(c.divisor);
            ASSERT_NEAR(w[2 * f], expected, 1) << f;
            ASSERT_EQ(w[2 * f + 1], w[2 * f]) << f;
        }
        EXPECT_STREQ(d->undoText, "&Undo Pan\tCtrl+Z");
        ASSERT_EQ(undo(d), 0);
        EXPECT_EQ(d.words(), in);
    }
    // The check box shows the setting last confirmed.
    TestDocument d(dir.path(), 2, in);
    select(d, 0, 0);
    bool shown = true;
    Modals look({[&shown](QWidget *w) {
        shown = w->findChild<QCheckBox *>(QStringLiteral("101"))->isChecked();
        click(w, "2");
    }});
    EXPECT_EQ(run("CustomPan", d), -1);
    EXPECT_FALSE(shown);
    EXPECT_EQ(d.words(), in);
}

TEST_F(FxxModule, RefusalsChangeNothing) {
    EXPECT_EQ(entry("CustomFade")(nullptr), -1);
    EXPECT_EQ(entry("NoiseGate")(nullptr), -1);

    TestDocument mono(dir.path(), 1, {1, 2, 3});
    Modals box({pressOk()});
    EXPECT_EQ(run("CustomPan", mono), -1); // refused before the selection is looked at
    ASSERT_EQ(box.seen(), 1);
    EXPECT_EQ(box.titles[0], "Extended Effects");
    EXPECT_TRUE(box.texts[0].contains("Only Stereo files can be panned."));

    TestDocument none(dir.path(), 2, {1, 2, 3, 4});
    none->contentState = 2;
    Modals select({pressOk(), pressOk()});
    EXPECT_EQ(run("CustomFade", none), -1);
    EXPECT_EQ(run("NoiseGate", none), -1);
    ASSERT_EQ(select.seen(), 2);
    EXPECT_TRUE(select.texts[1].contains("Select an area to perform the effect."));

    // An empty document: no message at all.
    TestDocument empty(dir.path(), 1, {});
    this->select(empty, 0, 0);
    {
        Modals nothing({pressOk()});
        EXPECT_EQ(run("NoiseGate", empty), -1);
        EXPECT_EQ(nothing.seen(), 0);
    }

    // Cancel in a dialog.
    TestDocument d(dir.path(), 1, {100, 100});
    d->contentState = 2;
    this->select(d, 0, 1);
    Modals cancel({[](QWidget *w) { click(w, "2"); }, [](QWidget *w) { click(w, "2"); }});
    EXPECT_EQ(run("CustomFade", d), -1);
    EXPECT_EQ(run("NoiseGate", d), -1);
    EXPECT_EQ(d.words(), (Words{100, 100}));
    for (TestDocument *doc : {&mono, &none, &empty, &d})
        EXPECT_EQ((*doc)->modified, 0);
}

TEST_F(FxxModule, NoiseGateMutesTheQuietStretchOfTheWorkedExample) {
    // At 1000 Hz, 3 ms of attack and 2 ms of release are 3 and 2 frames.
    const Words in = {5000, 100, 100, 100, 100, 5000, 100, 100};
    TestDocument d(dir.path(), 1, in);
    d->rate = 1000;
    d->contentState = 2;
    select(d, 0, 7);
    Modals dialog({gateSettings("3", "2", 2000)});
    ASSERT_EQ(run("NoiseGate", d), 0);
    EXPECT_EQ(dialog.titles[0], "Noise Gate");
    EXPECT_EQ(d.words(), (Words{5000, 100, 100, 0, 0, 0, 100, 100}));
    EXPECT_EQ(d->positionsChanged, 1);
    EXPECT_STREQ(d->undoText, "&Undo Noise Gate\tCtrl+Z");
    ASSERT_EQ(undo(d), 0);
    EXPECT_EQ(d.words(), in);

    // The dialog shows what was confirmed last.
    QStringList shown;
    Modals look({[&shown](QWidget *w) {
        for (int id : {103, 105})
            shown << w->findChild<QLineEdit *>(QString::number(id))->text().trimmed();
        shown << w->findChild<QLabel *>(QStringLiteral("108"))->text();
        click(w, "2");
    }});
    EXPECT_EQ(run("NoiseGate", d), -1);
    EXPECT_EQ(shown, (QStringList{"3.00", "2.00", "2000"}));
}

TEST_F(FxxModule, NoiseGateDialogRefusesBadTimesAndStaysOpen) {
    TestDocument d(dir.path(), 1, {100, 100, 100});
    d->rate = 1000;
    d->contentState = 2;
    select(d, 0, 2);
    const char *messages[] = {
        "Illegal character in attack.", "Positive attack times only please!", "Attack can't be greater than 1000.0 milliseconds.",
        "Illegal character in release.", "Positive release times only please!", "Release can't be greater than 1000.0 milliseconds.",
    };
    Modals script({
        gateSettings("1x", "0", 500), pressOk(), gateSettings("-1", "0", 500), pressOk(),
        gateSettings("1000.5", "0", 500), pressOk(),
        // From here the attack of 0 is accepted (so it mutes at once) and kept while the release
        // is refused.
        gateSettings("0", "y", 500), pressOk(), gateSettings("0", "-2", 500), pressOk(), gateSettings("0", "1001", 500),
        pressOk(), [](QWidget *w) { click(w, "2"); },
    });
    EXPECT_EQ(run("NoiseGate", d), -1);
    ASSERT_EQ(script.seen(), 13);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(script.texts[2 * i + 1].contains(messages[i])) << messages[i];
    Modals keep({setEdit(105, "1000")});
    ASSERT_EQ(run("NoiseGate", d), 0);
    EXPECT_EQ(d.words(), (Words{0, 0, 0}));
}

// Cancel in the middle of the work puts the sound back word for word.
TEST_F(FxxModule, CancelInTheMiddlePutsTheSoundBack) {
    Words in(2 * 40000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<int16_t>((i * 7) % 20000 - 10000);
    struct Case {
        const char *entry;
        Modals::Step dialog;
    } cases[] = {{"CustomFade", peakInTheMiddle()}, {"CustomPan", halfVolume(true)}, {"NoiseGate", gateSettings("1", "1", 3000)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        // A whole run first, to know how many turns the work takes.
        int turns = 0;
        {
            TestDocument whole(dir.path(), 2, in);
            whole->contentState = 2;
            select(whole, 5, 39990);
            Modals dialog({c.dialog});
            ProgressWatch watch;
            ASSERT_EQ(run(c.entry, whole), 0);
            turns = watch.yields;
            ASSERT_NE(whole.words(), in);
        }
        TestDocument d(dir.path(), 2, in);
        d->contentState = 2;
        select(d, 5, 39990);
        Modals dialog({c.dialog});
        ProgressWatch watch(turns - 3);
        EXPECT_EQ(run(c.entry, d), -1);
        EXPECT_GE(watch.yields, turns - 3);
        EXPECT_TRUE(d.words() == in);
        EXPECT_STREQ(d->undoText, "Can't &Undo");
    }
}

// Without the envelope class (its library could not be loaded) the dialogs cannot be made: the
// effects end without a change. Last, as it takes the class away for the rest of the run, until
// a copy of the library is loaded again.
TEST_F(FxxModule, WithoutTheEnvelopeLibraryTheGraphicEffectsChangeNothing) {
    const Words in = {1000, 3000, 1000, 3000};
    TestDocument d(dir.path(), 2, in);
    select(d, 0, 1);
    unregisterWindowClass(QStringLiteral("OrvelEnvelope"));
    Modals dialogs({pressOk(), pressOk()});
    EXPECT_EQ(run("CustomFade", d), -1);
    EXPECT_EQ(run("CustomPan", d), -1);
    EXPECT_EQ(dialogs.seen(), 0);
    EXPECT_EQ(d.words(), in);
    EXPECT_EQ(d->modified, 0);

    const auto copy = dir.path() / "libshapectl.so";
    std::filesystem::copy_file((programDirectory() + QStringLiteral("/libshapectl.so")).toStdString(), copy);
    loadModule(QString::fromStdString(copy.string())).release();
    ASSERT_TRUE(isWindowClassRegistered(QStringLiteral("OrvelEnvelope")));
}

} // namespace
} // namespace orvel::test

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
