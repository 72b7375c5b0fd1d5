// Playback and recording: the shared wave device, the play list, the play loop that watches the
// stop and restart keys and moves the play cursor, recording into a new or the active window,
// and the wave device choices.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "sample_document.h"
#include "waveio.h"

class QWidget;

namespace orvel::editor {

class FrameWindow;

// The play and record completions and the restart keep the frame's numbers (frame_messages.h);
// the level monitor's completion goes to the record dialog.
enum TransportMessage : uint32_t {
    UM_LEVELBUFFERDONE = 0x2607,
};

inline constexpr uint16_t kNoDevice = WAVEDEVICE_NONE;
inline constexpr uint16_t kWaveMapper = 0xFFFF;

// What the tool bar shows of the transport; the status panel code fills these in. Unset hooks
// are skipped.
struct TransportHooks {
    std::function<void(int32_t frame)> showPosition;       // the position field
    std::function<void(uint32_t frames)> showLength;       // the length field while recording
    std::function<void(bool shown, uint64_t range)> diskBar;
    std::function<void(uint64_t position)> diskBarPosition;
};
TransportHooks &transportHooks();

// Claims the transport commands at the frame, chooses the devices from the settings and
// allocates the shared wave device (5024 when it cannot be).
void installTransport(FrameWindow *frame);
// Stops whatever runs and frees the shared device; the frame calls it as it goes.
void shutdownTransport();

bool isPlaying();
bool isRecording();
// The transport's window: it receives the device completions and the restart message.
QWidget *transportWindow();
WAVEDEVICE *sharedWaveDevice();
uint16_t outputDevice();
uint16_t inputDevice();
// The last play position reported (-1: none).
int32_t lastPlayPosition();

// Device choice from a "WaveOut"/"WaveIn" value: "-- None --": none; "Wave Mapper", empty or an
// unknown name: the mapper (also when no other device is listed); else the last device of that name.
uint16_t deviceFromSetting(bool output, const QString &value);
// The entries of a device list: "-- None --", the mapper's name, then every device's name.
QStringList deviceListEntries(bool output);

// Playback. play() is commands 2001 and 770; ctrl stands for Ctrl held.
void play(bool ctrl);
void playClipboard();
void stopTransport();
void toggleLoop();

// Recording (commands 2002 and 771). A byte limit of 0 records until stopped.
void record(bool ctrl, bool shift);
bool startRecordingInto(SampleDocument *doc, uint32_t startOffset, uint32_t byteLimit);

// The record format used by the next recording.
struct RecordFormat {
    uint16_t channels = 1;
    uint16_t bits = 8;
    uint32_t rate = 22050;
};
RecordFormat &recordFormat();

// "000000.00"-style maximum time in seconds for free kilobytes of the temporary drive.
double maximumRecordSeconds(uint64_t freeKb, uint16_t channels, uint32_t rate);
// Level of a buffer, 0..15 per channel: peak magnitude ÷ 8 (8-bit) or ÷ 2048 (16-bit).
void measureLevels(const uint8_t *data, uint32_t bytes, uint16_t channels, uint16_t bits, int &left, int &right);

// Dialogs. Results 0 (OK) or -1.
enum class NewDialogMode { Record, NewWindow };
int runNewDialog(QWidget *owner, NewDialogMode mode, RecordFormat &format);
// File > New's format: the dialog starts from NewChannels, NewBits and NewRate and OK writes them.
int runNewWindowDialog(QWidget *owner);
int runRecordIntoDialog(QWidget *owner, SampleDocument *doc, const QString &title);
int runWaveDevicesDialog(QWidget *owner);

} // namespace orvel::editor
