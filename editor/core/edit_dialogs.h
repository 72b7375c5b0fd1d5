// The dialogs of the edit commands: the channel choice (STEREOTOMONO, in its two guises) and the
// clip's information (CUTINFODLG).
#pragma once

#include "sample_document.h"

class QWidget;

namespace orvel::editor {

enum ChannelChoice : int { ChoiceLeft = 0, ChoiceRight = 1, ChoiceBoth = 2 };

// "Stereo To Mono" (group "Source", third choice "Mix Channels") when toMono, else "Mono To
// Stereo" (group "Destination", third choice "Both Channels"). Returns the choice, -1 on Cancel.
// The last choice is offered again next time.
int askChannelChoice(QWidget *owner, bool toMono);

// "Clipboard Information" for the clip header.
void showClipInformation(QWidget *owner, const SampleDocument &clip);

} // namespace orvel::editor
