// The window half of ORVELLIB's services, as replaceable hooks.
//
// The library itself has no windows: the progress dialog, the message box, the Undo menu item and
// the posting of private messages to the frame are reached through this table. The Qt glue in
// support/gui/ fills it from a static initializer when it is compiled into liborvellib (ORVEL_GUI
// builds); until then, and in headless builds, every hook is null and the library behaves as
// without a window: messages go to the message hook's default (the text on stderr), progress
// dialogs cannot be created, nothing is posted. Tests install a message hook to see which message
// was shown.
#pragma once

#include <cstdint>
#include <string>

#include "orvel_export.h"
#include "orvellib.h"

namespace orvel::support {

// One message box request. text is already resolved from the catalogue (or the owner's table);
// owner is the owner window (0 = the window that has the focus).
struct MessageRequest {
    uintptr_t owner = 0;
    bool ownerGiven = false; // the caller named the owner: it gets the focus back afterwards
    uint16_t id = 0;
    std::string text;
    std::string caption; // "Orvel 2.0"
    uint16_t style = 0;
};

struct UiHooks {
    // Shows the message box; returns the id of the pressed button.
    int16_t (*messageBox)(const MessageRequest &request) = nullptr;

    // The modal progress dialog: runs record->startProc(record->param) inside it and returns 1
    // when the operation ended it with PROGRESSEND, 0 after Cancel, -1 when it cannot be created.
    // PROGRESSINIT sets the busy flag around it and calls it only when noDialog is clear.
    int16_t (*progressRun)(uintptr_t owner, ProgressRecord *record) = nullptr;
    void (*progressUpdate)(ProgressRecord *record, uint16_t flags) = nullptr;
    // Pumps the message queue; returns 1 while the dialog still runs, 0 once Cancel ended it.
    int16_t (*progressYield)(ProgressRecord *record) = nullptr;
    void (*progressEnd)(ProgressRecord *record) = nullptr;

    // Replaces the first item of the frame's "&Edit" pop-up; false when there is no such pop-up.
    bool (*setUndoMenuItem)(uintptr_t frameWindow, const char *text, uint16_t flags) = nullptr;
    // Posts a private message to a window (the frame).
    void (*postMessage)(uintptr_t window, uint32_t msg, uintptr_t wParam, intptr_t lParam) = nullptr;
    // 1 when no top-level window other than window has the class name, else 0.
    int16_t (*checkOnly)(uintptr_t window, const char *className) = nullptr;
    // The window that has the focus (owner of messages given without one), 0 when none.
    uintptr_t (*focusWindow)() = nullptr;
};

// The library's one table; fill it before the first call that needs a window.
ORVEL_EXPORT UiHooks &uiHooks();

// True while a progress dialog runs (one operation at a time).
ORVEL_EXPORT bool progressBusy();

} // namespace orvel::support
