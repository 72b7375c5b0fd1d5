// The edit commands on documents of known words: what lands in the clip and in the sound, the
// channel rules and dialogs, the undo that each edit records, and the data kept safe when an
// edit is refused, cancelled or meets a full disk.
#include "edit_test_support.h"

#include "platform/gui/menu_helpers.h"
#include "editor/core/drag_options.h"

#include "platform/gui/dialog_builder.h"

#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QMenuBar>

#include <csignal>
#include <fstream>
#include <sys/resource.h>

namespace orvel::editor::test {
namespace {

using EditTest = EditFixture;

// Looks the item up on each call, so a test reads the text and state of that moment. The texts are
// compared with their ampersand and shortcut.
QAction *undoItem(FrameWindow *frame) { return findMenuItem(frame->documentMenu(), CmdUndo); }

Words constant(int64_t count, int16_t value) { return Words(static_cast<size_t>(count), value); }

TEST_F(EditTest, CopyOfTheRightChannelGivesAMonoClipAndCutRefusesOneChannel) {
    start();
    const Words sound = ramp(1000, 2);
    SampleDocument *doc = soundDocument(2, sound)->document();
    // Both ends belong to the selection, so 100 to 199 are 100 frames. The last argument picks the
    // channel, 1 being the right one; without it the tests edit both.
    select(doc, 100, 199, 1);
    run(CmdCopy);

    SampleDocument clip{};
    Words clipWords;
    ASSERT_TRUE(readClip(clip, clipWords));
    EXPECT_EQ(clip.channels, 1);
    EXPECT_EQ(clip.frames, 100u);
    // sampleWords counts words over all channels, so it equals the frames only because the clip is
    // mono.
    EXPECT_EQ(clip.sampleWords, 100u);
    EXPECT_EQ(clip.rate, 22050u);
    Words right;
    for (int f = 100; f < 200; ++f)
        right.push_back(rampWord(f, 1));
    EXPECT_EQ(clipWords, right);
    // Other programs are told that wave data are there.
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("audio/wav"));

    // The selection of the right channel still stands. Cutting frames from one channel would leave
    // the two with different lengths, so the command answers with 5027 and must touch neither
    // sound nor clip.
    ModalScript answers({press("Orvel 2.0", ORVEL_IDOK)});
    run(CmdCut);
    ASSERT_EQ(answers.done(), 1);
    EXPECT_EQ(answers.texts()[0], catalogueText(5027));
    EXPECT_EQ(soundWords(doc), sound);
    ASSERT_TRUE(readClip(clip, clipWords));
    EXPECT_EQ(clipWords, right) << "the refused cut leaves the clip alone";
}

TEST_F(EditTest, CutMovesTheSelectionToTheClipAndUndoPutsItBack) {
    start();
    const Words sound = ramp(1000, 2);
    SampleDocument *doc = soundDocument(2, sound)->document();
    select(doc, 100, 199);
    run(CmdCut);

    EXPECT_EQ(soundWords(doc), concat({framesOf(sound, 2, 0, 100), framesOf(sound, 2, 200, 800)}));
    EXPECT_EQ(doc->frames, 900u);
    // The cut leaves the cursor where the removed frames began and drops the selection, for which
    // selStart is -1.
    EXPECT_EQ(doc->cursorPos, 100);
    EXPECT_EQ(doc->selStart, -1);
    EXPECT_EQ(doc->modified, 1);
    SampleDocument clip{};
    Words clipWords;
    ASSERT_TRUE(readClip(clip, clipWords));
    EXPECT_EQ(clipWords, framesOf(sound, 2, 100, 100));
    EXPECT_EQ(undoItem(frame.get())->text(), "&Undo Cut\tCtrl+Z");
    EXPECT_TRUE(undoItem(frame.get())->isEnabled());

    // The undo uses up its record: the words are back and the item is grayed, with no redo in its
    // place.
    run(CmdUndo);
    EXPECT_EQ(soundWords(doc), sound);
    EXPECT_EQ(undoItem(frame.get())->text(), "Can't Undo");
    EXPECT_FALSE(undoItem(frame.get())->isEnabled());
}

// After an edit's progress dialogs (one for the undo, one for the edit, the second opening before
// the frame's activation from the first has arrived) and after a message box, keys go to the data
// window again.
TEST_F(EditTest, TheDataWindowHasTheFocusAgainAfterAnEditAndAMessage) {
    start();
    DocumentWindow *w = soundDocument(2, ramp(1000, 2));
    DataWindow *data = w->dataWindow();
    // The focus is put on the data window and waited for first; otherwise the later checks could
    // not tell a focus that came back from one that was not there.
    frame->activateWindow();
    data->setFocus();
    ASSERT_TRUE(processUntil([&] { return QApplication::focusWidget() == data; }, 2000));
    select(w->document(), 100, 199);
    run(CmdDelete);
    // Focus changes arrive as events, so the test polls up to a limit instead of checking once.
    EXPECT_TRUE(processUntil([&] { return QApplication::focusWidget() == data; }, 2000)) << "after the edit";
    {
        // The answer lives only in this block, around the one message it is meant for.
        MessageBoxAnswer ok(ORVEL_IDOK);
        showCatalogueMessage(ORVEL_MSG_NO_CLIP_DATA, ORVEL_MB_ICONINFORMATION);
    }
    EXPECT_TRUE(processUntil([&] { return QApplication::focusWidget() == data; }, 2000)) << "after the message";
}

TEST_F(EditTest, PasteIntoANewDocumentTakesTheClipsRateAndUndoEmptiesItAgain) {
    start();
    const Words clipWords = ramp(500, 1, 7);
    // The clip's rate of 8000 differs from the 22050 that other test documents get, so the check
    // after the paste shows that an empty document takes the rate from the clip.
    writeClip(clipWords, 1, 8000);
    DocumentWindow *w = newDocument();
    SampleDocument *doc = w->document();
    ASSERT_EQ(doc->contentState, 0);
    EXPECT_FALSE(findMenuItem(frame->documentMenu(), CmdSave)->isEnabled());

    run(CmdPaste);
    EXPECT_EQ(soundWords(doc), clipWords);
    EXPECT_EQ(doc->rate, 8000u);
    EXPECT_EQ(doc->contentState, 2);
    EXPECT_EQ(doc->modified, 1);
    // Enabled by the change once saving is built.
    EXPECT_EQ(findMenuItem(frame->documentMenu(), CmdSave)->isEnabled(), findCommand(CmdSave)->built);
    EXPECT_EQ(undoItem(frame.get())->text(), "&Undo Paste\tCtrl+Z");

    run(CmdUndo);
    // Undoing the first paste must bring both counts back to 0, since frames and sampleWords are
    // stored separately.
    EXPECT_EQ(doc->frames, 0u);
    EXPECT_EQ(doc->sampleWords, 0u);
}

TEST_F(EditTest, PasteAtTheCursorAndMixSaturate) {
    start();
    const Words sound = constant(400, 30000);
    SampleDocument *doc = soundDocument(1, sound)->document();
    writeClip(constant(100, 30000), 1);
    doc->cursorPos = 50;
    run(CmdMix);
    Words expected = sound;
    // 30000 + 30000 = 60000 does not fit a 16-bit word and is held at 32767. Only frames 50 to 149
    // lie under the clip.
    std::fill(expected.begin() + 50, expected.begin() + 150, 32767);
    EXPECT_EQ(soundWords(doc), expected);
    EXPECT_EQ(undoItem(frame.get())->text(), "&Undo Mix\tCtrl+Z");

    // A mix running past the end lengthens the sound; its undo shortens it again.
    doc->cursorPos = 350;
    run(CmdMix);
    EXPECT_EQ(doc->frames, 450u);
    run(CmdUndo);
    EXPECT_EQ(soundWords(doc), expected);

    doc->cursorPos = 10;
    run(CmdPaste);
    // Paste inserts and overwrites nothing: 10 + 100 + 390 frames make 500.
    EXPECT_EQ(soundWords(doc), concat({framesOf(expected, 1, 0, 10), constant(100, 30000), framesOf(expected, 1, 10, 390)}));
}

// The selection has 350 frames and the clip 100. Plain Replicate writes three whole clips, 300
// frames, and leaves the last 50 as they were; with Shift those 50 get the start of a fourth copy.
struct ReplicateCase {
    bool shift;
    int64_t written;
};
void PrintTo(const ReplicateCase &c, std::ostream *os) { *os << (c.shift ? "ShiftHeld" : "Plain"); }

class ReplicateTest : public EditFixture, public ::testing::WithParamInterface<ReplicateCase> {};

TEST_P(ReplicateTest, WritesWholeClipsUnlessShiftIsHeld) {
    start();
    const Words sound = ramp(1000, 1);
    SampleDocument *doc = soundDocument(1, sound)->document();
    Words clip;
    for (int i = 0; i < 100; ++i)
        clip.push_back(static_cast<int16_t>(-1000 - i));
    writeClip(clip, 1);
    select(doc, 200, 549); // 350 frames
    // Shift must be down while the command runs. It is released before the undo so that the undo
    // does not run under it.
    holdShift(GetParam().shift);
    run(CmdReplicate);

    Words expected = sound;
    // The index into the clip wraps: frame 200 + 349 gets clip word 349 % 100 = 49.
    for (int64_t i = 0; i < GetParam().written; ++i)
        expected[static_cast<size_t>(200 + i)] = clip[static_cast<size_t>(i % 100)];
    EXPECT_EQ(soundWords(doc), expected);
    EXPECT_EQ(doc->frames, 1000u);
    EXPECT_EQ(undoItem(frame.get())->text(), "&Undo Replicate\tCtrl+Z");
    holdShift(false);
    run(CmdUndo);
    EXPECT_EQ(soundWords(doc), sound);
}

INSTANTIATE_TEST_SUITE_P(Selections, ReplicateTest, ::testing::Values(ReplicateCase{false, 300}, ReplicateCase{true, 350}));

TEST_F(EditTest, ReplaceWithALongerClipWritesItsFirstFramesOnly) {
    start();
    const Words sound = ramp(2000, 2);
    SampleDocument *doc = soundDocument(2, sound)->document();
    const Words clip = ramp(1000, 2, 5000);
    writeClip(clip, 2);
    select(doc, 400, 699);
    run(CmdReplace);
    // Replace keeps the length at 400 + 300 + 1300 = 2000 frames. The selection of 300 frames sets
    // the limit, and the clip's other 700 frames are left out.
    EXPECT_EQ(soundWords(doc), concat({framesOf(sound, 2, 0, 400), framesOf(clip, 2, 0, 300), framesOf(sound, 2, 700, 1300)}));
    EXPECT_EQ(undoItem(frame.get())->text(), "&Undo Replace\tCtrl+Z");
}

TEST_F(EditTest, CropKeepsTheSelectionAndUndoRestoresHeadAndTail) {
    start();
    const Words sound = ramp(1000, 2);
    SampleDocument *doc = soundDocument(2, sound)->document();
    select(doc, 100, 299);
    run(CmdCrop);
    EXPECT_EQ(soundWords(doc), framesOf(sound, 2, 100, 200));
    // The selection still covers the same sound, renumbered from 100..299 to 0..199 because the
    // 100 frames before it are gone.
    EXPECT_EQ(doc->selStart, 0);
    EXPECT_EQ(doc->selEnd, 199);
    EXPECT_EQ(doc->cursorPos, 0);
    EXPECT_EQ(undoItem(frame.get())->text(), "&Undo Crop\tCtrl+Z");
    run(CmdUndo);
    EXPECT_EQ(soundWords(doc), sound);
}

TEST_F(EditTest, DeleteLeavesTheClipAlone) {
    start();
    writeClip(ramp(10, 1), 1);
    const Words sound = ramp(100, 1);
    SampleDocument *doc = soundDocument(1, sound)->document();
    select(doc, 0, 9);
    run(CmdDelete);
    EXPECT_EQ(soundWords(doc), framesOf(sound, 1, 10, 90));
    SampleDocument clip{};
    Words clipWords;
    ASSERT_TRUE(readClip(clip, clipWords));
    EXPECT_EQ(clipWords, ramp(10, 1));
}

TEST_F(EditTest, AnEditLargerThanTheUndoBufferAsksFirst) {
    // The setting is written before start() so that the editor finds it when it comes up.
    writeSettingLine("MaxUndo", "100");
    start();
    const Words sound = ramp(40000, 2);
    SampleDocument *doc = soundDocument(2, sound)->document();
    // 30000 frames * 2 channels * 2 bytes.
    select(doc, 0, 29999); // 120000 bytes of undo

    {
        // Cancel must stop the cut before it does anything: the sound is whole and there is still
        // no clip. The block ends this script before the next one is set up.
        ModalScript answers({press("Orvel 2.0", ORVEL_IDCANCEL)});
        run(CmdCut);
        ASSERT_EQ(answers.done(), 1);
        EXPECT_EQ(answers.texts()[0], catalogueText(5021));
    }
    EXPECT_EQ(soundWords(doc), sound);
    SampleDocument clip{};
    EXPECT_FALSE(readClipHeader(clip));

    {
        // OK goes on without undo. The cut leaves 40000 - 30000 = 10000 frames, and the Undo item
        // stays grayed.
        ModalScript answers({press("Orvel 2.0", ORVEL_IDOK)});
        run(CmdCut);
        ASSERT_EQ(answers.done(), 1);
    }
    EXPECT_EQ(doc->frames, 10000u);
    EXPECT_EQ(undoItem(frame.get())->text(), "Can't &Undo");
    EXPECT_FALSE(undoItem(frame.get())->isEnabled());
}

TEST_F(EditTest, CancellingTheUndoRecordingAbandonsTheEdit) {
    start();
    const Words sound = ramp(200000, 2);
    SampleDocument *doc = soundDocument(2, sound)->document();
    select(doc, 0, 9);
    // This delete gives the document an undo record, whose loss is checked at the end. It makes no
    // clip either, so a clip found later could only come from the cut.
    run(CmdDelete);
    const Words deleted = soundWords(doc);
    select(doc, 0, 149999);
    // The title picks the dialog: "Undo" is the progress of the recording, which runs before the
    // cut itself.
    ModalScript answers({press("Undo", ORVEL_IDCANCEL)});
    run(CmdCut);
    ASSERT_EQ(answers.done(), 1);
    EXPECT_EQ(soundWords(doc), deleted);
    SampleDocument clip{};
    EXPECT_FALSE(readClipHeader(clip)) << "the cut never ran";
    // The recording began a new journal: the delete before cannot be undone any more.
    EXPECT_FALSE(undoItem(frame.get())->isEnabled());
}

// Cancel in the middle of the work: the journal puts the sound back.
class CancelTest : public EditFixture, public ::testing::WithParamInterface<int> {};

TEST_P(CancelTest, TheJournalRestoresTheSound) {
    start();
    const Words sound = ramp(300000, 1);
    SampleDocument *doc = soundDocument(1, sound)->document();
    writeClip(constant(300000, 1234), 1);
    doc->cursorPos = 1000;
    const int id = GetParam();
    // The script waits for the dialog named after the command, not the earlier "Undo" one. So the
    // journal is already complete when Cancel comes, and there is something to restore from.
    ModalScript answers({press(id == CmdPaste ? "Paste" : "Mix", ORVEL_IDCANCEL)});
    run(id);
    ASSERT_EQ(answers.done(), 1);
    EXPECT_EQ(soundWords(doc), sound);
    // Putting the sound back consumes the journal, so a cancelled edit leaves nothing to undo.
    EXPECT_FALSE(undoItem(frame.get())->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Commands, CancelTest, ::testing::Values(int(CmdPaste), int(CmdMix)));

// Files may not grow past limit bytes while it lives, as on a nearly full disk.
class DiskLimit {
public:
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, and the editor can handle it. The initializer
    // runs before the body, so the signal is ignored before the limit drops.
    explicit DiskLimit(rlim_t limit) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit full = old_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        full.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~DiskLimit() {
        // The limit goes back before the handler; the other way round, a write in between could
        // still end the process.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }

private:
    void (*handler_)(int);
    rlimit old_{};
};

TEST_F(EditTest, AFullTemporaryDiskEndsThePasteWithItsMessage) {
    start();
    const Words sound = ramp(20000, 1);
    SampleDocument *doc = soundDocument(1, sound)->document();
    // Sound and clip take 40000 bytes each, so the result of the paste would need 80000, more than
    // the 60000 allowed below.
    writeClip(ramp(20000, 1, 9), 1);
    doc->cursorPos = 100;
    ModalScript answers({press("Orvel 2.0", ORVEL_IDOK)});
    {
        // The disk takes 60000 bytes per file: the sound fits, the pasted one does not.
        DiskLimit limit(60000);
        run(CmdPaste);
    }

    ASSERT_EQ(answers.done(), 1);
    EXPECT_EQ(answers.texts()[0], catalogueText(5060));
    EXPECT_EQ(soundWords(doc), sound);
    EXPECT_FALSE(undoItem(frame.get())->isEnabled()) << "nothing is left to undo";
    // The command is run although its item is grayed: with no record left it must leave the sound
    // as it is.
    run(CmdUndo);
    EXPECT_EQ(soundWords(doc), sound);
}

// The journal of a delete of the whole sound is a few bytes longer than the sound, so it meets
// the full disk while the sound itself still fits: 5022 lets the user go on without undo or stop.
class UndoFailureTest : public EditFixture, public ::testing::WithParamInterface<int> {};

TEST_P(UndoFailureTest, SavingTheUndoInformationFailsAndTheUserChooses) {
    start();
    const Words sound = ramp(20000, 1);
    SampleDocument *doc = soundDocument(1, sound)->document();
    select(doc, 0, 19999);
    {
        // 20000 words are 40000 bytes, which fit; the extra bytes of the journal take it past
        // 40010.
        DiskLimit limit(40010);
        ModalScript answers({press("Orvel 2.0", GetParam())});
        run(CmdDelete);
        ASSERT_EQ(answers.done(), 1);
        EXPECT_EQ(answers.texts()[0], catalogueText(5022));
    }
    // OK deletes without undo and leaves 0 frames; Cancel keeps the 20000. Undo is grayed in both
    // cases, since no complete journal exists.
    EXPECT_EQ(doc->frames, GetParam() == ORVEL_IDOK ? 0u : 20000u);
    if (GetParam() == ORVEL_IDCANCEL) {
        EXPECT_EQ(soundWords(doc), sound);
    }
    EXPECT_FALSE(undoItem(frame.get())->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Answers, UndoFailureTest, ::testing::Values(int(ORVEL_IDOK), int(ORVEL_IDCANCEL)));

TEST_F(EditTest, TheChannelDialogChoosesTheConversion) {
    start();
    const Words sound = constant(200, 0);
    SampleDocument *doc = soundDocument(2, sound)->document();
    const Words clip = ramp(50, 1, 3);
    writeClip(clip, 1);
    doc->cursorPos = 0;
    {
        // Choice 202 puts the mono clip into the left channel and leaves the right one silent, as
        // the loop below checks word by word.
        ModalScript answers({choose("Mono To Stereo", 202)});
        run(CmdPaste);
        ASSERT_EQ(answers.done(), 1);
    }
    Words got = soundWords(doc);
    for (int f = 0; f < 50; ++f) {
        EXPECT_EQ(got[2 * f], clip[f]);
        EXPECT_EQ(got[2 * f + 1], 0);
    }
    // Cancel ends the command before anything is recorded.
    {
        ModalScript answers({press("Mono To Stereo", 2)});
        run(CmdMix);
        ASSERT_EQ(answers.done(), 1);
    }
    EXPECT_EQ(soundWords(doc), got);
    // The item still names the earlier paste: the cancelled mix did not start a new journal, which
    // would have cost the user that undo.
    EXPECT_EQ(undoItem(frame.get())->text(), "&Undo Paste\tCtrl+Z");

    // A stereo clip into a mono document: the right channel.
    SampleDocument *mono = soundDocument(1, constant(100, 0))->document();
    writeClip(ramp(100, 2), 2);
    mono->cursorPos = 0;
    // The mono sound is silent, so the mix must yield exactly the clip's right channel, chosen by
    // 203.
    ModalScript answers({choose("Stereo To Mono", 203)});
    run(CmdMix);
    ASSERT_EQ(answers.done(), 1);
    Words right;
    for (int f = 0; f < 100; ++f)
        right.push_back(rampWord(f, 1));
    EXPECT_EQ(soundWords(mono), right);
}

// With Shift the clip fades in over the sound, without it fades out into it.
class CrossFadeTest : public EditFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(CrossFadeTest, RampsOverTheClip) {
    const bool shift = GetParam();
    start();
    SampleDocument *doc = soundDocument(1, constant(600, 1000))->document();
    writeClip(constant(300, 2000), 1);
    doc->cursorPos = 0;
    holdShift(shift);
    run(CmdCrossfade);
    holdShift(false);
    Words got = soundWords(doc);
    // Sound and clip are constant, 1000 and 2000, so the first and last words show the direction
    // of the fade: without Shift it starts close to the clip and ends close to the sound.
    EXPECT_EQ(got[0], shift ? 1007 : 2003);
    EXPECT_EQ(got[299], shift ? 2003 : 1007);
    // The clip covers frames 0 to 299, so frame 300 is the first one the fade must not touch.
    EXPECT_EQ(got[300], 1000);
    EXPECT_EQ(undoItem(frame.get())->text(), "&Undo Crossfade\tCtrl+Z");
    run(CmdUndo);
    EXPECT_EQ(soundWords(doc), constant(600, 1000));
}

INSTANTIATE_TEST_SUITE_P(ShiftHeld, CrossFadeTest, ::testing::Bool());

TEST_F(EditTest, ApplyEnvelopeStopsAtTheEndOfTheSound) {
    start();
    SampleDocument *doc = soundDocument(1, constant(100, -32768))->document();
    writeClip(constant(300, 16384), 1);
    // From frame 50 only 50 of the clip's 300 frames have sound under them. The rest are dropped,
    // and unlike a mix the envelope does not lengthen the sound.
    doc->cursorPos = 50;
    run(CmdApplyEnvelope);
    Words got = soundWords(doc);
    EXPECT_EQ(got.size(), 100u);
    EXPECT_EQ(got[49], -32768);
    EXPECT_EQ(got[50], 16384);
    EXPECT_EQ(undoItem(frame.get())->text(), "&Undo Envelope\tCtrl+Z");
}

// Undo after an envelope whose clip runs past the end, and after a mix, replace or cross fade
// refused for a clip of another width: the sound comes back word for word, no message is shown
// and Undo is grayed afterwards.
TEST_F(EditTest, UndoAfterAnEnvelopePastTheEndOrARefusedEditSaysNothingFalse) {
    start();
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const Words sound = ramp(100, channels, -3000);
        SampleDocument *doc = soundDocument(channels, sound)->document();
        // The sound has 100 frames: the envelope starts in the middle, on the last frame, and
        // right at the end, where it has no frame to work on.
        for (int32_t at : {50, 99, 100}) {
            writeClip(constant(300 * channels, 16384), channels);
            doc->cursorPos = at;
            run(CmdApplyEnvelope);
            // No message is expected. The script is there to answer a wrong one, so that it shows
            // up as done() being 1 instead of holding the test in a modal dialog.
            ModalScript answers({press("Orvel 2.0", ORVEL_IDOK)});
            run(CmdUndo);
            EXPECT_EQ(answers.done(), 0) << at << ": " << answers.texts().join(QString()).toStdString();
            EXPECT_EQ(soundWords(doc), sound) << at;
            EXPECT_FALSE(undoItem(frame.get())->isEnabled()) << at;
        }

        // A clip whose stored words are 8 bits wide.
        writeClip(constant(30 * channels, 1000), channels);
        {
            // Opening for both reading and writing changes the file in place; for writing alone it
            // would be emptied. The block closes the stream, so the bytes are in the file before a
            // command reads it.
            std::fstream clip(clipFilePath().toStdString(), std::ios::binary | std::ios::in | std::ios::out);
            // The two bytes 8 and 0 form the little-endian word 8 at offset 26, where the clip
            // file keeps the width of its stored words.
            clip.seekp(26);
            clip.put(8).put(0);
        }
        // Replace needs a selection; the other two commands go by the cursor set in the loop.
        select(doc, 10, 19);
        for (int id : {CmdMix, CmdReplace, CmdCrossfade}) {
            doc->cursorPos = 90; // the mix and cross fade would run past the end
            ModalScript refused({press("Orvel 2.0", ORVEL_IDOK)});
            run(id);
            ASSERT_EQ(refused.done(), 1) << id;
            EXPECT_EQ(refused.texts()[0], catalogueText(ORVEL_MSG_BITS_DIFFER));
            EXPECT_FALSE(undoItem(frame.get())->isEnabled()) << id;
            // The undo gets a script of its own, so that a message it should not show is counted
            // apart from the refusal before it.
            ModalScript answers({press("Orvel 2.0", ORVEL_IDOK)});
            run(CmdUndo);
            EXPECT_EQ(answers.done(), 0) << id;
            EXPECT_EQ(soundWords(doc), sound) << id;
        }
    }
}

TEST_F(EditTest, DraggingASelectionMixesOrPastesFromTheSourceWindow) {
    start();
    const Words source = ramp(1000, 2);
    DocumentWindow *from = soundDocument(2, source);
    // First and last frame, both included, passed by address. The data window is told of the
    // selection as well as the document, because the drop starts from the window.
    const int32_t range[2] = {10, 19};
    sendMessage(from->dataWindow(), DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
    select(from->document(), 10, 19, 1);
    DocumentWindow *stereo = soundDocument(2, constant(400, 0));
    stereo->document()->cursorPos = 5;
    {
        // The drop asks the Drag Options dialog, which hands Paste to the edit commands.
        ModalScript answers({press("Drag Options", DragPaste)});
        dropSelection(from->dataWindow(), stereo->dataWindow());
        ASSERT_EQ(answers.done(), 1);
    }
    Words got = soundWords(stereo->document());
    // 400 stereo words are 200 frames; the 10 dropped frames make 210, which is 420 words. They go
    // in at the cursor, frame 5.
    ASSERT_EQ(got.size(), 420u);
    for (int f = 0; f < 10; ++f) {
        EXPECT_EQ(got[2 * (5 + f)], 0) << "only the source's right channel comes";
        EXPECT_EQ(got[2 * (5 + f) + 1], rampWord(10 + f, 1));
    }

    // Into a mono window, both channels mixed down.
    DocumentWindow *mono = soundDocument(1, constant(50, 0));
    // Channel value 2 stands for both channels, where 0 and 1 pick one.
    select(from->document(), 0, 9, 2);
    // The source is made active first, so that the check after the edit shows the target window
    // taking over.
    from->activate();
    mono->document()->cursorPos = 0;
    // Calls the edit directly, without the Drag Options dialog; true asks for a mix, as the Undo
    // text confirms.
    runDragEdit(mono->dataWindow(), from->dataWindow(), true);
    EXPECT_EQ(editor().activeDataWindow, mono->dataWindow());
    got = soundWords(mono->document());
    for (int f = 0; f < 10; ++f)
        EXPECT_NEAR(got[f], (rampWord(f, 0) + rampWord(f, 1)) / 2, 1);
    EXPECT_EQ(undoItem(frame.get())->text(), "&Undo Mix\tCtrl+Z");
}

// A drop that changes a window's length shows the new sound at once, as a change of zoom would
// draw it, also in a window that was empty before.
TEST_F(EditTest, ADroppedPasteIsDrawnAtOnce) {
    start();
    DocumentWindow *from = soundDocument(1, ramp(3000, 1));
    const int32_t range[2] = {0, 2999};
    sendMessage(from->dataWindow(), DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
    select(from->document(), 0, 2999, 0);
    for (DocumentWindow *target : {soundDocument(1, constant(100, 0)), newDocument()}) {
        // The size is settled before the drop, so that the two images compared below differ only
        // if the drawing does.
        target->resize(400, 200);
        QApplication::processEvents();
        {
            ModalScript answers({press("Drag Options", DragPaste)});
            dropSelection(from->dataWindow(), target->dataWindow());
            ASSERT_EQ(answers.done(), 1);
        }
        ASSERT_GE(target->document()->frames, 3000u);
        QApplication::processEvents();
        // The image must be taken before setZoomIndex(), whose redraw would hide a window left
        // with its old contents.
        const QImage shown = target->dataWindow()->grab().toImage();
        DataWindow *data = target->dataWindow();
        data->setZoomIndex(data->view().zoomIndex); // drawn afresh, as after a change of zoom
        QApplication::processEvents();
        EXPECT_TRUE(shown == data->grab().toImage()) << "frames " << target->document()->frames;
    }
}

TEST_F(EditTest, ClipboardInformationShowsTheClip) {
    start();
    soundDocument(1, constant(10, 0));
    {
        ModalScript answers({press("Orvel 2.0", ORVEL_IDOK)});
        QGuiApplication::clipboard()->clear();
        run(CmdClipboardInfo);
        ASSERT_EQ(answers.done(), 1);
        EXPECT_EQ(answers.texts()[0], catalogueText(5001));
    }
    // 22050 frames * 2 channels give the 44100 expected in the first field, and 22050 / 11025 the
    // length of 2.000 seconds.
    writeClip(ramp(22050, 2), 2, 11025, 8);
    QStringList shown;
    // Returning false passes over a dialog with another title. The texts are read before the click
    // on button 1, which closes the dialog. shown is captured by reference, so it is declared
    // ahead of the script.
    ModalScript answers({[&](QWidget *modal) {
        if (modal->windowTitle() != "Clipboard Information")
            return false;
        for (int id : {802, 302, 804, 807, 810, 812})
            shown << dialogItemText(modal, id);
        dialogItem<QPushButton>(modal, 1)->click();
        return true;
    }});
    run(CmdClipboardInfo);
    ASSERT_EQ(answers.done(), 1);
    EXPECT_EQ(shown, QStringList({"   44100", "   22050", "   2.000", "11025", "2", "8"}));
}

TEST_F(EditTest, CreateClipWindowMakesADocumentOfTheClip) {
    start();
    const Words clip = ramp(300, 2, 11);
    writeClip(clip, 2, 8000, 8);
    run(CmdCreateClipWindow);
    ASSERT_EQ(documentCount(), 1);
    SampleDocument *doc = editor().activeDocument;
    ASSERT_TRUE(doc);
    // The words come over unchanged although the clip is marked as 8 bits: the width is carried
    // along as a property and does not round them.
    EXPECT_EQ(soundWords(doc), clip);
    EXPECT_EQ(doc->channels, 2);
    EXPECT_EQ(doc->rate, 8000u);
    EXPECT_EQ(doc->bitsPerSample, 8);
    EXPECT_EQ(doc->contentState, 2);
    // The new document exists only in the editor, so it counts as changed from the start.
    EXPECT_EQ(doc->modified, 1);
    EXPECT_EQ(doc->fileType, 5);
    EXPECT_EQ(editor().activeDocumentWindow->windowTitle(), "Sample1");
}

TEST_F(EditTest, CommandsWithoutAClipBeepAndDoNothing) {
    start();
    QGuiApplication::clipboard()->clear();
    const Words sound = ramp(100, 1);
    SampleDocument *doc = soundDocument(1, sound)->document();
    // Replace and Replicate need a selection; with one in place, the missing clip is the only
    // reason left for a command to do nothing.
    select(doc, 0, 49);
    for (int id : {CmdPaste, CmdMix, CmdReplace, CmdReplicate, CmdCrossfade, CmdApplyEnvelope, CmdCreateClipWindow})
        run(id);
    EXPECT_EQ(soundWords(doc), sound);
    // The count of 1 also covers CmdCreateClipWindow, which must not open an empty document.
    EXPECT_EQ(documentCount(), 1);
    EXPECT_FALSE(undoItem(frame.get())->isEnabled());
}

TEST_F(EditTest, TheUndoItemFollowsTheActiveDocument) {
    start();
    DocumentWindow *a = soundDocument(1, ramp(100, 1));
    select(a->document(), 0, 9);
    run(CmdDelete);
    DocumentWindow *b = soundDocument(1, ramp(100, 1));
    b->activate();
    // The second document has had no edit, so the item must not offer the delete made in the first
    // one.
    EXPECT_TRUE(undoItem(frame.get())->text().startsWith("Can't &Undo"));
    EXPECT_FALSE(undoItem(frame.get())->isEnabled());
    // Activating the first window brings its record back: the undo belongs to the document and
    // survives a change of window.
    a->activate();
    EXPECT_EQ(undoItem(frame.get())->text(), "&Undo Delete\tCtrl+Z");
    EXPECT_TRUE(undoItem(frame.get())->isEnabled());
}

} // namespace
} // namespace orvel::editor::test
