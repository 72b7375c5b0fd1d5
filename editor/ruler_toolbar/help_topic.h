// Help by context number: the editor's help file beside the program, as HTML, opened in the
// desktop's viewer at the topic; a missing file is said so.
#pragma once

class QWidget;

namespace orvel::editor {

void openHelpTopic(QWidget *owner, int context);

} // namespace orvel::editor
