/*
 * The records and codes of the wave, MIDI and auxiliary services (platform/mmsystem), kept with
 * the multimedia system's own names, widths and values so that the streaming library, the editor
 * and the device information program share one declaration. Pointers and handles are
 * pointer-sized.
 */
#ifndef ORVEL_MMSYSTEM_TYPES_H
#define ORVEL_MMSYSTEM_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t MMRESULT;
typedef uintptr_t HWAVEOUT;
typedef uintptr_t HWAVEIN;

/* Results. */
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_ALLOCATED 4 /* the device is in use */
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6  /* also: the device went away while it was open */
#define MMSYSERR_NOMEM 7
#define MMSYSERR_INVALPARAM 11
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34

#define WAVE_MAPPER 0xFFFFu

/* Completion messages passed to the callback. */
#define WOM_OPEN 0x3BB
#define WOM_CLOSE 0x3BC
#define WOM_DONE 0x3BD
#define WIM_OPEN 0x3BE
#define WIM_CLOSE 0x3BF
#define WIM_DATA 0x3C0

/* Open flags. */
#define CALLBACK_FUNCTION 0x00030000u
#define WAVE_ALLOWSYNC 0x0002u
#define WAVE_FORMAT_QUERY 0x0001u

/* WAVEHDR flags. */
#define WHDR_DONE 0x01u
#define WHDR_PREPARED 0x02u
#define WHDR_INQUEUE 0x10u

#define WAVE_FORMAT_PCM 1

/* The 16-byte PCM format record. */
typedef struct PCMWAVEFORMAT {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
} PCMWAVEFORMAT;

typedef struct WAVEHDR {
    uint8_t *lpData;
    uint32_t dwBufferLength;
    uint32_t dwBytesRecorded; /* input: bytes the device put into the buffer */
    uintptr_t dwUser;
    uint32_t dwFlags;
    uint32_t dwLoops;
    struct WAVEHDR *lpNext;
    uintptr_t reserved;
} WAVEHDR;

/* Completion callback: handle, message (WOM_DONE / WIM_DATA ...), the instance data given at
 * open, the WAVEHDR's address, 0. Runs on the device's own worker thread. */
typedef void (*WaveCallback)(uintptr_t handle, uint32_t msg, uintptr_t instance, uintptr_t param1,
                             uintptr_t param2);

#define MAXPNAMELEN 32

/* Supported-format bits: 11.025, 22.05 and 44.1 kHz, mono or stereo, 8 or 16 bits. */
#define WAVE_FORMAT_1M08 0x00000001u
#define WAVE_FORMAT_1S08 0x00000002u
#define WAVE_FORMAT_1M16 0x00000004u
#define WAVE_FORMAT_1S16 0x00000008u
#define WAVE_FORMAT_2M08 0x00000010u
#define WAVE_FORMAT_2S08 0x00000020u
#define WAVE_FORMAT_2M16 0x00000040u
#define WAVE_FORMAT_2S16 0x00000080u
#define WAVE_FORMAT_4M08 0x00000100u
#define WAVE_FORMAT_4S08 0x00000200u
#define WAVE_FORMAT_4M16 0x00000400u
#define WAVE_FORMAT_4S16 0x00000800u

#define WAVECAPS_PITCH 0x0001u
#define WAVECAPS_PLAYBACKRATE 0x0002u
#define WAVECAPS_VOLUME 0x0004u
#define WAVECAPS_LRVOLUME 0x0008u
#define WAVECAPS_SYNC 0x0010u

typedef struct WAVEOUTCAPS {
    uint16_t wMid;
    uint16_t wPid;
    uint16_t vDriverVersion; /* major in the high byte */
    char szPname[MAXPNAMELEN];
    uint32_t dwFormats;
    uint16_t wChannels;
    uint32_t dwSupport;
} WAVEOUTCAPS;

typedef struct WAVEINCAPS {
    uint16_t wMid;
    uint16_t wPid;
    uint16_t vDriverVersion;
    char szPname[MAXPNAMELEN];
    uint32_t dwFormats;
    uint16_t wChannels;
} WAVEINCAPS;

#define MOD_MIDIPORT 1
#define MOD_SYNTH 2
#define MIDICAPS_VOLUME 0x0001u

typedef struct MIDIOUTCAPS {
    uint16_t wMid;
    uint16_t wPid;
    uint16_t vDriverVersion;
    char szPname[MAXPNAMELEN];
    uint16_t wTechnology;
    uint16_t wVoices;
    uint16_t wNotes;
    uint16_t wChannelMask;
    uint32_t dwSupport;
} MIDIOUTCAPS;

typedef struct MIDIINCAPS {
    uint16_t wMid;
    uint16_t wPid;
    uint16_t vDriverVersion;
    char szPname[MAXPNAMELEN];
} MIDIINCAPS;

#define AUXCAPS_CDAUDIO 1
#define AUXCAPS_AUXIN 2
#define AUXCAPS_VOLUME 0x0001u
#define AUXCAPS_LRVOLUME 0x0002u

typedef struct AUXCAPS {
    uint16_t wMid;
    uint16_t wPid;
    uint16_t vDriverVersion;
    char szPname[MAXPNAMELEN];
    uint16_t wTechnology;
    uint32_t dwSupport;
} AUXCAPS;

/* Time record of waveOutGetPosition; only bytes are answered. */
#define TIME_BYTES 0x0004u
typedef struct MMTIME {
    uint32_t wType;
    uint32_t cb;
} MMTIME;

#ifdef __cplusplus
}
#endif

#endif
