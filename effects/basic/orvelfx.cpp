// ORVELFX: the module's descriptor, its event handler, its start-up and the Help entry.
#include "effects/common/effect_services.h"
#include "fx_dialogs.h"
#include "orvel_module.h"

#include "platform/gui/menu_helpers.h"

#include <QApplication>
#include <QMenuBar>
#include <QWidget>

#include <cstring>

namespace orvel::fx {
namespace {

// The order of the rows is the order of the menu. A row holds the name of the exported function,
// the menu, the item, the submenu item or null, and the id that helpString must know. Rows that
// share an item text, such as "Fade", differ in their submenu item. A new row also needs its
// export and its help line.
SModEntry g_entries[] = {
    {"DCOffsetSample", "Effects", "DC Offset...", nullptr, 5013, 0, 0, {}},
    {"DelaySample", "Effects", "Delay/Echo...", nullptr, 5000, 0, 0, {}},
    {"OverDriveSample", "Effects", "Distortion...", nullptr, 5015, 0, 0, {}},
    {"FadeInSample", "Effects", "Fade", "In", 5002, 0, 0, {}},
    {"FadeOutSample", "Effects", "Fade", "Out", 5003, 0, 0, {}},
    {"FadeCustom", "Effects", "Fade", "Custom...", 5016, 0, 0, {}},
    {"FlangeSample", "Effects", "Flange...", nullptr, 5019, 0, 0, {}},
    {"FlipSample", "Effects", "Flip", nullptr, 5004, 0, 0, {}},
    {"InsertSilence", "Effects", "Insert Silence...", nullptr, 5005, 0, 0, {}},
    {"LinearPanLeftToRight", "Effects", "Pan", "Left to Right", 5017, 0, 0, {}},
    {"LinearPanRightToLeft", "Effects", "Pan", "Right to Left", 5018, 0, 0, {}},
    {"PreDelaySample", "Effects", "PreDelay/PreEcho...", nullptr, 5007, 0, 0, {}},
    {"DownSample", "Effects", "Resample", "Down", 5001, 0, 0, {}},
    {"UpSample", "Effects", "Resample", "Up", 5012, 0, 0, {}},
    {"ReverseSample", "Effects", "Reverse", nullptr, 5008, 0, 0, {}},
    {"SmoothSample", "Effects", "Smooth", nullptr, 5009, 0, 0, {}},
    {"MuteSample", "Effects", "Volume", "Mute", 5006, 0, 0, {}},
    {"Normalize", "Effects", "Volume", "Normalize", 5014, 0, 0, {}},
    {"VolumeSample", "Effects", "Volume", "Set...", 5010, 0, 0, {}},
    {"DoHelp", "Help", "Effects", nullptr, 5011, 0, 0, {}},
};

// The entry count is computed from the table, so it follows when rows are added. The signature is
// given as four single characters; read it with an explicit length, as the tests do.
SModDescriptor g_descriptor = {
    {'O', 'R', 'V', 'X'}, "Brantel 16 Bit Stereo Effects Library -- Version 2.14", 1,
    static_cast<int16_t>(sizeof g_entries / sizeof g_entries[0]), g_entries, 0, 0,
};

// The status-line help of the items.
const char *helpString(uint16_t id) {
    // The ids are those of g_entries. An unknown id gives null, and the texts are literals, so the
    // pointers stay valid as long as the library is loaded.
    switch (id) {
    case 5000: return "Adds delay/reverb.";
    case 5001: return "Converts to half the file rate.";
    case 5002: return "Performs a linear fade-in.";
    case 5003: return "Performs a linear fade-out.";
    case 5004: return "Flips the sample about the axis.";
    case 5005: return "Inserts a section of silence.";
    case 5006: return "Converts a section to silence.";
    case 5007: return "Adds pre-delay/pre-reverb.";
    case 5008: return "Reverses the sample data.";
    case 5009: return "Removes high frequencies.";
    case 5010: return "Changes volume by a percentage.";
    case 5011: return "Loads the effects help.";
    case 5012: return "Converts to twice the file rate.";
    case 5013: return "Changes the DC Offset.";
    case 5014: return "Maximizes volume without clipping.";
    case 5015: return "Distorts the volume of a section.";
    case 5016: return "Performs a custom linear fade.";
    case 5017: return "Pans stereo file left to right.";
    case 5018: return "Pans stereo file right to left.";
    case 5019: return "Flanges the sample selection.";
    default: return nullptr;
    }
}

// The menu bar that holds our items: the one the host named at start, or the frame's.
uintptr_t g_menuBar = 0;

void enableItems(const SampleDocument *doc, bool enabled) {
    enableEntryItems(doc, g_menuBar, g_entries, sizeof g_entries / sizeof g_entries[0], enabled);
}

// LibMain: the instance handle and the locale's separators.
__attribute__((constructor)) void libMain() {
    // Runs when the library is loaded, before the host can call an export. The address of the
    // descriptor serves as the instance handle: it is not zero and no other object in the process
    // shares it.
    module().instance = reinterpret_cast<uintptr_t>(&g_descriptor);
    module().separators = readSeparators();
}

} // namespace
} // namespace orvel::fx

using namespace orvel::fx;

extern "C" {

// The handle is filled in here because the static initializer leaves it 0. The caller gets a
// pointer to the module's own static data, which it must not free.
ORVEL_EXPORT SModDescriptor *SModEnumFunctions(void) {
    g_descriptor.hInstance = module().instance;
    // The status-line help is looked up through the support library by our instance.
    ORVELREGISTERSTRINGS(module().instance, helpString);
    return &g_descriptor;
}

// Returns 0 whatever the event. EVT_INIT does not touch doc, so it may come with a null document,
// and sending it again rereads the settings.
ORVEL_EXPORT int16_t EventHandler(int16_t event, SampleDocument *doc, uintptr_t wParam, int32_t) {
    switch (event) {
    case EVT_INIT:
        g_menuBar = wParam;
        readSettings();
        break;
    // Starting and stopping come in pairs: items disabled at a start stay so until the matching
    // stop event arrives.
    case EVT_PLAYSTART:
    case EVT_RECSTART: enableItems(doc, false); break;
    case EVT_PLAYSTOP:
    case EVT_RECSTOP: enableItems(doc, true); break;
    // helpString lives in this library, so the support library must not keep a pointer to it past
    // the exit.
    case EVT_APPEXIT: ORVELREGISTERSTRINGS(module().instance, nullptr); break;
    default: break;
    }
    return 0;
}

// The null test comes first because frameWindow is read from doc. The owner must be stored before
// showHelp(), which passes on nothing but the context number.
ORVEL_EXPORT int16_t DoHelp(SampleDocument *doc) {
    if (!doc) {
        QApplication::beep();
        return -1;
    }
    module().helpOwner = doc->frameWindow;
    showHelp(0);
    return 0;
}

} // extern "C"
