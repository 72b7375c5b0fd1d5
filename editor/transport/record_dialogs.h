// The "NEW" and "RECORDINTO" dialogs with their time estimate, rate check and level monitor. The
// monitor listens on the input device it is given.
#pragma once

#include <QString>

#include <cstdint>

#include "sample_document.h"

class QWidget;

namespace orvel::editor {

// The format of a new recording or window.
struct RecordFormat {
    uint16_t channels = 1;
    uint16_t bits = 8;
    uint32_t rate = 22050;
};

// "000000.00"-style maximum time in seconds for free kilobytes of the temporary drive.
double maximumRecordSeconds(uint64_t freeKb, uint16_t channels, uint32_t rate);
// Free bytes in the working files' folder; 0 when it cannot be asked.
uint64_t freeTemporaryBytes();
// Level of a buffer, 0..15 per channel: peak magnitude ÷ 8 (8-bit) or ÷ 2048 (16-bit).
void measureLevels(const uint8_t *data, uint32_t bytes, uint16_t channels, uint16_t bits, int &left, int &right);

// Results 0 (OK) or -1.
enum class NewDialogMode { Record, NewWindow };
int runNewDialog(QWidget *owner, NewDialogMode mode, RecordFormat &format, uint16_t inputDevice);
// File > New's format: the dialog starts from NewChannels, NewBits and NewRate and OK writes them.
int runNewWindowDialog(QWidget *owner, uint16_t inputDevice);
int runRecordIntoDialog(QWidget *owner, SampleDocument *doc, const QString &title, uint16_t inputDevice);

} // namespace orvel::editor
