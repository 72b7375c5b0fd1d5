/*
 * Runs an operation inside the progress dialog, with the frame's window as its owner.
 */
#include "progress_run.h"

#include "editor_state.h"
#include "focus_return.h"
#include "platform/gui/window_message.h"
#include "support/gui/progress_run.h"

namespace orvel::editor {

int16_t runWithProgress(const char *title, const char *line1, const std::function<int16_t(ProgressCallback)> &op) {
    // Declared before the dialog, so it is destroyed after it.
    FocusReturn focus;
    support::ProgressRun run(title, line1);
    return run.run(orvel::windowHandle(frameWidget()), op);
}

} // namespace orvel::editor
