// The dialogs of the amplitude effects. Each starts from the module's settings, validates what
// the user typed with the module's messages (the dialog stays open), and stores the accepted
// values; the result is 0 for OK, -1 for Cancel.
#pragma once

#include "sample_document.h"

namespace orvel::fx {

int volumeDialog(const SampleDocument *doc);     // "VOLUME"
int customFadeDialog(const SampleDocument *doc); // "CustomFade"
int dcOffsetDialog(const SampleDocument *doc);   // "DCOffset"
int distortionDialog(const SampleDocument *doc); // "DISTORTION"
int silenceDialog(const SampleDocument *doc);    // "SILENCE"
// "Delay", captioned "Delay/Echo" or, for the echo before the sound, "PreDelay/PreEcho".
int delayDialog(const SampleDocument *doc, bool before);
int flangeDialog(const SampleDocument *doc);     // "Flange"

// Opens the module's help file at its contents (context 0) or at a dialog's context number.
void showHelp(int context);

// Control ids and help contexts.
enum : int {
    kHelpButton = 416,
    kVolumeBar = 101, kVolumeText = 102,
    kFadeStartBar = 405, kFadeEndBar = 406, kFadeStartText = 407, kFadeEndText = 408,
    kOffsetEdit = 403, kOffsetLabel = 404,
    kThresholdEdit = 411, kOutputEdit = 415,
    kSilenceEdit = 200, kSilenceStart = 412, kSilenceEnd = 413, kSilenceInsertion = 414,
    kDelayEdit = 200, kFeedbackBar = 101, kFeedbackText = 102, kMultipleCheck = 202,
    kFlangeLight = 103, kFlangeMedium = 104, kFlangeHeavy = 105,
};
enum : int {
    kHelpDcOffset = 103, kHelpDelay = 104, kHelpPreDelay = 105, kHelpFlange = 106, kHelpSilence = 107,
    kHelpVolume = 108, kHelpCustomFade = 109, kHelpDistortion = 110,
};

} // namespace orvel::fx
