// The private messages the frame window answers. They live apart from the frame's class so that
// documents, the data window and the commands can post them without including the frame.
#pragma once

#include <cstdint>

#include "orvellib.h"

namespace orvel::editor {

enum FrameMessage : uint32_t {
    FWM_SHOWSELECTION = 0x800,
    FWM_SHOWCURSOR = 0x801,
    FWM_UNDOCHANGED = ORVEL_WM_UNDO_CHANGED, // posted by the support library
    FWM_CLIPWRITTEN = ORVEL_WM_CLIP_WRITTEN,
    // The tool bar and status panels' presses and releases.
    FWM_PANELRIGHTRELEASE = 0x1500,
    FWM_PANELRIGHTPRESS = 0x1501,
    FWM_PANELLEFTRELEASE = 0x1502,
    FWM_PANELLEFTPRESS = 0x1503,
    FWM_PLAYDONE = 0x2600,
    FWM_RECORDDONE = 0x2601,
    FWM_RESTARTPLAY = 0x2604,
    FWM_OPENASSOCFILE = 0x2605,
    FWM_DATAPAINTED = 0x2606,
    FWM_DATACREATED = 0x2608,
    FWM_QUERY = 0x3000,
};

} // namespace orvel::editor
