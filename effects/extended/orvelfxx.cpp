// ORVELFXX: the extended effects module's descriptor, its event handler, its start-up (which
// loads the envelope control library) and the Help entry.
#include "effects/common/effect_services.h"
#include "fxx_module.h"
#include "orvel_module.h"

#include <QApplication>

namespace orvel::fxx {

ExtendedState &extended() {
    static ExtendedState state;
    return state;
}

namespace {

SModEntry g_entries[] = {
    {"CustomPan", "Effects", "Pan", "Graphic...", 5000, 0, 0, {}},
    {"CustomFade", "Effects", "Fade", "Graphic...", 5001, 0, 0, {}},
    {"NoiseGate", "Effects", "Noise Gate...", nullptr, 5003, 0, 0, {}},
};
constexpr int kEntryCount = sizeof g_entries / sizeof g_entries[0];

SModDescriptor g_descriptor = {
    {'O', 'R', 'V', 'X'}, "Brantel Extended Sample Effects Library -- Version 1.01", 1, kEntryCount, g_entries, 0, 0,
};

const char *helpString(uint16_t id) {
    switch (id) {
    case 5000: return "Apply a graphical pan to the sample.";
    case 5001: return "Apply a graphical fade to the sample.";
    case 5003: return "Apply a noise gate to the sample.";
    default: return nullptr;
    }
}

uintptr_t g_menuBar = 0;

// LibMain: the instance handle and the envelope control library. A missing library is no reason
// to refuse the module: only the dialogs that hold an envelope cannot be made then.
__attribute__((constructor)) void libMain() {
    fx::ModuleState &m = fx::module();
    m.instance = reinterpret_cast<uintptr_t>(&g_descriptor);
    m.separators = {'.', ','};
    m.caption = "Extended Effects";
    m.helpFile = "EFFECTS.HLP";
    extended().envelopeLibrary = loadModule(QStringLiteral("SHAPECTL.DLL")).release();
}

} // namespace
} // namespace orvel::fxx

using namespace orvel::fxx;

extern "C" {

ORVEL_EXPORT SModDescriptor *SModEnumFunctions(void) {
    g_descriptor.hInstance = orvel::fx::module().instance;
    ORVELREGISTERSTRINGS(orvel::fx::module().instance, helpString);
    return &g_descriptor;
}

ORVEL_EXPORT int16_t EventHandler(int16_t event, SampleDocument *doc, uintptr_t wParam, int32_t) {
    switch (event) {
    case EVT_INIT: g_menuBar = wParam; break;
    case EVT_PLAYSTART:
    case EVT_RECSTART: orvel::fx::enableEntryItems(doc, g_menuBar, g_entries, kEntryCount, false); break;
    case EVT_PLAYSTOP:
    case EVT_RECSTOP: orvel::fx::enableEntryItems(doc, g_menuBar, g_entries, kEntryCount, true); break;
    case EVT_APPEXIT:
        // Once: the windows of its class are gone by now.
        delete extended().envelopeLibrary;
        extended().envelopeLibrary = nullptr;
        ORVELREGISTERSTRINGS(orvel::fx::module().instance, nullptr);
        break;
    default: break;
    }
    return 0;
}

ORVEL_EXPORT int16_t DoHelp(SampleDocument *doc) {
    if (!orvel::fx::beginEntry(doc))
        return -1;
    orvel::fx::openHelp(0);
    return 0;
}

} // extern "C"
