// Runs a block operation of the library inside the modal progress dialog, with a progress
// callback that moves the bar block by block and answers Cancel. The editor and the effect
// modules run their long work through it.
#pragma once

#include <cstdint>
#include <functional>

#include "orvel_export.h"
#include "orvellib.h"

namespace orvel::support {

using ProgressOperation = std::function<int16_t(ProgressCallback)>;

class ORVEL_EXPORT ProgressRun {
public:
    // The dialog's caption and first status line; both must outlive the run.
    ProgressRun(const char *title, const char *line1);
    ProgressRun(const ProgressRun &) = delete;
    ProgressRun &operator=(const ProgressRun &) = delete;

    // Some operations report a Cancel as a plain failure; with this set, an operation whose
    // callback answered Cancel returns ORVEL_CANCELLED whatever it returned itself.
    void setCancelOverridesResult(bool on) { cancelOverridesResult_ = on; }

    // Runs op(callback) in the dialog owned by owner and returns op's result; ORVEL_CANCELLED when
    // the dialog ended before op could run, -1 when no dialog could be made.
    int16_t run(uintptr_t owner, const ProgressOperation &op);

    // The second status line of the innermost run in progress (none: nothing happens). The dialog
    // keeps the pointer: the text must outlive the run.
    static void setLine2(const char *text);

private:
    static int16_t callback(int16_t op, int32_t value);
    static void start(void *param);

    ProgressRecord record_{};
    const ProgressOperation *op_ = nullptr;
    int16_t result_ = ORVEL_CANCELLED;
    bool ran_ = false;
    bool cancelled_ = false; // the callback answered 0 once
    bool cancelOverridesResult_ = false;
};

} // namespace orvel::support
