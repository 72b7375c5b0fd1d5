// Help by context number: the editor's help file "orvel.hlp" beside the program, shown in the
// help window of help/ (shared with the effect modules).
#pragma once

class QAbstractButton;
class QDialogButtonBox;
class QPushButton;
class QWidget;

namespace orvel::editor {

// Opens the topic of context (0: the contents).
void openHelpTopic(QWidget *owner, int context);
// The button opens the topic, and F1 in its dialog does the same.
void connectHelpTopic(QAbstractButton *button, int context);
// A "&Help" button (control 413) added to a dialog's button box, opening the topic.
QPushButton *addHelpButton(QDialogButtonBox *buttons, int context);

} // namespace orvel::editor
