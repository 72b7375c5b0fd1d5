/*
 * SampleDocument: the record of one open sound, shared by the editor, ORVELLIB and the effect
 * modules. The editor allocates it (zero-filled) with its cache buffer and frees both; a library or
 * module that gets its address uses it only for the duration of the call.
 *
 * Plain C, natural alignment, the record's own field order. Window and menu handles are
 * pointer-sized opaque values (the widgets' addresses), so the struct is NOT the 1510-byte image
 * that goes to disk: the clipboard file and the working-file header are written and read with
 * orvelClipHeaderWrite / orvelClipHeaderRead (orvellib.h), never by copying this struct.
 *
 * Sample data lives in the document's data file as signed 16-bit little-endian words, stereo
 * interleaved left, right. Positions and lengths are 32-bit; a frame is one sample of every
 * channel, a word one 16-bit sample of one channel.
 */
#ifndef ORVEL_SAMPLE_DOCUMENT_H
#define ORVEL_SAMPLE_DOCUMENT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVEL_FILE_NAME_SIZE 256
#define ORVEL_UNDO_TEXT_SIZE 40
#define ORVEL_REOPEN_PATH_SIZE 1024
#define ORVEL_CACHE_SIZE 32768
#define ORVEL_CLIP_HEADER_SIZE 1510

/* What the system calls an OFSTRUCT: enough to reopen a file by its full path for each
 * operation, since no file stays open between operations. */
typedef struct ReopenRecord {
    int16_t errorCode;                         /* errno of the last failed open, 0 after success */
    uint16_t exists;                           /* 1 once the file was created or found */
    char pathName[ORVEL_REOPEN_PATH_SIZE];     /* full path; empty when there is no file */
} ReopenRecord;

/* SampleDocument.contentState: where the sound came from. */
enum {
    ORVEL_CONTENT_EMPTY = 0,  /* new and empty */
    ORVEL_CONTENT_LOADED = 1, /* read from a file */
    ORVEL_CONTENT_EDITED = 2  /* filled in the editor */
};

typedef struct SampleDocument {
    uintptr_t instance;          /* the editor's module instance */
    uintptr_t frameWindow;       /* the frame window; 0 while there is none (tools, tests) */
    uintptr_t clientWindow;      /* the MDI client */
    uintptr_t reserved1;
    uintptr_t dataWindow;        /* the document's data window */
    uintptr_t reserved2;
    uintptr_t plainMenu;         /* frame menu shown when no document is open */
    uintptr_t documentMenu;      /* frame menu shown while documents are open */
    uint16_t fileType;           /* SMP_TYPE_* of the sound's file [5] */
    uint32_t rate;               /* samples per second [11025] */
    uint16_t channels;           /* 1 or 2 [1] */
    uint16_t bitsPerSample;      /* 8 or 16: the size the sound has when saved [8] */
    uint16_t storedBits;         /* 16: width of every word in the temporary files */
    uint32_t sampleWords;        /* 16-bit words in the data file */
    uint32_t frames;             /* samples per channel */
    uint16_t rulerShown;
    float framesPerSecond;       /* frames per second of the Frames and SMPTE formats */
    uint16_t selChannel;         /* 0 left, 1 right, 2 both */
    uint16_t statusFormat;       /* 0 samples, 1 time, 2 frames, 3..7 SMPTE, 8 beats */
    uint16_t contentState;       /* ORVEL_CONTENT_* */
    int32_t cursorPos;           /* frames */
    int32_t selStart;            /* frames, -1 none */
    int32_t selEnd;              /* frames, inclusive, -1 none */
    int32_t viewStart;           /* first frame shown at the left edge */
    uint16_t warnLevel;
    uint32_t undoBufferSize;     /* largest undo journal in bytes */
    uint16_t statusValues[3];    /* [60, 60, 255] */
    uint16_t beatsPerMinute;
    uint16_t beatUnit;
    uint16_t beatsPerMeasure;
    uint32_t reserved3[4];
    uint16_t invokeFlags;        /* bit 0: Shift was held when the effect was chosen */
    int16_t reserved4;           /* [-1] */
    uintptr_t detailsList;       /* the document's text-details list */
    char undoText[ORVEL_UNDO_TEXT_SIZE]; /* text of the Undo menu item, at most 39 characters */
    uint16_t undoMenuFlags;      /* 0 enabled, 1 grayed */
    int16_t waveOutDevice;       /* -32768: none */
    int16_t waveInDevice;
    int16_t reserved5[2];        /* [-1, -1] */
    uint16_t modified;           /* changed since the last save */
    uint16_t needsRepaint;       /* set by an effect module: repaint the data window */
    uint16_t positionsChanged;   /* set by an effect module: take lengths, selection, cursor, viewStart */
    uint16_t needsRelayout;      /* set by an effect module: recompute the zoom steps */
    char dataFileName[ORVEL_FILE_NAME_SIZE]; /* full path of the data file */
    char cutFileName[ORVEL_FILE_NAME_SIZE];  /* full path of the clipboard file ORVELCUT.TMP */
    char undoFileName[ORVEL_FILE_NAME_SIZE]; /* full path of the undo file */
    ReopenRecord sourceFileRef;  /* the sound's file on disk; empty for new documents */
    ReopenRecord cutFileRef;
    ReopenRecord dataFileRef;
    ReopenRecord undoFileRef;
    uint8_t *cacheBuffer;        /* cacheSize bytes: the read cache and transfer buffer */
    uint16_t cacheSize;          /* 32768 */
    int32_t cacheStart;          /* first cached byte of the data file, a multiple of 4 */
    int32_t cacheEnd;            /* cacheStart + cacheSize - 1 */
    uint16_t cacheDirty;         /* the cache holds words not yet in the file */
} SampleDocument;

#ifdef __cplusplus
}
#endif

#endif
