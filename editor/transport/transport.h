// Playback and recording: the shared wave device, the play list, the play loop that watches the
// stop and restart keys and moves the play cursor, recording into a new or the active window,
// and the wave device choices. The state is one Transport that the editor state owns
// (transport_state.h); these functions reach it there.
#pragma once

#include <cstdint>
#include <functional>

#include "record_dialogs.h"
#include "sample_document.h"
#include "wave_devices.h"
#include "waveio.h"

class QWidget;

namespace orvel::editor {

class FrameWindow;

// What the tool bar shows of the transport; the status panel code fills these in. Unset hooks
// are skipped.
struct TransportHooks {
    std::function<void(int32_t frame)> showPosition;       // the position field
    std::function<void(uint32_t frames)> showLength;       // the length field while recording
    std::function<void(bool shown, uint64_t range)> diskBar;
    std::function<void(uint64_t position)> diskBarPosition;
};
// The installed transport's hooks.
TransportHooks &transportHooks();

// Claims the transport commands at the frame, chooses the devices from the settings and
// allocates the shared wave device (5024 when it cannot be).
void installTransport(FrameWindow *frame);
// Stops whatever runs and frees the shared device; the frame calls it as it goes.
void shutdownTransport();

bool isPlaying();
bool isRecording();
WAVEDEVICE *sharedWaveDevice();
uint16_t outputDevice();
uint16_t inputDevice();
// The last play position reported (-1: none).
int32_t lastPlayPosition();

// Playback. play() is commands 2001 and 770; ctrl stands for Ctrl held.
void play(bool ctrl);
void playClipboard();
void stopTransport();
void toggleLoop();

// Recording (commands 2002 and 771). A byte limit of 0 records until stopped.
void record(bool ctrl, bool shift);
bool startRecordingInto(SampleDocument *doc, uint32_t startOffset, uint32_t byteLimit);

// The Wave Devices command: the dialog, then its choice put to use (not while a transfer runs).
int chooseWaveDevices(QWidget *owner);

} // namespace orvel::editor
