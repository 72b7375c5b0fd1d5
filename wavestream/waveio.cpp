// WAVEIO: the ring of play and record buffers over the wave service. The callbacks run on the
// device's worker thread: they only touch the counters of the record (atomically) and post.
#include "waveio.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/mmsystem/mmsystem.h"
#include "platform/gui/window_message.h"

namespace {

using namespace orvel;

// Which records are alive and which play each belongs to, so that a completion posted before a
// close or a free is dropped when it is delivered instead of reaching the caller.
struct Liveness {
    uint64_t allocation;
    uint64_t play; // 0 while no play is open
};
std::mutex livenessLock;
// Never destroyed: a record may be freed by another static's destructor at exit (the editor's
// transport, when the program ends through exit() as on a lost display).
std::map<const WAVEDEVICE *, Liveness> &liveDevices() {
    static auto *m = new std::map<const WAVEDEVICE *, Liveness>;
    return *m;
}
uint64_t nextSerial = 1;

Liveness liveness(const WAVEDEVICE *d) {
    std::lock_guard lk(livenessLock);
    auto it = liveDevices().find(d);
    return it == liveDevices().end() ? Liveness{0, 0} : it->second;
}

template <typename T>
std::atomic_ref<T> atom(T &field) {
    return std::atomic_ref<T>(field);
}

// The byte rule: a counter above the buffer size drops by it, anything else becomes 0.
void lowerByBuffer(uint32_t &counter, uint32_t size) {
    auto c = atom(counter);
    uint32_t v = c.load();
    while (!c.compare_exchange_weak(v, v > size ? v - size : 0)) {
    }
}

void post(WAVEDEVICE *d, bool play, uintptr_t wParam, intptr_t lParam) {
    QWidget *target = widgetFromHandle(d->hwndNotify);
    if (!target)
        return;
    const Liveness at = liveness(d);
    const uint32_t msg = d->wNotifyMsg;
    QMetaObject::invokeMethod(
        target,
        [target, d, play, at, msg, wParam, lParam] {
            Liveness now = liveness(d);
            if (now.allocation != at.allocation || (play && (now.play == 0 || now.play != at.play)))
                return;
            sendMessage(target, msg, wParam, lParam);
        },
        Qt::QueuedConnection);
}

void prepareRing(WAVEDEVICE *d) {
    for (uint16_t i = 0; i < d->wNumBuffers; ++i) {
        WAVEHDR &h = d->buffers[i].header;
        h = WAVEHDR{};
        h.lpData = d->buffers[i].lpBuffer;
        h.dwBufferLength = d->dwBufferSize;
    }
}

template <typename Prepare, typename Unprepare>
MMRESULT prepareAll(WAVEDEVICE *d, uintptr_t handle, Prepare prepare, Unprepare unprepare) {
    prepareRing(d);
    for (uint16_t i = 0; i < d->wNumBuffers; ++i) {
        if (MMRESULT r = prepare(handle, &d->buffers[i].header, sizeof(WAVEHDR))) {
            for (uint16_t j = 0; j < i; ++j)
                unprepare(handle, &d->buffers[j].header, sizeof(WAVEHDR));
            return r;
        }
    }
    return MMSYSERR_NOERROR;
}

// Steps 1-3 of both queue calls; returns the header to hand over, or null when nothing is left.
template <typename Prepare, typename Unprepare>
WAVEHDR *takeNext(WAVEDEVICE *d, uintptr_t handle, Prepare prepare, Unprepare unprepare) {
    auto toQueue = atom(d->dwBytesToQueue);
    const uint32_t left = toQueue.load();
    if (left == 0)
        return nullptr;
    WAVEHDR *h = &d->buffers[d->wNextBuffer].header;
    if (left > d->dwBufferSize) {
        toQueue.store(left - d->dwBufferSize);
    } else {
        // The last buffer carries exactly what is left.
        uint32_t rest = left;
        toQueue.store(0);
        unprepare(handle, h, sizeof(WAVEHDR));
        h->dwBufferLength = rest;
        prepare(handle, h, sizeof(WAVEHDR));
    }
    return h;
}

void advance(WAVEDEVICE *d) { d->wNextBuffer = static_cast<uint16_t>((d->wNextBuffer + 1) % d->wNumBuffers); }

void waitUntilEmpty(WAVEDEVICE *d) {
    while (atom(d->wQueued).load() != 0)
        std::this_thread::yield();
}

} // namespace

WAVEDEVICE *ALLOCWAVEDEVICE(uint16_t count, uint32_t size) {
    if (count < 2)
        count = 2;
    // One zero-filled block for the record and its ring, plus one block per buffer; the record
    // crosses into C callers, so it is plain malloc memory freed only by FREEWAVEDEVICE.
    const size_t bytes = offsetof(WAVEDEVICE, buffers) + sizeof(WAVEBUFFER) * count;
    auto *d = static_cast<WAVEDEVICE *>(std::calloc(1, bytes));
    if (!d)
        return nullptr;
    d->wNumBuffers = count;
    d->dwBufferSize = size;
    for (uint16_t i = 0; i < count; ++i) {
        d->buffers[i].lpBuffer = static_cast<uint8_t *>(std::calloc(1, size ? size : 1));
        if (!d->buffers[i].lpBuffer) {
            for (uint16_t j = 0; j < i; ++j)
                std::free(d->buffers[j].lpBuffer);
            std::free(d);
            return nullptr;
        }
    }
    std::lock_guard lk(livenessLock);
    liveDevices()[d] = {nextSerial++, 0};
    return d;
}

int16_t FREEWAVEDEVICE(WAVEDEVICE *d) {
    if (!d)
        return 0;
    {
        std::lock_guard lk(livenessLock);
        liveDevices().erase(d);
    }
    for (uint16_t i = 0; i < d->wNumBuffers; ++i)
        std::free(d->buffers[i].lpBuffer);
    std::free(d);
    return 0;
}

MMRESULT WAVEOPENPLAY(WAVEDEVICE *d, const PCMWAVEFORMAT *format) {
    HWAVEOUT h = 0;
    if (MMRESULT r = mm::waveOutOpen(&h, d->wDeviceID, format, MMWODCALLBACK, reinterpret_cast<uintptr_t>(d),
                                     CALLBACK_FUNCTION | WAVE_ALLOWSYNC))
        return r;
    if (MMRESULT r = prepareAll(d, h, mm::waveOutPrepareHeader, mm::waveOutUnprepareHeader)) {
        mm::waveOutClose(h);
        return r;
    }
    d->hWaveOut = h;
    d->wQueued = 0;
    {
        std::lock_guard lk(livenessLock);
        liveDevices()[d].play = nextSerial++;
    }
    d->wFlags |= WAVEDEV_OPEN;
    d->wNextBuffer = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT WAVEOPENRECORD(WAVEDEVICE *d, const PCMWAVEFORMAT *format) {
    HWAVEIN h = 0;
    if (MMRESULT r = mm::waveInOpen(&h, d->wDeviceID, format, MMWIDCALLBACK, reinterpret_cast<uintptr_t>(d),
                                    CALLBACK_FUNCTION | WAVE_ALLOWSYNC))
        return r;
    if (MMRESULT r = prepareAll(d, h, mm::waveInPrepareHeader, mm::waveInUnprepareHeader)) {
        mm::waveInClose(h);
        return r;
    }
    d->hWaveIn = h;
    d->wQueued = 0;
    d->wFlags |= WAVEDEV_OPEN;
    d->wNextBuffer = 0;
    return MMSYSERR_NOERROR;
}

int16_t WAVECLOSEPLAY(WAVEDEVICE *d) {
    if (!d || !(d->wFlags & WAVEDEV_OPEN))
        return 0;
    mm::waveOutReset(d->hWaveOut);
    waitUntilEmpty(d);
    // Completions already posted are dropped when they arrive: the play they belong to is over.
    {
        std::lock_guard lk(livenessLock);
        liveDevices()[d].play = 0;
    }
    for (uint16_t i = 0; i < d->wNumBuffers; ++i)
        mm::waveOutUnprepareHeader(d->hWaveOut, &d->buffers[i].header, sizeof(WAVEHDR));
    mm::waveOutClose(d->hWaveOut);
    d->hWaveOut = 0;
    d->wFlags = 0;
    return 0;
}

int16_t WAVECLOSERECORD(WAVEDEVICE *d) {
    if (!d || !(d->wFlags & WAVEDEV_OPEN))
        return 0;
    atom(d->wFlags).fetch_or(WAVEDEV_STOPPING);
    mm::waveInReset(d->hWaveIn);
    waitUntilEmpty(d);
    for (uint16_t i = 0; i < d->wNumBuffers; ++i)
        mm::waveInUnprepareHeader(d->hWaveIn, &d->buffers[i].header, sizeof(WAVEHDR));
    mm::waveInClose(d->hWaveIn);
    d->hWaveIn = 0;
    d->wFlags = 0;
    return 0;
}

uint8_t *GETWAVEPREBUFFPTR(WAVEDEVICE *d) { return d->buffers[d->wNextBuffer].lpBuffer; }

uint16_t PLAYNEXTBUFFER(WAVEDEVICE *d) {
    WAVEHDR *h = takeNext(d, d->hWaveOut, mm::waveOutPrepareHeader, mm::waveOutUnprepareHeader);
    if (!h)
        return 0;
    // Counted before the write: the device may hand the buffer back before the write returns.
    atom(d->wQueued).fetch_add(1);
    mm::waveOutWrite(d->hWaveOut, h, sizeof(WAVEHDR));
    advance(d);
    return static_cast<uint16_t>(d->wNumBuffers - atom(d->wQueued).load());
}

uint16_t RECORDNEXTBUFFER(WAVEDEVICE *d) {
    WAVEHDR *h = takeNext(d, d->hWaveIn, mm::waveInPrepareHeader, mm::waveInUnprepareHeader);
    if (!h)
        return 0;
    const uint16_t before = atom(d->wQueued).fetch_add(1);
    mm::waveInAddBuffer(d->hWaveIn, h, sizeof(WAVEHDR));
    advance(d);
    if (before == 0)
        mm::waveInStart(d->hWaveIn);
    return 0;
}

uint16_t GETWAVEIODLLVERSION(void) { return WAVEIO_VERSION; }

void MMWODCALLBACK(uintptr_t, uint32_t msg, uintptr_t instance, uintptr_t, uintptr_t) {
    if (msg != WOM_DONE)
        return;
    auto *d = reinterpret_cast<WAVEDEVICE *>(instance);
    lowerByBuffer(d->dwBytesPending, d->dwBufferSize);
    post(d, true, atom(d->dwBytesToQueue).load() != 0 ? 1 : 0, static_cast<intptr_t>(atom(d->dwBytesPending).load()));
    atom(d->wQueued).fetch_sub(1);
}

void MMWIDCALLBACK(uintptr_t, uint32_t msg, uintptr_t instance, uintptr_t param1, uintptr_t) {
    if (msg != WIM_DATA)
        return;
    auto *d = reinterpret_cast<WAVEDEVICE *>(instance);
    lowerByBuffer(d->dwBytesPending, d->dwBufferSize);
    uintptr_t more = 1;
    if (atom(d->dwBytesPending).load() == 0 ||
        ((atom(d->wFlags).load() & WAVEDEV_STOPPING) && atom(d->wQueued).load() == 1))
        more = 0;
    post(d, false, more, static_cast<intptr_t>(param1));
    atom(d->wQueued).fetch_sub(1);
}
