#include "progress_run.h"

#include <algorithm>

namespace orvel::support {

namespace {

// The run whose dialog is in front. ProgressCallback is a plain function pointer with no user
// data, so this is the only way the callback finds its record; it lives here, in the one shared
// library the editor and every effect module load, so all of them see the same run. Runs nest
// (an effect saves its undo data in a dialog of its own), each restoring the outer one.
ProgressRun *running = nullptr;

} // namespace

ProgressRun::ProgressRun(const char *title, const char *line1) {
    record_.title = title;
    record_.line1 = line1;
    record_.line2 = "";
    record_.startProc = start;
    record_.range = 100;
    record_.position = 0;
    record_.param = this;
    record_.noDialog = 0;
}

int16_t ProgressRun::callback(int16_t op, int32_t value) {
    if (!running)
        return 1;
    ProgressRecord &r = running->record_;
    if (op == ORVEL_PROGRESS_START) {
        // The bar counts in 16 bits; longer operations fill it block by block all the same.
        r.range = static_cast<int16_t>(std::clamp<int32_t>(value + 1, 1, 32767));
        r.position = 0;
        PROGRESSUPDATE(&r, ORVEL_PROGRESS_RANGE);
    } else {
        if (r.position < r.range)
            r.position++;
        PROGRESSUPDATE(&r, ORVEL_PROGRESS_POSITION);
    }
    if (PROGRESSYIELD(&r))
        return 1;
    running->cancelled_ = true;
    return 0;
}

void ProgressRun::start(void *param) {
    auto *self = static_cast<ProgressRun *>(param);
    self->result_ = (*self->op_)(callback);
    self->ran_ = true;
    if (self->cancelled_ && self->cancelOverridesResult_)
        self->result_ = ORVEL_CANCELLED;
    if (self->result_ != ORVEL_CANCELLED)
        PROGRESSEND(&self->record_);
}

int16_t ProgressRun::run(uintptr_t owner, const ProgressOperation &op) {
    op_ = &op;
    ran_ = false;
    cancelled_ = false;
    result_ = ORVEL_CANCELLED;
    ProgressRun *outer = running;
    running = this;
    const int16_t code = PROGRESSINIT(owner, &record_);
    running = outer;
    op_ = nullptr;
    if (!ran_)
        return code < 0 ? -1 : ORVEL_CANCELLED;
    return result_;
}

void ProgressRun::setLine2(const char *text) {
    if (!running)
        return;
    running->record_.line2 = text;
    PROGRESSUPDATE(&running->record_, ORVEL_PROGRESS_LINE2);
}

} // namespace orvel::support
