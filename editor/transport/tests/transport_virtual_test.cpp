// Playback, recording and the wave device choices over the deterministic virtual devices.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <csignal>
#include <fstream>
#include <sys/resource.h>

#include "editor/core/commands.h"
#include "editor/ruler_toolbar/data_format.h"
#include "editor/core/editor_state.h"
#include "editor/core/frame_window.h"
#include "platform/mmsystem/mmsystem.h"
#include "orvellib.h"
#include "transport_test_support.h"

namespace orvel::editor::test {
namespace {

// The back end is chosen once per process, before the first device call.
const bool backendChosen = (::setenv("ORVEL_AUDIO", "virtual", 1), true);

// Drives the editor's commands over virtual wave devices and compares what was played or stored
// with known samples. A command that plays, records or opens a dialog returns only when that has
// ended, so a test installs its user actions with duringLoop first and checks the results
// afterwards. The hold state, the played bytes and the input file belong to the virtual back end
// and outlive a test, which is why the fixture resets them in SetUp.
std::vector<int16_t> ramp(size_t n, int step = 1) {
    std::vector<int16_t> w(n);
    for (size_t i = 0; i < n; ++i)
        w[i] = static_cast<int16_t>(int(i) * step);
    return w;
}

class VirtualTransport : public TransportFixture {
protected:
    void SetUp() override {
        TransportFixture::SetUp();
        mm::virtualHold(false);
        mm::virtualClearPlayed();
        mm::virtualSetInputFile("");
    }
    void TearDown() override {
        // A test may leave the device holding its buffers, so they are released before the base
        // fixture takes the editor down.
        mm::virtualHold(false);
        TransportFixture::TearDown();
    }
    // Ctrl as the play command sees it.
    void holdCtrl(bool held) {
        editor().keyboardModifiers = [held] { return held ? Qt::ControlModifier : Qt::NoModifier; };
    }
    void hold(Qt::KeyboardModifiers mods) {
        editor().keyboardModifiers = [mods] { return mods; };
    }
    // A raw input for the virtual record device.
    std::string useInput(const std::vector<int16_t> &w) {
        const std::string bytes = bytesOf(w);
        const std::string path = (dir / "in.raw").string();
        std::ofstream(path, std::ios::binary) << bytes;
        mm::virtualSetInputFile(path);
        return bytes;
    }
    // Stops the next recording once the device has taken all of the input (not from the dialogs
    // that come before it, such as the undo's progress).
    void stopWhenDrained() {
        // Has to be installed before the command that records, because that command does not
        // return until the recording ends. The second function keeps the timer waiting through
        // dialogs, which would otherwise trigger the script too early.
        duringLoop(
            [this] {
                processUntil([] { return mm::virtualInputDrained(); });
                frame->routeCommand(CmdTransportStop);
            },
            [] { return isRecording(); });
    }
};

TEST_F(VirtualTransport, PlaysTheRegionTheCursorAndSelectionChoose) {
    struct Case {
        const char *name;
        int32_t cursor, selStart, selEnd;
        bool ctrl;
        size_t from, count; // frames expected on the device
    };
    // A selection includes its last frame, so 10 to 1209 is 1200 frames. A negative selStart marks
    // a case without a selection, and only those cases send the cursor. Ctrl overrides the
    // ten-frame selection, and a cursor on the last frame plays nothing although one frame
    // remains.
    const Case cases[] = {
        {"cursor at 0: everything", 0, -1, -1, false, 0, 3000},
        {"cursor in the middle: to the end", 1000, -1, -1, false, 1000, 2000},
        {"selection", 0, 10, 1209, false, 10, 1200},
        {"ctrl: the whole sound", 1000, 10, 19, true, 0, 3000},
        {"cursor on the last frame: nothing", 2999, -1, -1, false, 0, 0},
    };
    startWithBuffers(1, 4);
    const auto w = ramp(3000);
    DocumentWindow *win = sound(w, 1, 16);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mm::virtualClearPlayed();
        // Removes the selection of the preceding case, which would otherwise still decide what is
        // played when only a cursor is set.
        sendMessage(win->dataWindow(), DWM_SETSELECTION, 0, 0);
        if (c.selStart >= 0) {
            int32_t range[2] = {c.selStart, c.selEnd};
            sendMessage(win->dataWindow(), DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
        } else {
            sendMessage(win->dataWindow(), DWM_SETCURSOR, 0, c.cursor);
        }
        holdCtrl(c.ctrl);
        frame->routeCommand(CmdPlay);
        EXPECT_FALSE(isPlaying());
        EXPECT_EQ(editor().playFile, -1);
        EXPECT_EQ(mm::virtualPlayed(), bytesOf(w, c.from, c.count));
    }
}

TEST_F(VirtualTransport, OneSelectedChannelPlaysWithSilenceOnTheOther) {
    startWithBuffers(1, 2);
    std::vector<int16_t> w(2 * 700);
    // Left values are positive and right values negative, and each differs from the rest, so
    // swapped or shifted channels show up in the comparison.
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<int16_t>(i % 2 ? -1000 - int(i) : 1000 + int(i));
    DocumentWindow *win = sound(w, 2, 16);
    // Channel 0 plays the left side alone, 1 the right side alone and 2 both. The muted side is
    // sent as zeros, so the output keeps its stereo layout and its full 1400 words.
    for (uint16_t channel : {0, 1, 2}) {
        SCOPED_TRACE(channel);
        mm::virtualClearPlayed();
        int32_t range[2] = {0, 699};
        sendMessage(win->dataWindow(), DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
        win->document()->selChannel = channel;
        frame->routeCommand(CmdPlay);
        std::vector<int16_t> expected = w;
        for (size_t i = 0; i < expected.size(); ++i)
            if ((channel == 0 && i % 2 == 1) || (channel == 1 && i % 2 == 0))
                expected[i] = 0;
        EXPECT_EQ(mm::virtualPlayed(), bytesOf(expected));
    }
}

TEST_F(VirtualTransport, EightBitSoundsPlayTheHighByteWithTheSignFlipped) {
    startWithBuffers(1, 2);
    const std::vector<int16_t> w = {int16_t(0x8000), 0, 0x7FFF, 0x1234, -2, 0x0100};
    sound(w, 1, 8);
    frame->routeCommand(CmdPlay);
    // Each word gives its high byte with the top bit flipped: 0x1234 becomes 0x12 and then 0x92,
    // and -2 is 0xFFFE, which becomes 0x7F. The explicit length of 6 is needed because the
    // expected data starts with a zero byte.
    EXPECT_EQ(mm::virtualPlayed(), std::string("\x00\x80\xFF\x92\x7F\x81", 6));
}

TEST_F(VirtualTransport, LoopFromTheMiddlePlaysToTheEndThenTheWholeSoundAndPositionsWrap) {
    startWithBuffers(1, 2);
    const auto w = ramp(3000, 3);
    DocumentWindow *win = sound(w, 1, 16);
    sendMessage(win->dataWindow(), DWM_SETCURSOR, 0, 1000);
    frame->routeCommand(CmdLoop);
    ASSERT_TRUE(editor().loopPlay);
    mm::virtualHold(true);
    std::vector<int32_t> positions;
    duringLoop([&] {
        // One buffer (512 frames) heard at a time: 1000 + 512k until the end at 3000, then from 0.
        for (int k = 1; k <= 5; ++k) {
            mm::virtualRelease(1);
            // The fourth buffer crosses the end: 2536 + 512 is 3048, which wraps to 48 in a sound
            // of 3000 frames. The fifth then ends at 560.
            const int32_t expected[] = {1512, 2024, 2536, 48, 560};
            processUntil([&] { return lastPlayPosition() == expected[k - 1]; }, 5000);
            positions.push_back(lastPlayPosition());
        }
        // A looping play does not run out by itself, so the key press is what lets the play
        // command below return.
        press(win->dataWindow(), Qt::Key_Space);
    });
    frame->routeCommand(CmdPlay);
    EXPECT_FALSE(isPlaying());
    EXPECT_EQ(positions, (std::vector<int32_t>{1512, 2024, 2536, 48, 560}));
    std::string played = mm::virtualPlayed();
    ASSERT_GE(played.size(), 5u * 1024);
    // Five buffers of 512 frames are 2560 frames: 2000 from the cursor to the end, or 4000 bytes,
    // then 560 from the start, or 1120 bytes.
    EXPECT_EQ(played.substr(0, 4000), bytesOf(w, 1000, 2000));
    EXPECT_EQ(played.substr(4000, 1120), bytesOf(w, 0, 560));
    EXPECT_EQ(lastPlayPosition(), -1);
}

TEST_F(VirtualTransport, SpaceAndEscapeStopThePlayButCtrlEscapeDoesNot) {
    startWithBuffers(1, 4);
    DocumentWindow *win = sound(ramp(20000), 1, 16);
    for (int key : {Qt::Key_Space, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        sendMessage(win->dataWindow(), DWM_SETCURSOR, 0, 0);
        // With the device holding its buffers the play cannot finish by itself, so only a key can
        // end it.
        mm::virtualHold(true);
        bool stillPlaying = false;
        duringLoop([&] {
            press(win->dataWindow(), Qt::Key_Escape, Qt::ControlModifier);
            // Pending events run before the state is read, so a stop caused by Ctrl+Escape would
            // have taken effect by then.
            QApplication::processEvents();
            stillPlaying = isPlaying();
            press(win->dataWindow(), key);
        });
        frame->routeCommand(CmdPlay);
        EXPECT_TRUE(stillPlaying);
        EXPECT_FALSE(isPlaying());
        EXPECT_EQ(editor().playFile, -1);
        // What the device still held comes back and nothing else happens.
        mm::virtualHold(false);
        QApplication::processEvents();
        EXPECT_FALSE(isPlaying());
    }
}

TEST_F(VirtualTransport, RecordingIntoTheMiddleOverwritesAndNeverShortens) {
    startWithBuffers(1, 4);
    const std::string input = bytesOf(ramp(200, 101));
    const std::string path = (dir / "in.raw").string();
    std::ofstream(path, std::ios::binary) << input;
    struct Case {
        int32_t cursor;
        uint32_t length; // words after
    };
    // The 200 recorded words end at 1200 in the first case, inside the 3000 existing ones, so the
    // length stays. In the second they run from 2900 to 3100 and the sound grows by 100 words.
    for (const Case c : {Case{1000, 3000}, Case{2900, 3100}}) {
        SCOPED_TRACE(c.cursor);
        mm::virtualSetInputFile(path);
        DocumentWindow *win = sound(std::vector<int16_t>(3000, 7), 1, 16);
        SampleDocument *doc = win->document();
        // The start is given in bytes, two for each mono frame. The limit of 400 bytes ends the
        // recording without a stop command.
        ASSERT_TRUE(startRecordingInto(doc, static_cast<uint32_t>(c.cursor) * 2, static_cast<uint32_t>(input.size())));
        EXPECT_FALSE(isRecording());
        EXPECT_EQ(doc->sampleWords, c.length);
        EXPECT_EQ(doc->frames, c.length);
        auto after = words(doc);
        EXPECT_EQ(bytesOf(after, static_cast<size_t>(c.cursor), 200), input);
        // The fill value 7 must survive directly before the recorded part and, in the case that
        // does not grow, directly after it at word 1200.
        EXPECT_EQ(after[static_cast<size_t>(c.cursor) - 1], 7);
        if (c.length == 3000) {
            EXPECT_EQ(after[1200], 7);
        }
    }
}

TEST_F(VirtualTransport, StopEndsARecordingKeepingEveryBufferTheDeviceReturns) {
    // The settings are written before the frame starts, so that it comes up with this input device
    // and format.
    writeSettingLine("WaveIn", "Virtual Input");
    writeSettingLine("NewBits", "16");
    writeSettingLine("NewChannels", "1");
    startWithBuffers(1, 4);
    const std::string input = bytesOf(ramp(1500, 5));
    const std::string path = (dir / "in.raw").string();
    std::ofstream(path, std::ios::binary) << input;
    mm::virtualSetInputFile(path);
    editor().keyboardModifiers = [] { return Qt::ControlModifier | Qt::ShiftModifier; }; // new window, no dialog
    duringLoop([&] {
        processUntil([] { return mm::virtualInputDrained(); });
        QWidget *data = editor().activeDataWindow;
        press(data, Qt::Key_Escape, Qt::ControlModifier); // does not stop a recording
        QApplication::processEvents();
        EXPECT_TRUE(isRecording());
        frame->routeCommand(CmdTransportStop);
    });
    frame->routeCommand(CmdRecord);
    EXPECT_FALSE(isRecording());
    SampleDocument *doc = editor().activeDocument;
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->channels, editor().settings.newChannels);
    // The 1500 input words fill two buffers of 512 and part of a third, so at least 1536 words
    // come back and only the first 1500 are compared with the input.
    ASSERT_GE(doc->sampleWords * 2, input.size());
    EXPECT_EQ(doc->sampleWords % 512, 0u); // whole device buffers: the input ran on as silence
    EXPECT_EQ(bytesOf(words(doc), 0, 1500), input);
    EXPECT_EQ(editor().activeDataWindow->view().cursorPos, 0);
}

TEST_F(VirtualTransport, RecordWithNoWindowOpenAsksForTheFormatAndRecordsIntoANewWindow) {
    startWithBuffers(1, 4);
    const std::string input = useInput(ramp(700, 3));
    // With no window open Ctrl changes nothing, since record creates a new window either way.
    // Shift is what would skip the dialog.
    hold(Qt::ControlModifier); // as the Ctrl+R accelerator leaves it
    QString caption, timeLabel;
    duringLoop([&] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        timeLabel = dialog->findChild<QLabel *>("339")->text();
        // Button 330 selects 16 bits and 313 mono, as the checks on the document below confirm.
        dialog->findChild<QRadioButton *>("330")->setChecked(true);
        dialog->findChild<QRadioButton *>("313")->setChecked(true);
        dialog->findChild<QComboBox *>("351")->setEditText("8000");
        // Installed before the button is clicked, because the recording starts once the dialog has
        // closed and this script has no later chance to act.
        stopWhenDrained();
        dialog->findChild<QPushButton *>("309")->click();
    });
    frame->routeCommand(CmdRecord);
    EXPECT_EQ(caption, "Record To New Window");
    EXPECT_EQ(timeLabel, "Maximum Record Time");
    EXPECT_FALSE(isRecording());
    ASSERT_EQ(documentCount(), 1);
    SampleDocument *doc = editor().activeDocument;
    EXPECT_EQ(doc->bitsPerSample, 16);
    EXPECT_EQ(doc->channels, 1);
    EXPECT_EQ(doc->rate, 8000u);
    ASSERT_GE(doc->sampleWords * 2, input.size());
    EXPECT_EQ(bytesOf(words(doc), 0, 700), input);
}

TEST_F(VirtualTransport, EscapeInEitherRecordDialogCancelsAndGivesTheKeysBack) {
    startWithBuffers(1, 4);
    useInput(ramp(700, 3));
    hold(Qt::NoModifier);
    // The order matters: the first pass needs an editor without windows to get the NEW dialog, and
    // the second opens a sound so that RECORDINTO appears. That is also why the expected document
    // counts are 0 and then 1.
    for (bool intoWindow : {false, true}) {
        SCOPED_TRACE(intoWindow ? "RECORDINTO" : "NEW");
        DocumentWindow *win = intoWindow ? sound(std::vector<int16_t>(3000, 7), 1, 16) : nullptr;
        if (win)
            sendMessage(win->dataWindow(), DWM_SETCURSOR, 0, 1000);
        QString shown;
        duringLoop([&] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            shown = dialog->objectName();
            press(dialog, Qt::Key_Escape);
        });
        frame->routeCommand(CmdRecord);
        EXPECT_EQ(shown, intoWindow ? "RECORDINTO" : "NEW");
        EXPECT_FALSE(isRecording());
        EXPECT_EQ(documentCount(), intoWindow ? 1 : 0);
        if (win) {
            EXPECT_EQ(words(win->document()), std::vector<int16_t>(3000, 7));
            EXPECT_FALSE(win->document()->modified);
            EXPECT_TRUE(processUntil([win] { return QApplication::focusWidget() == win->dataWindow(); }, 2000));
        }
    }
}

TEST_F(VirtualTransport, RecordingIntoASoundCanBeUndone) {
    startWithBuffers(1, 4);
    const std::vector<int16_t> original(3000, 7);
    hold(Qt::ShiftModifier); // into the active window, no dialog
    // Recording at 1000 keeps the length, while at 2900 it grows the sound to 3100 words, so the
    // second undo must also bring the length back to 3000.
    for (int32_t cursor : {1000, 2900}) {
        SCOPED_TRACE(cursor);
        const std::string input = useInput(ramp(200, 101));
        DocumentWindow *win = sound(original, 1, 16);
        SampleDocument *doc = win->document();
        sendMessage(win->dataWindow(), DWM_SETCURSOR, 0, cursor);
        stopWhenDrained();
        frame->routeCommand(CmdRecord);
        ASSERT_FALSE(isRecording());
        ASSERT_EQ(bytesOf(words(doc), static_cast<size_t>(cursor), 200), input);
        EXPECT_STREQ(doc->undoText, "&Undo Record\tCtrl+Z");
        EXPECT_EQ(doc->undoMenuFlags, 0);
        frame->routeCommand(CmdUndo);
        EXPECT_EQ(doc->sampleWords, 3000u);
        EXPECT_EQ(doc->frames, 3000u);
        EXPECT_EQ(words(doc), original);
    }

    // An overwrite larger than the undo buffer asks first; Cancel records nothing.
    useInput(ramp(200, 101));
    DocumentWindow *win = sound(original, 1, 16);
    // From frame 1000 the edit would have to keep 2000 frames, which exceeds this size and brings
    // up the question. Cancel leaves the undo guard false, and record returns before the device is
    // opened.
    win->document()->undoBufferSize = 1024;
    sendMessage(win->dataWindow(), DWM_SETCURSOR, 0, 1000);
    MessageBoxAnswer answer(ORVEL_IDCANCEL);
    frame->routeCommand(CmdRecord);
    EXPECT_TRUE(answer.text().contains("larger than the Undo Buffer")) << answer.text().toStdString();
    EXPECT_FALSE(isRecording());
    EXPECT_EQ(words(win->document()), original);
}

TEST_F(VirtualTransport, FileNewAsksForTheFormatUnlessShiftIsHeld) {
    writeSettingLine("NewBits", "8");
    writeSettingLine("NewChannels", "1");
    writeSettingLine("NewRate", "22050");
    startWithBuffers(1, 4);
    QAction *ctrlN = frame->findChild<QAction *>("accel100");
    ASSERT_NE(ctrlN, nullptr);

    // Escape: no window.
    hold(Qt::ControlModifier);
    duringLoop([&] { press(QApplication::activeModalWidget(), Qt::Key_Escape); });
    ctrlN->trigger();
    EXPECT_EQ(documentCount(), 0);

    // OK: the window has the chosen format, which the next New starts from.
    QString caption, timeLabel;
    // Starts as true so that the check below fails if the dialog script never runs.
    bool levelShown = true;
    duringLoop([&] {
        QWidget *dialog = QApplication::activeModalWidget();
        caption = dialog->windowTitle();
        timeLabel = dialog->findChild<QLabel *>("339")->text();
        levelShown = dialog->findChild<QPushButton *>("306")->isVisible();
        dialog->findChild<QRadioButton *>("330")->setChecked(true);
        dialog->findChild<QRadioButton *>("314")->setChecked(true);
        dialog->findChild<QComboBox *>("351")->setEditText("44100");
        dialog->findChild<QPushButton *>("309")->click();
    });
    ctrlN->trigger();
    EXPECT_EQ(caption, "New Window");
    EXPECT_EQ(timeLabel, "Maximum Editing Time");
    EXPECT_FALSE(levelShown);
    ASSERT_EQ(documentCount(), 1);
    SampleDocument *doc = editor().activeDocument;
    EXPECT_EQ(doc->bitsPerSample, 16);
    EXPECT_EQ(doc->channels, 2);
    EXPECT_EQ(doc->rate, 44100u);
    // OK stores the chosen format in the settings, and the Shift case below relies on these values
    // to open a second window in the same format.
    EXPECT_EQ(readRawSetting("NewBits"), "16");
    EXPECT_EQ(readRawSetting("NewChannels"), "2");
    EXPECT_EQ(readRawSetting("NewRate"), "44100");

    // Shift: no dialog, the last format.
    hold(Qt::ControlModifier | Qt::ShiftModifier);
    ctrlN->trigger();
    ASSERT_EQ(documentCount(), 2);
    EXPECT_EQ(editor().activeDocument->channels, 2);
    EXPECT_EQ(editor().activeDocument->rate, 44100u);
}

TEST_F(VirtualTransport, AFullTemporaryDiskEndsTheRecordingWith5014AndKeepsWhatWasWritten) {
    startWithBuffers(1, 2);
    DocumentWindow *win = sound({}, 1, 16);
    SampleDocument *doc = win->document();
    // The data file may grow to two buffers only.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The limit of 2048 bytes takes two buffers of 1 KB, or 1024 words, and the third write fails.
    // With SIGXFSZ ignored, going past it gives a write error instead of ending the process.
    small.rlim_cur = 2048;
    setrlimit(RLIMIT_FSIZE, &small);
    MessageBoxAnswer answer(1);
    const bool started = startRecordingInto(doc, 0, 0);
    // The limit applies to the whole process, so it is restored before the first assertion. A
    // failed ASSERT leaves the test at once and would otherwise carry the limit into later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(started);
    EXPECT_FALSE(isRecording());
    EXPECT_TRUE(answer.shown());
    EXPECT_TRUE(answer.text().contains("temporary disk is full")) << answer.text().toStdString();
    EXPECT_EQ(doc->sampleWords, 1024u);
    const auto kept = words(doc);
    EXPECT_EQ(kept.size(), 1024u);
}

TEST_F(VirtualTransport, LevelsRateChecksAndTimeEstimate) {
    int left = -1, right = -1;
    const int16_t stereo[] = {12000, 0, -9000, 0};
    measureLevels(reinterpret_cast<const uint8_t *>(stereo), sizeof stereo, 2, 16, left, right);
    // The left channel holds 12000 and -9000. Its peak of 12000 divided by 2048 is 5.86, which is
    // cut to 5.
    EXPECT_EQ(left, 5);
    EXPECT_EQ(right, 0);
    const int16_t most[] = {-32768};
    measureLevels(reinterpret_cast<const uint8_t *>(most), 2, 1, 16, left, right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
    const uint8_t eight[] = {0x00, 0xFF, 0x80, 0x80};
    measureLevels(eight, 4, 2, 8, left, right);
    EXPECT_EQ(left, 0);  // 0x00 is the most negative value
    // 0xFF lies 127 above the 8-bit midpoint, and 127 divided by 8 is cut to 15, the top level.
    EXPECT_EQ(right, 15);

    struct RateCase {
        const char *text;
        int message;
    };
    // Both ends of the range from 2000 to 192000 are accepted, and 0 means no message. Too low,
    // too high and not a number each have their own message, with empty text counted as not a
    // number.
    for (const auto &c : {RateCase{"2000", 0}, RateCase{"192000", 0}, RateCase{"1999", 5041}, RateCase{"192001", 5042},
                          RateCase{"22050x", 5043}, RateCase{"", 5043}}) {
        uint32_t rate = 0;
        EXPECT_EQ(checkRateText(QString::fromLatin1(c.text), rate), c.message) << c.text;
    }
    // Free space is counted at two bytes per value: 10000 KB are 10240000 bytes, and stereo at
    // 22050 uses 88200 bytes a second, which gives 116.10 seconds.
    EXPECT_NEAR(maximumRecordSeconds(10000, 2, 22050), 116.10, 0.005);
}

TEST_F(VirtualTransport, DevicesAreChosenByNameWithTheMapperAsFallback) {
    struct Case {
        const char *setting;
        uint16_t device;
    };
    // A name that matches no device, an empty setting and the mapper's own name all lead to the
    // mapper. Only the "-- None --" entry switches the device off.
    for (const auto &c : {Case{"Virtual Output", 0}, Case{"A Headset Long Gone", kWaveMapper}, Case{"", kWaveMapper},
                          Case{"Wave Mapper", kWaveMapper}, Case{"-- None --", kNoDevice}})
        EXPECT_EQ(deviceFromSetting(true, QString::fromLatin1(c.setting)), c.device) << c.setting;
    EXPECT_EQ(deviceListEntries(false), (QStringList{"-- None --", "Wave Mapper", "Virtual Input"}));
}

TEST_F(VirtualTransport, WaveDevicesDialogKeepsTheTotalWhenTheAlignmentChangesAndWritesTheSettings) {
    startWithBuffers(32, 4);
    duringLoop([&] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto *align = dialog->findChild<QComboBox *>("206");
        auto *bar = dialog->findChild<QScrollBar *>("214");
        auto *out = dialog->findChild<QComboBox *>("210");
        align->setCurrentIndex(align->findText("8"));
        // The total of 4 buffers of 32 KB is 128 KB, so buffers of 8 KB make 16 of them.
        EXPECT_EQ(bar->value(), 16);
        EXPECT_EQ(dialog->findChild<QLabel *>("216")->text(), "128 kb");
        bar->setValue(40);
        // The bar stops at its maximum of 32, so asking for 40 buffers ends up as 32, the count
        // that the settings and the device show below.
        EXPECT_EQ(bar->value(), 32);
        // Entry 2 is the first real device, since "-- None --" and "Wave Mapper" come before it in
        // the list.
        out->setCurrentIndex(2);
        dialog->findChild<QPushButton *>("1")->click();
    });
    frame->routeCommand(CmdWaveDevices);
    EXPECT_EQ(readRawSetting("WaveOut"), "Virtual Output");
    EXPECT_EQ(readRawSetting("WaveBuffers"), "32");
    EXPECT_EQ(readRawSetting("WaveBufferSize"), "8");
    ASSERT_NE(sharedWaveDevice(), nullptr);
    EXPECT_EQ(sharedWaveDevice()->wNumBuffers, 32);
    EXPECT_EQ(sharedWaveDevice()->dwBufferSize, 8u * 1024);
    EXPECT_EQ(outputDevice(), 0);
}

} // namespace
} // namespace orvel::editor::test
