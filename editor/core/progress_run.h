// Runs a block operation of the support library inside the modal progress dialog owned by the
// frame (support/gui/progress_run.h), giving the focus back when it ends.
#pragma once

#include <cstdint>
#include <functional>

#include "orvellib.h"

namespace orvel::editor {

// Runs op(callback) in the dialog titled title with line1 ("Working..." for most operations) and
// returns op's result; -20 when the dialog ended before op could run, -1 when there is no dialog.
int16_t runWithProgress(const char *title, const char *line1, const std::function<int16_t(ProgressCallback)> &op);

} // namespace orvel::editor
