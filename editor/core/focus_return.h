// Giving the keyboard focus back after a modal box or a progress dialog.
#pragma once

#include <QPointer>
#include <QWidget>

namespace orvel::editor {

// Gives the keyboard focus back, when it ends, to the widget that had it when it began: a modal
// box or progress dialog that closes leaves the focus to the desktop (without a window manager,
// to the root window), and the next key of the user would be lost.
class FocusReturn {
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    QPointer<QWidget> widget_;
};

} // namespace orvel::editor
