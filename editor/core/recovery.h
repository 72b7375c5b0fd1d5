// Sounds that outlive their editor: at the start, the sounds of editors that ended without
// closing them (a crash, a kill) are offered back; SIGTERM and SIGINT end the editor through its
// normal exit, and without a window system to ask in, unsaved sounds are kept for that offer.
#pragma once

class QWidget;

namespace orvel::editor {

// Asks about each sound a dead editor left: Yes recovers it into a new window, No discards its
// files, Cancel leaves it for the next start. Returns the number of windows opened.
int offerLeftoverSounds();

// Routes SIGTERM and SIGINT into the event loop: with a window system the frame is closed as if
// the user closed it (each unsaved sound asks); without one the editor quits and keeps them.
void endOnTerminationSignals(QWidget *frame);

// Set when the editor ends without asking: documents then keep the files of unsaved sounds.
bool keepUnsavedSounds();

} // namespace orvel::editor
