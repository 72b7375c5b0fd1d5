// The events the editor sends to the loaded effect modules; the effects host forwards each to every
// module's event entry with the document it concerns.
#pragma once

namespace orvel::editor {

enum EffectEvent : int {
    EventSelectionChanged = 0,
    EventExit = 2,
    EventMenuBuilt = 3,
    EventCursorMoved = 8,
    EventDocumentCreated = 11,
    EventDocumentDestroyed = 12,
    EventDocumentActivated = 13,
    EventFrameMinimized = 14,
    EventFrameRestored = 15,
    EventFrameMaximized = 16,
};

} // namespace orvel::editor
