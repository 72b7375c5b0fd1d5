// Playback and recording through the shared wave device. Sample words come from and go to the
// document's working file through the support library, one block per device buffer.
#include "transport.h"

#include "effect_events.h"
#include "frame_messages.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "commands.h"
#include "data_window.h"
#include "document_record.h"
#include "document_window.h"
#include "editor_state.h"
#include "frame_window.h"
#include "mmsystem.h"
#include "orvellib.h"
#include "settings.h"
#include "undo_commands.h"
#include "window_message.h"

namespace orvel::editor {

namespace {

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

class TransportWindow;

struct Transport {
    TransportWindow *window = nullptr;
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
    Segment segments[2];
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
};

Transport &tp() {
    static Transport t;
    return t;
}

void playBufferDone(uintptr_t more, intptr_t pending);
void recordBufferDone(uintptr_t more, WAVEHDR *header);
void restart(int command);

// The transport's window: a hidden child of the frame that the device completions are posted to.
class TransportWindow : public QWidget, public MessageWindow {
public:
    explicit TransportWindow(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("transport"));
        hide();
    }
    LResult message(uint32_t msg, WParam wParam, LParam lParam) override {
        switch (msg) {
        case FWM_PLAYDONE:
            playBufferDone(wParam, lParam);
            return 0;
        case FWM_RECORDDONE:
            recordBufferDone(wParam, reinterpret_cast<WAVEHDR *>(lParam));
            return 0;
        case FWM_RESTARTPLAY:
            restart(static_cast<int>(wParam));
            return 0;
        default:
            return 0;
        }
    }
};

void leaveLoopIfIdle() {
    Transport &t = tp();
    if (t.loop && !t.playing && !t.recording)
        t.loop->quit();
}

void setTransportState() {
    if (tp().frame)
        tp().frame->updateTransportButtons();
}

int16_t box(uint16_t id, uint16_t style = ORVEL_MB_ICONSTOP) { return showCatalogueMessage(id, style); }

void showOpenError(MMRESULT code, bool recording) {
    if (code == WAVERR_BADFORMAT)
        box(recording ? 5025 : 5031);
    else if (code == MMSYSERR_ALLOCATED)
        box(recording ? 5029 : 5048);
    else if (code == MMSYSERR_NOMEM)
        SHOWLOWMEMORY(editor().instance, 5008);
    else
        box(5006);
}

// ---- the play list ----------------------------------------------------------------------------

uint32_t readSource(uint32_t offset, uint8_t *dest, uint32_t bytes) {
    Transport &t = tp();
    if (t.dataPlay) {
        int32_t got = ORVELREADWORDS(t.playDoc, static_cast<int32_t>(offset / 2), static_cast<int32_t>(bytes / 2),
                                     reinterpret_cast<int16_t *>(dest));
        return got > 0 ? static_cast<uint32_t>(got) * 2 : 0;
    }
    struct Read {
        uint32_t offset, bytes;
        uint8_t *dest;
        uint32_t got;
    } r{offset, bytes, dest, 0};
    SampleDocument header{};
    ORVELREADCLIPFILE(
        t.clipPath.c_str(), &header,
        [](int fd, void *p) -> int16_t {
            auto *r = static_cast<Read *>(p);
            ssize_t n = ::pread(fd, r->dest, r->bytes, r->offset);
            r->got = n > 0 ? static_cast<uint32_t>(n) : 0;
            return 0;
        },
        &r);
    return r.got;
}

// Reads n bytes along the play list; fewer only at the end of the last segment.
uint32_t readPlayList(uint8_t *dest, uint32_t n) {
    Transport &t = tp();
    uint32_t total = 0;
    while (n > 0) {
        Segment &s = t.segments[t.readSegment];
        if (s.length == 0)
            break;
        uint32_t k = std::min(n, s.remaining);
        if (k > 0) {
            // A short read is not reported: the buffer keeps what it held.
            readSource(s.offset + (s.length - s.remaining), dest + total, k);
            n -= k;
            s.remaining -= k;
            total += k;
        }
        if (s.remaining == 0) {
            if (s.repeat != kForever)
                --s.repeat;
            if (s.repeat == 0) {
                if (s.last)
                    break;
                ++t.readSegment;
            }
            t.segments[t.readSegment].remaining = t.segments[t.readSegment].length;
        }
    }
    return total;
}

void fillBuffer(uint8_t *buffer) {
    Transport &t = tp();
    const uint32_t size = t.device->dwBufferSize;
    if (t.bits == 16) {
        readPlayList(buffer, size);
        auto *words = reinterpret_cast<int16_t *>(buffer);
        if (t.mute)
            for (uint32_t i = t.mute == 1 ? 1 : 0; i < size / 2; i += 2)
                words[i] = 0;
        return;
    }
    // 8-bit devices: the high byte of each word with its top bit flipped.
    readPlayList(t.scratch.data(), 2 * size);
    for (uint32_t i = 0; i < size; ++i)
        buffer[i] = t.scratch[2 * i + 1] ^ 0x80;
    if (t.mute)
        for (uint32_t i = t.mute == 1 ? 1 : 0; i < size; i += 2)
            buffer[i] = 0x80;
}

// ---- positions --------------------------------------------------------------------------------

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

void updatePlayPosition() {
    Transport &t = tp();
    if (!t.playing || !t.dataPlay || !t.device)
        return;
    MMTIME time{TIME_BYTES, 0};
    mm::waveOutGetPosition(t.device->hWaveOut, &time, sizeof time);
    uint32_t pos = time.cb;
    int i = 0;
    while (i < t.segmentCount - 1 && !t.segments[i].last && pos > t.segments[i].deviceTotal) {
        pos -= t.segments[i].deviceTotal;
        ++i;
    }
    const Segment &s = t.segments[i];
    if (s.length == 0)
        return;
    uint32_t values = t.bits == 16 ? (pos % s.length) / 2 : pos % (s.length / 2 ? s.length / 2 : 1);
    reportPosition(static_cast<int32_t>(s.startFrame + values / t.channels));
}

// ---- starting and ending a play ---------------------------------------------------------------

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

// Closes the device of a running play; the caller says how the play ends.
void closePlay() {
    Transport &t = tp();
    WAVECLOSEPLAY(t.device.get());
    t.playing = false;
}

void runPlayLoop();

bool startStream() {
    Transport &t = tp();
    EditorState &ed = editor();
    WAVEDEVICE *d = t.device.get();
    t.readSegment = 0;
    uint64_t total = 0;
    bool endless = false;
    const uint32_t divisor = 16 / t.bits;
    for (int i = 0; i < t.segmentCount; ++i) {
        Segment &s = t.segments[i];
        s.remaining = s.length;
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
    const bool preload = ed.settings.preloadAllBuffers;
    if (preload)
        mm::waveOutPause(d->hWaveOut);
    else
        broadcastEffectEvent(EventPlayStarted, t.playDoc);
    if (t.playWindow)
        sendMessage(t.playWindow, DWM_SHOWSELECTION, 0);
    t.playing = true;
    ed.playFile = 1;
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

// The one or two segments of a data window's play, from region and start in frames.
void buildPlayList(int64_t regionStart, int64_t regionFrames, int64_t startFrame, uint32_t fileBytes) {
    Transport &t = tp();
    const uint32_t frameBytes = 2u * t.channels;
    uint32_t start = static_cast<uint32_t>(std::max<int64_t>(0, regionStart) * frameBytes);
    uint32_t length = static_cast<uint32_t>(std::max<int64_t>(0, regionFrames) * frameBytes);
    start = std::min(start, fileBytes);
    length = std::min(length, fileBytes - start);
    uint32_t from = static_cast<uint32_t>(std::clamp<int64_t>(startFrame * frameBytes, start, start + length));
    const bool loop = editor().loopPlay;
    auto segment = [&](uint32_t offset, uint32_t bytes, uint16_t repeat, bool last) {
        Segment s;
        s.offset = offset;
        s.length = bytes;
        s.repeat = repeat;
        s.last = last;
        s.startFrame = offset / frameBytes;
        return s;
    };
    if (!loop) {
        t.segments[0] = segment(start, length, 1, true);
        t.segmentCount = 1;
    } else if (from == start) {
        t.segments[0] = segment(start, length, kForever, true);
        t.segmentCount = 1;
    } else {
        // From the cursor to the end once, then the whole region over and over.
        t.segments[0] = segment(from, start + length - from, 1, false);
        t.segments[1] = segment(start, length, kForever, true);
        t.segmentCount = 2;
    }
}

class PlayKeys : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        Transport &t = tp();
        const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const bool restartKey = k->key() == Qt::Key_P && (k->modifiers() & Qt::ControlModifier);
        const bool stopKey = k->key() == Qt::Key_Space || (k->key() == Qt::Key_Escape && mods == Qt::NoModifier);
        if (e->type() == QEvent::ShortcutOverride) {
            // The loop's own keys are not accelerators while it runs (Space would be Play).
            if ((restartKey && t.playing) || (stopKey && (t.playing || t.recording))) {
                e->accept();
                return true;
            }
            return false;
        }
        if (restartKey) {
            if (t.playing) {
                restart(CmdPlay);
                return true;
            }
            return false;
        }
        if (!stopKey)
            return false;
        if (t.playing) {
            stopTransport();
            return true;
        }
        if (t.recording && !t.stopRequested) {
            stopTransport();
            return false; // the key still reaches its window
        }
        return false;
    }
};

// The play loop: runs while a data window plays or a recording runs, watching the keys and
// moving the play cursor.
void runPlayLoop() {
    Transport &t = tp();
    if (t.loop)
        return; // already inside it
    QEventLoop loop;
    t.loop = &loop;
    PlayKeys keys;
    qApp->installEventFilter(&keys);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] { updatePlayPosition(); });
    poll.start(15);
    if (t.playing || t.recording)
        loop.exec();
    qApp->removeEventFilter(&keys);
    t.loop = nullptr;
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
    if (pending == 0) {
        if (t.dataPlay)
            reportPosition(-1);
        closePlay();
        endPlay();
        leaveLoopIfIdle();
    }
}

// ---- recording --------------------------------------------------------------------------------

uint64_t freeTemporaryBytes() {
    std::error_code ec;
    auto info = std::filesystem::space(editor().settings.tmpDir.empty() ? "/var/tmp" : editor().settings.tmpDir, ec);
    return ec ? 0 : info.available;
}

void endRecording() {
    Transport &t = tp();
    EditorState &ed = editor();
    if (t.recordWindow)
        if (auto *sub = qobject_cast<QMdiSubWindow *>(t.recordWindow->parentWidget() ? t.recordWindow->parentWidget()->parentWidget() : nullptr))
            if (ed.client)
                ed.client->setActiveSubWindow(sub);
    if (!t.recording)
        return;
    WAVECLOSERECORD(t.device.get());
    t.recording = false;
    t.stopRequested = false;
    ed.recordFile = -1;
    SampleDocument *doc = t.recordDoc;
    // Recording into a window overwrites from the cursor and never shortens the sound.
    doc->sampleWords = std::max(t.valuesWritten, t.lengthBefore);
    doc->frames = doc->sampleWords / doc->channels;
    doc->contentState = 2;
    doc->modified = 1;
    ORVELNOTEDOCUMENT(doc);
    if (t.recordWindow) {
        sendMessage(t.recordWindow, DWM_SETSELECTION, 0, 0);
        t.recordWindow->documentChanged(true);
        t.recordWindow->moveCursor(0, true);
    }
    if (transportHooks().diskBar)
        transportHooks().diskBar(false, 0);
    setTransportState();
    broadcastEffectEvent(EventRecordStopped, doc);
    leaveLoopIfIdle();
}

void recordBufferDone(uintptr_t more, WAVEHDR *header) {
    Transport &t = tp();
    if (!t.recording || !header)
        return;
    const uint32_t n = header->dwBytesRecorded;
    if (n > 0) {
        int16_t rc;
        uint32_t words;
        if (t.recordBits == 16) {
            words = n / 2;
            rc = ORVELWRITEWORDS(t.recordDoc, static_cast<int32_t>(t.valuesWritten), static_cast<int32_t>(words),
                                 reinterpret_cast<const int16_t *>(header->lpData));
        } else {
            words = n;
            auto *wide = reinterpret_cast<int16_t *>(t.scratch.data());
            for (uint32_t i = 0; i < n; ++i)
                wide[i] = static_cast<int16_t>((header->lpData[i] ^ 0x80) << 8);
            rc = ORVELWRITEWORDS(t.recordDoc, static_cast<int32_t>(t.valuesWritten), static_cast<int32_t>(words), wide);
        }
        if (rc != 0) {
            // What reached the disk stays; the part of this buffer that did not is dropped.
            endRecording();
            box(5014, ORVEL_MB_ICONINFORMATION);
            return;
        }
        t.valuesWritten += words;
    }
    if (!t.stopRequested) {
        if (more == 0) {
            endRecording();
            return;
        }
        RECORDNEXTBUFFER(t.device.get());
        if (editor().settings.recordCounter && transportHooks().showLength)
            transportHooks().showLength(t.valuesWritten / t.recordChannels);
    } else if (more == 0) {
        endRecording();
        return;
    }
    if (transportHooks().diskBarPosition)
        transportHooks().diskBarPosition(uint64_t(t.valuesWritten) * 2);
}

} // namespace

TransportHooks &transportHooks() {
    static TransportHooks hooks;
    return hooks;
}

bool isPlaying() { return tp().playing; }
bool isRecording() { return tp().recording; }
QWidget *transportWindow() { return tp().window; }
WAVEDEVICE *sharedWaveDevice() { return tp().device.get(); }
uint16_t outputDevice() { return tp().out; }
uint16_t inputDevice() { return tp().in; }
int32_t lastPlayPosition() { return tp().lastPosition; }

RecordFormat &recordFormat() {
    static RecordFormat f;
    return f;
}

namespace {
void setWaveDevice(WAVEDEVICE *device) {
    Transport &t = tp();
    t.device.reset(device);
    t.scratch.assign(device ? 2 * size_t(device->dwBufferSize) : 0, 0);
}
} // namespace

int chooseWaveDevices(QWidget *owner) {
    Transport &t = tp();
    // The shared device is never freed under a running transfer.
    if (t.playing || t.recording)
        return -1;
    WaveDeviceChoice choice;
    if (runWaveDevicesDialog(owner, t.out, t.in, choice) != 0)
        return -1;
    t.out = choice.out;
    t.in = choice.in;
    if (choice.device)
        setWaveDevice(choice.device.release());
    if (editor().frame)
        editor().frame->updateTransportButtons();
    return 0;
}

void installTransport(FrameWindow *frame) {
    Transport &t = tp();
    EditorState &ed = editor();
    t.frame = frame;
    t.window = new TransportWindow(frame);
    t.out = deviceFromSetting(true, QString::fromStdString(ed.settings.waveOut));
    t.in = deviceFromSetting(false, QString::fromStdString(ed.settings.waveIn));
    // The frame enables Play and Record when these hold a device: a missing setting means the
    // mapper, "-- None --" means no device.
    if (t.out == kNoDevice)
        ed.settings.waveOut.clear();
    else if (ed.settings.waveOut.empty())
        ed.settings.waveOut = "Wave Mapper";
    if (t.in == kNoDevice)
        ed.settings.waveIn.clear();
    else if (ed.settings.waveIn.empty())
        ed.settings.waveIn = "Wave Mapper";
    RecordFormat &f = recordFormat();
    f.channels = static_cast<uint16_t>(ed.settings.newChannels);
    f.bits = static_cast<uint16_t>(ed.settings.newBits);
    f.rate = ed.settings.newRate;
    WAVEDEVICE *d = ALLOCWAVEDEVICE(static_cast<uint16_t>(ed.settings.waveBuffers),
                                    static_cast<uint32_t>(ed.settings.waveBufferSizeKb) * 1024);
    if (!d)
        SHOWLOWMEMORY(ed.instance, 5024);
    setWaveDevice(d);
    frame->setCommandHandler(CmdPlay, [](int) { play(editor().keyboardModifiers && (editor().keyboardModifiers() & Qt::ControlModifier)); });
    frame->setCommandHandler(CmdPlayClipboard, [](int) { playClipboard(); });
    frame->setCommandHandler(CmdTransportStop, [](int) { stopTransport(); });
    frame->setCommandHandler(CmdLoop, [](int) { toggleLoop(); });
    frame->setCommandHandler(CmdRecord, [](int) {
        auto mods = editor().keyboardModifiers ? editor().keyboardModifiers() : Qt::KeyboardModifiers();
        record(mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
    });
    frame->setCommandHandler(CmdWaveDevices, [frame](int) { chooseWaveDevices(frame); });
    setTransportState();
}

void shutdownTransport() {
    Transport &t = tp();
    if (t.recording) {
        t.stopRequested = true;
        endRecording();
    }
    if (t.playing) {
        closePlay();
        endPlay();
    }
    if (t.loop)
        t.loop->quit();
    setWaveDevice(nullptr);
    t.window = nullptr;
    t.frame = nullptr;
}

void play(bool ctrl) {
    Transport &t = tp();
    EditorState &ed = editor();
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
    if (t.playing) {
        postMessage(t.window, FWM_RESTARTPLAY, CmdTransportPlay);
        return;
    }
    const int64_t frames = doc->frames;
    const DataView &view = ed.activeDataWindow->view();
    const int64_t cursor = view.cursorPos;
    const bool selection = doc->selStart >= 0 && doc->selEnd >= doc->selStart;
    int64_t regionStart, regionFrames, start;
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
        if (ed.loopPlay) {
            regionStart = 0;
            regionFrames = frames;
        }
    }
    regionStart = std::max<int64_t>(0, regionStart);

    int16_t probe;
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

void playClipboard() {
    Transport &t = tp();
    EditorState &ed = editor();
    if (t.recording || t.out == kNoDevice || !t.device)
        return;
    if (t.playing) {
        closePlay();
        endPlay();
    }
    SampleDocument header{};
    const std::string path = ed.clipboardFile.toStdString();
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

void stopTransport() {
    Transport &t = tp();
    if (t.recording && !t.stopRequested) {
        t.stopRequested = true;
        WAVECLOSERECORD(t.device.get());
        return;
    }
    if (t.playing) {
        closePlay();
        endPlay();
        reportPosition(-1);
        leaveLoopIfIdle();
    }
}

void toggleLoop() {
    EditorState &ed = editor();
    ed.loopPlay = !ed.loopPlay;
    if (QMenuBar *bar = tp().frame ? tp().frame->documentMenu() : nullptr)
        for (QAction *a : bar->findChildren<QAction *>())
            if (a->data().toInt() == CmdLoop) {
                a->setCheckable(true);
                a->setChecked(ed.loopPlay);
            }
    if (tp().frame && tp().frame->toolBar())
        postMessage(tp().frame->toolBar(), 0x407, CmdLoop, ed.loopPlay ? 1 : 0);
}

void record(bool ctrl, bool shift) {
    Transport &t = tp();
    EditorState &ed = editor();
    if (t.in == kNoDevice || t.playing || t.recording || !t.device)
        return;
    if (ed.activeDataWindow && !ctrl) {
        SampleDocument *doc = ed.activeDocument;
        const int32_t cursor = std::clamp<int64_t>(ed.activeDataWindow->view().cursorPos, 0, doc->frames);
        if (!shift) {
            if (runRecordIntoDialog(t.frame, doc, ed.activeDocumentWindow ? ed.activeDocumentWindow->windowTitle() : QString(), t.in) != 0)
                return;
            recordFormat() = {doc->channels, static_cast<uint16_t>(doc->bitsPerSample == 16 ? 16 : 8), doc->rate};
        }
        // The recording overwrites the sound from the cursor on: that part is kept for Undo first
        // (the user may refuse when it is larger than the undo buffer).
        doc->cursorPos = cursor;
        UndoGuard undo = beginUndoableEdit(doc, EditRecord, static_cast<int32_t>(doc->frames) - cursor);
        if (!undo)
            return;
        if (startRecordingInto(doc, static_cast<uint32_t>(cursor) * doc->channels * 2, 0))
            undo.commit();
        else
            undo.fail(false);
        return;
    }
    RecordFormat format = recordFormat();
    if (!shift && runNewDialog(t.frame, NewDialogMode::Record, format, t.in) != 0)
        return;
    recordFormat() = format;
    SampleDocument *previous = ed.activeDocument;
    DocumentPtr created = CreateDocument(false);
    if (!created) {
        SHOWLOWMEMORY(ed.instance, 5007);
        return;
    }
    created->channels = format.channels;
    created->bitsPerSample = format.bits;
    created->rate = format.rate;
    created->sampleWords = created->frames = 0;
    created->contentState = 0;
    ed.activeDocument = created.get();
    DocumentWindow *window = CreateDocumentWindow(std::move(created));
    if (!window) {
        ed.activeDocument = previous;
        return;
    }
    SetSampleTitle(window);
    SampleDocument *doc = window->document();
    SETUNDOTEXT(doc, "Can't Undo", 1);
    startRecordingInto(doc, 0, 0);
}

bool startRecordingInto(SampleDocument *doc, uint32_t startOffset, uint32_t byteLimit) {
    Transport &t = tp();
    EditorState &ed = editor();
    if (!t.device || t.recording || t.playing)
        return false;
    t.lengthBefore = doc->sampleWords;
    FlushSampleCache(doc);
    if (::access(doc->dataFileName, W_OK) != 0) {
        box(5033);
        return false;
    }
    // Recording into a window always takes that sound's own format.
    t.recordChannels = doc->channels;
    t.recordBits = doc->bitsPerSample == 8 ? 8 : 16;
    recordFormat() = {t.recordChannels, t.recordBits, doc->rate};
    PCMWAVEFORMAT format{WAVE_FORMAT_PCM, t.recordChannels, doc->rate, doc->rate * t.recordChannels * t.recordBits / 8,
                         static_cast<uint16_t>(t.recordChannels * t.recordBits / 8), t.recordBits};
    WAVEDEVICE *d = t.device.get();
    d->wDeviceID = t.in;
    d->hwndNotify = windowHandle(t.window);
    d->wNotifyMsg = FWM_RECORDDONE;
    d->dwBytesPending = d->dwBytesToQueue = byteLimit ? byteLimit : kRecordLimit;
    t.recordWindow = ed.activeDataWindow && ed.activeDocument == doc ? ed.activeDataWindow : nullptr;
    if (MMRESULT r = WAVEOPENRECORD(d, &format)) {
        showOpenError(r, true);
        return false;
    }
    broadcastEffectEvent(EventRecordStarted, doc);
    t.recordDoc = doc;
    doc->sampleWords = doc->frames = 0;
    t.valuesWritten = startOffset / 2;
    t.stopRequested = false;
    t.recording = true;
    ed.recordFile = 1;
    setTransportState();
    QApplication::sendPostedEvents();
    for (uint16_t i = 0; i < d->wNumBuffers; ++i)
        RECORDNEXTBUFFER(d);
    if (transportHooks().diskBar)
        transportHooks().diskBar(true, freeTemporaryBytes());
    runPlayLoop();
    return true;
}

} // namespace orvel::editor
