/*
 * Gives each window test a private settings directory and a fresh frame, and plays the user, the
 * message boxes and a second editor process. SetUp makes the directory, startFrame reads the
 * settings from it and builds the frame, and TearDown closes the frame before deleting the
 * directory. Settings therefore have to be written between SetUp and startFrame.
 */
#include "editor_test_support.h"

#include "editor/core/commands.h"
#include "platform/gui/dialog_builder.h"
#include "platform/gui/module_loader.h"
#include "editor/app/startup.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvel::editor::test {

void mouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button) {
    // A release reports no buttons as held, since by then the button is already up.
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void key(QWidget *w, int k, Qt::KeyboardModifiers mods) {
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &e);
}

MessageBoxAnswer::MessageBoxAnswer(std::initializer_list<int> buttons) : buttons_(buttons), timer_(new QTimer) {
    QObject::connect(timer_, &QTimer::timeout, [this] { poll(); });
    timer_->start(0);
}

MessageBoxAnswer::~MessageBoxAnswer() { delete timer_; }

void MessageBoxAnswer::poll() {
    // The count of texts also picks the next answer: with one text stored, buttons_[1] is used for
    // the next box.
    if (texts_.size() >= buttons_.size())
        return;
    QWidget *box = QApplication::activeModalWidget();
    if (!box || box == lastBox_)
        return;
    auto *button = dialogItem<QPushButton>(box, buttons_[texts_.size()]);
    if (!button)
        return;
    // The box and its text are recorded before the click, since the click may end the box and let
    // the command open another one.
    lastBox_ = box;
    texts_.append(dialogItemText(box, 3019));
    button->click();
}

// Two pipes link the processes: ready carries one byte with the result of work, and hold keeps the
// child alive until the parent's end is closed. On success the caller owns the descriptor in
// *release, also for a killed child.
pid_t otherProcess(const std::function<bool()> &work, bool killed, int *release) {
    int ready[2], hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        char c = work() ? 1 : 0;
        (void)!::write(ready[1], &c, 1);
        if (killed)
            ::kill(::getpid(), SIGKILL);
        (void)!::read(hold[0], &c, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    // Stays 0 if the child dies before it writes, because the read then meets the end of the pipe;
    // the result is -1 in that case.
    char c = 0;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    *release = hold[1];
    // Waiting reaps the child, so its pid no longer names a process when the test goes on.
    if (killed)
        ::waitpid(pid, nullptr, 0);
    return c == 1 ? pid : -1;
}

void EditorFixture::SetUp() {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep test programs running side by side out of each
    // other's files.
    dir = fs::temp_directory_path() /
          ("orvel-editor-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "tmp");
    ::setenv("ORVEL_WINDIR", dir.c_str(), 1);
    ::setenv("ORVEL_INSTANCE", ("orvel-test-" + std::to_string(::getpid())).c_str(), 1);
    writeSettingLine("TmpDir", (dir / "tmp").c_str());
}

void EditorFixture::writeSettingLine(const char *key, const char *value) { writeSetting(key, value); }

void EditorFixture::startFrame() {
    resetEditorState();
    EditorState &ed = editor();
    // The address of a static is a nonzero value that stays the same for the whole run.
    static const char tag = 0;
    ed.instance = reinterpret_cast<uintptr_t>(&tag);
    ed.settings = readSettings(dir.string());
    ed.clipboardFile = clipboardFilePath(ed.settings);
    frame = std::make_unique<FrameWindow>();
    installCommands(frame.get());
    frame->show();
    QApplication::processEvents();
}

DocumentWindow *EditorFixture::newDocument() {
    // Shift skips the New dialog: the window takes the settings' format.
    auto held = editor().keyboardModifiers;
    // The test's own modifier hook is put back afterwards, so a Shift held by the test outlasts
    // this call.
    editor().keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier); };
    frame->routeCommand(CmdNew);
    editor().keyboardModifiers = held;
    QApplication::processEvents();
    return editor().activeDocumentWindow;
}

void EditorFixture::markModified(DocumentWindow *w) {
    w->document()->contentState = ORVEL_CONTENT_EDITED;
    w->document()->modified = 1;
}

void EditorFixture::TearDown() {
    editor().keyboardModifiers = nullptr;
    // Closing the frame's documents here must not ask.
    editor().keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier); };
    frame.reset();
    QApplication::processEvents();
    editor().keyboardModifiers = nullptr;
    ::unsetenv("ORVEL_WINDIR");
    fs::remove_all(dir);
}

} // namespace orvel::editor::test

// QT_QPA_PLATFORM is set only when the environment lacks it, so a run can choose xcb for the tests
// that need a real display.
int main(int argc, char **argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // The transport row's buttons are of the button library's class.
    auto pushCtl = orvel::loadModule(QStringLiteral("pushctl.dll"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
