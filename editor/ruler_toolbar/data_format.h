// The sound's format: nominal sample size, channel count and rate, changed from the Data Format
// dialog, from the pop-up menus of the status panel's format fields and by commands 158 to 178.
// Size and rate only relabel the sound; a channel change converts the words in place through
// the support library. Every change can be undone.
#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>

class QMenu;
class QWidget;

namespace orvel::editor {

class FrameWindow;

// Hands commands 158 to 178 to the frame's router.
void installDataFormatCommands(FrameWindow *frame);

// The pop-up menu of a format field (502 channels, 503 bits, 504 rate) for the active document,
// with its current value checked; null without a document. The caller owns it.
QMenu *buildFormatPopup(int field, QWidget *parent);
// Opens it at the global point; the choice arrives as a command.
void openFormatPopup(int field, const QPoint &globalPos);

// The rate check of the dialog: 0 when text is a rate of 2000 to 192000 Hz (rate set), else the
// message number (5043 not a whole number, 5042 above, 5041 below).
int checkRateText(const QString &text, uint32_t &rate);

// Changes to the active document, each undoable: size 8 or 16, a rate, 1 or 2 channels (the
// latter asks which channel in the Stereo To Mono / Mono To Stereo dialog unless choice >= 0:
// 1 left, 2 right, 0 mix or both).
void changeFormat(uint32_t rate, int bits, int channels, int choice = -1);
void setSampleSize(int bits);
void setSampleRate(uint32_t rate);
void setChannelCount(int channels, int choice = -1);

} // namespace orvel::editor
