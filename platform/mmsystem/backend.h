// The one interface behind the wave service: a back end lists devices and opens streams; the
// device worker in mmsystem.cpp drives a stream. Internal to liborvelmm.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mmsystem_types.h"

namespace orvel::mm {

struct WaveDeviceInfo {
    std::string name;     // readable, at most 31 characters
    std::string pcmName;  // what the back end opens
};

// One open stream, used by its device's worker thread (delayFrames also from the owner's).
class Stream {
public:
    virtual ~Stream() = default;
    // Plays or records up to frames frames; returns the frames moved (fewer when abort was set),
    // or the negative MMRESULT of a device that is gone.
    virtual long transfer(uint8_t *data, size_t frames, const std::atomic<bool> &abort) = 0;
    // Output: frames handed over that have not been heard yet.
    virtual long delayFrames() = 0;
    // Output: wait up to ms for playing to progress (and start a stream that holds less than its
    // start threshold, since nothing more is coming for now).
    virtual void waitProgress(int ms) = 0;
    virtual void pause(bool on) = 0;
    // Discards whatever the device holds; the stream can be used again afterwards.
    virtual void drop() = 0;
    virtual uint32_t xruns() const = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char *name() const = 0;
    virtual std::vector<WaveDeviceInfo> waveDevices(bool output) = 0;
    // The mapper's PCM.
    virtual std::string mapperPcm(bool output) = 0;
    // Opens pcm for the format; on failure returns the MMRESULT and leaves stream empty.
    virtual MMRESULT open(bool output, const std::string &pcm, const PCMWAVEFORMAT &format,
                          std::unique_ptr<Stream> &stream) = 0;
    // WAVE_FORMAT_* bits and the channel count the PCM supports; 0 when it cannot be asked.
    virtual uint32_t formats(bool output, const std::string &pcm, uint16_t &channels) = 0;
    virtual std::vector<MIDIOUTCAPS> midiOut() = 0;
    virtual std::vector<MIDIINCAPS> midiIn() = 0;
    virtual std::vector<AUXCAPS> aux() = 0;
};

std::unique_ptr<Backend> makeAlsaBackend();
std::unique_ptr<Backend> makeVirtualBackend();

// The device name copied into a capability record, cut to fit.
void copyName(char (&dest)[MAXPNAMELEN], const std::string &name);

} // namespace orvel::mm
