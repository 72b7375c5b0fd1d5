// Opening files: every readable type into a document, the failures and their texts, the ADPCM
// question, cancelling the load, the rate limits, the recent files, drops and the Open dialog.
#include "sound_files.h"

#include "editor/core/commands.h"
#include "platform/gui/dialog_builder.h"
#include "conversion/tests/format_images.h"
#include "platform/gui/menu_helpers.h"
#include "editor/files/open_dialog.h"
#include "editor/files/save_file.h"
#include "orvellib.h"
#include "smpconv.h"
#include "conversion/tests/test_images.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QUrl>

#include <map>
#include <cstdlib>

namespace fs = std::filesystem;

namespace orvel::editor::test {
namespace {

using testimg::Bytes;

// Drives the opening of sound files through the running editor. A test writes its files, opens
// them by request, path, menu command, drop or posted message, and reads the outcome back from the
// document, the window count, the recent files and the settings. Dialogs and message boxes are
// modal and hold up the call that opens them, so their answer objects are set up before that call
// and asked afterwards what they saw. The editor is started in each test's body, not in SetUp,
// which leaves room to prepare its surroundings first, as the small-disk test does.
class OpenTest : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        files = dir / "files";
        fs::create_directories(files);
    }
    // Kept beneath dir as a folder of its own, so the sounds stay apart from the tmp folder that
    // the last test mounts there.
    fs::path files;
};

// Writes each sample high byte first: 0x1234 becomes 12 34, and -2, which is 0xFFFE, becomes FF
// FE. The order of the samples is kept, so interleaved stereo stays interleaved.
Bytes bigEndian16(const std::vector<int16_t> &samples) {
    Bytes out;
    for (int16_t s : samples) {
        out.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
        out.push_back(static_cast<uint8_t>(s & 0xFF));
    }
    return out;
}

// How one case's file is made and what the document must hold afterwards.
struct TypeCase {
    // Also the expected window title, and for rows built as bytes the key that picks the builder:
    // any such row not called "next.au" is made as a Macintosh resource file.
    const char *name;
    int fileType;        // written with the library's writer; -1: built as bytes below
    // Serves twice, as the recipe for the file and as the expectation for the document, so rate,
    // channels, bits and length must be what the file really holds.
    SoundShape shape;
    int openAs;          // -1: detected; else opened with this type known
    // False for the 8-bit rows and the VOX row, which are checked for format and length but not
    // sample by sample.
    bool exactSamples;   // the working data equal the signal
};

TEST_F(OpenTest, EveryReadableTypeOpensWithItsFormatAndLength) {
    startEditor();
    // The order is rate, channels, bits, frames: stereo16 is 44,100 Hz, 2 channels, 16 bits and
    // 1000 frames, thus 2000 sample words.
    const SoundShape mono16{22050, 1, 16, 1000}, stereo16{44100, 2, 16, 1000}, mono8{11025, 1, 8, 1000};
    const TypeCase cases[] = {
        {"wave16.wav", SMP_TYPE_WAVE, stereo16, -1, true},
        {"wave8.wav", SMP_TYPE_WAVE, mono8, -1, false},
        {"sound.aif", SMP_TYPE_AIFF, stereo16, -1, true},
        {"sound.qsr", SMP_TYPE_QSR, mono16, -1, true},
        {"tool.snd", SMP_TYPE_SNDTOOL, mono8, -1, false},
        {"sounder.snd", SMP_TYPE_SOUNDER, mono8, SMP_TYPE_SOUNDER, false},
        {"sound.voc", SMP_TYPE_VOC, SoundShape{11025, 2, 8, 1000}, -1, false},
        {"sound.svx", SMP_TYPE_SVX, mono8, -1, false},
        {"sound.v8", SMP_TYPE_V8, mono8, -1, false},
        {"vision.smp", SMP_TYPE_SMPVISION, mono16, -1, true},
        {"adlib.smp", SMP_TYPE_ADLIB, mono16, -1, true},
        {"atari.sd", SMP_TYPE_ATARI, mono16, -1, true},
        {"dialogic.vox", SMP_TYPE_VOX, SoundShape{11025, 1, 16, 1000}, SMP_TYPE_VOX, false},
        {"next.au", -1, stereo16, -1, true},
        {"resource.snd", -1, SoundShape{22254, 1, 8, 1000}, -1, false},
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        if (c.fileType >= 0) {
            path = writeSound(files, c.name, c.fileType, c.shape);
        } else if (std::string(c.name) == "next.au") {
            path = writeBytes(files, c.name, fmtimg::nextFile(3, c.shape.rate, c.shape.channels, bigEndian16(testSignal(c.shape))));
        } else {
            // A sawtooth of bytes that wraps at 256: sample 36 is 252, sample 37 is 259 - 256 = 3.
            // The row does not compare samples, so the pattern only has to fill the right length.
            Bytes samples(c.shape.frames);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<uint8_t>(i * 7);
            // The rate goes in as 16.16 fixed point: the upper half of 0x56EE8BA3 is 0x56EE =
            // 22254, the whole-number rate the table row gives.
            path = writeBytes(files, c.name,
                              fmtimg::macBinary("sfil", "movr", {},
                                                fmtimg::resourceFork("snd ", fmtimg::sndResource(0x56EE8BA3, samples))));
        }
        // A failed ASSERT leaves the whole test, not just this case, so the rows after it are not
        // run. The EXPECT checks further down let the loop go on.
        ASSERT_FALSE(path.empty());
        OpenRequest request;
        request.path = QString::fromStdString(path);
        if (c.openAs >= 0) {
            request.typeKnown = true;
            request.fileType = c.openAs;
        }
        // Made anew for each case and before the open, so that an unexpected box is answered and
        // recorded against the right file instead of holding up the test.
        MessageBoxAnswer noMessage(ORVEL_IDOK);
        DocumentWindow *w = openDocument(request);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(noMessage.shown()) << noMessage.text().toStdString();
        SampleDocument *doc = w->document();
        // The rate the header states (a Covox file keeps its time constant's, 11047).
        SAMPLEFILEINFO header{};
        // Where the library cannot tell the type from the file, 11025 stands in. That suits the
        // rows opened with a known type, which both use this rate; a row of that kind with another
        // rate would need its own expectation.
        const uint32_t rate = QSGETSAMPLETYPE(path.c_str(), &header) == 0 ? header.dwSampleRate : 11025;
        EXPECT_EQ(doc->rate, rate);
        // One percent leaves room for formats that store the rate coarsely: at 11,025 Hz the
        // margin is 110 Hz, and the Covox rate of 11,047 is 22 off.
        EXPECT_NEAR(static_cast<double>(doc->rate), c.shape.rate, c.shape.rate * 0.01);
        EXPECT_EQ(doc->channels, c.shape.channels);
        EXPECT_EQ(doc->bitsPerSample, c.shape.bits);
        EXPECT_EQ(doc->frames, c.shape.frames);
        // Counts words over all channels, not frames: 1000 stereo frames make 2000.
        EXPECT_EQ(doc->sampleWords, c.shape.frames * c.shape.channels);
        EXPECT_EQ(doc->contentState, 1);
        EXPECT_EQ(doc->modified, 0);
        EXPECT_EQ(w->windowTitle(), QString::fromLatin1(c.name));
        if (c.exactSamples) {
            const std::vector<int16_t> signal = testSignal(c.shape);
            // The first two frames, one near the middle and the last one, where an offset or
            // length error would show. The signal is interleaved, so frame 499, channel 1 of a
            // stereo file is word 499 * 2 + 1 = 999.
            for (uint32_t f : {0u, 1u, 499u, c.shape.frames - 1})
                for (uint16_t ch = 0; ch < c.shape.channels; ++ch)
                    EXPECT_EQ(ReadSampleWord(doc, static_cast<int32_t>(f), static_cast<int16_t>(ch), 0),
                              signal[f * c.shape.channels + ch]);
        }
        w->destroyWindow();
    }
}

TEST_F(OpenTest, RawFileTakesTheRawFileTypeDialogsChoices) {
    startEditor();
    const std::vector<int16_t> samples = testSignal(SoundShape{8000, 2, 16, 300});
    const std::string path = writeBytes(files, "data.pcm", bigEndian16(samples));
    // Registered before openDocument, because the dialog runs inside that call. done() tells
    // afterwards whether the dialog came up at all.
    ModalAction answer(QStringLiteral("DLGRAWFILETYPE"), [](QWidget *d) {
        dialogItem<QRadioButton>(d, 342)->setChecked(true); // 16 bit
        dialogItem<QRadioButton>(d, 344)->setChecked(true); // stereo
        dialogItem<QRadioButton>(d, 346)->setChecked(true); // signed
        dialogItem<QRadioButton>(d, 412)->setChecked(true); // big-endian
        // Typed into the edit field of the box rather than picked from its list, so the rate need
        // not be a listed one.
        dialogItem<QComboBox>(d, 351)->setEditText(QStringLiteral("8000"));
        dialogItem<QPushButton>(d, 1)->click();
    });
    OpenRequest request;
    request.path = QString::fromStdString(path);
    request.typeKnown = true;
    request.fileType = SMP_TYPE_RAW;
    DocumentWindow *w = openDocument(request);
    ASSERT_TRUE(answer.done());
    ASSERT_NE(w, nullptr);
    SampleDocument *doc = w->document();
    EXPECT_EQ(doc->rate, 8000u);
    EXPECT_EQ(doc->channels, 2);
    EXPECT_EQ(doc->frames, 300u);
    // Word 247 of the signal, the second channel of frame 123. A wrong byte order or channel count
    // would read other bytes here.
    EXPECT_EQ(ReadSampleWord(doc, 123, 1, 0), samples[123 * 2 + 1]);
    EXPECT_EQ(documentDataFormat(doc), SMP_FMT_16BIT_SIGNED_BE);
    EXPECT_EQ(rawFileChoice().bits, 16) << "the choices are kept for the next raw file";

    // The same data one byte into the file: the odd byte offset skips that byte.
    Bytes shifted = bigEndian16(samples);
    shifted.insert(shifted.begin(), 0x5A);
    // The request still says raw with its type known; only the path changes, so the dialog comes
    // up again.
    request.path = QString::fromStdString(writeBytes(files, "odd.pcm", shifted));
    // Only the odd offset is ticked. Sample size, channels, sign, byte order and rate have to come
    // from the choices kept after the first file, so this part depends on the one before it.
    ModalAction odd(QStringLiteral("DLGRAWFILETYPE"), [](QWidget *d) {
        dialogItem<QCheckBox>(d, 349)->setChecked(true);
        dialogItem<QPushButton>(d, 1)->click();
    });
    DocumentWindow *oddWindow = openDocument(request);
    ASSERT_TRUE(odd.done());
    ASSERT_NE(oddWindow, nullptr);
    // 1201 bytes less the skipped one are 1200, and at 4 bytes a frame that makes 300 frames.
    // Without the skip every sample would join halves of two neighbours.
    EXPECT_EQ(oddWindow->document()->frames, 300u);
    EXPECT_EQ(ReadSampleWord(oddWindow->document(), 123, 1, 0), samples[123 * 2 + 1]);

    // Cancel in the dialog opens nothing.
    ModalAction cancel(QStringLiteral("DLGRAWFILETYPE"), [](QWidget *d) { dialogItem<QPushButton>(d, 2)->click(); });
    EXPECT_EQ(openDocument(request), nullptr);
    // The two windows opened earlier are still there; the cancelled open added none.
    EXPECT_EQ(documentCount(), 2);
}

TEST_F(OpenTest, FailuresShowTheirTextAndOpenNothing) {
    startEditor();
    // A sound WAVE file, so the last case can fail only because the request insists on AIFF.
    const std::string wave = writeSound(files, "good.wav", SMP_TYPE_WAVE, SoundShape{});
    // With openAs at -1 the type is detected; otherwise the request names it, and the failure text
    // is then the one for a file not of the specified type.
    struct Case {
        const char *what;
        std::string path;
        int openAs;
        QString text;
    } cases[] = {
        {"missing file", (files / "missing.wav").string(), -1,
         QString::fromLatin1(orvelCatalogueText(5009))},
        {"unrecognised", writeBytes(files, "noise.bin", Bytes(100, 0x5A)), -1,
         QString::fromLatin1(orvelCatalogueText(5020))},
        {"recognised but unsupported", writeBytes(files, "cvsd.wav", testimg::WaveImage{.tag = 5, .bits = 8, .data = Bytes(64)}.build()),
         -1, QString::fromLatin1(orvelCatalogueText(5019))},
        {"not of the chosen type", wave, SMP_TYPE_AIFF,
         QStringLiteral("This file is not of the specified type, or contains an error.\n") + conversionText(4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenRequest request;
        request.path = QString::fromStdString(c.path);
        if (c.openAs >= 0) {
            request.typeKnown = true;
            request.fileType = c.openAs;
        }
        MessageBoxAnswer box(ORVEL_IDOK);
        EXPECT_EQ(openDocument(request), nullptr);
        EXPECT_EQ(box.text(), c.text);
        EXPECT_EQ(documentCount(), 0);
        EXPECT_EQ(editor().activeDocument, nullptr);
        // A file that did not open must not get into the recent files, nor leave a document
        // active.
        EXPECT_TRUE(editor().settings.recentFiles.empty());
    }
}

TEST_F(OpenTest, AdpcmWaveWithoutFactAsksFirst) {
    startEditor();
    // Two blocks of Microsoft ADPCM, 500 samples each, and no "fact" chunk.
    testimg::WaveImage image;
    image.tag = 2;
    image.bits = 4;
    // For one channel a 256-byte block has a 7-byte header holding two samples, and 249 bytes of
    // two samples each: 2 + 498 = 500, the number given in the format's extra data.
    image.blockAlign = 256;
    image.fmtExtra = testimg::msAdpcmFmtExtra(500);
    image.data = Bytes(512, 0);
    // Byte 1 of a block is the low byte of its starting step; 257 is the same byte in the second
    // block, 256 further on.
    image.data[1] = image.data[257] = 16; // a small step so the decoder has something to do
    const std::string path = writeBytes(files, "adpcm.wav", image.build());
    const QString question = QString::fromLatin1(orvelCatalogueText(5073));
    {
        // The inner scope ends this answer before the one that says Yes is set up for the same
        // file.
        MessageBoxAnswer no(ORVEL_IDNO);
        EXPECT_EQ(openDocumentFile(QString::fromStdString(path)), nullptr);
        EXPECT_EQ(no.text(), question);
        EXPECT_EQ(no.count(), 1) << "No is an answer, not a failure";
        EXPECT_EQ(documentCount(), 0);
    }
    MessageBoxAnswer yes(ORVEL_IDYES);
    DocumentWindow *w = openDocumentFile(QString::fromStdString(path));
    EXPECT_EQ(yes.text(), question);
    ASSERT_NE(w, nullptr);
    // 512 data bytes are two blocks of 256, and 2 * 500 = 1000 frames. With no "fact" chunk there
    // is no stated length to take instead.
    EXPECT_EQ(w->document()->frames, 1000u) << "the length comes from the blocks";
    EXPECT_EQ(w->document()->bitsPerSample, 16);
}

TEST_F(OpenTest, CancellingTheLoadLeavesNoWindowAndNoMessage) {
    startEditor();
    // 200,000 stereo frames of 16 bits are 800,000 bytes, enough work for the progress dialog to
    // come up and be cancelled.
    const std::string path = writeSound(files, "long.wav", SMP_TYPE_WAVE, SoundShape{44100, 2, 16, 200000});
    MessageBoxAnswer anyMessage(ORVEL_IDOK);
    QString caption;
    // Cancel as soon as the progress dialog is up.
    QTimer cancel;
    // The dialog runs its event loop inside openDocumentFile, so a timer is what gets the test in
    // while that call has not yet returned.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // The caption doubles as the mark that Cancel was pressed: once it is filled, later ticks
        // do nothing. A tick that finds no Cancel button leaves it empty and the next one tries
        // again.
        if (!modal || !caption.isEmpty())
            return;
        if (auto *button = dialogItem<QPushButton>(modal, IDCANCEL)) {
            caption = modal->windowTitle();
            button->click();
        }
    });
    // With an interval of 0 the timer fires on every round of the event loop, so the click comes
    // early in the load.
    cancel.start(0);
    EXPECT_EQ(openDocumentFile(QString::fromStdString(path)), nullptr);
    // Also proves that the dialog was seen; had the load finished without it, the caption would be
    // empty.
    EXPECT_EQ(caption, QStringLiteral("File Load"));
    EXPECT_FALSE(anyMessage.shown());
    EXPECT_EQ(documentCount(), 0);
    EXPECT_EQ(editor().activeDocument, nullptr);
    EXPECT_TRUE(editor().settings.recentFiles.empty());
}

// 96 and 192 kHz files keep their rate, through a save too; only rates past the editor's range
// are limited.
TEST_F(OpenTest, RatesOutsideTheEditorsRangeAreLimited) {
    startEditor();
    // Both ends of the range belong to it: 2000 and 192,000 stay as they are, 1000 is raised to
    // 2000 and 192,001 comes down by one.
    for (auto [rate, expected] : {std::pair{1000u, 2000u}, std::pair{96000u, 96000u}, std::pair{192000u, 192000u},
                                  std::pair{192001u, 192000u}, std::pair{2000u, 2000u}}) {
        SCOPED_TRACE(rate);
        testimg::WaveImage image;
        image.rate = rate;
        image.data = Bytes(200, 1);
        DocumentWindow *w = open(writeBytes(files, "rate" + std::to_string(rate) + ".wav", image.build()));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->document()->rate, expected);
        // The save is tried only at the upper limit, where a tighter limit on the way out would
        // show.
        if (rate != 192000u)
            continue;
        SaveTarget saved;
        saved.path = QString::fromStdString((files / "saved192k.aif").string());
        saved.fileType = SMP_TYPE_AIFF;
        saved.conversion = Conv16BitMono;
        ASSERT_TRUE(saveDocument(w, saved));
        SAMPLEFILEINFO info{};
        // Reads the rate from the header of the saved file, not from the document, so it covers
        // what was really written.
        ASSERT_EQ(QSGETSAMPLETYPE(saved.path.toStdString().c_str(), &info), 0);
        EXPECT_EQ(info.dwSampleRate, 192000u);
    }
}

TEST_F(OpenTest, RecentFilesKeepOneEntryPerFileAndReopenWithTheirType) {
    startEditor();
    const std::string a = writeSound(files, "a.wav", SMP_TYPE_WAVE, SoundShape{});
    const std::string b = writeSound(files, "b.aif", SMP_TYPE_AIFF, SoundShape{});
    ASSERT_NE(open(a), nullptr);
    ASSERT_NE(open(b), nullptr);
    ASSERT_NE(open(a), nullptr);
    // A reference to the live list, not a copy: it shows the state after all three opens.
    const auto &recent = editor().settings.recentFiles;
    ASSERT_EQ(recent.size(), 2u) << "the same file twice leaves one entry";
    // b stands first although a was opened last: opening a file that is already listed does not
    // bring it to the front.
    EXPECT_EQ(recent[0].path, b);
    EXPECT_EQ(recent[0].fileType, SMP_TYPE_AIFF);
    EXPECT_EQ(recent[0].dataFormat, SMP_FMT_16BIT_SIGNED_BE);
    EXPECT_EQ(recent[1].path, a);
    // The type of the file opened last, a.wav. The same 5 follows its path in the QuickFile2 line
    // below.
    EXPECT_EQ(readRawSetting("LastFileType"), "5");
    EXPECT_EQ(readRawSetting("LastDir"), files.string());

    // The bar shown without a document and the one shown with it are separate menus, so each must
    // have the entries, numbered from 1 with the digit as mnemonic, and no third one.
    for (QMenuBar *bar : {frame->plainMenu(), frame->documentMenu()}) {
        QAction *first = findMenuItem(bar, CmdRecentFirst);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->text(), QStringLiteral("&1 ") + QString::fromStdString(b));
        EXPECT_EQ(findMenuItem(bar, CmdRecentFirst + 1)->text(), QStringLiteral("&2 ") + QString::fromStdString(a));
        EXPECT_EQ(findMenuItem(bar, CmdRecentFirst + 2), nullptr);
    }

    // Choosing the second item opens that file as its stored type.
    const int before = documentCount();
    frame->routeCommand(CmdRecentFirst + 1);
    // The file is already open, and still gets another window rather than having the present one
    // brought forward.
    EXPECT_EQ(documentCount(), before + 1);
    EXPECT_EQ(editor().activeDocumentWindow->windowTitle(), QStringLiteral("a.wav"));

    // Written back at the end.
    editor().keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier); };
    // The QuickFile lines are compared only after the close, which writes them. Each holds the
    // path, the file type and the data format, separated by commas.
    frame->close();
    EXPECT_EQ(readRawSetting("QuickFile1"), b + ",15,18");
    EXPECT_EQ(readRawSetting("QuickFile2"), a + ",5,3");
}

TEST_F(OpenTest, DroppedFilesAndTheStartFileOpenLikeOpen) {
    startEditor();
    const std::string a = writeSound(files, "drop1.wav", SMP_TYPE_WAVE, SoundShape{});
    const std::string b = writeSound(files, "drop2.aif", SMP_TYPE_AIFF, SoundShape{});
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl::fromLocalFile(QString::fromStdString(b))});
    // Qt delivers a drop only to a window that accepted the drag, so acceptance is checked by
    // itself; events sent by hand would reach the frame either way.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame.get(), &drop);
    QApplication::processEvents();
    ASSERT_EQ(documentCount(), 2);
    // The windows follow the order of the URLs, so the second one is the AIFF file.
    EXPECT_EQ(documentWindows()[1]->windowTitle(), QStringLiteral("drop2.aif"));

    const std::string c = writeSound(files, "start.wav", SMP_TYPE_WAVE, SoundShape{});
    // The message carries no path; the frame finds it in this setting, which must therefore be
    // written before the message is posted.
    writeSetting("AssocFile", c);
    postMessage(frame.get(), FWM_OPENASSOCFILE);
    // A posted message is handled only when events are processed, so the test waits for the third
    // window instead of counting at once.
    EXPECT_TRUE(processUntil([&] { return documentCount() == 3; }));
    EXPECT_EQ(editor().activeDocumentWindow->windowTitle(), QStringLiteral("start.wav"));
}

// For 8-bit data the byte order and the odd offset are disabled, and still drawn readable.
TEST_F(OpenTest, DisabledRawFileTypeControlsKeepReadableLabels) {
    startEditor();
    std::map<QString, int> darkest; // per control: background lightness minus its darkest pixel
    ModalAction look(QStringLiteral("DLGRAWFILETYPE"), [&](QWidget *d) {
        for (const char *id : {"411", "412", "349"}) {
            auto *control = d->findChild<QAbstractButton *>(QString::fromLatin1(id));
            ASSERT_FALSE(control->isEnabled()) << id;
            // The label alone, without the indicator the style outlines in any state.
            QStyleOptionButton option;
            // The style works out the label's place from these options, not from the control
            // itself, so both the state and the text have to be filled in.
            option.initFrom(control);
            option.text = control->text();
            const bool radio = qobject_cast<QRadioButton *>(control) != nullptr;
            const QRect label = control->style()->subElementRect(
                radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, control);
            // The grab paints the control as it stands, disabled, and the copy cuts away
            // everything outside the label.
            const QImage image = control->grab().toImage().copy(label);
            int lowest = 255;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    lowest = std::min(lowest, QColor(image.pixel(x, y)).lightness());
            // A background of 240 with a darkest pixel of 120 gives 120 and passes; a darkest
            // pixel of 200 gives 40 and fails. A label that drew nothing stays near 0 and fails as
            // well.
            darkest[QString::fromLatin1(id)] = control->palette().color(QPalette::Window).lightness() - lowest;
        }
        qobject_cast<QDialog *>(d)->reject();
    });
    RawFileChoice choice;
    // 8 bits is what disables the three controls as the dialog opens.
    choice.bits = 8;
    runRawFileTypeDialog(frame.get(), choice);
    // Needed before the loop: over an empty map it would check nothing and the test would pass.
    ASSERT_EQ(darkest.size(), 3u);
    for (const auto &[id, contrast] : darkest)
        EXPECT_GE(contrast, 60) << id.toStdString();
}

TEST_F(OpenTest, OpenDialogTypeListAndAllTypesDetection) {
    startEditor();
    // The list opens on the last type; a type without an entry gives Microsoft Wave.
    // The list is the conversion library's Open list, entry for entry.
    std::vector<uint16_t> listed(static_cast<std::size_t>(QSGETTYPELIST(SMP_LIST_OPEN, nullptr, 0)));
    // The first call, with no buffer, returns the number of entries; this one fills the buffer
    // made to that size.
    QSGETTYPELIST(SMP_LIST_OPEN, listed.data(), static_cast<int16_t>(listed.size()));
    // An ASSERT, because the loop uses the same index in both lists and would run past the shorter
    // one.
    ASSERT_EQ(openFilters().size(), listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SMPTYPEINFO t{};
        ASSERT_EQ(QSGETSAMPLETYPEINFO(listed[i], &t), 0);
        EXPECT_EQ(openFilters()[i].description, t.openText);
        EXPECT_EQ(openFilters()[i].patterns, t.openPatterns);
        // The library's entry for detection has a type number of its own, which the editor's table
        // turns into -1. The other types keep their numbers.
        EXPECT_EQ(openFilters()[i].fileType, listed[i] == SMP_TYPE_DETECT ? -1 : listed[i]);
    }
    EXPECT_EQ(openFilters().size(), 15u);
    EXPECT_EQ(openFilterIndexOf(SMP_TYPE_AIFF), 7);
    EXPECT_EQ(openFilterIndexOf(SMP_TYPE_ORVEL), 9);
    EXPECT_EQ(fileTypeOfFilterIndex(13), SMP_TYPE_SOUNDER);
    EXPECT_EQ(fileTypeOfFilterIndex(0), SMP_TYPE_WAVE);

    const std::string headerless = writeBytes(files, "plain.dat", Bytes(300, 0x11));
    const std::string wave = writeSound(files, "chosen.wav", SMP_TYPE_WAVE, SoundShape{22050, 2, 16, 44100});
    // Returns the action to run later, inside the dialog. The path is captured by value, since the
    // parameter is gone by then.
    auto choose = [](const std::string &path) {
        return [path](QWidget *d) {
            auto *chooser = d->findChild<QFileDialog *>(QStringLiteral("filechooser"));
            // The chooser shows the table's entries, in its order.
            EXPECT_EQ(static_cast<std::size_t>(chooser->nameFilters().size()), openFilters().size());
            for (qsizetype i = 0; i < chooser->nameFilters().size(); ++i)
                EXPECT_TRUE(chooser->nameFilters()[i].startsWith(QString::fromLatin1(openFilters()[i].description)));
            chooser->selectNameFilter(chooser->nameFilters().last()); // All Types
            chooser->selectFile(QString::fromStdString(path));
            // accept is a protected member of QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(chooser, "accept");
        };
    };
    {
        ModalAction pick(QStringLiteral("1536"), choose(headerless));
        MessageBoxAnswer box(ORVEL_IDOK);
        frame->routeCommand(CmdOpen);
        EXPECT_TRUE(pick.done());
        // 300 equal bytes have no header to recognise, and All Types names no type to fall back
        // on, so the open ends with this message.
        EXPECT_EQ(box.text(), QStringLiteral("Unknown File Type. Can't Auto open."));
        EXPECT_EQ(documentCount(), 0);
    }
    ModalAction pick(QStringLiteral("1536"), choose(wave));
    frame->routeCommand(CmdOpen);
    ASSERT_EQ(documentCount(), 1);
    EXPECT_EQ(editor().activeDocument->channels, 2);

    // The information panel's lines for the same file, and for none.
    const QStringList lines = sampleInfoLines(QString::fromStdString(wave));
    EXPECT_EQ(lines[0], conversionText(105));
    EXPECT_EQ(lines[1], conversionText(203));
    EXPECT_EQ(lines[2], QStringLiteral("16 Bit Stereo"));
    EXPECT_EQ(lines[3], QStringLiteral("22,050 Hz"));
    EXPECT_EQ(lines[4], QStringLiteral("44,100 Samples"));
    // 44,100 frames at 22,050 Hz last 2 seconds, and at 4 bytes a frame they take the 176,400
    // bytes of the next line.
    EXPECT_EQ(lines[5], QStringLiteral("   2.000 Seconds"));
    EXPECT_EQ(lines[6], QStringLiteral("176,400 Stored Bytes"));
    // An unrecognised file gives seven empty lines, not an empty list, so the panel keeps its
    // number of lines.
    EXPECT_EQ(sampleInfoLines(QString::fromStdString(headerless)), QStringList(7));
}

// Size, type and date columns show their texts whole, in the dialog as it opens.
TEST_F(OpenTest, TheOpenDialogsColumnsAreNotCutOff) {
    startEditor();
    writeSound(files, "a_rather_long_file_name_for_a_sound.wav", SMP_TYPE_WAVE, SoundShape{22050, 2, 16, 300000});
    // Makes the dialog open in the folder with the long name; another folder might have no row to
    // measure.
    editor().settings.lastDir = files.string();
    bool checked = false;
    ModalAction look(QStringLiteral("1536"), [&](QWidget *d) {
        auto *chooser = d->findChild<QFileDialog *>(QStringLiteral("filechooser"));
        auto *list = chooser->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        // The folder is listed by a worker thread: wait for its row.
        for (int i = 0; i < 10000 && list->model()->rowCount(list->rootIndex()) == 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Tells a wait that found the row from one that ran out of rounds. With no rows there
        // would be no texts to measure.
        ASSERT_GT(list->model()->rowCount(list->rootIndex()), 0);
        QCoreApplication::processEvents();
        QHeaderView *header = list->header();
        // Starts at 1 because column 0 holds the file name, which may be cut; the columns after it
        // may not.
        for (int column = 1; column < header->count(); ++column) {
            SCOPED_TRACE(column);
            // QTreeView makes sizeHintForColumn protected while its base class has it public,
            // hence the cast.
            EXPECT_GE(header->sectionSize(column), static_cast<QAbstractItemView *>(list)->sizeHintForColumn(column)) << "its texts fit";
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "its title fits";
            // The right edge of the column has to lie inside the visible area, so that nothing
            // needs scrolling to be read.
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), list->viewport()->width());
        }
        // Set at the end, because a failed ASSERT leaves only this lambda; the test outside sees
        // from the flag that the checks ran through.
        checked = true;
        QMetaObject::invokeMethod(chooser, "reject");
    });
    frame->routeCommand(CmdOpen);
    EXPECT_TRUE(checked);
}

// The type list narrows what is shown; a typed name of another type opens as what it is, and the
// panel identifies it as it is typed.
TEST_F(OpenTest, ATypedNameOpensAsItsOwnTypeWhateverTheListShows) {
    startEditor();
    const std::string aiff = writeSound(files, "typed.aif", SMP_TYPE_AIFF, SoundShape{22050, 1, 16, 500});
    QString typeLine;
    ModalAction pick(QStringLiteral("1536"), [&](QWidget *d) {
        auto *chooser = d->findChild<QFileDialog *>(QStringLiteral("filechooser"));
        // The list must stand on another type than the file's, or the test would show nothing
        // about a type the list leaves out.
        ASSERT_TRUE(chooser->selectedNameFilter().startsWith(QStringLiteral("Microsoft Wave")));
        chooser->setDirectory(QString::fromStdString(files.string()));
        auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("typed.aif"));
        // Read before the dialog is accepted, so the line can only come from typing the name.
        typeLine = dialogItemText(d, 1100);
        QMetaObject::invokeMethod(chooser, "accept");
    });
    MessageBoxAnswer anyMessage(ORVEL_IDOK);
    frame->routeCommand(CmdOpen);
    ASSERT_TRUE(pick.done());
    EXPECT_EQ(typeLine, conversionText(100 + SMP_TYPE_AIFF));
    EXPECT_FALSE(anyMessage.shown()) << anyMessage.text().toStdString();
    ASSERT_EQ(documentCount(), 1);
    EXPECT_EQ(editor().activeDocument->fileType, SMP_TYPE_AIFF);
    EXPECT_EQ(editor().activeDocument->frames, 500u);
    EXPECT_EQ(QFileInfo(QString::fromStdString(aiff)).absoluteFilePath(),
              QString::fromStdString(editor().settings.recentFiles.front().path));
}

// A WAVE whose data end before its header says opens with what is there, marked as changed, and
// the message names the file and what is wrong with it.
TEST_F(OpenTest, ACutShortFileOpensWhatCanBeReadAndSaysSo) {
    startEditor();
    testimg::WaveImage image = testimg::WaveImage::pcm(2, 16, Bytes(4000, 0x21));
    Bytes bytes = image.build();
    // The header still claims 4000 data bytes, or 1000 frames, but 1001 are left: 250 frames of 4
    // bytes and one byte over.
    bytes.resize(44 + 1001); // 250 whole frames and a piece of one
    const std::string path = writeBytes(files, "cut.wav", bytes);
    MessageBoxAnswer box(ORVEL_IDOK);
    DocumentWindow *w = openDocumentFile(QString::fromStdString(path));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->document()->frames, 250u);
    // Frame 249 is the last whole one; both bytes of each sample are 0x21.
    EXPECT_EQ(ReadSampleWord(w->document(), 249, 1, 0), 0x2121);
    EXPECT_TRUE(w->document()->modified) << "the window does not hold what the file claims";
    EXPECT_TRUE(box.text().startsWith(QStringLiteral("cut.wav is cut short or damaged:"))) << box.text().toStdString();
    EXPECT_TRUE(box.text().endsWith(QStringLiteral("250 samples."))) << box.text().toStdString();

    // Nothing to read at all opens nothing.
    bytes.resize(44);
    MessageBoxAnswer nothing(ORVEL_IDOK);
    EXPECT_EQ(openDocumentFile(QString::fromStdString(writeBytes(files, "empty.wav", bytes))), nullptr);
    EXPECT_TRUE(nothing.text().startsWith(QStringLiteral("empty.wav is cut short or damaged:")));
    EXPECT_EQ(documentCount(), 1);
}

TEST_F(OpenTest, SampleInformationDialogForTheSelectedFile) {
    startEditor();
    const std::string wave = writeSound(files, "info.wav", SMP_TYPE_WAVE, SoundShape{8000, 2, 16, 4000});
    QStringList shown;
    ModalAction read(QStringLiteral("INFODLG"), [&](QWidget *d) {
        // Eleven items, 400 to 410, so shown[i] is the text of item 400 + i.
        for (int id = 400; id <= 410; ++id)
            shown.append(dialogItemText(d, id));
        dialogItem<QPushButton>(d, 1)->click();
    });
    runSampleInfoDialog(frame.get(), QString::fromStdString(wave));
    ASSERT_EQ(shown.size(), 11);
    EXPECT_EQ(shown[0], QStringLiteral("info.wav"));
    EXPECT_EQ(shown[1], QStringLiteral("    8000"));
    EXPECT_EQ(shown[2], QStringLiteral("    4000"));
    EXPECT_EQ(shown[3], QStringLiteral("    .500"));
    // 4000 frames at 8000 Hz are half a second, written without a leading zero and padded on the
    // left.
    EXPECT_EQ(shown[5], QStringLiteral(" 8000"));
    EXPECT_EQ(shown[10], QStringLiteral("1:1"));

    MessageBoxAnswer box(ORVEL_IDOK);
    runSampleInfoDialog(frame.get(), QString::fromStdString(writeBytes(files, "x.bin", Bytes(50, 3))));
    EXPECT_EQ(box.text(), QString::fromLatin1(orvelCatalogueText(5020)));
}

// A file whose working data would not fit the temporary folder is refused before the load
// begins, instead of filling the disk.
TEST_F(OpenTest, ALoadThatWouldNotFitTheTemporaryFolderIsRefusedFirst) {
    const fs::path tmp = dir / "tmp";
    // A small disk of its own; where the system lets nobody mount one, there is nothing to show.
    if (std::system(("mount -t tmpfs -o size=512k tmpfs '" + tmp.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no small disk can be mounted here";
    struct Unmount {
        fs::path path;
        // Runs however the test is left, also by a failed ASSERT. The lazy unmount (-l) detaches
        // the disk even while files on it are still open.
        ~Unmount() { std::system(("umount -l '" + path.string() + "'").c_str()); }
    } unmount{tmp};
    // Started only now, so that the small disk is already in place when the editor comes up.
    startEditor();
    // 400,000 bytes of 8-bit sound become 800,000 bytes of working data.
    const std::string big = writeSound(files, "big.wav", SMP_TYPE_WAVE, SoundShape{22050, 1, 8, 400000});
    {
        MessageBoxAnswer box(ORVEL_IDOK);
        // Refused before the load begins: its progress dialog never comes up.
        bool loadStarted = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Looks at the title because the message box is modal too; only the progress dialog
            // counts as a load that began.
            if (QWidget *modal = QApplication::activeModalWidget())
                loadStarted = loadStarted || modal->windowTitle() == QStringLiteral("File Load");
        });
        watch.start(0);
        EXPECT_EQ(openDocumentFile(QString::fromStdString(big)), nullptr);
        EXPECT_FALSE(loadStarted);
        // The disk holds 512 * 1024 = 524,288 bytes, less than the 800,000 needed.
        EXPECT_EQ(box.text(), QStringLiteral("There is not enough room to create a new file.\nMake sure your temporary directory isn't full."));
        EXPECT_EQ(documentCount(), 0);
    }
    const std::string small = writeSound(files, "small.wav", SMP_TYPE_WAVE, SoundShape{22050, 1, 8, 40000});
    // 40,000 bytes become 80,000, which fit: the refusal depends on the size of the sound, not on
    // the disk as such.
    EXPECT_NE(openDocumentFile(QString::fromStdString(small)), nullptr);
}

} // namespace
} // namespace orvel::editor::test
