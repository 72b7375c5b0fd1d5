// The window half of ORVELLIB's progress and message services: the OPSTATUS dialog inside which
// a long operation runs, and the message box. Installed into the library's hook table when the
// library is loaded.
#pragma once

#include <cstdint>

#include "platform/gui/dialog_builder.h"
#include "orvellib.h"

namespace orvel::support {

// Control ids of OPSTATUS.
constexpr int kStatusLine1 = 100, kStatusLine2 = 101, kProgressBar = 102;

// The dialog procedure of OPSTATUS.
bool progressDialogProc(TemplateDialog &dialog, uint32_t msg, WParam wParam, LParam lParam);

} // namespace orvel::support

ORVEL_BEGIN_DECLS
/* The dialog procedure of OPSTATUS for a dialog window (a QWidget* handle). */
ORVEL_EXPORT intptr_t PROGRESSDLGPROC(uintptr_t dialog, uint32_t msg, uintptr_t wParam, intptr_t lParam);
ORVEL_END_DECLS
