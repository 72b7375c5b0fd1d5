// The clipboard shared with another program over a real X display: xclip pastes what the editor
// cut, and the editor pastes what xclip copied.
#include "edit_test_support.h"

#include "platform/endian.h"

#include <QClipboard>
#include <QProcess>
#include <QStandardPaths>

namespace orvel::editor::test {
namespace {

class ExchangeTest : public EditFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
        if (xclip.isEmpty())
            GTEST_SKIP() << "xclip is not installed";
        EditFixture::SetUp();
    }
    void TearDown() override {
        if (!xclip.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb"))
            EditFixture::TearDown();
    }
    // Runs xclip while the editor's event loop answers the clipboard's requests.
    QByteArray runXclip(const QStringList &args, const QByteArray &input = {}) {
        QProcess p;
        p.start(xclip, args);
        if (!input.isEmpty()) {
            p.write(input);
            p.closeWriteChannel();
        }
        EXPECT_TRUE(processUntil([&] { return p.state() == QProcess::NotRunning; }, 20000));
        return p.readAllStandardOutput();
    }
    QString xclip;
};

TEST_F(ExchangeTest, AnotherProgramPastesWhatWeCut) {
    start();
    const Words sound = ramp(500, 2);
    SampleDocument *doc = soundDocument(2, sound, 32000)->document();
    select(doc, 100, 149);
    run(CmdCut);
    const QByteArray wave = runXclip({"-selection", "clipboard", "-t", "audio/wav", "-o"});
    ASSERT_EQ(wave.size(), 44 + 200);
    const auto *h = reinterpret_cast<const uint8_t *>(wave.constData());
    EXPECT_EQ(getLE16(h + 22), 2);
    EXPECT_EQ(getLE32(h + 24), 32000u);
    const Words cut = framesOf(sound, 2, 100, 50);
    EXPECT_EQ(std::memcmp(h + 44, cut.data(), 200), 0);
    // The other aliases are offered too.
    const QByteArray targets = runXclip({"-selection", "clipboard", "-t", "TARGETS", "-o"});
    EXPECT_TRUE(targets.contains("audio/x-wav"));
    EXPECT_TRUE(targets.contains("audio/vnd.wave"));
}

TEST_F(ExchangeTest, WePasteWhatAnotherProgramCopied) {
    start();
    SampleDocument *doc = soundDocument(1, Words(10, 0))->document();
    doc->cursorPos = 5;
    QByteArray wave(44, '\0');
    auto *h = reinterpret_cast<uint8_t *>(wave.data());
    std::memcpy(h, "RIFF", 4);
    putLE32(h + 4, 36 + 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLE32(h + 16, 16);
    putLE16(h + 20, 1);
    putLE16(h + 22, 1);
    putLE32(h + 24, 8000);
    putLE32(h + 28, 8000);
    putLE16(h + 32, 1);
    putLE16(h + 34, 8);
    std::memcpy(h + 36, "data", 4);
    putLE32(h + 40, 4);
    wave.append("\x00\x80\xff\x40", 4);
    // xclip keeps serving the data in the background until another program takes the clipboard.
    runXclip({"-selection", "clipboard", "-t", "audio/wav", "-i"}, wave);
    ASSERT_TRUE(processUntil([] { return QGuiApplication::clipboard()->mimeData()->hasFormat("audio/wav"); }));
    run(CmdPaste);
    EXPECT_EQ(soundWords(doc), (Words{0, 0, 0, 0, 0, -32768, 0, 0x7F00, -16384, 0, 0, 0, 0, 0}));
}

} // namespace
} // namespace orvel::editor::test
