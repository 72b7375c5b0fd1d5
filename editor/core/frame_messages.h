// The private messages the frame window answers. They live apart from the frame's class so that
// documents, the data window and the commands can post them without including the frame.
#pragma once

#include <cstdint>

#include "orvel_module.h"
#include "orvellib.h"

namespace orvel::editor {

enum FrameMessage : uint32_t {
    FWM_SHOWSELECTION = SMOD_FWM_SHOWSELECTION, // also sent by the effect modules
    FWM_SHOWCURSOR = SMOD_FWM_SHOWCURSOR,
    FWM_UNDOCHANGED = ORVEL_WM_UNDO_CHANGED, // posted by the support library
    FWM_CLIPWRITTEN = ORVEL_WM_CLIP_WRITTEN,
    // The tool bar and status panels' presses and releases (wParam the item id, lParam the screen
    // point of a press); the Tool Box's buttons post the left ones for their status-line help.
    FWM_PANELRIGHTRELEASE = 0x1500,
    FWM_PANELRIGHTPRESS = 0x1501,
    FWM_PANELLEFTRELEASE = SMOD_FWM_HELPRELEASE,
    FWM_PANELLEFTPRESS = SMOD_FWM_HELPPRESS,
    FWM_PLAYDONE = 0x2600,
    FWM_RECORDDONE = 0x2601,
    FWM_RESTARTPLAY = 0x2604,
    FWM_OPENASSOCFILE = 0x2605,
    FWM_DATAPAINTED = 0x2606,
    FWM_DATACREATED = 0x2608,
    FWM_QUERY = 0x3000,
};

} // namespace orvel::editor
