#include "progress_run.h"

#include "editor_state.h"
#include "platform/gui/window_message.h"

#include <algorithm>

namespace orvel::editor {

namespace {

struct ProgressJob {
    ProgressRecord record{}; // first: the record's param is the record itself
    const std::function<int16_t(ProgressCallback)> *op = nullptr;
    int16_t result = ORVEL_CANCELLED;
    bool ran = false;
};

// The job whose dialog runs now; the callback is a plain function, so it finds its record here.
ProgressJob *running = nullptr;

int16_t progressCallback(int16_t op, int32_t value) {
    ProgressRecord *r = running ? &running->record : nullptr;
    if (!r)
        return 1;
    if (op == ORVEL_PROGRESS_START) {
        // The bar counts in 16 bits; longer operations fill it block by block all the same.
        r->range = static_cast<int16_t>(std::clamp<int32_t>(value + 1, 1, 32767));
        r->position = 0;
        PROGRESSUPDATE(r, ORVEL_PROGRESS_RANGE);
        return PROGRESSYIELD(r);
    }
    if (r->position < r->range)
        r->position++;
    PROGRESSUPDATE(r, ORVEL_PROGRESS_POSITION);
    return PROGRESSYIELD(r);
}

void startOperation(void *param) {
    auto *job = static_cast<ProgressJob *>(param);
    job->result = (*job->op)(progressCallback);
    job->ran = true;
    if (job->result != ORVEL_CANCELLED)
        PROGRESSEND(&job->record);
}

} // namespace

int16_t runWithProgress(const char *title, const char *line1, const std::function<int16_t(ProgressCallback)> &op) {
    ProgressJob job;
    job.op = &op;
    job.record.title = title;
    job.record.line1 = line1;
    job.record.line2 = "";
    job.record.startProc = startOperation;
    job.record.range = 100;
    job.record.param = &job;
    job.record.noDialog = 0;
    ProgressJob *outer = running;
    running = &job;
    const int16_t code = PROGRESSINIT(orvel::windowHandle(frameWidget()), &job.record);
    running = outer;
    if (!job.ran)
        return code < 0 ? -1 : ORVEL_CANCELLED;
    return job.result;
}

} // namespace orvel::editor
