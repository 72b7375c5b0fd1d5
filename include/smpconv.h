/*
 * SMPCONV: the sample conversion library.
 *
 * Knows sixteen sample-file types. For each it reads a header into SAMPLEFILEINFO and, for most,
 * writes one; on top of that it converts whole files block by block between types, encodings,
 * widths and channel counts. Handles are POSIX file descriptors opened by the caller; the library
 * never closes a handle it did not open. No Qt: the library runs headless.
 *
 * Every function returns 0 (or a positive count) on success and a negative SMPCONV_ERR_* code on
 * failure; QSGETSMPCNVSTRING(-code) gives its text.
 *
 * Threads: conversions on different threads are independent, and so is a conversion started from
 * another's progress callback. Each QSCONVERTSAMPLEFD keeps its own codec state: the ADPCM formats
 * its WAVE reader and writer leave, the Yamaha and Dialogic states, the mu-law scaling and the VOC
 * and 8SVX block positions. A caller driving the header and block exports itself (QSREADWAVEINFO,
 * QSREADDATABLOCK, BLOCKTO16BIT, QSWRITESAMPLEDATA ...) shares one such state per thread and runs
 * them on one thread.
 */
#ifndef ORVEL_SMPCONV_H
#define ORVEL_SMPCONV_H

#include <stdint.h>

#include "orvel_export.h"

ORVEL_BEGIN_DECLS

/* Progress callback of a conversion: code 0 once with the number of blocks, code 1 after each
 * block with the source bytes still to convert. Returning 0 cancels (SMPCONV_ERR_CANCEL). */
typedef int16_t (*SMPCONVPROGRESSPROC)(int16_t code, int32_t value);

typedef struct SAMPLEFILEINFO {
    uint32_t dwDataLength;   /* bytes of decoded PCM (8-bit: 1 per sample, 16-bit: 2) */
    uint32_t dwSampleRate;   /* samples per second per channel */
    uint16_t wChannels;      /* 1 mono, 2 stereo (interleaved left, right) */
    uint16_t wBitsPerSample; /* 8 or 16: width of the decoded PCM */
    uint16_t wFileType;      /* SMP_TYPE_* */
    uint16_t wDataFormat;    /* SMP_FMT_*; SMP_FMT_DEFAULT in a destination asks for the default */
    uint16_t wFormatTag;     /* the encoding as the file itself states it, 0 where it has none */
    uint16_t wReserved1;     /* 0; 1 for a SoundEdit file read by the Macintosh reader */
    uint16_t wStoredBits;    /* bits per stored sample where they differ from wBitsPerSample:
                                ADPCM 4, WAVE's wider formats 24, 32 or 64; set by those readers */
    uint16_t wReserved2;
    uint32_t dwStoredLength; /* bytes of sample data as stored in the file */
    SMPCONVPROGRESSPROC lpfnProgress; /* progress of a conversion, or NULL */
} SAMPLEFILEINFO;

/* File type codes; the name of type t is string 100 + t. */
enum {
    SMP_TYPE_RAW = 0,
    SMP_TYPE_QSR = 1,
    SMP_TYPE_NEXT = 2,
    SMP_TYPE_SOUNDER = 3,
    SMP_TYPE_SNDTOOL = 4,
    SMP_TYPE_WAVE = 5,
    SMP_TYPE_VOC = 6,
    SMP_TYPE_SVX = 7,
    SMP_TYPE_MAC = 8,
    SMP_TYPE_V8 = 9,
    SMP_TYPE_VOX = 10,
    SMP_TYPE_SMPVISION = 11,
    SMP_TYPE_ADLIB = 12,
    SMP_TYPE_ATARI = 13,
    SMP_TYPE_ORVEL = 14,
    SMP_TYPE_AIFF = 15,
    SMP_TYPE_COUNT = 16
};

/* Data format codes; the name of format f is string 200 + f. */
enum {
    SMP_FMT_8BIT_UNSIGNED = 0,
    SMP_FMT_8BIT_SIGNED = 1,
    SMP_FMT_ULAW = 2,
    SMP_FMT_16BIT_SIGNED = 3,
    SMP_FMT_VOC_4BIT = 4,
    SMP_FMT_VOC_26BIT = 5,
    SMP_FMT_VOC_2BIT = 6,
    SMP_FMT_16BIT_UNSIGNED = 7,
    SMP_FMT_MS_ADPCM = 8,
    SMP_FMT_IBM_CVSD = 9,
    SMP_FMT_ALAW = 10,
    SMP_FMT_OKI_ADPCM = 11,
    SMP_FMT_DVI_ADPCM = 12,
    SMP_FMT_DIGISTD = 13,
    SMP_FMT_DIGIFIX = 14,
    SMP_FMT_UNKNOWN_WAVE = 15,
    SMP_FMT_YAMAHA_ADPCM = 16,
    SMP_FMT_DIALOGIC_ADPCM = 17,
    SMP_FMT_16BIT_SIGNED_BE = 18,
    SMP_FMT_16BIT_UNSIGNED_BE = 19,
    /* Wider stored samples, decoded to 16 bits (wBitsPerSample 16) and never written. */
    SMP_FMT_24BIT_SIGNED = 20,
    SMP_FMT_24BIT_SIGNED_BE = 21,
    SMP_FMT_32BIT_SIGNED = 22,
    SMP_FMT_32BIT_SIGNED_BE = 23,
    SMP_FMT_FLOAT32 = 24,
    SMP_FMT_FLOAT32_BE = 25,
    SMP_FMT_FLOAT64 = 26,
    SMP_FMT_FLOAT64_BE = 27,
    SMP_FMT_COUNT = 28,
    SMP_FMT_DEFAULT = 0xFFFF
};

/* WAVE format tags: wFormatTag of a WAVE file, as its "fmt " chunk states the encoding. */
enum {
    SMP_WAVE_TAG_PCM = 1,
    SMP_WAVE_TAG_MS_ADPCM = 2,
    SMP_WAVE_TAG_FLOAT = 3,
    SMP_WAVE_TAG_ALAW = 6,
    SMP_WAVE_TAG_MULAW = 7,
    SMP_WAVE_TAG_IMA_ADPCM = 0x11,
    SMP_WAVE_TAG_YAMAHA_ADPCM = 0x20,
    SMP_WAVE_TAG_EXTENSIBLE = 0xFFFE
};

/* Error codes; the text of code -N is string N. */
enum {
    SMPCONV_OK = 0,
    SMPCONV_ERR_OPEN = -1,
    SMPCONV_ERR_NO_HEADER = -2,
    SMPCONV_ERR_SEEK = -3,
    SMPCONV_ERR_NO_IFF = -4,
    SMPCONV_ERR_NO_8SVX = -5,
    SMPCONV_ERR_NO_VHDR = -6,
    SMPCONV_ERR_NO_RIFF = -7,
    SMPCONV_ERR_NO_WAVE = -8,
    SMPCONV_ERR_NO_FMT = -9,
    SMPCONV_ERR_NO_DATA = -10,
    SMPCONV_ERR_FMT_EMPTY = -11,
    SMPCONV_ERR_READ = -12,
    SMPCONV_ERR_NO_VOC = -13,
    SMPCONV_ERR_BAD_VOC_ID = -14,
    SMPCONV_ERR_BAD_MAGIC = -15,
    SMPCONV_ERR_UNKNOWN_TYPE = -16,
    SMPCONV_ERR_WRITE = -17,
    SMPCONV_ERR_MEMORY = -18,
    SMPCONV_ERR_OPEN_FROM = -19,
    SMPCONV_ERR_OPEN_TO = -20,
    SMPCONV_ERR_NO_RESOURCE_FORK = -21,
    SMPCONV_ERR_NO_DATA_FORK = -22,
    SMPCONV_ERR_NO_RESOURCES = -23,
    SMPCONV_ERR_NO_DATA_IN_FILE = -24,
    SMPCONV_ERR_RATE = -25,
    SMPCONV_ERR_NO_16BIT = -26,
    SMPCONV_ERR_NO_STEREO = -27,
    SMPCONV_ERR_NO_ADPCM = -28,
    SMPCONV_ERR_NO_8BIT = -29,
    SMPCONV_ERR_NO_MONO = -30,
    SMPCONV_ERR_NO_FACT = -31,
    SMPCONV_ERR_FACT_DATA = -32,
    SMPCONV_ERR_CANCEL = -33,
    SMPCONV_ERR_FACT_MISMATCH = -34
};

/* Conversion flags. */
enum {
    SMPCONV_CHANNEL_MODE_MASK = 0x03, /* stereo->mono: 0 mix, 1 left, 2 right;
                                         mono->stereo: 0 both, 1 left only, 2 right only */
    SMPCONV_WIDEN_SIGN_ONLY = 0x04,   /* widen 8-bit by sign extension, not into the high byte */
    SMPCONV_ODD_BYTE_OFFSET = 0x08,   /* raw source: skip the first byte */
    SMPCONV_ADPCM_NO_FACT = 0x20      /* accept a Microsoft ADPCM WAVE without "fact" */
};

#define SMPCONV_BLOCK_SIZE 32768

/* The type table as callers see it: everything the Open and Save As dialogs, the loader and
 * orvelconv know about a file type comes from here. The texts live as long as the library. */
enum {
    SMP_TYPE_DETECT = 0xFFFF /* the Open list's "All Types": the type is detected */
};

enum {
    SMPTYPE_HAS_READER = 0x01, /* a header reader exists (raw and VOX need the record filled first) */
    SMPTYPE_HAS_WRITER = 0x02, /* a conversion to the type writes a file (raw and VOX: the data alone) */
    SMPTYPE_DETECTED = 0x04,   /* QSGETSAMPLETYPE can find it */
    SMPTYPE_DATA_ONLY = 0x08,  /* no header: raw and VOX */
    SMPTYPE_NEEDS_SHAPE = 0x10, /* the caller describes the source before reading (QSDESCRIBEHEADERLESS) */
    SMPTYPE_RIFF_CHUNKS = 0x20  /* a RIFF file: chunks appended after the data count in its RIFF size */
};

enum {
    SMPTYPE_WIDTH_8 = 0x01, /* wWidths */
    SMPTYPE_WIDTH_16 = 0x02,
    SMPTYPE_MONO = 0x01, /* wChannelCounts */
    SMPTYPE_STEREO = 0x02
};

typedef struct SMPTYPEINFO {
    uint16_t wFileType;        /* SMP_TYPE_*, or SMP_TYPE_DETECT */
    uint16_t wFlags;           /* SMPTYPE_HAS_READER ... */
    uint16_t wWidths;          /* widths a destination of the type can hold */
    uint16_t wChannelCounts;   /* channel counts a destination can hold */
    uint32_t dwDataFormats;    /* bit f: a destination can hold data format f */
    uint16_t wDefaultFormat8;  /* the format SMP_FMT_DEFAULT gives for 8-bit data */
    uint16_t wDefaultFormat16; /* and for 16-bit data */
    uint16_t wOpenIndex;       /* place in the Open list (1-based), 0 when not listed */
    uint16_t wSaveIndex;       /* place in the Save As list (1-based), 0 when not listed */
    uint16_t wSaveConversions; /* bit n: Save As offers conversion n (QSGETSAVECONVERSION) */
    uint16_t wReserved;
    const char *name;          /* the type's name, also string 100 + type */
    const char *openText;      /* description in the Open list, NULL when not listed */
    const char *openPatterns;  /* its patterns, ";" between them */
    const char *saveText;      /* description in the Save As list, NULL when not listed */
    const char *savePatterns;
    const char *extension;     /* default extension with its dot (".wav"); "" for none */
} SMPTYPEINFO;

/* What a headerless source (raw data, VOX) is taken to be, since its file cannot say. */
typedef struct SMPHEADERLESS {
    uint32_t dwSampleRate;   /* samples per second per channel */
    uint16_t wChannels;      /* 1 or 2 */
    uint16_t wBitsPerSample; /* raw: 8 or 16; VOX decodes to 16 whatever this says */
    uint16_t wSigned;        /* raw: nonzero for signed samples */
    uint16_t wBigEndian;     /* raw, 16-bit: nonzero for big-endian samples */
    uint16_t wOffset;        /* raw: bytes before the data, 0 or 1 (SMPCONV_ODD_BYTE_OFFSET) */
    uint16_t wReserved;
} SMPHEADERLESS;

/* Save As conversion numbers 0..7: what each asks of the destination. */
typedef struct SMPSAVECONVERSION {
    uint16_t wConversion;
    uint16_t wBitsPerSample; /* 8 or 16; 0 for "None" */
    uint16_t wChannels;      /* 1 or 2; 0: the document's own (the ADPCM choices) */
    uint16_t wDataFormat;    /* SMP_FMT_DEFAULT, or the ADPCM format the choice names */
    const char *name;        /* "8 Bit Mono" ... */
} SMPSAVECONVERSION;

enum {
    SMP_LIST_OPEN = 0,    /* the Open dialog's list: 14 types, then SMP_TYPE_DETECT */
    SMP_LIST_SAVE_AS = 1, /* the Save As dialog's list: 12 types */
    SMP_LIST_DETECTION = 2, /* the order in which QSGETSAMPLETYPE tries the readers */
    SMP_SAVE_CONVERSION_COUNT = 8
};

/* General */
ORVEL_API uint16_t QSSMPCNVDLLVERSION(void);
ORVEL_API int16_t QSGETSMPCNVSTRING(int16_t id, char *buffer, int16_t size);
ORVEL_API int16_t QSGETSAMPLETYPE(const char *fileName, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSGETSAMPLETYPEFD(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t LIBMAIN(void);
ORVEL_API int16_t WEP(int16_t exitType);

/* The type table: 0 and the row of a type (SMP_TYPE_DETECT gives the Open list's "All Types"),
 * or SMPCONV_ERR_UNKNOWN_TYPE for a code with no row. */
ORVEL_API int16_t QSGETSAMPLETYPEINFO(uint16_t type, SMPTYPEINFO *info);
/* The type codes of a list (SMP_LIST_*) in its order; copies at most size and returns the count
 * of the whole list, or SMPCONV_ERR_UNKNOWN_TYPE for an unknown list. */
ORVEL_API int16_t QSGETTYPELIST(uint16_t list, uint16_t *types, int16_t size);
/* A Save As conversion number (0..7): 0, or SMPCONV_ERR_UNKNOWN_TYPE. */
ORVEL_API int16_t QSGETSAVECONVERSION(uint16_t conversion, SMPSAVECONVERSION *info);
/* The Save As conversion that keeps a document's width and channels (1..4). */
ORVEL_API uint16_t QSSAVECONVERSIONOF(uint16_t bitsPerSample, uint16_t channels);
/* The description of a headerless type's source where the caller chooses nothing: 0, or
 * SMPCONV_ERR_UNKNOWN_TYPE for a type with a header. */
ORVEL_API int16_t QSGETHEADERLESSDEFAULTS(uint16_t type, SMPHEADERLESS *shape);
/* Fills from the caller's description what a headerless type's reader needs first (type, rate,
 * channels, width, data format) and adds to *flags (may be NULL) the conversion flags it implies.
 * 0, or SMPCONV_ERR_UNKNOWN_TYPE for a type with a header or a description the type cannot take
 * (channels not 1 or 2, a raw width not 8 or 16, an offset past 1). */
ORVEL_API int16_t QSDESCRIBEHEADERLESS(uint16_t type, const SMPHEADERLESS *shape, SAMPLEFILEINFO *info,
                                       uint16_t *flags);

/* Header readers: each seeks to 0 itself and leaves the handle at the first data byte. */
/* The reader of a type by its code (flags as QSREADWAVEINFO's, used by WAVE only); -16 for a
 * code with no row. */
ORVEL_API int16_t QSREADSAMPLEINFO(uint16_t type, int fd, SAMPLEFILEINFO *info, uint16_t flags);
ORVEL_API int16_t QSREADRAWINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSREADQSRINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSREADNEXTINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSREADSOUNDERINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSREADSNDTOOLINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSREADWAVEINFO(int fd, SAMPLEFILEINFO *info, uint16_t reserved, uint16_t flags);
ORVEL_API int16_t QSREADVOCINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSREADSVXINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSREADMACINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSREADV8INFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSREADVOXINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSREADSMPVISIONINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSREADADLIBSMPINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSREADATARIDIGINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSREADORVELINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSREADAIFFINFO(int fd, SAMPLEFILEINFO *info);

/* Header writers: each writes at the handle's position the header for the described data. */
ORVEL_API int16_t QSWRITEQSRINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSWRITESOUNDERINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSWRITESNDTOOLINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSWRITEWAVEINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSWRITEVOCINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSWRITESVXINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSWRITEV8INFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSWRITESMPVISIONINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSWRITEADLIBSMPINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSWRITEATARIDIGINFO(int fd, SAMPLEFILEINFO *info);
ORVEL_API int16_t QSWRITEAIFFINFO(int fd, SAMPLEFILEINFO *info);

/* Conversion */
ORVEL_API int16_t QSCONVERTSAMPLEFILE(const char *sourceName, SAMPLEFILEINFO *source,
                                      const char *destName, SAMPLEFILEINFO *dest,
                                      uint16_t reserved, uint16_t flags);
ORVEL_API int16_t QSCONVERTSAMPLEFD(int sourceFd, SAMPLEFILEINFO *source, int destFd,
                                    SAMPLEFILEINFO *dest, uint16_t reserved, uint16_t flags);
/* Shown each piece of sample data a conversion writes, as it goes to the file: offset counts the
 * data bytes written before it (headers not included). */
typedef void (*SMPCONVDATAPROC)(const void *data, uint32_t count, uint32_t offset, void *param);
/* QSCONVERTSAMPLEFD that shows the data it writes to watcher (may be null) on the way, so a
 * caller can learn about the data without reading the destination again. */
ORVEL_API int16_t QSCONVERTSAMPLEFDWATCHED(int sourceFd, SAMPLEFILEINFO *source, int destFd,
                                           SAMPLEFILEINFO *dest, uint16_t reserved, uint16_t flags,
                                           SMPCONVDATAPROC watcher, void *param);
/* The checks a conversion makes before it writes, without writing: source is a record its header
 * reader filled, dest as for QSCONVERTSAMPLEFD (left unchanged). Returns 0 or the code the
 * conversion would end with; *outputBytes gets the most the conversion writes (header, data and
 * trailer), so a caller can see beforehand whether it fits the destination's disk. */
ORVEL_API int16_t QSCHECKCONVERSION(const SAMPLEFILEINFO *source, const SAMPLEFILEINFO *dest, uint64_t *outputBytes);
ORVEL_API int16_t QSWRITESAMPLEDATA(int sourceFd, SAMPLEFILEINFO *source, int destFd,
                                    SAMPLEFILEINFO *dest, uint16_t reserved, uint16_t flags,
                                    int16_t lengthGiven, uint32_t *bytesWritten);
/* Why the last conversion on this thread (QSCONVERTSAMPLEFD and its kin, QSWRITESAMPLEDATA)
 * ended with SMPCONV_ERR_WRITE or SMPCONV_ERR_READ: the system's error number (ENOSPC for a full
 * disk, EIO ...), or 0 when there is none to tell (a source that ended early, a short write the
 * system gave no reason for). */
ORVEL_API int QSLASTSYSTEMERROR(void);
ORVEL_API int32_t QSREADDATABLOCK(int fd, SAMPLEFILEINFO *info, int32_t count, void *buffer);

/* Block converters: in place on a SMPCONV_BLOCK_SIZE buffer; return the new byte count. */
ORVEL_API int32_t BLOCKTO8BIT(SAMPLEFILEINFO *source, int32_t count, void *buffer);
ORVEL_API int32_t BLOCKTO16BIT(SAMPLEFILEINFO *source, int32_t count, void *buffer, uint16_t flags);
ORVEL_API int32_t BLOCKFROM8BIT(SAMPLEFILEINFO *dest, int32_t count, void *buffer);
ORVEL_API int32_t BLOCKFROM16BIT(SAMPLEFILEINFO *dest, int32_t count, void *buffer);

/* Channel converters: in place; mode as the conversion flags' channel mode. */
ORVEL_API int32_t STEREOTOMONO8BIT(void *buffer, int32_t count, uint16_t mode);
ORVEL_API int32_t STEREOTOMONO16BIT(void *buffer, int32_t count, uint16_t mode);
ORVEL_API int32_t MONOTOSTEREO8BIT(void *buffer, int32_t count, uint16_t mode);
ORVEL_API int32_t MONOTOSTEREO16BIT(void *buffer, int32_t count, uint16_t mode);

ORVEL_END_DECLS

#endif
