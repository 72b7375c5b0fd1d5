// The frame's instruments on a live frame drawn offscreen: the panels' clicks, the tool bar's
// hide and show, the status fields following the selection, the ruler's labels as the zoom
// changes, the status formats, and the data format commands with their undo.
#include "editor/tests/edit_test_support.h"

#include "editor/ruler_toolbar/data_format.h"
#include "editor/ruler_toolbar/frame_panels.h"
#include "editor/ruler_toolbar/position_format.h"
#include "editor/ruler_toolbar/ruler.h"
#include "editor/ruler_toolbar/tool_panel.h"
#include "editor/settings/settings.h"

#include "platform/gui/dialog_builder.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace orvel::editor::test {
namespace {



// Opens a real sound on a live frame in each document test, drives the panels with mouse events,
// keys, commands and sent messages, and reads the result back from item states, field texts, ruler
// labels and raw settings. The panels are fetched through instruments() on each use, and sound()
// brings the drawing area to a known size and zoom, on which the pixel and frame numbers below
// depend. Where a result may arrive by way of the event queue, the events are run before it is
// read. Texts are trimmed first, because the formatter can pad them with blanks.
QString field(ToolPanel *panel, int id) { return panel->fieldText(id).trimmed(); }

class InstrumentsTest : public EditFixture {
protected:
    // The base fixture is set up and start() is run before the frame is touched. The fixed 800 by
    // 500 size leaves room for the 400 pixel drawing area that sound() asks for.
    void SetUp() override {
        EditFixture::SetUp();
        start();
        frame->resize(800, 500);
        QApplication::processEvents();
    }
    // A document of frames frames at rate whose drawing area is 400 pixels wide, at 1:1.
    DocumentWindow *sound(int channels, int64_t frames, uint32_t rate) {
        DocumentWindow *w = soundDocument(channels, ramp(frames, channels), rate);
        QMdiSubWindow *sub = w->subWindow();
        // The subwindow is corrected by the gap between the wished and the measured drawing area:
        // a client 380 pixels wide makes it grow by 20. The events must run between passes so that
        // the next measurement sees the new layout. Once the area is 400 by 150 the correction is
        // zero and further passes change nothing.
        for (int i = 0; i < 3; ++i) {
            sub->resize(sub->width() + 400 - w->dataWindow()->view().clientWidth,
                        sub->height() + 150 - w->dataWindow()->view().clientHeight);
            QApplication::processEvents();
        }
        // Index 0 means one frame per pixel, which the selection test asserts before it turns
        // mouse positions and key steps into frames.
        w->dataWindow()->setZoomIndex(0);
        // The words were put into the record behind the frame's back.
        refreshStatusFields();
        QApplication::processEvents();
        return w;
    }
    static ToolPanel *toolBar() { return instruments().toolBar; }
    static ToolPanel *bottom() { return instruments().bottomBar; }
    static ToolPanel *statusPanel() { return instruments().statusPanel; }
};

TEST_F(InstrumentsTest, AButtonCommandsOnlyWhenReleasedOverIt) {
    sound(1, 1000, 22050);
    int zoomOuts = 0;
    // The handler is replaced by a counter, so the test sees how often the button commands without
    // the zoom itself changing anything.
    frame->setCommandHandler(CmdZoomOut, [&](int) { ++zoomOuts; });
    const QRect r = toolBar()->item(CmdZoomOut)->rect;
    ASSERT_TRUE(r.isValid());

    mouse(toolBar(), QEvent::MouseButtonPress, r.center());
    // The pressed state is read before any events run, so it must change inside the mouse handler;
    // the hint below is read only after they have run.
    EXPECT_TRUE(toolBar()->item(CmdZoomOut)->state & StatePressed);
    QApplication::processEvents();
    EXPECT_EQ(bottom()->hint(), commandHint(CmdZoomOut)) << "a press shows the command's hint";
    mouse(toolBar(), QEvent::MouseMove, r.center() + QPoint(0, 40));
    EXPECT_FALSE(toolBar()->item(CmdZoomOut)->state & StatePressed) << "raised once the pointer leaves";
    mouse(toolBar(), QEvent::MouseButtonRelease, r.center() + QPoint(0, 40));
    QApplication::processEvents();
    EXPECT_EQ(zoomOuts, 0) << "released outside: no command";
    EXPECT_TRUE(bottom()->hint().isEmpty());

    // Leaving and coming back still counts as a click.
    mouse(toolBar(), QEvent::MouseButtonPress, r.center());
    // Sixty pixels to the side is off the button while it is still held. The release counts
    // because the pointer is back over the button by then, which brings the counter to exactly 1.
    mouse(toolBar(), QEvent::MouseMove, r.center() + QPoint(60, 0));
    mouse(toolBar(), QEvent::MouseMove, r.center());
    mouse(toolBar(), QEvent::MouseButtonRelease, r.center());
    QApplication::processEvents();
    EXPECT_EQ(zoomOuts, 1);

    // A grayed button never commands.
    sendMessage(toolBar(), PWM_DISABLEITEM, CmdZoomOut, 1);
    mouse(toolBar(), QEvent::MouseButtonPress, r.center());
    mouse(toolBar(), QEvent::MouseButtonRelease, r.center());
    QApplication::processEvents();
    EXPECT_EQ(zoomOuts, 1);
}

TEST_F(InstrumentsTest, ToolBarHidesAndShowsWithItsGeometry) {
    sound(2, 1000, 22050);
    QWidget *area = toolBar()->parentWidget();
    const int h = area->height();
    // Hiding the tool bar moves what lies below it up by its 27 pixels: the status panel goes from
    // 27 to 0, the transport buttons from 28 to 1 and the document area from 54 to 27. The
    // document area gains the same height, since shown it gives up 54 above and 26 below, 80 in
    // all, and hidden 27 and 26, or 53.
    auto check = [&](bool shown) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        EXPECT_EQ(toolBar()->isVisible(), shown);
        EXPECT_EQ(frame->mdiClientGeometry(), QRect(0, shown ? 54 : 27, area->width(), h - (shown ? 80 : 53)));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(frame->transportButton(i)->geometry(), QRect(3 + 32 * i, shown ? 28 : 1, 32, 24));
        EXPECT_EQ(statusPanel()->pos(), QPoint(180, shown ? 27 : 0));
        EXPECT_EQ(bottom()->geometry(), QRect(0, h - 26, area->width(), 26)) << "the bottom bar stays docked";
        EXPECT_EQ(QString::fromStdString(readRawSetting("Toolbar")), shown ? "On" : "Off");
        // The status fields stay at the right edge of the frame.
        EXPECT_EQ(statusPanel()->mapTo(area, statusPanel()->item(FieldLength)->rect.topRight()).x(), area->width() - 236);
    };
    // The command is a toggle, so the test relies on the tool bar being shown at the start: the
    // first run hides it and stores "Off", the second brings it back and stores "On".
    run(CmdToolBar);
    QApplication::processEvents();
    check(false);
    run(CmdToolBar);
    QApplication::processEvents();
    check(true);
}

TEST_F(InstrumentsTest, SelectionFieldsFollowTheMouseAndTheKeysInSamplesAndInTime) {
    DocumentWindow *w = sound(1, 2000, 2000);
    DataWindow *data = w->dataWindow();
    ASSERT_EQ(data->view().samplesPerPixel, 1);

    // Samples: end is the last frame, length counts the frames.
    run(CmdStatusSamples);
    mouse(data, QEvent::MouseButtonPress, QPoint(100, 50));
    mouse(data, QEvent::MouseMove, QPoint(200, 50));
    mouse(data, QEvent::MouseButtonRelease, QPoint(200, 50));
    QApplication::processEvents();
    ASSERT_TRUE(data->view().hasSelection);
    // The frames are taken from the view and not written out as numbers, so the test checks that
    // the fields agree with the selection, whatever frames the mouse picked. The end is inclusive,
    // hence the + 1 in the length.
    const int32_t a = data->view().selStart, b = data->view().selEnd;
    EXPECT_EQ(field(bottom(), FieldSelStart), QString::number(a));
    EXPECT_EQ(field(bottom(), FieldSelEnd), QString::number(b));
    EXPECT_EQ(field(bottom(), FieldSelLength), QString::number(b - a + 1));

    // Time: the selection 100..199 ends at 0.100 s and lasts 0.050 s (100 frames at 2000 Hz).
    run(CmdStatusTime);
    // The mouse selection is reset and the cursor put at 100 before the keys, because the shifted
    // keys extend from the cursor. Two steps of Page Down give 100 frames, so one step is 50 at
    // this width and zoom.
    sendMessage(data, DWM_SETSELECTION, 0, 0);
    sendMessage(data, DWM_SETCURSOR, 0, 100);
    key(data, Qt::Key_PageDown, Qt::ShiftModifier);
    key(data, Qt::Key_PageDown, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(data->view().selStart, 100);
    EXPECT_EQ(data->view().selEnd, 199);
    EXPECT_EQ(field(bottom(), FieldSelStart), "0.050");
    // In time the end is the moment after the last frame: (199 + 1) / 2000 is 0.100, while 199 /
    // 2000 would be cut to 0.099. Start and length then add up to the end, 0.050 + 0.050.
    EXPECT_EQ(field(bottom(), FieldSelEnd), "0.100");
    EXPECT_EQ(field(bottom(), FieldSelLength), "0.050");
    EXPECT_EQ(field(bottom(), FieldPosition), "0.100") << "the cursor stands at the moving end";
    EXPECT_EQ(field(statusPanel(), FieldLength), "1.000");

    // One key more: the fields follow at once.
    key(data, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(field(bottom(), FieldSelEnd), "0.100");
    EXPECT_EQ(field(bottom(), FieldSelLength), "0.050");
    key(data, Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(field(bottom(), FieldSelEnd), "0.125");
    EXPECT_EQ(field(bottom(), FieldSelLength), "0.075");

    // No selection: end and length are empty.
    key(data, Qt::Key_Left);
    EXPECT_TRUE(field(bottom(), FieldSelEnd).isEmpty());
    EXPECT_TRUE(field(bottom(), FieldSelLength).isEmpty());
}

TEST_F(InstrumentsTest, RulerLabelsFollowZoomScrollAndFormat) {
    // 400,000 frames are enough for the coarsest zoom tested, whose fourth label already stands at
    // 76,800. The rate of 2000 Hz makes the time labels further down come out as round numbers.
    DocumentWindow *w = sound(1, 400000, 2000);
    auto *ruler = qobject_cast<Ruler *>(w->ruler());
    ASSERT_NE(ruler, nullptr);
    ASSERT_GE(ruler->width(), 400);
    DataWindow *data = w->dataWindow();
    run(CmdStatusSamples);
    struct Zoom {
        int index;
        QStringList labels;
    } zooms[] = {
        {0, {"0", "100", "200", "300"}},
        {4, {"0", "1,600", "3,200", "4,800"}},
        {8, {"0", "25,600", "51,200", "76,800"}},
    };
    // The distance between labels grows sixteenfold for four zoom steps: 100, then 1,600, then
    // 25,600 frames. The first frame is set back to 0 after each zoom, so the labels start at 0
    // wherever the zoom left the view.
    for (const Zoom &z : zooms) {
        data->setZoomIndex(z.index);
        sendMessage(data, DWM_SETFIRSTFRAME, 0, 0);
        QApplication::processEvents();
        EXPECT_EQ(ruler->labels().mid(0, 4), z.labels) << "zoom index " << z.index;
    }
    // Scrolled: the labels move with the first frame shown.
    sendMessage(data, DWM_SETFIRSTFRAME, 0, 2560);
    QApplication::processEvents();
    EXPECT_EQ(ruler->labels().mid(0, 2), QStringList({"2,560", "28,160"}));
    // The compact form of the chosen format.
    run(CmdStatusTime);
    // The same two frames at 2000 Hz: 2560 / 2000 = 1.280 and 28160 / 2000 = 14.080. The labels
    // are read without running events, so the command alone must be enough to change them.
    EXPECT_EQ(ruler->labels().mid(0, 2), QStringList({"1.280", "14.080"}));
    // Ruler off: the data window fills the document window.
    run(CmdRuler);
    QApplication::processEvents();
    EXPECT_FALSE(ruler->isVisible());
    EXPECT_EQ(data->geometry(), w->rect());
    run(CmdRuler);
    QApplication::processEvents();
    EXPECT_EQ(data->geometry(), QRect(0, kRulerHeightPixels, w->width(), w->height() - kRulerHeightPixels));
}

TEST_F(InstrumentsTest, StatusFormatCommandsMoveTheChecksAndTheSetting) {
    sound(1, 44100, 44100);
    // Samples comes last in the list on purpose for what follows: the setting read after the loop
    // is then "0". The inner loop needs the five format commands to have consecutive numbers from
    // CmdStatusSamples to CmdStatusBeats.
    for (int id : {CmdStatusTime, CmdStatusSmpte, CmdStatusBeats, CmdStatusFrames, CmdStatusSamples}) {
        run(id);
        for (int other = CmdStatusSamples; other <= CmdStatusBeats; ++other)
            EXPECT_EQ(bool(toolBar()->item(other)->state & StateChecked), other == id) << id << " " << other;
    }
    EXPECT_EQ(readRawSetting("Status"), "0");
    run(CmdStatusSmpte);
    EXPECT_EQ(readRawSetting("Status"), "3");
    EXPECT_EQ(field(statusPanel(), FieldLength), "00:00:01:00");
    // The SMPTE variant of Status Options decides the code shown.
    editor().settings.smpteFormat = FormatSmpte25;
    // The command is run again so that the variant now in the settings becomes the format in use.
    // At 25 frames a second one frame of code lasts 44100 / 25 = 1764 frames of sound, so the
    // cursor at 5292 stands at the start of code frame 3.
    run(CmdStatusSmpte);
    EXPECT_EQ(field(statusPanel(), FieldLength), "00:00:01:00");
    sendMessage(editor().activeDataWindow, DWM_SETCURSOR, 0, 44100 / 25 * 3);
    EXPECT_EQ(field(bottom(), FieldPosition), "00:00:00:03");
}

TEST_F(InstrumentsTest, StatusOptionsRefuseFrameRatesOutOfRange) {
    sound(1, 22050, 22050);
    struct Case {
        const char *fps;
        int message;
    } cases[] = {{"0.5", 5005}, {"1000.5", 5004}, {"-3", 5003}, {"abc", 5002}};
    for (const Case &c : cases) {
        // Three modal windows are answered in turn: the dialog gets the bad rate and OK, the
        // message box is confirmed, and the dialog, which must still be open after the refusal, is
        // closed with button 2. A count of 3 proves that whole path, and text 1 is the message box
        // in the middle.
        ModalScript script({[&](QWidget *modal) {
                                if (modal->objectName() != "STATUSPREFS")
                                    return false;
                                dialogItem<QLineEdit>(modal, 401)->setText(QString::fromLatin1(c.fps));
                                dialogItem<QLineEdit>(modal, 415)->setText(QStringLiteral("3"));
                                // Queued: the message box it opens runs its own loop, where
                                // the script must be free to answer it.
                                QMetaObject::invokeMethod(dialogItem<QPushButton>(modal, 1), "click", Qt::QueuedConnection);
                                return true;
                            },
                            press(QStringLiteral("Orvel 2.0"), 1), press(QStringLiteral("Status Options"), 2)});
        run(CmdStatusOptions);
        ASSERT_EQ(script.done(), 3) << c.fps;
        EXPECT_EQ(script.texts().value(1), catalogueText(static_cast<uint16_t>(c.message))) << c.fps;
    }
    // The dialog was left with button 2 each time, yet the 3 typed into field 415 is in the
    // document. OK therefore stores the tempo before it checks the rate, and leaving afterwards
    // does not take it back.
    EXPECT_EQ(editor().activeDocument->beatsPerMeasure, 3) << "the tempo was taken before the rate was refused";
    // A good rate: the Frames format shows it.
    ModalScript ok({[](QWidget *modal) {
        if (modal->objectName() != "STATUSPREFS")
            return false;
        dialogItem<QLineEdit>(modal, 401)->setText(QStringLiteral("15"));
        // A direct click will do here, because a good rate opens no message box that the script
        // would have to answer from within the click.
        dialogItem<QPushButton>(modal, 1)->click();
        return true;
    }});
    run(CmdStatusOptions);
    run(CmdStatusFrames);
    // Frame 11025 at 22050 Hz is half a second, and half a second at 15 frames a second is 7.50.
    // The setting keeps the rate with two decimals.
    sendMessage(editor().activeDataWindow, DWM_SETCURSOR, 0, 11025);
    EXPECT_EQ(field(bottom(), FieldPosition), "7.50");
    EXPECT_EQ(readRawSetting("FPS"), "15.00");
}

// OK writes "Status" every time: the format shown as it stands, time code as the variant chosen.
TEST_F(InstrumentsTest, StatusOptionsWriteTheStatusAtEveryOk) {
    sound(1, 22050, 22050);
    auto okWith = [&](int variantButton) {
        ModalScript script({[&](QWidget *modal) {
            if (modal->objectName() != "STATUSPREFS")
                return false;
            dialogItem<QRadioButton>(modal, variantButton)->setChecked(true);
            dialogItem<QPushButton>(modal, 1)->click();
            return true;
        }});
        run(CmdStatusOptions);
    };
    run(CmdStatusTime);
    // The 9 shows whether OK writes at all: if it wrote only after a change of format, the 9 would
    // still be there, since Time stays in use.
    writeIntSetting("Status", 9); // changed behind the editor's back
    okWith(406);
    EXPECT_EQ(readRawSetting("Status"), "1") << "Time stays Time";
    run(CmdStatusSmpte);
    okWith(406);
    EXPECT_EQ(readRawSetting("Status"), "6") << "time code takes the EBU variant";
    EXPECT_EQ(readRawSetting("SMPTEFormat"), "6");
}

TEST_F(InstrumentsTest, RateTextsAreChecked) {
    // The result is a message number, or 0 for a rate that is accepted. Both limits belong to the
    // range: 2000 and 192000 pass, 1999 and 192001 do not. A minus sign is refused with the same
    // message as a stray letter, not as a rate that is too low.
    struct Case {
        const char *text;
        int message;
    } cases[] = {{"1999", 5041}, {"192001", 5042}, {"22a50", 5043}, {"-8000", 5043},
                   {"2000", 0},    {"96000", 0},     {"192000", 0}};
    for (const Case &c : cases) {
        uint32_t rate = 0;
        EXPECT_EQ(checkRateText(QString::fromLatin1(c.text), rate), c.message) << c.text;
    }
}

TEST_F(InstrumentsTest, FormatFieldsAndPopupsChangeTheSoundUndoably) {
    DocumentWindow *w = sound(2, 1000, 22050);
    SampleDocument *doc = w->document();
    // These words are the reference for the whole test: neither a new rate nor a new sample size
    // may alter the sound in memory, only the values that describe it.
    const Words before = soundWords(doc);
    EXPECT_EQ(field(statusPanel(), FieldChannels), "Stereo");
    EXPECT_EQ(field(statusPanel(), FieldRate), "22050 Hz");
    EXPECT_EQ(field(statusPanel(), FieldBits), "16");

    // The rate pop-up holds the presets with the current one checked.
    std::unique_ptr<QMenu> popup(buildFormatPopup(FieldRate, frame.get()));
    ASSERT_NE(popup, nullptr);
    QStringList checked;
    for (QAction *a : popup->actions())
        if (a->isChecked())
            checked << a->text();
    EXPECT_EQ(checked, QStringList({"22050"}));

    run(CmdRateFirst + 12); // 44100
    EXPECT_EQ(doc->rate, 44100u);
    EXPECT_EQ(doc->modified, 1);
    EXPECT_EQ(field(statusPanel(), FieldRate), "44100 Hz");
    EXPECT_EQ(soundWords(doc), before) << "a rate only relabels the sound";
    run(CmdUndo);
    EXPECT_EQ(doc->rate, 22050u);
    EXPECT_EQ(field(statusPanel(), FieldRate), "22050 Hz");

    // The rate change has been undone by now, so this step starts from the original sound. Going
    // to 8 bits changes bitsPerSample and the field, but not the words.
    run(Cmd8Bit);
    EXPECT_EQ(doc->bitsPerSample, 8);
    EXPECT_EQ(field(statusPanel(), FieldBits), "8");
    EXPECT_EQ(soundWords(doc), before);
}

TEST_F(InstrumentsTest, ChannelConversionsKeepTheChosenChannelAndUndoBack) {
    DocumentWindow *w = sound(2, 1000, 22050);
    SampleDocument *doc = w->document();
    const Words stereo = soundWords(doc);
    // A selection is made only so that the conversion has one to remove.
    select(doc, 10, 20);

    // Stereo to mono, mixing.
    ModalScript mix({choose(QStringLiteral("Stereo To Mono"), 204)});
    run(CmdMono);
    ASSERT_EQ(mix.done(), 1);
    ASSERT_EQ(doc->channels, 1);
    EXPECT_EQ(doc->frames, 1000u);
    EXPECT_FALSE(w->dataWindow()->view().hasSelection) << "the selection goes";
    Words mixed = soundWords(doc);
    ASSERT_EQ(mixed.size(), 1000u);
    // The words are interleaved, left at 2 * f and right at 2 * f + 1. The sum is formed in int,
    // so two loud samples cannot overflow 16 bits, and the division cuts toward zero: 3 and 4 give
    // 3, -3 and -4 give -3. Steps of 97 spread the checks over the sound without comparing each
    // frame.
    for (size_t f = 0; f < 1000; f += 97)
        EXPECT_EQ(mixed[f], static_cast<int16_t>((stereo[2 * f] + stereo[2 * f + 1]) / 2)) << f;
    EXPECT_EQ(field(statusPanel(), FieldChannels), "Mono");
    EXPECT_STREQ(doc->undoText, "&Undo Stereo To Mono\tCtrl+Z");

    // Undone: the stereo words, the count and the field are back.
    run(CmdUndo);
    EXPECT_EQ(doc->channels, 2);
    EXPECT_EQ(doc->frames, 1000u);
    EXPECT_EQ(soundWords(doc), stereo);
    EXPECT_EQ(field(statusPanel(), FieldChannels), "Stereo");
    EXPECT_EQ(w->dataWindow()->view().channels, 2);

    // Left channel only, then back to stereo into the right channel: the left is silent.
    setChannelCount(1, 1);
    const Words left = soundWords(doc);
    for (size_t f = 0; f < 1000; f += 101)
        EXPECT_EQ(left[f], stereo[2 * f]);
    setChannelCount(2, 2);
    const Words right = soundWords(doc);
    ASSERT_EQ(right.size(), 2000u);
    for (size_t f = 0; f < 1000; f += 101) {
        EXPECT_EQ(right[2 * f], 0);
        EXPECT_EQ(right[2 * f + 1], left[f]);
    }
    // One undo takes back only the last conversion, so the sound is the mono left channel again
    // and not the first stereo sound.
    run(CmdUndo);
    EXPECT_EQ(doc->channels, 1);
    EXPECT_EQ(soundWords(doc), left);

    // Choosing the count it already has does nothing.
    doc->modified = 0;
    run(CmdMono);
    EXPECT_EQ(doc->modified, 0);
}

// An hour of sound at 44100 Hz in each format: every position field shows its whole text, and
// the fields, pushed apart to make room, neither overlap nor run into the hint.
TEST_F(InstrumentsTest, PositionFieldsHoldTheLongestTextOfTheFormat) {
    DocumentWindow *w = sound(2, 1000, 44100);
    SampleDocument *doc = w->document();
    constexpr uint32_t kHour = 3600u * 44100u; // 158,760,000 frames
    const struct {
        // The lengths follow from 3600 seconds: 54,000.00 is 15 frames a second, and 1800 measures
        // make two seconds a measure, as 120 beats a minute in measures of 4 do. Other defaults
        // for the frame rate or the tempo would need other texts here.
        int command;
        const char *length;
    } cases[] = {
        {CmdStatusSamples, "158,760,000"}, {CmdStatusSmpte, "01:00:00:00"}, {CmdStatusTime, "3,600.000"},
        {CmdStatusFrames, "54,000.00"},    {CmdStatusBeats, "1800:0.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        run(c.command);
        doc->frames = kHour; // as long as an hour, without writing one
        refreshStatusFields();
        showSelectionFields(0, static_cast<int32_t>(kHour - 2));
        showPositionField(kHour - 1);
        ASSERT_EQ(field(statusPanel(), FieldLength), c.length);
        for (ToolPanel *panel : {statusPanel(), bottom()}) {
            std::vector<QRect> fields;
            for (const PanelItem &i : panel->items()) {
                if (i.kind != ItemText || i.text.empty())
                    continue;
                const QString text = QString::fromStdString(i.text).trimmed();
                // The text must leave at least 5 pixels of its rectangle free. Padding blanks are
                // trimmed before measuring, so only the visible text counts.
                EXPECT_LE(panel->fontMetrics().horizontalAdvance(text), i.rect.width() - 5) << i.id << " " << i.text;
                fields.push_back(i.rect);
            }
            // The fields are sorted by position because the order of the items need not be their
            // order on the panel. right() is the last pixel inside a rectangle, so the strict
            // comparison lets neighbours touch, such as 100..149 and 150..199, but not share a
            // pixel. The check for an empty list protects front() below.
            std::sort(fields.begin(), fields.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
            for (size_t k = 1; k < fields.size(); ++k)
                EXPECT_LT(fields[k - 1].right(), fields[k].left());
            ASSERT_FALSE(fields.empty());
            EXPECT_LT(panel->hintRect().right(), fields.front().left());
        }
    }
    // With no sound open the fields take their first widths again.
    frame->routeCommand(CmdClose);
    QApplication::processEvents();
    // The first rectangle reaches from 306 to 236 pixels before the right edge, both included,
    // which makes 71 pixels.
    EXPECT_EQ(statusPanel()->item(FieldLength)->rect.width(), 306 - 236 + 1);
}

// A press on a field shows its hint until the button comes up; a hint still up when the last
// window closes goes with it.
TEST_F(InstrumentsTest, AFieldsHintGoesWithItsReleaseAndWithTheLastWindow) {
    sound(1, 1000, 22050);
    const QPoint at = bottom()->item(FieldPosition)->rect.center();
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        mouse(bottom(), QEvent::MouseButtonPress, at, b);
        QApplication::processEvents();
        // The hint during the press is checked for the left button only. For the right button the
        // test asks just that nothing is left after the release.
        if (b == Qt::LeftButton) {
            EXPECT_EQ(bottom()->hint(), commandHint(FieldPosition));
        }
        mouse(bottom(), QEvent::MouseButtonRelease, at, b);
        QApplication::processEvents();
        EXPECT_EQ(bottom()->hint(), QString()) << b;
    }
    // This press gets no release, so closing the window is the only thing that can remove the
    // hint.
    mouse(bottom(), QEvent::MouseButtonPress, at);
    QApplication::processEvents();
    ASSERT_FALSE(bottom()->hint().isEmpty());
    frame->routeCommand(CmdClose);
    QApplication::processEvents();
    EXPECT_EQ(bottom()->hint(), QString());
}

TEST_F(InstrumentsTest, DiskBarScalesLargeRanges) {
    showDiskBar(10485760);
    const PanelItem *bar = bottom()->item(FieldDiskBar);
    EXPECT_FALSE(bar->visibility & VisibilityHidden);
    // 161 is the smallest whole divisor that brings 10485760 below 65536, since 160 gives exactly
    // 65536. The range becomes 65128, and the position is divided by the same number: 5242880 /
    // 161 = 32564.
    EXPECT_EQ(bar->range, 10485760 / 161);
    setDiskBarPosition(10485760 / 2);
    EXPECT_EQ(bar->value, 10485760 / 2 / 161);
    // A small range is shown unscaled, so a new range must also replace the divisor left by the
    // large one; with the old one, position 1234 would come out as 7. The item pointer is kept
    // across these calls, so the panel must update the item in place.
    showDiskBar(5000);
    EXPECT_EQ(bar->range, 5000);
    setDiskBarPosition(1234);
    EXPECT_EQ(bar->value, 1234);
    hideDiskBar();
    EXPECT_TRUE(bar->visibility & VisibilityHidden);
}

} // namespace
} // namespace orvel::editor::test
