/*
 * WAVEIO: streams sample data to or from one wave device through a fixed ring of equal buffers,
 * keeps the two byte counters and posts one message per finished buffer to the caller's window.
 * The WAVEDEVICE record is shared by the library and the editor and declared here only.
 *
 * Completion messages (posted to hwndNotify with wNotifyMsg, delivered on the window's thread):
 *   play:   wParam 1 while bytes remain to be queued, else 0; lParam = dwBytesPending after this
 *           buffer (0: the last buffer has been played).
 *   record: wParam 0 for the last buffer (the byte count ran out, or a stop is in progress and this
 *           is the last buffer the device held), else 1; lParam = the finished buffer's WAVEHDR.
 * After WAVECLOSEPLAY no play completion of that device is delivered any more; record completions
 * are all delivered, and their headers stay readable until FREEWAVEDEVICE.
 */
#ifndef ORVEL_WAVEIO_H
#define ORVEL_WAVEIO_H

#include <stdint.h>

#include "mmsystem_types.h"
#include "orvel_export.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WAVEIO_VERSION 0x0201
#define WAVEDEVICE_NONE 0x8000u

/* wFlags */
#define WAVEDEV_OPEN 0x0001u
#define WAVEDEV_STOPPING 0x0002u

typedef struct WAVEBUFFER {
    WAVEHDR header;
    uint8_t *lpBuffer; /* the buffer's memory, owned by the record */
} WAVEBUFFER;

typedef struct WAVEDEVICE {
    uint16_t wDeviceID;      /* caller: device number, 0xFFFF the wave mapper */
    uint16_t wFlags;         /* WAVEIO: WAVEDEV_OPEN, WAVEDEV_STOPPING */
    uint16_t wReserved;
    uintptr_t hwndNotify;    /* caller: the window that gets the completion messages */
    uint16_t wNotifyMsg;     /* caller: their message number */
    uintptr_t hWaveOut;      /* WAVEIO: output handle while playing */
    uintptr_t hWaveIn;       /* WAVEIO: input handle while recording */
    uint32_t dwBufferSize;   /* bytes in every buffer */
    uint16_t wNextBuffer;    /* ring index of the next buffer to fill and hand over */
    uint16_t wReserved2;
    uint32_t dwBytesPending; /* caller, then the callbacks: bytes still to come back */
    uint32_t dwBytesToQueue; /* caller, then the queue calls: bytes still to hand over */
    uint16_t wQueued;        /* buffers the device holds now */
    uint16_t wNumBuffers;    /* ring entries, at least 2 */
    WAVEBUFFER buffers[1];   /* wNumBuffers entries */
} WAVEDEVICE;

ORVEL_API WAVEDEVICE *ALLOCWAVEDEVICE(uint16_t count, uint32_t size);
ORVEL_API int16_t FREEWAVEDEVICE(WAVEDEVICE *device);
ORVEL_API MMRESULT WAVEOPENPLAY(WAVEDEVICE *device, const PCMWAVEFORMAT *format);
ORVEL_API int16_t WAVECLOSEPLAY(WAVEDEVICE *device);
ORVEL_API MMRESULT WAVEOPENRECORD(WAVEDEVICE *device, const PCMWAVEFORMAT *format);
ORVEL_API int16_t WAVECLOSERECORD(WAVEDEVICE *device);
ORVEL_API uint8_t *GETWAVEPREBUFFPTR(WAVEDEVICE *device);
ORVEL_API uint16_t PLAYNEXTBUFFER(WAVEDEVICE *device);
ORVEL_API uint16_t RECORDNEXTBUFFER(WAVEDEVICE *device);
ORVEL_API uint16_t GETWAVEIODLLVERSION(void);
ORVEL_API void MMWODCALLBACK(uintptr_t handle, uint32_t msg, uintptr_t instance, uintptr_t param1, uintptr_t param2);
ORVEL_API void MMWIDCALLBACK(uintptr_t handle, uint32_t msg, uintptr_t instance, uintptr_t param1, uintptr_t param2);
ORVEL_API int16_t LIBMAIN(uintptr_t instance, uint16_t dataSegment, uint16_t heapSize, const char *commandLine);

#ifdef __cplusplus
}
#endif

#endif
