// A user's first edit, end to end: open a WAVE file, select, cut, paste into a new window, mix
// the clip back in, undo the mix, and check the working data word for word.
#include "edit_test_support.h"

#include "platform/endian.h"

#include <QAction>
#include <QClipboard>
#include <QMimeData>

#include <fstream>

namespace orvel::editor::test {
namespace {

using EndToEndTest = EditFixture;

QByteArray waveFile(const Words &words, uint16_t channels, uint32_t rate) {
    QByteArray w(44, '\0');
    auto *h = reinterpret_cast<uint8_t *>(w.data());
    const uint32_t bytes = static_cast<uint32_t>(2 * words.size());
    std::memcpy(h, "RIFF", 4);
    putLE32(h + 4, bytes + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLE32(h + 16, 16);
    putLE16(h + 20, 1);
    putLE16(h + 22, channels);
    putLE32(h + 24, rate);
    putLE32(h + 28, rate * channels * 2);
    putLE16(h + 32, static_cast<uint16_t>(channels * 2));
    putLE16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    putLE32(h + 40, bytes);
    return w + QByteArray(reinterpret_cast<const char *>(words.data()), bytes);
}

TEST_F(EndToEndTest, OpenSelectCutPasteMixUndo) {
    writeSettingLine("NewChannels", "2");
    start();
    const Words original = ramp(2000, 2);
    const QByteArray file = waveFile(original, 2, 22050);
    const std::string path = (dir / "voice.wav").string();
    std::ofstream(path, std::ios::binary).write(file.constData(), file.size());

    // Open the file (dropped on the frame); where the opening code is not built in, the same
    // bytes come through the clipboard from another program and Create Clip Window.
    if (editor().openFile) {
        ASSERT_TRUE(editor().openFile(QString::fromStdString(path)));
    } else {
        auto *mime = new QMimeData;
        mime->setData("audio/wav", file);
        QGuiApplication::clipboard()->setMimeData(mime);
        run(CmdCreateClipWindow);
    }
    DocumentWindow *voice = editor().activeDocumentWindow;
    ASSERT_TRUE(voice);
    SampleDocument *a = voice->document();
    ASSERT_EQ(soundWords(a), original);

    auto key = [&](int id) {
        frame->updateEditMenu(); // as when the Edit menu was looked at
        frame->findChild<QAction *>(QStringLiteral("accel%1").arg(id))->trigger();
    };
    select(a, 300, 399);
    key(CmdCut);
    const Words afterCut = concat({framesOf(original, 2, 0, 300), framesOf(original, 2, 400, 1600)});
    ASSERT_EQ(soundWords(a), afterCut);

    newDocument();
    SampleDocument *b = editor().activeDocument;
    ASSERT_NE(b, a);
    key(CmdPaste);
    EXPECT_EQ(soundWords(b), framesOf(original, 2, 300, 100));
    EXPECT_EQ(b->rate, 22050u);

    voice->activate();
    a->cursorPos = 1000;
    key(CmdMix);
    Words mixed = afterCut;
    for (size_t i = 0; i < 200; ++i)
        mixed[2000 + i] = static_cast<int16_t>(std::clamp(afterCut[2000 + i] + original[600 + i], -32768, 32767));
    EXPECT_EQ(soundWords(a), mixed);

    key(CmdUndo);
    EXPECT_EQ(soundWords(a), afterCut);
    EXPECT_EQ(soundWords(b), framesOf(original, 2, 300, 100)) << "the other window is untouched";
}

} // namespace
} // namespace orvel::editor::test
