// ORVELFXX's own state besides the common course's: its settings (module memory only), the last
// envelope read from a dialog and the envelope control library it loaded.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gui/module_loader.h"
#include "sample_document.h"
#include "controls/envelope/shapectl.h"

namespace orvel::fxx {

struct ExtendedState {
    bool halfVolume = true;
    int32_t threshold = 2000; // 1..32767
    double attack = 10.0;     // milliseconds, 0..1000
    double release = 10.0;
    std::array<uint8_t, ENVELOPE_RECORD_SIZE> envelope{};
    // Freed on EVT_APPEXIT, not by a destructor at process exit, when the window-class registry it
    // leaves may already be gone.
    LoadedModule *envelopeLibrary = nullptr;
};
ExtendedState &extended();

// The dialogs; 0 for OK, -1 for Cancel or when the dialog cannot be made (the envelope class
// is not registered).
int customFadeDialog(const SampleDocument *doc); // "CUSTOMFADE"
int customPanDialog(const SampleDocument *doc);  // "CUSTOMPAN"
int noiseGateDialog(const SampleDocument *doc);  // "NOISEGATE"

// Control ids and help contexts.
enum : int {
    kHelpButton = 102,
    kEnvelope = 407,
    kHalfVolume = 101,
    kAttackEdit = 103, kAttackLabel = 104, kReleaseEdit = 105, kThresholdBar = 106, kThresholdText = 108,
};
enum : int { kHelpPan = 101, kHelpFade = 102, kHelpNoiseGate = 111 };

} // namespace orvel::fxx
