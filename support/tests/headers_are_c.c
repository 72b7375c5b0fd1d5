/* The shared headers are plain C: effect modules and other programs may be written in C. */
#include "orvellib.h"
#include "sample_document.h"

int orvelHeadersAreC(void);

int orvelHeadersAreC(void) {
    SampleDocument doc = {0};
    ProgressRecord record = {0};
    UndoEntry entry = {ORVEL_UNDO_START, 0, 0};
    return (int)sizeof doc.undoText + record.noDialog + entry.type;
}
