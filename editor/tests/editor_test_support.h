// A frame of the editor with its own settings directory, for the window tests.
#pragma once

#include "editor/core/document_window.h"
#include "editor/core/editor_state.h"
#include "editor/core/frame_window.h"
#include "editor/settings/settings.h"

#include <QApplication>
#include <QEvent>
#include <QPoint>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace orvel::editor::test {

// A mouse event of type at p in w (the button is held from its press until its release), and a
// key press, as the window system would deliver them.
void mouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton);
void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier);

// Processes events until cond holds; false when it never did.
inline bool processUntil(const std::function<bool()> &cond, int limitMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Answers the next message boxes with the given buttons, in order, and remembers their texts; a
// box runs its own modal loop, so the answers are queued before the command that shows it.
class MessageBoxAnswer {
public:
    MessageBoxAnswer(std::initializer_list<int> buttons);
    explicit MessageBoxAnswer(int button) : MessageBoxAnswer({button}) {}
    ~MessageBoxAnswer();
    bool shown() const { return !texts_.isEmpty(); }
    int count() const { return static_cast<int>(texts_.size()); }
    QString text() const { return texts_.value(0); }

private:
    void poll();
    QList<int> buttons_;
    QStringList texts_;
    QPointer<QWidget> lastBox_;
    class QTimer *timer_;
};

// Another editor, played by a child process: it does work (false: it failed), tells the test
// and then either kills itself with SIGKILL (as a crash ends an editor) or waits until the pipe
// *release is closed. The child's pid, or -1 when it failed.
pid_t otherProcess(const std::function<bool()> &work, bool killed, int *release);

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A settings line written before the frame reads the settings (call before startFrame()).
    void writeSettingLine(const char *key, const char *value);
    void startFrame();
    DocumentWindow *newDocument();
    // Makes the document look edited (content put in by the editor, not saved).
    static void markModified(DocumentWindow *w);
    int documentCount() const { return static_cast<int>(documentWindows().size()); }

    std::filesystem::path dir;
    std::unique_ptr<FrameWindow> frame;
};

} // namespace orvel::editor::test
