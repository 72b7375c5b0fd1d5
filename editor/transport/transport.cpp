// The transport: the shared wave device and the devices chosen, the hidden window the device
// completions reach, the play loop, and starting and stopping it all with the frame.
#include "transport_state.h"

#include "editor/core/frame_messages.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include "editor/core/commands.h"
#include "editor/core/editor_state.h"
#include "editor/core/frame_window.h"
#include "platform/mmsystem/mmsystem.h"
#include "orvellib.h"
#include "editor/settings/settings.h"
#include "platform/gui/window_message.h"

namespace orvel::editor {

namespace transport_detail {

// Dereferences editor().transport unchecked, so code that can run before installation or after the
// editor state is reset tests that pointer first, as message() and stopTransport() do. The
// downcast holds because installTransport() puts a Transport there.
Transport &tp() { return static_cast<Transport &>(*editor().transport); }

// The transport's window: a hidden child of the frame that the device completions are posted to.
class TransportWindow : public QWidget, public MessageWindow {
public:
    explicit TransportWindow(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("transport"));
        hide();
    }
    LResult message(uint32_t msg, WParam wParam, LParam lParam) override {
        if (!editor().transport)
            return 0; // a completion that outlived the editor state
        switch (msg) {
        case FWM_PLAYDONE:
            playBufferDone(wParam, lParam);
            return 0;
        case FWM_RECORDDONE:
            // For a recording, lParam carries the WAVEHDR pointer itself; for a play both
            // parameters go on as plain numbers.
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

// Quitting makes exec() in runPlayLoop() return, and the cleanup there clears t.loop. While either
// flag is still set the loop keeps running.
void leaveLoopIfIdle() {
    Transport &t = tp();
    if (t.loop && !t.playing && !t.recording)
        t.loop->quit();
}

void setTransportState() {
    if (tp().frame)
        tp().frame->updateTransportButtons();
}

int16_t box(uint16_t id, uint16_t style) { return showCatalogueMessage(id, style); }

// The recording flag picks the message for a bad format and for a device in use; the low memory
// and general messages serve both directions.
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

namespace {

// Installed on the application for as long as runPlayLoop() runs, so it sees the keys whichever
// widget has the focus.
class PlayKeys : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        Transport &t = tp();
        const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        // Only Ctrl is tested here, so Ctrl+Shift+P restarts too. Space stops with or without
        // modifiers, but Escape must come without Shift, Ctrl and Alt.
        const bool restartKey = k->key() == Qt::Key_P && (k->modifiers() & Qt::ControlModifier);
        const bool stopKey = k->key() == Qt::Key_Space || (k->key() == Qt::Key_Escape && mods == Qt::NoModifier);
        if (e->type() == QEvent::ShortcutOverride) {
            // The loop's own keys are not accelerators while it runs (Space would be Play).
            if ((restartKey && t.playing) || (stopKey && (t.playing || t.recording))) {
                // Accepting the override makes Qt deliver the key as an ordinary KeyPress instead
                // of firing its shortcut. That KeyPress then comes back to this filter and reaches
                // the branches below.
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
        // Once a stop is requested, another stop key passes through without closing the recording
        // a second time.
        if (t.recording && !t.stopRequested) {
            stopTransport();
            return false; // the key still reaches its window
        }
        return false;
    }
};

} // namespace

// Blocks its caller in a nested event loop until the transfer ends. t.loop points at a local
// object and also serves as the guard against re-entry: a nested call returns at once and leaves
// the outer loop in charge. It must be null again before this function returns.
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
    // A quit() that comes before exec() has no effect, so a transfer that is already over has to
    // be noticed here; otherwise exec() would wait for an end that has passed.
    if (t.playing || t.recording)
        loop.exec();
    qApp->removeEventFilter(&keys);
    t.loop = nullptr;
}

} // namespace transport_detail

using namespace transport_detail;

void Transport::shutdown() { shutdownTransport(); }

// Needs an installed transport, unlike the queries below, which test for one.
TransportHooks &transportHooks() { return tp().hooks; }

namespace {
// Before the frame installs the transport and after the editor state is reset there is none.
const Transport *current() { return static_cast<const Transport *>(editor().transport.get()); }
} // namespace

// Without a transport this query and those after it give idle values: false, null, kNoDevice or
// -1.
bool isPlaying() { return current() && current()->playing; }
bool isRecording() { return current() && current()->recording; }
WAVEDEVICE *sharedWaveDevice() { return current() ? current()->device.get() : nullptr; }
uint16_t outputDevice() { return current() ? current()->out : kNoDevice; }
uint16_t inputDevice() { return current() ? current()->in : kNoDevice; }
int32_t lastPlayPosition() { return current() ? current()->lastPosition : -1; }

namespace {
// Takes ownership of device and frees the one held before, so no transfer may still be using that
// one. The scratch buffer follows the device: a dwBufferSize of 32768 gives 65536 zeroed bytes,
// and null empties it.
void setWaveDevice(WAVEDEVICE *device) {
    Transport &t = tp();
    t.device.reset(device);
    t.scratch.assign(device ? 2 * size_t(device->dwBufferSize) : 0, 0);
}
} // namespace

// Returns 0 after OK, and -1 both when a transfer is running and when the dialog is cancelled.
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
    // Null when the buffering is unchanged or the new device could not be allocated; the present
    // device then stays in use.
    if (choice.device)
        setWaveDevice(choice.device.release());
    if (editor().frame)
        editor().frame->updateTransportButtons();
    return 0;
}

void installTransport(FrameWindow *frame) {
    EditorState &ed = editor();
    // An existing Transport is kept, with its hooks, and only set up again.
    if (!ed.transport)
        ed.transport = std::make_unique<Transport>();
    Transport &t = tp();
    t.frame = frame;
    // The frame is the Qt parent and deletes this window; t.window is a plain pointer that
    // shutdownTransport() clears.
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
    RecordFormat &f = t.recordFormat;
    f.channels = static_cast<uint16_t>(ed.settings.newChannels);
    f.bits = static_cast<uint16_t>(ed.settings.newBits);
    f.rate = ed.settings.newRate;
    WAVEDEVICE *d = ALLOCWAVEDEVICE(static_cast<uint16_t>(ed.settings.waveBuffers),
                                    static_cast<uint32_t>(ed.settings.waveBufferSizeKb) * 1024);
    // Installation goes on after the message: the commands are still claimed, but
    // sharedWaveDevice() returns null.
    if (!d)
        SHOWLOWMEMORY(ed.instance, 5024);
    setWaveDevice(d);
    // The modifier keys are read when the command runs. With no keyboardModifiers function set,
    // the command behaves as if no key were held.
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

// Transfers are ended first, then the loop is told to quit, and the device is freed after that,
// because a running transfer still uses its buffers. A recording is ended directly here instead of
// through the device completion.
void shutdownTransport() {
    if (!editor().transport)
        return;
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

// The two directions stop differently. A recording is only asked to close, and its remaining
// buffers come back through recordBufferDone(), so this function neither ends it nor leaves the
// loop. A play is closed and ended on the spot, the position is reported as -1, and the loop is
// left last because leaveLoopIfIdle() looks at the playing flag.
void stopTransport() {
    if (!editor().transport)
        return;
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

} // namespace orvel::editor
