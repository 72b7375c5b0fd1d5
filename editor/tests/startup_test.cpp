// The start and the end of the program: the clipboard file, the command line's file, the control
// libraries.
#include "editor_test_support.h"

#include "orvellib.h"
#include "editor/app/startup.h"
#include "support/ui_hooks.h"

#include <QDir>

#include <fstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace orvel::editor::test {
namespace {

using StartupTest = EditorFixture;

// Points at a vector local to the running test. recordMessage uses it unchecked, so it has to be
// set before the hook is installed.
std::vector<uint16_t> *g_messages;

int16_t recordMessage(const support::MessageRequest &r) {
    g_messages->push_back(r.id);
    return 1;
}

TEST_F(StartupTest, StartEmptiesTheClipboardFileAndOpensTheCommandLinesFile) {
    const fs::path clip = dir / "tmp" / "ORVELCUT.TMP";
    std::ofstream(clip) << "left over from a copy that did not end cleanly";
    EditorSession session;
    ASSERT_TRUE(startEditor(session, QStringLiteral("given.wav")));
    ASSERT_TRUE(session.frame);
    EXPECT_TRUE(fs::exists(clip));
    EXPECT_EQ(fs::file_size(clip), 0u);
    EXPECT_EQ(editor().clipboardFile.toStdString(), clip.string());

    QString opened;
    // Replaced only after startEditor has returned, yet it still receives the file: the start
    // leaves the opening to the event loop, which processUntil runs.
    editor().openFile = [&](const QString &path) {
        opened = path;
        return true;
    };
    ASSERT_TRUE(processUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QDir::current().absoluteFilePath(QStringLiteral("given.wav")));

    int offers = 0;
    editor().offerClipboardAtExit = [&] { ++offers; };
    EXPECT_TRUE(session.frame->close());
    EXPECT_EQ(offers, 1) << "the clip is offered to other programs before the end";
    EXPECT_FALSE(fs::exists(clip)) << "no other copy runs, so the clipboard file goes";
}

TEST_F(StartupTest, TheClipOfAnotherRunningEditorSurvivesOurStartAndEnd) {
    const fs::path clip = dir / "tmp" / "ORVELCUT.TMP";
    // Another editor with the same temporary folder: its start claims the clipboard file, which
    // takes its lock there.
    int release;
    // The other process keeps its claim until the release descriptor is closed at the end of the
    // test.
    const pid_t other = otherProcess([&] { return ORVELCLAIMCLIPFILE(clip.c_str()) >= 0; }, false, &release);
    ASSERT_GT(other, 0);
    const std::string theirs = "the other editor's clip";
    std::ofstream(clip) << theirs;
    {
        // The inner block destroys our session while the other process still lives, so our whole
        // end runs against a held lock.
        EditorSession session;
        ASSERT_TRUE(startEditor(session, QString()));
        EXPECT_EQ(fs::file_size(clip), theirs.size()) << "our start left it as it was";
        editor().offerClipboardAtExit = [] {};
        EXPECT_TRUE(session.frame->close());
        EXPECT_TRUE(fs::exists(clip)) << "our end did not delete it";
    }
    ::close(release);
    ::waitpid(other, nullptr, 0);
}

TEST_F(StartupTest, AMissingControlLibraryEndsTheStartWithMessage5000) {
    std::vector<uint16_t> messages;
    g_messages = &messages;
    auto saved = support::uiHooks().messageBox;
    support::uiHooks().messageBox = recordMessage;
    // The unknown library comes first in one list and second in the other, so a start that checked
    // just one position would fail here. Each round should add one 5000 and leave no frame behind.
    for (QStringList libraries : {QStringList{"nosuchctl.dll", "gaugectl.dll"}, QStringList{"pushctl.dll", "nosuchctl.dll"}}) {
        EditorSession session;
        EXPECT_FALSE(startEditor(session, QString(), libraries)) << libraries.join(' ').toStdString();
        EXPECT_FALSE(session.frame);
        EXPECT_EQ(editor().frame, nullptr);
    }
    // The hooks are shared by the process; leaving ours in place would let later tests write
    // through a pointer to a dead vector.
    support::uiHooks().messageBox = saved;
    EXPECT_EQ(messages, (std::vector<uint16_t>{5000, 5000}));
}

} // namespace
} // namespace orvel::editor::test
