// The wave service's front: handles, header bookkeeping and the one worker thread per open device
// that moves buffers through a back end's stream and calls the completion callback in order.
#include "mmsystem.h"

#include "backend.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace orvel::mm {

// The zero fill comes first and at most MAXPNAMELEN - 1 bytes are copied, so the name stays
// terminated whatever its length. The cut counts bytes, not characters.
void copyName(char (&dest)[MAXPNAMELEN], const std::string &name) {
    std::memset(dest, 0, MAXPNAMELEN);
    std::memcpy(dest, name.data(), std::min(name.size(), size_t(MAXPNAMELEN - 1)));
}

namespace {

// The static is initialised by the first caller, under the language's guarantee that concurrent
// callers wait for it. ORVEL_AUDIO is therefore read once, and changing it later has no effect.
Backend &backend() {
    static std::unique_ptr<Backend> b = [] {
        const char *choice = std::getenv("ORVEL_AUDIO");
        if (choice && std::strcmp(choice, "virtual") == 0)
            return makeVirtualBackend();
        return makeAlsaBackend();
    }();
    return *b;
}

// One open device and its worker.
class Device {
public:
    // The owner's thread only edits queues and flags under m_ and signals cv_; the worker does the
    // transfers and callbacks. A buffer goes from queue_ through transfer, for output then through
    // written_, and ends in complete(), which gives it back to the owner.
    Device(bool output, const PCMWAVEFORMAT &format, std::unique_ptr<Stream> stream, WaveCallback callback,
           uintptr_t instance)
        : output_(output), format_(format), stream_(std::move(stream)), callback_(callback), instance_(instance) {
        // Started in the body, not in the initialiser list, because the loop uses the mutex, the
        // queues and the flags at once, and they must be constructed by then.
        worker_ = std::thread([this] { output_ ? runOutput() : runInput(); });
    }

    // abort_ cuts a running transfer short and quitting_ ends the loop. Both are set under m_, so
    // the worker cannot test quitting_ and then go to sleep past the notification. Buffers still
    // queued are not handed back here; closeDevice refuses a busy device for that reason. Must not
    // run on the worker itself, which would be joining its own thread.
    ~Device() {
        {
            std::lock_guard lk(m_);
            quitting_ = true;
            abort_ = true;
        }
        cv_.notify_all();
        worker_.join();
    }

    uintptr_t handle() const { return reinterpret_cast<uintptr_t>(this); }

    // Serves output and input alike. The header and its data are used by pointer, so both must
    // stay valid until the buffer comes back marked WHDR_DONE.
    MMRESULT submit(WAVEHDR *h) {
        if (!(h->dwFlags & WHDR_PREPARED))
            return WAVERR_UNPREPARED;
        {
            // The flags change under the same lock as the push, so the worker cannot complete the
            // header before it is marked as queued.
            std::lock_guard lk(m_);
            h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
            h->dwBytesRecorded = 0;
            queue_.push_back(h);
        }
        cv_.notify_all();
        return MMSYSERR_NOERROR;
    }

    // The flag is set before the stream is paused, so the worker takes no new buffer in between.
    // m_ is released first because the stream call may take time.
    void setPaused(bool paused) {
        {
            std::lock_guard lk(m_);
            paused_ = paused;
        }
        stream_->pause(paused);
        cv_.notify_all();
    }

    // A stop takes effect between buffers: abort_ is not set, so a transfer already running goes
    // on, and the buffers behind it stay queued for the next start or reset.
    void setStarted(bool started) {
        {
            std::lock_guard lk(m_);
            started_ = started;
        }
        cv_.notify_all();
    }

    // Hands every buffer back through the callback and waits until that is done.
    void reset() {
        // The worker does the reset itself, in finishReset, and clears resetting_ only after the
        // last callback. Calling this from a completion callback would make the worker wait for
        // itself.
        std::unique_lock lk(m_);
        resetting_ = true;
        abort_ = true;
        cv_.notify_all();
        done_.wait(lk, [this] { return !resetting_; });
    }

    // current_ covers the buffer that has left queue_ but is still being transferred and so is in
    // neither queue.
    bool busy() {
        std::lock_guard lk(m_);
        return !queue_.empty() || !written_.empty() || current_;
    }

    // The answer never steps back between resets. frames_ grows only when a transfer returns,
    // while the stream's delay may already include part of that transfer, so the raw figure can
    // dip. With 4-byte frames, a reading of 800 followed by one of 750 gives 3200 bytes both
    // times.
    uint64_t positionBytes() {
        std::lock_guard lk(m_);
        uint64_t heard = heardFrames();
        lastHeard_ = std::max(lastHeard_, heard);
        return lastHeard_ * format_.nBlockAlign;
    }

    // Once set, the error stays for the life of the device, even across a reset, because both
    // loops stop transferring when they see it.
    MMRESULT error() {
        std::lock_guard lk(m_);
        return error_;
    }
    uint32_t xruns() const { return stream_->xruns(); }

private:
    // endFrame is the value of frames_ after this buffer was moved; the buffer is finished once
    // that many frames have been heard.
    struct Written {
        WAVEHDR *header;
        uint64_t endFrame;
    };

    // Call with m_ held. The clamp keeps the unsigned subtraction from wrapping: with 500 frames
    // moved, a delay of 700 counts as 500 and gives 0, and a negative delay counts as 0. The
    // LONG_MAX bound keeps the upper limit representable as a long.
    uint64_t heardFrames() {
        long delay = stream_->delayFrames();
        delay = std::clamp<long>(delay, 0, static_cast<long>(std::min<uint64_t>(frames_, LONG_MAX)));
        return frames_ - static_cast<uint64_t>(delay);
    }

    // Enters and leaves with the lock held but releases it around the callbacks, so a callback may
    // submit the next buffer without deadlock. The state can change meanwhile, so the loops start
    // over afterwards.
    void complete(std::deque<WAVEHDR *> &done, std::unique_lock<std::mutex> &lk) {
        lk.unlock();
        for (WAVEHDR *h : done) {
            // The flags are final before the callback runs, and the header is not touched after
            // it, since the callback may requeue or release it.
            h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            if (callback_)
                callback_(handle(), output_ ? WOM_DONE : WIM_DATA, instance_, reinterpret_cast<uintptr_t>(h), 0);
        }
        done.clear();
        lk.lock();
    }

    // Runs on the worker, so no transfer is in progress while the stream is dropped.
    void finishReset(std::deque<WAVEHDR *> &done, std::unique_lock<std::mutex> &lk) {
        lk.unlock();
        stream_->drop();
        lk.lock();
        // Buffers already moved are older than those in queue_, so taking written_ first keeps the
        // order in which they were handed over.
        for (auto &w : written_)
            done.push_back(w.header);
        written_.clear();
        for (WAVEHDR *h : queue_)
            done.push_back(h);
        queue_.clear();
        // The stream is empty now, so counting restarts at 0 and later endFrame values agree with
        // its delay. Input needs a new start; paused_ is left as it was.
        frames_ = 0;
        lastHeard_ = 0;
        started_ = false;
        complete(done, lk);
        // Cleared after the callbacks, so reset() returns only when they have all run. abort_ must
        // go back to false too, or the next transfer would be cut short.
        resetting_ = false;
        abort_ = false;
        done_.notify_all();
    }

    // Each pass moves at most one buffer, then completes what has been heard, then waits if there
    // is nothing to do. m_ is held except during stream calls, callbacks and the wait.
    void runOutput() {
        std::unique_lock lk(m_);
        std::deque<WAVEHDR *> done;
        while (!quitting_) {
            if (resetting_) {
                finishReset(done, lk);
                continue;
            }
            if (!paused_ && !queue_.empty() && !error_) {
                WAVEHDR *h = queue_.front();
                queue_.pop_front();
                current_ = true;
                lk.unlock();
                // The length is passed in whole frames: 4096 bytes at 4 bytes a frame are 1024
                // frames.
                long n = stream_->transfer(h->lpData, h->dwBufferLength / format_.nBlockAlign, abort_);
                lk.lock();
                current_ = false;
                if (n < 0)
                    error_ = static_cast<MMRESULT>(-n);
                else
                    frames_ += static_cast<uint64_t>(n);
                // A buffer that was cut short or failed is recorded as well, so that it still gets
                // its callback. Two full buffers of 1000 frames get endFrame 1000 and 2000.
                written_.push_back({h, frames_});
            }
            // A device that went away hands back everything it holds, so the owner's play ends.
            if (error_) {
                for (WAVEHDR *h : queue_)
                    written_.push_back({h, 0});
                queue_.clear();
            }
            // After an error the delay is no longer asked for; the maximum value makes every entry
            // count as heard.
            uint64_t heard = error_ ? UINT64_MAX : heardFrames();
            // With entries ending at 1000 and 2000 and a delay of 500, heard is 1500 and only the
            // first is completed.
            while (!written_.empty() && written_.front().endFrame <= heard) {
                done.push_back(written_.front().header);
                written_.pop_front();
            }
            if (!done.empty()) {
                complete(done, lk);
                continue;
            }
            // A reset or quit may have been signalled while the lock was released for the
            // transfer. Waiting now would miss that notification.
            if (resetting_ || quitting_)
                continue;
            // Nothing can be moved but some audio is still unheard. Progress of the device does
            // not signal cv_, so the worker looks again at intervals of up to 10 ms.
            if (!written_.empty() && (queue_.empty() || paused_)) {
                lk.unlock();
                stream_->waitProgress(10);
                lk.lock();
                continue;
            }
            // No predicate is needed, because a wakeup for whatever reason returns to the top of
            // the loop, where all conditions are tested again.
            if (queue_.empty() || paused_ || error_)
                cv_.wait(lk);
        }
    }

    // Input has no written_ stage: a buffer is complete as soon as its transfer returns.
    void runInput() {
        std::unique_lock lk(m_);
        std::deque<WAVEHDR *> done;
        while (!quitting_) {
            if (resetting_) {
                finishReset(done, lk);
                continue;
            }
            // After an error the buffers are returned even when recording was not started, so that
            // the owner gets them all back.
            if (!queue_.empty() && (started_ || error_)) {
                WAVEHDR *h = queue_.front();
                queue_.pop_front();
                long n = 0;
                if (!error_) {
                    current_ = true;
                    lk.unlock();
                    n = stream_->transfer(h->lpData, h->dwBufferLength / format_.nBlockAlign, abort_);
                    lk.lock();
                    current_ = false;
                }
                if (n < 0) {
                    error_ = static_cast<MMRESULT>(-n);
                    n = 0;
                }
                // A transfer cut short by abort_ reports what it did record: 441 frames of 4 bytes
                // give 1764. After an error the count is 0. On a reset this buffer is completed
                // here, before finishReset returns the ones behind it.
                h->dwBytesRecorded = static_cast<uint32_t>(n) * format_.nBlockAlign;
                done.push_back(h);
                complete(done, lk);
                continue;
            }
            cv_.wait(lk);
        }
    }

    const bool output_;
    const PCMWAVEFORMAT format_;
    std::unique_ptr<Stream> stream_;
    WaveCallback callback_;
    uintptr_t instance_;

    // Guards the queues, the flags, the frame counts and error_. It is not held during transfers
    // or callbacks.
    std::mutex m_;
    // cv_ wakes the worker; done_ wakes reset().
    std::condition_variable cv_, done_;
    std::deque<WAVEHDR *> queue_;  // handed over, not yet moved
    std::deque<Written> written_;  // output: moved, not yet heard
    bool current_ = false;         // a buffer is being moved outside the lock
    bool paused_ = false, started_ = false, resetting_ = false, quitting_ = false;
    // Atomic because the stream reads it during a transfer, when the worker does not hold m_.
    std::atomic<bool> abort_{false};
    // Output only: frames moved, and the highest position reported, both since the open or the
    // last reset.
    uint64_t frames_ = 0, lastHeard_ = 0;
    MMRESULT error_ = MMSYSERR_NOERROR;
    std::thread worker_;
};

std::mutex registryLock;
std::set<Device *> &openDevices() {
    static std::set<Device *> devices;
    return devices;
}

// A handle is the Device's address. It is only compared with the set's entries, not dereferenced,
// so a closed or invented handle yields null. The lock ends with this call, so a handle must not
// be closed while another thread is still using it.
Device *find(uintptr_t handle) {
    std::lock_guard lk(registryLock);
    auto *d = reinterpret_cast<Device *>(handle);
    return openDevices().count(d) ? d : nullptr;
}

// Hold cacheLock while using the returned reference.
std::vector<WaveDeviceInfo> &deviceCache(bool output) {
    static std::vector<WaveDeviceInfo> out, in;
    return output ? out : in;
}
std::mutex cacheLock;

// The back end is asked before the lock is taken, so a slow enumeration does not hold up readers
// of the old list.
uint32_t countDevices(bool output) {
    auto list = backend().waveDevices(output);
    std::lock_guard lk(cacheLock);
    deviceCache(output) = std::move(list);
    return static_cast<uint32_t>(deviceCache(output).size());
}

// The PCM behind a device number; empty when there is no such device.
std::string pcmFor(bool output, uint32_t device) {
    if (device == WAVE_MAPPER || device == 0xFFFFFFFFu)
        return backend().mapperPcm(output);
    bool empty;
    {
        // This scope must end before countDevices, which takes cacheLock itself; the mutex is not
        // recursive.
        std::lock_guard lk(cacheLock);
        empty = deviceCache(output).empty();
    }
    if (empty) // nobody counted yet: read the list now
        countDevices(output);
    std::lock_guard lk(cacheLock);
    const auto &list = deviceCache(output);
    return device < list.size() ? list[device].pcmName : std::string();
}

// nBlockAlign must agree with the other fields: 2 channels of 16 bits give 4. This also rules out
// 0, which matters because the workers divide by it.
bool validFormat(const PCMWAVEFORMAT *f) {
    return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
           (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec > 0 &&
           f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

MMRESULT openDevice(bool output, uintptr_t *handle, uint32_t device, const PCMWAVEFORMAT *format,
                    WaveCallback callback, uintptr_t instance, uint32_t flags) {
    if (!validFormat(format))
        return WAVERR_BADFORMAT;
    std::string pcm = pcmFor(output, device);
    if (pcm.empty())
        return MMSYSERR_BADDEVICEID;
    std::unique_ptr<Stream> stream;
    // A query opens the device for real as well; the stream is closed again when the unique_ptr
    // goes out of scope.
    if (MMRESULT r = backend().open(output, pcm, *format, stream))
        return r;
    if (flags & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    // Tested after the query case, so a query may pass a null handle.
    if (!handle)
        return MMSYSERR_INVALPARAM;
    auto *d = new (std::nothrow) Device(output, *format, std::move(stream), callback, instance);
    if (!d)
        return MMSYSERR_NOMEM;
    std::lock_guard lk(registryLock);
    openDevices().insert(d);
    *handle = d->handle();
    return MMSYSERR_NOERROR;
}

// A device with buffers stays open and registered; the owner has to let them finish or reset it
// first.
MMRESULT closeDevice(uintptr_t handle) {
    Device *d = find(handle);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (d->busy())
        return WAVERR_STILLPLAYING;
    {
        // Taken out of the set before the delete, so find no longer returns a device that is being
        // destroyed.
        std::lock_guard lk(registryLock);
        openDevices().erase(d);
    }
    delete d; // joins the worker: no callback runs after this
    return MMSYSERR_NOERROR;
}

// Preparing only sets a flag, which submit requires. It cannot be cleared while the buffer is
// queued.
MMRESULT prepare(uintptr_t handle, WAVEHDR *h, bool on) {
    if (!find(handle))
        return MMSYSERR_INVALHANDLE;
    if (!h)
        return MMSYSERR_INVALPARAM;
    if (!on && (h->dwFlags & WHDR_INQUEUE))
        return WAVERR_STILLPLAYING;
    h->dwFlags = on ? (h->dwFlags | WHDR_PREPARED) : (h->dwFlags & ~WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

template <typename Caps>
MMRESULT waveCaps(bool output, uint32_t device, Caps *caps, uint32_t size) {
    if (!caps || size < sizeof(Caps))
        return MMSYSERR_INVALPARAM;
    std::string pcm = pcmFor(output, device);
    if (pcm.empty())
        return MMSYSERR_BADDEVICEID;
    std::memset(caps, 0, sizeof(Caps));
    caps->wMid = 0xFFFF; // no maker id on this platform
    caps->wPid = static_cast<uint16_t>(device);
    caps->vDriverVersion = 0x0100;
    // The mapper has no entry in the list, so its name stays empty from the memset.
    if (device != WAVE_MAPPER && device != 0xFFFFFFFFu) {
        std::lock_guard lk(cacheLock);
        if (device < deviceCache(output).size())
            copyName(caps->szPname, deviceCache(output)[device].name);
    }
    // Fills wChannels as well, through the reference parameter.
    caps->dwFormats = backend().formats(output, pcm, caps->wChannels);
    return MMSYSERR_NOERROR;
}

} // namespace

uint32_t waveOutGetNumDevs() { return countDevices(true); }
uint32_t waveInGetNumDevs() { return countDevices(false); }

MMRESULT waveOutGetDevCaps(uint32_t device, WAVEOUTCAPS *caps, uint32_t size) {
    MMRESULT r = waveCaps(true, device, caps, size);
    if (!r)
        caps->dwSupport = WAVECAPS_SYNC;
    return r;
}
MMRESULT waveInGetDevCaps(uint32_t device, WAVEINCAPS *caps, uint32_t size) {
    return waveCaps(false, device, caps, size);
}

MMRESULT waveOutOpen(HWAVEOUT *handle, uint32_t device, const PCMWAVEFORMAT *format, WaveCallback callback,
                     uintptr_t instance, uint32_t flags) {
    return openDevice(true, handle, device, format, callback, instance, flags);
}
MMRESULT waveInOpen(HWAVEIN *handle, uint32_t device, const PCMWAVEFORMAT *format, WaveCallback callback,
                    uintptr_t instance, uint32_t flags) {
    return openDevice(false, handle, device, format, callback, instance, flags);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR *hdr, uint32_t) { return prepare(h, hdr, true); }
MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR *hdr, uint32_t) { return prepare(h, hdr, false); }
MMRESULT waveInPrepareHeader(HWAVEIN h, WAVEHDR *hdr, uint32_t) { return prepare(h, hdr, true); }
MMRESULT waveInUnprepareHeader(HWAVEIN h, WAVEHDR *hdr, uint32_t) { return prepare(h, hdr, false); }

MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR *hdr, uint32_t) {
    Device *d = find(h);
    return d ? d->submit(hdr) : MMSYSERR_INVALHANDLE;
}
MMRESULT waveInAddBuffer(HWAVEIN h, WAVEHDR *hdr, uint32_t) {
    Device *d = find(h);
    return d ? d->submit(hdr) : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutPause(HWAVEOUT h) {
    Device *d = find(h);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    d->setPaused(true);
    return MMSYSERR_NOERROR;
}
MMRESULT waveOutRestart(HWAVEOUT h) {
    Device *d = find(h);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    d->setPaused(false);
    return MMSYSERR_NOERROR;
}
MMRESULT waveInStart(HWAVEIN h) {
    Device *d = find(h);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    d->setStarted(true);
    return MMSYSERR_NOERROR;
}
MMRESULT waveInStop(HWAVEIN h) {
    Device *d = find(h);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    d->setStarted(false);
    return MMSYSERR_NOERROR;
}
MMRESULT waveOutReset(HWAVEOUT h) {
    Device *d = find(h);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    d->reset();
    return MMSYSERR_NOERROR;
}
// Handles of both directions live in one set and reset works the same way for either, so the
// output function serves input too.
MMRESULT waveInReset(HWAVEIN h) { return waveOutReset(h); }

MMRESULT waveOutGetPosition(HWAVEOUT h, MMTIME *time, uint32_t size) {
    Device *d = find(h);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (!time || size < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    time->wType = TIME_BYTES;
    // Only the low 32 bits are kept, so the reported position starts again from 0 after 4 GiB.
    time->cb = static_cast<uint32_t>(d->positionBytes());
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT h) { return closeDevice(h); }
MMRESULT waveInClose(HWAVEIN h) { return closeDevice(h); }

MMRESULT waveOutGetError(HWAVEOUT h) {
    Device *d = find(h);
    return d ? d->error() : MMSYSERR_INVALHANDLE;
}
MMRESULT waveInGetError(HWAVEIN h) { return waveOutGetError(h); }
// An unknown handle also answers 0, so 0 alone does not show that the device is open.
uint32_t waveGetXrunCount(uintptr_t h) {
    Device *d = find(h);
    return d ? d->xruns() : 0;
}

uint32_t midiOutGetNumDevs() { return static_cast<uint32_t>(backend().midiOut().size()); }
uint32_t midiInGetNumDevs() { return static_cast<uint32_t>(backend().midiIn().size()); }
uint32_t auxGetNumDevs() { return static_cast<uint32_t>(backend().aux().size()); }

// The callers pass a list read afresh, so device is checked against what is present now; an empty
// list rejects every number.
template <typename Caps>
static MMRESULT pick(const std::vector<Caps> &list, uint32_t device, Caps *caps, uint32_t size) {
    if (!caps || size < sizeof(Caps))
        return MMSYSERR_INVALPARAM;
    if (device >= list.size())
        return MMSYSERR_BADDEVICEID;
    *caps = list[device];
    return MMSYSERR_NOERROR;
}
MMRESULT midiOutGetDevCaps(uint32_t device, MIDIOUTCAPS *caps, uint32_t size) {
    return pick(backend().midiOut(), device, caps, size);
}
MMRESULT midiInGetDevCaps(uint32_t device, MIDIINCAPS *caps, uint32_t size) {
    return pick(backend().midiIn(), device, caps, size);
}
MMRESULT auxGetDevCaps(uint32_t device, AUXCAPS *caps, uint32_t size) {
    return pick(backend().aux(), device, caps, size);
}

std::string mmErrorText(MMRESULT code) {
    switch (code) {
    case MMSYSERR_NOERROR: return "No error.";
    case MMSYSERR_BADDEVICEID: return "The device number is out of range.";
    case MMSYSERR_ALLOCATED: return "The device is already in use by another program.";
    case MMSYSERR_INVALHANDLE: return "The device handle is not valid.";
    case MMSYSERR_NODRIVER: return "The wave device is no longer available (it was removed or its sound server stopped).";
    case MMSYSERR_NOMEM: return "There is not enough memory for the wave device.";
    case WAVERR_BADFORMAT: return "The device does not support this rate, channel count or sample width.";
    case WAVERR_STILLPLAYING: return "The device still holds buffers.";
    case WAVERR_UNPREPARED: return "The buffer was not prepared.";
    default: return "An unspecified error occurred in the wave device.";
    }
}

std::string deviceAlsaName(bool output, uint32_t device) { return pcmFor(output, device); }
const char *backendName() { return backend().name(); }

} // namespace orvel::mm
