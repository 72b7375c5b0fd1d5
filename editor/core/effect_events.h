// The events the editor sends to the loaded effect modules; the effects host forwards each to every
// module's event entry with the document it concerns. The numbers are the module interface's.
#pragma once

#include "orvel_module.h"

namespace orvel::editor {

enum EffectEvent : int {
    EventSelectionChanged = EVT_SELCHANGE,
    EventExit = EVT_APPEXIT,
    EventMenuBuilt = EVT_INIT,
    EventPlayStarted = EVT_PLAYSTART,
    EventPlayStopped = EVT_PLAYSTOP,
    EventRecordStarted = EVT_RECSTART,
    EventRecordStopped = EVT_RECSTOP,
    EventCursorMoved = EVT_CURSORMOVE,
    EventDocumentCreated = EVT_DOCCREATE,
    EventDocumentDestroyed = EVT_DOCDESTROY,
    EventDocumentActivated = EVT_DOCACTIVATE,
    EventFrameMinimized = EVT_MINIMIZE,
    EventFrameRestored = EVT_RESTORE,
    EventFrameMaximized = EVT_MAXIMIZE,
    EventPlayPosition = EVT_PLAYPOS,
};

} // namespace orvel::editor
