// The platform clipboard inside one process: the wave image rendered from the clip, wave data of
// another program imported (8-bit becomes 16-bit words), the clip emptied when another program
// takes the clipboard, and the question about a large clip at exit.
#include "edit_test_support.h"

#include "platform/endian.h"
#include "platform/gui/menu_helpers.h"

#include <QClipboard>
#include <QFile>
#include <QMimeData>

namespace orvel::editor::test {
namespace {

using ClipboardTest = EditFixture;

// A RIFF WAVE image as other programs write it, with a chunk before the data.
QByteArray waveImage(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const QByteArray &data) {
    QByteArray w(12, '\0');
    auto le32 = [](uint32_t v) {
        QByteArray b(4, '\0');
        putLE32(b.data(), v);
        return b;
    };
    auto le16 = [](uint16_t v) {
        QByteArray b(2, '\0');
        putLE16(b.data(), v);
        return b;
    };
    // Gives 18 bytes: six PCM fields and a zero extension size. The byte rate comes out as 48000 *
    // 2 * 16 / 8 = 192000 for 16-bit stereo at 48000.
    QByteArray fmt = le16(tag) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) +
                     le16(static_cast<uint16_t>(channels * bits / 8)) + le16(bits) + le16(0);
    // The LIST chunk states 3 bytes but takes 4 with its pad byte, so an importer that skips by
    // the stated size alone misses the data chunk. The data get no pad byte here, so callers pass
    // an even number of bytes.
    QByteArray body = "WAVE" + QByteArray("fmt ") + le32(static_cast<uint32_t>(fmt.size())) + fmt + "LIST" + le32(3) +
                      "abc" + QByteArray(1, '\0') + "data" + le32(static_cast<uint32_t>(data.size())) + data;
    return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

// Another program copies.
void foreignCopy(const QString &type, const QByteArray &bytes) {
    // The clipboard takes ownership of the object, hence no delete. Events are then processed so
    // that the editor has handled those of the change before the test goes on.
    auto *mime = new QMimeData;
    mime->setData(type, bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
    QApplication::processEvents();
}

// A format the clipboard does not offer gives an empty array, so tests check the size before they
// read header fields.
QByteArray pastedWave(const char *type = "audio/wav") { return QGuiApplication::clipboard()->mimeData()->data(type); }

TEST_F(ClipboardTest, OtherProgramsGetTheClipAsWaveData) {
    start();
    const Words sound = ramp(1000, 2);
    SampleDocument *doc = soundDocument(2, sound, 44100)->document();
    select(doc, 10, 19);
    run(CmdCopy);
    const QByteArray wave = pastedWave("audio/x-wav");
    // The selection includes both ends: frames 10 to 19 are 10 frames of 2 channels and 2 bytes,
    // 40 bytes after the 44 of the header.
    ASSERT_EQ(wave.size(), 44 + 40);
    const auto *h = reinterpret_cast<const uint8_t *>(wave.constData());
    EXPECT_EQ(wave.left(4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 of header plus the data.
    EXPECT_EQ(getLE32(h + 4), 40u + 36);
    EXPECT_EQ(wave.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(getLE16(h + 20), 1);
    EXPECT_EQ(getLE16(h + 22), 2);
    EXPECT_EQ(getLE32(h + 24), 44100u);
    EXPECT_EQ(getLE32(h + 28), 44100u * 4);
    EXPECT_EQ(getLE16(h + 32), 4);
    EXPECT_EQ(getLE16(h + 34), 16);
    EXPECT_EQ(wave.mid(36, 4), "data");
    EXPECT_EQ(getLE32(h + 40), 40u);
    const Words expected = framesOf(sound, 2, 10, 10);
    EXPECT_EQ(std::memcmp(h + 44, expected.data(), 40), 0);
    EXPECT_EQ(pastedWave("audio/vnd.wave"), wave);
}

TEST_F(ClipboardTest, AnEightBitClipIsRenderedAsBytesPaddedToEvenLength) {
    start();
    // The clip holds 16-bit words even at 8 bits per sample. The wave takes the high byte plus
    // 128: 0x0100 gives 1 + 128 = 0x81, and -256 gives -1 + 128 = 0x7F.
    writeClip(Words{-32768, 0, 0x7F00, 0x0100, -256}, 1, 8000, 8);
    takePlatformClipboard();
    const QByteArray wave = pastedWave();
    ASSERT_EQ(wave.size(), 44 + 6);
    const auto *h = reinterpret_cast<const uint8_t *>(wave.constData());
    // The RIFF size counts the pad byte, 36 + 6, while the data chunk states the 5 real bytes.
    EXPECT_EQ(getLE32(h + 4), 6u + 36);
    EXPECT_EQ(getLE32(h + 40), 5u);
    EXPECT_EQ(getLE16(h + 34), 8);
    EXPECT_EQ(getLE32(h + 28), 8000u);
    const uint8_t bytes[] = {0x00, 0x80, 0xFF, 0x81, 0x7F, 0x00};
    EXPECT_EQ(std::memcmp(h + 44, bytes, 6), 0);
}

TEST_F(ClipboardTest, PasteImportsWaveDataOfAnotherProgram) {
    start();
    SampleDocument *doc = soundDocument(1, Words(4, 0))->document();
    doc->cursorPos = 2;
    // Unsigned bytes become words by (b - 128) * 256: 0x00 gives -32768, 0xff gives 0x7F00 and
    // 0x01 gives -127 * 256 = -32512. They go in at frame 2, between the zeros.
    const char bytes[] = {'\x00', '\x80', '\xff', '\x01'};
    foreignCopy("audio/vnd.wave", waveImage(1, 1, 11025, 8, QByteArray(bytes, 4)));
    run(CmdPaste);
    EXPECT_EQ(soundWords(doc), (Words{0, 0, -32768, 0, 0x7F00, -32512, 0, 0}));
    SampleDocument clip{};
    ASSERT_TRUE(readClipHeader(clip));
    EXPECT_EQ(clip.bitsPerSample, 8);
    EXPECT_EQ(clip.rate, 11025u);
    // The editor renders from now on.
    EXPECT_EQ(pastedWave().size(), 44 + 4);

    // 16-bit stereo comes as it is.
    const Words stereo = ramp(3, 2);
    foreignCopy("audio/wav", waveImage(1, 2, 48000, 16, QByteArray(reinterpret_cast<const char *>(stereo.data()), 12)));
    DocumentWindow *empty = newDocument();
    SampleDocument *second = empty->document();
    // The empty document is made stereo first, in the document and in its data window, so that the
    // clip's channels match and no conversion dialog opens.
    second->channels = 2;
    sendMessage(empty->dataWindow(), DWM_SETCHANNELS, 2, 0);
    run(CmdPaste);
    EXPECT_EQ(soundWords(second), stereo);
    EXPECT_EQ(second->rate, 48000u);
}

TEST_F(ClipboardTest, WaveDataThatIsNotPcmIsNoClip) {
    start();
    SampleDocument *doc = soundDocument(1, Words(4, 0))->document();
    // Format tag 2 with 4-bit samples is not PCM, which has tag 1. The import must leave no clip,
    // so the paste changes nothing and the information command shows the message for an empty
    // clipboard.
    foreignCopy("audio/wav", waveImage(2, 1, 11025, 4, QByteArray(8, '\x11')));
    run(CmdPaste);
    EXPECT_EQ(soundWords(doc), Words(4, 0));
    ModalScript answers({press("Orvel 2.0", ORVEL_IDOK)});
    run(CmdClipboardInfo);
    ASSERT_EQ(answers.done(), 1);
    EXPECT_EQ(answers.texts()[0], catalogueText(5001));
}

TEST_F(ClipboardTest, AnotherProgramTakingTheClipboardEmptiesTheClip) {
    start();
    SampleDocument *doc = soundDocument(1, ramp(100, 1))->document();
    select(doc, 0, 9);
    run(CmdCopy);
    SampleDocument clip{};
    ASSERT_TRUE(readClipHeader(clip));
    foreignCopy("text/plain", "hello");
    EXPECT_FALSE(readClipHeader(clip));
    // The menu is refreshed by hand before its state is read, here and after the second copy.
    frame->updateEditMenu();
    EXPECT_FALSE(findMenuItem(frame->documentMenu(), CmdPaste)->isEnabled());
    run(CmdCopy);
    frame->updateEditMenu();
    EXPECT_TRUE(findMenuItem(frame->documentMenu(), CmdPaste)->isEnabled());
}

TEST_F(ClipboardTest, ACopyOfTheEditorThatTookTheClipboardKeepsItsClip) {
    start();
    SampleDocument *doc = soundDocument(1, ramp(100, 1))->document();
    select(doc, 0, 9);
    run(CmdCopy);
    // The other copy writes its clip (a new file put in place, as the store does) before the
    // news that it took the clipboard arrives here.
    const std::string path = clipFilePath().toStdString();
    const Words theirs = ramp(20, 1, 500);
    // Writing, moving away and copying back leaves their words under the same path in a different
    // file. The old file is removed only after the copy, so the new one cannot take over its
    // identity.
    writeClip(theirs, 1);
    std::filesystem::rename(path, path + ".new");
    std::filesystem::copy_file(path + ".new", path);
    std::filesystem::remove(path + ".new");
    // These four bytes are no complete wave, so the words read below can only come from the
    // replaced clip file.
    foreignCopy("audio/wav", "RIFF");
    SampleDocument clip{};
    Words words;
    ASSERT_TRUE(readClip(clip, words));
    EXPECT_EQ(words, theirs);
}

// One clip size with the expected outcome: whether the exit asks, which button answers, and
// whether the wave stays on the clipboard. The answer has no effect where nothing is asked.
struct ExitCase {
    int words;
    bool asks;
    int answer;
    bool kept;
};
void PrintTo(const ExitCase &c, std::ostream *os) {
    *os << c.words << "Words" << (c.asks ? (c.answer == ORVEL_IDYES ? "AnsweredYes" : "AnsweredNo") : "")
        << (c.kept ? "Kept" : "Dropped");
}

class ExitTest : public EditFixture, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitTest, ALargeClipAsksWhetherOtherProgramsKeepIt) {
    const ExitCase &c = GetParam();
    start();
    writeClip(Words(static_cast<size_t>(c.words), 5), 1);
    takePlatformClipboard();
    // The script is set up even where no question is expected; done() staying 0 then proves that
    // none came.
    ModalScript answers({press("Orvel 2.0", c.answer)});
    frame->close();
    EXPECT_EQ(answers.done(), c.asks ? 1 : 0);
    if (c.asks) {
        EXPECT_EQ(answers.texts().value(0), catalogueText(5049));
    }
    QFile::remove(clipFilePath()); // the data must not depend on the clipboard file any more
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    const bool hasWave = mime && mime->hasFormat("audio/wav");
    EXPECT_EQ(hasWave, c.kept);
    if (c.kept) {
        // Mono words of 2 bytes: 99999 words make 199998 bytes after the header.
        EXPECT_EQ(pastedWave().size(), 44 + 2 * c.words);
    }
}

// The two sizes lie on either side of the limit: 99999 words are kept without a question, 100000
// bring it up.
INSTANTIATE_TEST_SUITE_P(Sizes, ExitTest,
                         ::testing::Values(ExitCase{99999, false, ORVEL_IDNO, true}, ExitCase{100000, true, ORVEL_IDNO, false},
                                           ExitCase{100000, true, ORVEL_IDYES, true}));

} // namespace
} // namespace orvel::editor::test
