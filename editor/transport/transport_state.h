// What the transport's sources share: its state, the play list and the steps that playback,
// recording and the play loop call in one another. Only the transport's own files include it.
#pragma once

#include <QPointer>

#include <string>
#include <vector>

#include "editor/core/data_window.h"
#include "editor/core/editor_state.h"
#include "platform/mmsystem/mmsystem.h"
#include "orvellib.h"
#include "transport.h"

class QEventLoop;

namespace orvel::editor {

class FrameWindow;

namespace transport_detail {

struct Segment {
    uint32_t offset = 0;      // bytes of the file
    uint32_t length = 0;      // bytes of one pass
    uint32_t startFrame = 0;
    uint32_t remaining = 0;
    uint32_t deviceTotal = 0; // device bytes of all passes; 0x7FFFFFFF endless
    uint16_t repeat = 1;      // 0xFFFF forever
    bool last = false;
};

constexpr uint16_t kForever = 0xFFFF;
constexpr uint32_t kEndless = 0x7FFFFFFF;
constexpr uint32_t kRecordLimit = 2000000000u;

} // namespace transport_detail

// The session's transport: owned by the editor state, made when the frame installs it.
struct Transport final : TransportControl {
    QWidget *window = nullptr; // receives the device completions and the restart message
    FrameWindow *frame = nullptr;
    WaveDevicePtr device;
    uint16_t out = kNoDevice, in = kNoDevice;
    std::vector<uint8_t> scratch;

    // play
    bool playing = false;
    bool dataPlay = false;
    QPointer<DataWindow> playWindow;
    SampleDocument *playDoc = nullptr;
    std::string clipPath;
    uint32_t rate = 0;
    uint16_t channels = 1, bits = 16, mute = 0;
    transport_detail::Segment segments[2];
    int segmentCount = 0;
    int readSegment = 0;
    int32_t lastPosition = -1;

    // record
    bool recording = false;
    bool stopRequested = false;
    QPointer<DataWindow> recordWindow;
    SampleDocument *recordDoc = nullptr;
    uint32_t valuesWritten = 0;
    uint32_t lengthBefore = 0;
    uint16_t recordChannels = 1, recordBits = 16;

    QEventLoop *loop = nullptr;

    RecordFormat recordFormat; // of the next recording
    TransportHooks hooks;

    void shutdown() override;
};

namespace transport_detail {

// The session's transport; only called while it exists.
Transport &tp();

// transport.cpp: the shared steps and the play loop.
void leaveLoopIfIdle();
void setTransportState();
int16_t box(uint16_t id, uint16_t style = ORVEL_MB_ICONSTOP);
void showOpenError(MMRESULT code, bool recording);
// Runs while a data window plays or a recording runs, watching the keys and moving the play cursor.
void runPlayLoop();

// play_list.cpp
// Reads n bytes along the play list; fewer only at the end of the last segment.
uint32_t readPlayList(uint8_t *dest, uint32_t n);
void fillBuffer(uint8_t *buffer);
// The one or two segments of a data window's play, from region and start in frames.
void buildPlayList(int64_t regionStart, int64_t regionFrames, int64_t startFrame, uint32_t fileBytes);

// playback.cpp
void reportPosition(int32_t p);
void updatePlayPosition();
void endPlay();
// Closes the device of a running play; the caller says how the play ends.
void closePlay();
bool startStream();
void restart(int command);
void playBufferDone(uintptr_t more, intptr_t pending);

// recording.cpp
void endRecording();
void recordBufferDone(uintptr_t more, WAVEHDR *header);

} // namespace transport_detail
} // namespace orvel::editor
