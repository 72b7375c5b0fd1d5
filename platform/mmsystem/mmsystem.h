// The wave audio service: the wave output and input operations the streaming library and the
// editor call, and the capability queries of wave, MIDI and auxiliary devices that the device
// information program lists. One shared library (liborvelmm.so), so that every user in a process
// sees the same open devices.
//
// Back ends, chosen once per process by the environment variable ORVEL_AUDIO:
//   unset or "alsa"  real devices through ALSA. The wave mapper (WAVE_MAPPER) is ALSA's "default"
//                    PCM, which PipeWire or PulseAudio serve on desktops. Devices 0..n-1 are the
//                    PCMs that ALSA's name hints describe (pipewire, pulse, jack, user-defined
//                    PCMs with a hint) and the PCM devices of every card (opened as plughw, so any
//                    rate and width is converted), each with a readable name of at most 31
//                    characters.
//   "virtual"        one output and one input device, deterministic: output goes to memory (and to
//                    the file named by ORVEL_AUDIO_OUT when set); input comes from the file named by
//                    ORVEL_AUDIO_IN (raw device-format bytes), then silence, or else from a
//                    440 Hz generator paced at the real rate.
//
// Threads: each open device has one worker thread. It calls the completion callback once per
// buffer, in the order the buffers were handed over; no callback runs once waveOutClose /
// waveInClose has returned. An output buffer is done when the device has played it (the ALSA
// delay says so), not merely when it was copied. Underruns and overruns are counted and recovered;
// a device that goes away completes every buffer it still holds and reports MMSYSERR_NODRIVER
// from waveOutGetError / waveInGetError.
//
// Capability queries (for device lists and the device information program):
//   waveOutGetNumDevs / waveOutGetDevCaps, waveInGetNumDevs / waveInGetDevCaps: the devices above;
//     WAVE_MAPPER answers the default PCM's record (its name empty: callers show "Wave Mapper").
//     dwFormats is tested against the device's hardware parameters; a busy device answers 0.
//   midiOutGetNumDevs / midiOutGetDevCaps, midiInGetNumDevs / midiInGetDevCaps: ALSA raw MIDI
//     ports of every card ("card: port" names, wTechnology MOD_MIDIPORT).
//   auxGetNumDevs / auxGetDevCaps: mixer elements with a playback volume on every card
//     (AUXCAPS_VOLUME, AUXCAPS_LRVOLUME when not mono; AUXCAPS_CDAUDIO for CD elements).
//   deviceAlsaName: the ALSA name behind a wave device number, for display and diagnostics.
// The lists are read again by every *GetNumDevs call, so a plugged-in device appears there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mmsystem_types.h"
#include "orvel_export.h"

namespace orvel::mm {

ORVEL_EXPORT uint32_t waveOutGetNumDevs();
ORVEL_EXPORT MMRESULT waveOutGetDevCaps(uint32_t device, WAVEOUTCAPS *caps, uint32_t size);
ORVEL_EXPORT MMRESULT waveOutOpen(HWAVEOUT *handle, uint32_t device, const PCMWAVEFORMAT *format,
                                  WaveCallback callback, uintptr_t instance, uint32_t flags);
ORVEL_EXPORT MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR *header, uint32_t size);
ORVEL_EXPORT MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR *header, uint32_t size);
ORVEL_EXPORT MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR *header, uint32_t size);
ORVEL_EXPORT MMRESULT waveOutPause(HWAVEOUT handle);
ORVEL_EXPORT MMRESULT waveOutRestart(HWAVEOUT handle);
// Returns every buffer through the callback; the position starts again at 0.
ORVEL_EXPORT MMRESULT waveOutReset(HWAVEOUT handle);
// Bytes heard since the open (written minus the device's delay); answers in bytes only.
ORVEL_EXPORT MMRESULT waveOutGetPosition(HWAVEOUT handle, MMTIME *time, uint32_t size);
// WAVERR_STILLPLAYING while buffers are queued.
ORVEL_EXPORT MMRESULT waveOutClose(HWAVEOUT handle);

ORVEL_EXPORT uint32_t waveInGetNumDevs();
ORVEL_EXPORT MMRESULT waveInGetDevCaps(uint32_t device, WAVEINCAPS *caps, uint32_t size);
ORVEL_EXPORT MMRESULT waveInOpen(HWAVEIN *handle, uint32_t device, const PCMWAVEFORMAT *format,
                                 WaveCallback callback, uintptr_t instance, uint32_t flags);
ORVEL_EXPORT MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR *header, uint32_t size);
ORVEL_EXPORT MMRESULT waveInUnprepareHeader(HWAVEIN handle, WAVEHDR *header, uint32_t size);
ORVEL_EXPORT MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR *header, uint32_t size);
ORVEL_EXPORT MMRESULT waveInStart(HWAVEIN handle);
ORVEL_EXPORT MMRESULT waveInStop(HWAVEIN handle);
ORVEL_EXPORT MMRESULT waveInReset(HWAVEIN handle);
ORVEL_EXPORT MMRESULT waveInClose(HWAVEIN handle);

ORVEL_EXPORT uint32_t midiOutGetNumDevs();
ORVEL_EXPORT MMRESULT midiOutGetDevCaps(uint32_t device, MIDIOUTCAPS *caps, uint32_t size);
ORVEL_EXPORT uint32_t midiInGetNumDevs();
ORVEL_EXPORT MMRESULT midiInGetDevCaps(uint32_t device, MIDIINCAPS *caps, uint32_t size);
ORVEL_EXPORT uint32_t auxGetNumDevs();
ORVEL_EXPORT MMRESULT auxGetDevCaps(uint32_t device, AUXCAPS *caps, uint32_t size);

// Linux additions.
// The error that ended an open device's transfer (MMSYSERR_NODRIVER when it vanished), else 0.
ORVEL_EXPORT MMRESULT waveOutGetError(HWAVEOUT handle);
ORVEL_EXPORT MMRESULT waveInGetError(HWAVEIN handle);
// Underruns (output) or overruns (input) recovered since the open.
ORVEL_EXPORT uint32_t waveGetXrunCount(uintptr_t handle);
// A readable text for a result code.
ORVEL_EXPORT std::string mmErrorText(MMRESULT code);
// The ALSA name (or "virtual") behind a wave device number; empty when there is none.
ORVEL_EXPORT std::string deviceAlsaName(bool output, uint32_t device);
// "alsa" or "virtual".
ORVEL_EXPORT const char *backendName();

// Controls of the virtual back end, for tests.
// While held, the virtual devices accept buffers but play or fill none; release lets n more
// buffers through while held.
ORVEL_EXPORT void virtualHold(bool held);
ORVEL_EXPORT void virtualRelease(int buffers);
// Everything the virtual output has played since the last clear (at most 64 MiB are kept).
ORVEL_EXPORT std::string virtualPlayed();
ORVEL_EXPORT void virtualClearPlayed();
// Input source from now on: raw device-format bytes, then silence; an empty path selects the
// generator. True once every byte of the source has been delivered into buffers.
ORVEL_EXPORT void virtualSetInputFile(const std::string &path);
ORVEL_EXPORT bool virtualInputDrained();

} // namespace orvel::mm
