// Playback of a data window's sound or of the clip: the device is fed from the play list, the play
// cursor follows the device's position, and the effect modules hear of start, position and stop.
#include "transport_state.h"

#include "editor/core/effect_events.h"
#include "editor/core/frame_messages.h"

#include <QEventLoop>
#include <QMenuBar>

#include <algorithm>

#include "editor/core/commands.h"
#include "editor/core/data_window.h"
#include "editor/core/document_record.h"
#include "editor/core/editor_state.h"
#include "editor/settings/settings.h"
#include "editor/core/frame_window.h"
#include "platform/mmsystem/mmsystem.h"
#include "orvellib.h"
#include "platform/gui/window_message.h"

namespace orvel::editor {

namespace transport_detail {

// Takes a frame, or -1 for no position. The window is told on each call, but the effect modules
// hear only of a changed, non-negative frame. The counter, shown just for the active window, falls
// back to the window's own cursor when p is negative.
void reportPosition(int32_t p) {
    Transport &t = tp();
    EditorState &ed = editor();
    if (t.playWindow)
        sendMessage(t.playWindow, DWM_SETPLAYCURSOR, 0, p);
    if (p != t.lastPosition && p >= 0)
        broadcastEffectEvent(EventPlayPosition, t.playDoc, 0, p);
    t.lastPosition = p;
    if (ed.settings.playCounter && t.playWindow && t.playWindow == ed.activeDataWindow && transportHooks().showPosition)
        transportHooks().showPosition(p >= 0 ? p : t.playWindow->view().cursorPos);
}

// Turns the device's running byte count into a frame of the document. Clip plays have no window to
// follow and return at once.
void updatePlayPosition() {
    Transport &t = tp();
    if (!t.playing || !t.dataPlay || !t.device)
        return;
    MMTIME time{TIME_BYTES, 0};
    mm::waveOutGetPosition(t.device->hWaveOut, &time, sizeof time);
    uint32_t pos = time.cb;
    int i = 0;
    // Takes off the device bytes of the segments already played. With a first segment of 2400
    // bytes played once, a count of 3000 leaves 600 in the second.
    while (i < t.segmentCount - 1 && !t.segments[i].last && pos > t.segments[i].deviceTotal) {
        pos -= t.segments[i].deviceTotal;
        ++i;
    }
    const Segment &s = t.segments[i];
    if (s.length == 0)
        return;
    // The remainder folds repeated passes onto one. A 16-bit device uses two bytes per value and
    // an 8-bit one a single byte, so its pass is half as long as s.length. In 16-bit stereo, 600
    // bytes are 300 values, or 150 frames past the segment's start.
    uint32_t values = t.bits == 16 ? (pos % s.length) / 2 : pos % (s.length / 2 ? s.length / 2 : 1);
    reportPosition(static_cast<int32_t>(s.startFrame + values / t.channels));
}

// Winds up the play in the interface; the callers here run closePlay() first. playWindow and
// playDoc are cleared last because the stop event, the final position and the selection message
// still need them.
void endPlay() {
    Transport &t = tp();
    EditorState &ed = editor();
    ed.playFile = -1;
    setTransportState();
    broadcastEffectEvent(EventPlayStopped, t.playDoc);
    if (t.playWindow && t.playWindow == ed.activeDataWindow && t.frame && t.frame->isActiveWindow()) {
        t.playWindow->setFocus(Qt::OtherFocusReason);
        if (transportHooks().showPosition)
            transportHooks().showPosition(t.playWindow->view().cursorPos);
    }
    reportPosition(-1);
    if (t.playWindow)
        sendMessage(t.playWindow, DWM_SHOWSELECTION, 1);
    t.playWindow = nullptr;
    t.playDoc = nullptr;
}

// Closes the device but leaves playWindow and playDoc set, so that restart() can still take the
// play cursor away.
void closePlay() {
    Transport &t = tp();
    WAVECLOSEPLAY(t.device.get());
    t.playing = false;
}

// Opens the device for the format and play list already set in the transport, then queues the
// first buffers. On false the play has not begun, and the caller has to undo the fields it set.
bool startStream() {
    Transport &t = tp();
    EditorState &ed = editor();
    WAVEDEVICE *d = t.device.get();
    t.readSegment = 0;
    uint64_t total = 0;
    bool endless = false;
    // Source bytes per device byte: 1 for 16 bits, 2 for 8 bits, since the source is held as
    // 16-bit words either way.
    const uint32_t divisor = 16 / t.bits;
    for (int i = 0; i < t.segmentCount; ++i) {
        Segment &s = t.segments[i];
        s.remaining = s.length;
        // The product is formed in 64 bits and capped at kEndless, so a long sound cannot wrap to
        // a small total.
        s.deviceTotal = s.repeat == kForever ? kEndless
                                             : static_cast<uint32_t>(std::min<uint64_t>(uint64_t(s.repeat) * s.length / divisor, kEndless));
        endless = endless || s.repeat == kForever;
        total += uint64_t(s.repeat) * s.length;
    }
    if (endless)
        total = kEndless;
    PCMWAVEFORMAT format{WAVE_FORMAT_PCM, t.channels, t.rate, t.rate * t.channels * t.bits / 8,
                         static_cast<uint16_t>(t.channels * t.bits / 8), t.bits};
    d->wDeviceID = t.out;
    d->hwndNotify = windowHandle(t.window);
    d->wNotifyMsg = FWM_PLAYDONE;
    d->dwBytesPending = d->dwBytesToQueue = static_cast<uint32_t>(std::min<uint64_t>(total / divisor, kEndless));
    if (MMRESULT r = WAVEOPENPLAY(d, &format)) {
        showOpenError(r, false);
        return false;
    }
    // With preloading the device is paused before anything is queued, and the start event waits
    // until it is released with its buffers filled. Otherwise sound may begin with the first
    // buffer, so the event goes out beforehand and the position is updated between fills.
    const bool preload = ed.settings.preloadAllBuffers;
    if (preload)
        mm::waveOutPause(d->hWaveOut);
    else
        broadcastEffectEvent(EventPlayStarted, t.playDoc);
    if (t.playWindow)
        sendMessage(t.playWindow, DWM_SHOWSELECTION, 0);
    t.playing = true;
    ed.playFile = 1;
    // No frame equals -1, so the first real position counts as a change and reaches the effect
    // modules.
    t.lastPosition = -1;
    for (uint16_t i = 0; i < d->wNumBuffers; ++i) {
        fillBuffer(GETWAVEPREBUFFPTR(d));
        if (!preload)
            updatePlayPosition();
        if (PLAYNEXTBUFFER(d) == 0)
            break;
    }
    if (preload) {
        mm::waveOutRestart(d->hWaveOut);
        broadcastEffectEvent(EventPlayStarted, t.playDoc);
    }
    if (t.dataPlay)
        reportPosition(-1);
    return true;
}

void restart(int command) {
    Transport &t = tp();
    if (!t.playing)
        return;
    closePlay();
    postCommand(t.frame, static_cast<uint16_t>(command == CmdTransportPlay ? CmdPlay : command));
    reportPosition(-1);
    if (t.loop)
        t.loop->quit();
}

void playBufferDone(uintptr_t more, intptr_t pending) {
    Transport &t = tp();
    if (!t.playing)
        return;
    // Checked before refilling, so no further buffer is queued to a device that has failed. The
    // message comes last, when the play is already wound up.
    if (MMRESULT error = mm::waveOutGetError(t.device->hWaveOut)) {
        // The device went away under the play (a headset pulled, the sound server gone).
        closePlay();
        endPlay();
        leaveLoopIfIdle();
        showMessageText(QString::fromStdString(mm::mmErrorText(error)), ORVEL_MB_ICONSTOP);
        return;
    }
    if (more == 1) {
        fillBuffer(GETWAVEPREBUFFPTR(t.device.get()));
        PLAYNEXTBUFFER(t.device.get());
    }
    // Nothing is left to be played, so the play ends here by itself. An endless loop gets its
    // large byte total from startStream().
    if (pending == 0) {
        if (t.dataPlay)
            reportPosition(-1);
        closePlay();
        endPlay();
        leaveLoopIfIdle();
    }
}

} // namespace transport_detail

using namespace transport_detail;

void play(bool ctrl) {
    EditorState &ed = editor();
    if (!ed.transport)
        return;
    Transport &t = tp();
    if (t.out == kNoDevice || t.recording || !t.device)
        return;
    if (!ed.activeDataWindow) {
        if (ed.openDocuments == 0)
            box(5047);
        return;
    }
    SampleDocument *doc = ed.activeDocument;
    if (!doc || doc->frames == 0)
        return;
    // A play already under way is not touched here: the request is posted and this call returns.
    if (t.playing) {
        postMessage(t.window, FWM_RESTARTPLAY, CmdTransportPlay);
        return;
    }
    const int64_t frames = doc->frames;
    const DataView &view = ed.activeDataWindow->view();
    const int64_t cursor = view.cursorPos;
    // Both ends are inclusive, so selStart equal to selEnd is a selection of one frame, and 100 to
    // 299 is 200 frames.
    const bool selection = doc->selStart >= 0 && doc->selEnd >= doc->selStart;
    int64_t regionStart, regionFrames, start;
    // Picks what to play: everything with ctrl, else the selection, else from the cursor on. With
    // ctrl the cursor matters only when looping, where it sets the starting point of the first
    // pass.
    if (ctrl) {
        regionStart = 0;
        regionFrames = frames;
        start = ed.loopPlay ? std::max<int64_t>(0, cursor) : 0;
    } else if (selection) {
        regionStart = doc->selStart;
        regionFrames = int64_t(doc->selEnd) - doc->selStart + 1;
        start = regionStart;
    } else if (cursor < 0) {
        regionStart = 0;
        regionFrames = frames;
        start = 0;
    } else {
        regionStart = cursor;
        regionFrames = frames - cursor;
        start = cursor;
        if (regionFrames <= 1) {
            // Nothing worth playing after the cursor.
            ed.activeDataWindow->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The region grows to the whole sound while start stays at the cursor, which makes
        // buildPlayList() play the tail once and then loop everything.
        if (ed.loopPlay) {
            regionStart = 0;
            regionFrames = frames;
        }
    }
    regionStart = std::max<int64_t>(0, regionStart);

    int16_t probe;
    // One word is read as a trial before the transport's fields change, so an unreadable document
    // ends with a message and nothing to undo.
    if (ORVELREADWORDS(doc, 0, 1, &probe) < 0) {
        box(5032);
        return;
    }
    t.dataPlay = true;
    t.playWindow = ed.activeDataWindow;
    t.playDoc = doc;
    t.rate = doc->rate;
    t.channels = doc->channels;
    t.bits = doc->bitsPerSample == 8 ? 8 : 16;
    // Just for a stereo selection in one channel: selChannel 0 gives 1, which silences the odd
    // words and leaves channel 0 audible.
    t.mute = (doc->channels == 2 && selection && doc->selChannel < 2) ? static_cast<uint16_t>(doc->selChannel + 1) : 0;
    buildPlayList(regionStart, regionFrames, start, doc->sampleWords * 2);
    setTransportState();
    if (!startStream()) {
        t.playWindow = nullptr;
        t.playDoc = nullptr;
        ed.playFile = -1;
        setTransportState();
        return;
    }
    setTransportState();
    runPlayLoop();
}

// Plays the clip file without a window or document, so no cursor moves. Unlike play(), it stops a
// running play on the spot and returns once the stream has started, without entering
// runPlayLoop().
void playClipboard() {
    EditorState &ed = editor();
    if (!ed.transport)
        return;
    Transport &t = tp();
    if (t.recording || t.out == kNoDevice || !t.device)
        return;
    if (t.playing) {
        closePlay();
        endPlay();
    }
    SampleDocument header{};
    const std::string path = ed.clipboardFile.toStdString();
    // With no callback this call serves just to get the header. The channel check also keeps a
    // zero out of the division for startFrame below.
    if (ORVELREADCLIPFILE(path.c_str(), &header, nullptr, nullptr) != 0 || header.sampleWords == 0 ||
        header.channels < 1 || header.channels > 2)
        return; // no readable clip: nothing to say
    t.dataPlay = false;
    t.playWindow = nullptr;
    t.playDoc = nullptr;
    t.clipPath = path;
    t.rate = header.rate;
    t.channels = header.channels;
    t.bits = header.bitsPerSample == 8 ? 8 : 16;
    t.mute = 0;
    Segment s;
    // The samples follow the header, and readSource() takes clip offsets from the start of the
    // file.
    s.offset = ORVEL_CLIP_HEADER_SIZE;
    s.length = header.sampleWords * 2;
    s.repeat = ed.loopPlay ? kForever : 1;
    s.last = true;
    s.startFrame = ORVEL_CLIP_HEADER_SIZE / (2u * t.channels);
    t.segments[0] = s;
    t.segmentCount = 1;
    if (!startStream()) {
        ed.playFile = -1;
        return;
    }
    setTransportState();
}

// Flips the setting and shows it in the menu and tool bar. A play under way keeps the repeats its
// list was built with; the next one picks up the change.
void toggleLoop() {
    EditorState &ed = editor();
    ed.loopPlay = !ed.loopPlay;
    FrameWindow *frame = ed.transport ? tp().frame : nullptr;
    if (QMenuBar *bar = frame ? frame->documentMenu() : nullptr)
        for (QAction *a : bar->findChildren<QAction *>())
            if (a->data().toInt() == CmdLoop) {
                a->setCheckable(true);
                a->setChecked(ed.loopPlay);
            }
    if (frame && frame->toolBar())
        postMessage(frame->toolBar(), 0x407, CmdLoop, ed.loopPlay ? 1 : 0);
}

} // namespace orvel::editor
