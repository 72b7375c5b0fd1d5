/*
 * ORVELLIB: the support library shared by the editor and the effect modules.
 *
 * - the temporary-file sample store: naming, growing, opening gaps, cutting, pasting and mixing
 *   through the clipboard file, with one 32768-byte buffer per document;
 * - the undo journal: one level of undo per document, kept in the document's undo file;
 * - progress and messages: the progress contract of every block operation, the modal progress
 *   dialog, the message catalogue 5000..5074;
 * - the sample modification engine: point operations, byte tables, channel conversions.
 *
 * No file stays open between calls: every operation reopens the files it needs by name and closes
 * them before it returns. Results are the system's signed codes; no exception leaves a call.
 */
#ifndef ORVEL_ORVELLIB_H
#define ORVEL_ORVELLIB_H

#include <stdint.h>

#include "orvel_export.h"
#include "sample_document.h"

ORVEL_BEGIN_DECLS

/* ---- Progress contract ---------------------------------------------------------------------- */

/* Called by every block operation: op 0 once before the transfer with the number of
 * buffer-sized blocks, op 1 before each block with the bytes still to move. Returning 0 cancels:
 * the operation stops where it is and returns ORVEL_CANCELLED without a message. May be null. */
typedef int16_t (*ProgressCallback)(int16_t op, int32_t value);

enum {
    ORVEL_PROGRESS_START = 0,
    ORVEL_PROGRESS_BLOCK = 1
};

/* The operation a progress dialog runs; called once with the record's param. */
typedef void (*ProgressStartProc)(void *param);

/* Owned by the caller (usually a static record of the editor or a module). */
typedef struct ProgressRecord {
    const char *title;           /* caption of the dialog, the operation's name */
    const char *line1;           /* first status line, e.g. "Working..." */
    const char *line2;           /* second status line */
    ProgressStartProc startProc; /* the operation */
    int16_t range;               /* steps of the percentage bar; -1 hides the bar */
    int16_t position;            /* current step */
    uintptr_t dialog;            /* the dialog window while it runs */
    int16_t state;               /* 0 when the dialog starts and ends */
    void *param;                 /* argument of startProc (the editor passes the record itself) */
    int16_t noDialog;            /* set: run without any window; every progress call is a no-op */
} ProgressRecord;

/* PROGRESSUPDATE flags */
enum {
    ORVEL_PROGRESS_RANGE = 1,
    ORVEL_PROGRESS_POSITION = 2,
    ORVEL_PROGRESS_LINE1 = 4,
    ORVEL_PROGRESS_LINE2 = 8
};

/* ---- Store result codes --------------------------------------------------------------------- */

enum {
    ORVEL_OK = 0,
    ORVEL_ERR_DATA_WRITE = -1,  /* a write to the data file fell short (5060) */
    ORVEL_ERR_DATA_READ = -2,   /* a read from the data file fell short (5061) */
    ORVEL_ERR_CLIP_WRITE = -3,  /* a write to the clipboard file failed (5054) */
    ORVEL_ERR_CLIP_READ = -4,   /* a read from the clipboard or source file failed (5057) */
    ORVEL_ERR_DATA_OPEN = -5,   /* the data file could not be reopened (5034) */
    ORVEL_ERR_CLIP_OPEN = -6,   /* the clipboard or source file could not be opened (5059) */
    ORVEL_CANCELLED = -20,
    /* WRITECUTFILETOTMPFILE changed nothing: a clip of another width or channel count (its
     * message has been shown), an empty clip, an envelope with no sound after the position */
    ORVEL_NOTHING_DONE = 1
};

/* Modes of CUTFROMTMPFILE */
enum {
    ORVEL_CUT = 0,
    ORVEL_COPY = 1,
    ORVEL_DELETE = 2,
    ORVEL_CROP = 3,
    ORVEL_COPY_LEFT = 4,
    ORVEL_COPY_RIGHT = 5
};

/* Modes of WRITECUTFILETOTMPFILE */
enum {
    ORVEL_PASTE = 0,
    ORVEL_MIX = 1,
    ORVEL_REPLACE = 2,
    ORVEL_FADE_IN = 3,  /* cross fade, the clip rising */
    ORVEL_FADE_OUT = 4, /* cross fade, the clip falling */
    ORVEL_ENVELOPE = 5
};

/* Conversions of WRITECUTFILETOTMPFILE, applied to each block of clip data */
enum {
    ORVEL_CONV_NONE = 0,
    ORVEL_CONV_MONO_TO_BOTH = 1,
    ORVEL_CONV_MONO_TO_LEFT = 2,
    ORVEL_CONV_MONO_TO_RIGHT = 3,
    ORVEL_CONV_STEREO_TO_AVERAGE = 4,
    ORVEL_CONV_STEREO_TO_LEFT = 5,
    ORVEL_CONV_STEREO_TO_RIGHT = 6,
    ORVEL_CONV_ZERO_RIGHT = 7,
    ORVEL_CONV_ZERO_LEFT = 8
};

/* Undo entry types */
enum {
    ORVEL_UNDO_START = 1,
    ORVEL_UNDO_OVERWRITTEN = 2,
    ORVEL_UNDO_REMOVED = 3,
    ORVEL_UNDO_ADDED = 4,
    ORVEL_UNDO_LENGTH = 5
};

/* The 10-byte undo entry header (type, position, count), as the caller passes it. In the undo
 * file it is stored little-endian and packed; this struct is only the in-memory argument. */
typedef struct UndoEntry {
    uint16_t type;
    uint32_t position; /* words for types 2 and 3, frames for type 4 */
    uint32_t count;
} UndoEntry;

/* SAMPLEMODIFY operations */
enum {
    ORVEL_MOD_XOR = 1,
    ORVEL_MOD_NONE = 2,
    ORVEL_MOD_GAIN = 3,
    ORVEL_MOD_SIGN = 4,
    ORVEL_MOD_OFFSET = 5,
    ORVEL_MOD_SILENCE = 6,
    ORVEL_MOD_NONE2 = 7,
    ORVEL_MOD_INVERT = 8,
    ORVEL_MOD_CLIP = 9
};

/* ---- Message catalogue ---------------------------------------------------------------------- */

enum {
    ORVEL_MSG_LOW_MEMORY = 5000,
    ORVEL_MSG_NO_CLIP_DATA = 5001,
    ORVEL_MSG_CACHE_MEMORY = 5007,
    ORVEL_MSG_TEMP_OPEN = 5034,
    ORVEL_MSG_CHANNELS_DIFFER = 5035,
    ORVEL_MSG_BITS_DIFFER = 5036,
    ORVEL_MSG_MIX_MEMORY = 5037,
    ORVEL_MSG_TEMP_CREATE = 5039,
    ORVEL_MSG_UNDO_CREATE = 5040,
    ORVEL_MSG_CLIP_WRITE = 5054,
    ORVEL_MSG_CLIP_READ = 5057,
    ORVEL_MSG_CLIP_OPEN = 5059,
    ORVEL_MSG_DATA_WRITE = 5060,
    ORVEL_MSG_DATA_READ = 5061,
    ORVEL_MSG_FILE_UNKNOWN = 5062,
    /* the text of CHECKUNDOSIZE's question, kept outside the numbered range */
    ORVEL_MSG_UNDO_TOO_BIG = 5100
};

/* Message box styles and buttons used by the library */
enum {
    ORVEL_MB_OK = 0,
    ORVEL_MB_OKCANCEL = 1,
    ORVEL_MB_YESNOCANCEL = 3,
    ORVEL_MB_YESNO = 4,
    ORVEL_MB_ICONSTOP = 16,
    ORVEL_MB_ICONQUESTION = 32,
    ORVEL_MB_ICONINFORMATION = 64,
    ORVEL_IDOK = 1,
    ORVEL_IDCANCEL = 2,
    ORVEL_IDYES = 6,
    ORVEL_IDNO = 7
};

/* Private messages the library posts to the frame window */
enum {
    ORVEL_WM_UNDO_CHANGED = 0x1400, /* wParam = the Undo item's menu flags */
    ORVEL_WM_CLIP_WRITTEN = 0x1401, /* wParam 1 */
    ORVEL_WM_PROGRESS_START = 0x3333,
    ORVEL_WM_PROGRESS_UPDATE = 0x3334
};

/* ---- Temporary-file sample store ------------------------------------------------------------ */

ORVEL_API int16_t MAKETMPNAMES(uintptr_t instance, SampleDocument *doc, const char *section);
ORVEL_API int16_t CLEANUPFILES(uintptr_t window, SampleDocument *doc, const char *frameClass,
                               int16_t force);
ORVEL_API int16_t ADDBLANKSTOTMPFILE(SampleDocument *doc, int32_t count, ProgressCallback callback);
ORVEL_API int16_t GROWFILE(SampleDocument *doc, int fd, int32_t length, ProgressCallback callback);
ORVEL_API int16_t INSERTSPACEINTMPFILE(SampleDocument *doc, int32_t position, int32_t count,
                                       ProgressCallback callback);
ORVEL_API int16_t CUTFROMTMPFILE(SampleDocument *doc, int32_t start, int32_t end, int16_t mode,
                                 ProgressCallback callback);
/* sourceHeader: the ORVEL_CLIP_HEADER_SIZE-byte image of the source document (drag between
 * windows), used with sourceName; both null to take the clipboard file. */
ORVEL_API int16_t WRITECUTFILETOTMPFILE(const char *sourceName, const uint8_t *sourceHeader,
                                        SampleDocument *doc, int32_t position, int32_t maxLength,
                                        int16_t mode, int16_t conversion, uint32_t *rate,
                                        ProgressCallback callback);

/* Single samples through the document's cache; index is a frame for stereo, a word for mono. */
ORVEL_API int16_t ReadSampleWord(SampleDocument *doc, int32_t index, int16_t channel, int16_t force);
ORVEL_API void WriteSampleWord(SampleDocument *doc, int32_t index, int16_t channel, int16_t value);
ORVEL_API void FlushSampleCache(SampleDocument *doc);

/* The 1510-byte image of a document record, as the clipboard file and the working-file header
 * hold it (little-endian, fixed offsets: rate at 18, channels 22, bitsPerSample 24, storedBits 26,
 * sampleWords 28, frames 32, selChannel 42, selStart 52). Read fills only the fields the image
 * carries meaning for; handles and pointers are never stored. */
ORVEL_API void orvelClipHeaderWrite(const SampleDocument *doc, uint8_t image[ORVEL_CLIP_HEADER_SIZE]);
ORVEL_API void orvelClipHeaderRead(const uint8_t image[ORVEL_CLIP_HEADER_SIZE], SampleDocument *doc);

/* ---- Working files -------------------------------------------------------------------------- */

/* The library alone creates, opens and deletes the working files (data, undo, clipboard, and
 * the description beside each data file); callers reach their contents through these. */

/* The working files' folder for a TmpDir setting (may be empty): the setting when usable, else
 * $TMPDIR, else /var/tmp; inside a folder other users can write to, a private per-user folder
 * (0700) in it. Ends with '/'. 0, or -1 when no folder can hold files or size is too small. */
ORVEL_API int16_t ORVELTMPDIR(const char *tmpDirSetting, char *dir, uint16_t size);
/* The clipboard file of this user for a TmpDir setting: ORVELCUT.TMP in that folder. */
ORVEL_API int16_t ORVELCLIPFILENAME(const char *tmpDirSetting, char *path, uint16_t size);

/* Block reads and writes of a document's words (word = frame * channels + channel), through the
 * same cache rules as ReadSampleWord: a dirty cache goes to the file first, and the cache never
 * holds stale words afterwards. Read returns the words read (fewer at the end of the file) or a
 * store code; write returns 0 or a store code. */
ORVEL_API int32_t ORVELREADWORDS(SampleDocument *doc, int32_t word, int32_t count, int16_t *words);
ORVEL_API int16_t ORVELWRITEWORDS(SampleDocument *doc, int32_t word, int32_t count, const int16_t *words);
/* Copies count words from byte offset of the file at path (another document's data file or the
 * clipboard file) into the document at word, or count words of the document from word to the
 * current position of fd. 0, a store code, or ORVEL_CANCELLED. */
ORVEL_API int16_t ORVELCOPYFROMFILE(SampleDocument *doc, const char *path, int64_t offset, int32_t word, int32_t count,
                                    ProgressCallback callback);
ORVEL_API int16_t ORVELCOPYTOFILE(SampleDocument *doc, int32_t word, int32_t count, int fd, ProgressCallback callback);

/* Lends the open data file to proc (a conversion that writes or reads it whole); the cache is
 * written back before and reloaded after. proc's result, or ORVEL_ERR_DATA_OPEN. */
typedef int16_t (*OrvelFileProc)(int fd, void *param);
ORVEL_API int16_t ORVELWITHDATAFILE(SampleDocument *doc, int16_t writable, OrvelFileProc proc, void *param);
/* ---- Peak summary ---------------------------------------------------------------------------- */

/* Each document keeps the minimum and maximum of every block of ORVEL_PEAK_BLOCK_FRAMES frames per
 * channel, so a long sound is drawn without reading all of it. It follows every change made
 * through this library; blocks whose words changed are summarized again when next asked for. */
#define ORVEL_PEAK_BLOCK_FRAMES 256

/* count blocks from firstBlock: minMax[(block * channels + channel) * 2] the minimum, + 1 the
 * maximum. The blocks delivered (fewer at the end; the last block may hold fewer frames) or a
 * store code. */
ORVEL_API int32_t ORVELREADPEAKS(SampleDocument *doc, int32_t firstBlock, int32_t count, int16_t *minMax);
/* The outline of columns spans of framesPerColumn frames from firstFrame, for drawing:
 * out[(column * channels + channel) * 3] the minimum, + 1 the maximum, + 2 the span's first
 * value. Exact: whole blocks come from the summary, the ragged ends of a span from the data.
 * The columns filled (fewer where the sound ends) or a store code. */
ORVEL_API int32_t ORVELPEAKCOLUMNS(SampleDocument *doc, int32_t firstFrame, int32_t framesPerColumn, int32_t columns,
                                   int16_t *out);
/* While the data file is lent writable (ORVELWITHDATAFILE), the caller shows what it writes, as
 * it lies in the file, at byte offset: the summary is made on the way instead of by reading the
 * file again. Blocks not shown are summarized from the file when asked for. */
ORVEL_API void ORVELNOTEWRITTEN(SampleDocument *doc, int64_t offset, const void *data, int32_t bytes);

/* After the caller changed the record's format, lengths, file or modified flag: the description
 * beside the data file, from which a sound is recovered after a crash, follows. A sound noted
 * unmodified counts as saved (not offered for recovery) until its words change. */
ORVEL_API void ORVELNOTEDOCUMENT(SampleDocument *doc);
/* Deletes the document's data and undo files and their description (not the clipboard file). */
ORVEL_API void ORVELDELETEWORKFILES(SampleDocument *doc);

/* The clipboard file at path (as ORVELCLIPFILENAME gives it). Read fills header from the clip
 * header and, when proc is given, lends it the file positioned at the first word: 0, proc's
 * result, ORVEL_ERR_CLIP_OPEN or ORVEL_ERR_CLIP_READ. Write puts the header and what proc writes
 * into a new file that replaces the clip only when complete: 0, proc's result or
 * ORVEL_ERR_CLIP_WRITE. Empty keeps the file with no clip; delete removes it. */
ORVEL_API int16_t ORVELREADCLIPFILE(const char *path, SampleDocument *header, OrvelFileProc proc, void *param);
ORVEL_API int16_t ORVELWRITECLIPFILE(const char *path, const SampleDocument *header, OrvelFileProc proc, void *param);
ORVEL_API int16_t ORVELEMPTYCLIPFILE(const char *path);
ORVEL_API int16_t ORVELDELETECLIPFILE(const char *path);
/* The clipboard file is shared by the editors that run with the same folder; the lock each holds
 * there decides. Claim (at start) takes this editor's lock and empties the file (making it when
 * missing) unless another editor runs: 1 emptied, 0 kept, or ORVEL_ERR_CLIP_WRITE. Release (at
 * the end) deletes it unless another editor runs: 1 deleted, 0 kept, or ORVEL_ERR_CLIP_OPEN. */
ORVEL_API int16_t ORVELCLAIMCLIPFILE(const char *path);
ORVEL_API int16_t ORVELRELEASECLIPFILE(const char *path);

/* A sound whose editor ended without closing it (a crash, a kill). */
typedef struct OrvelLeftover {
    char dataFileName[ORVEL_FILE_NAME_SIZE];
    char name[ORVEL_REOPEN_PATH_SIZE]; /* the sound's file; empty for a sound never saved */
    uint32_t rate;
    uint16_t channels;
    uint16_t bitsPerSample;
    uint32_t sampleWords;
} OrvelLeftover;

/* Finds up to max sounds left by editors that no longer run, in the folder of a TmpDir setting;
 * returns how many there are (may exceed max). Files of a running editor are never listed or
 * touched: each running editor holds a lock that tells its files apart. */
ORVEL_API int16_t ORVELFINDLEFTOVERS(const char *tmpDirSetting, OrvelLeftover *list, int16_t max);
/* Moves a leftover sound into doc (made by MAKETMPNAMES, empty): its words, format and length,
 * sourceFileRef = its file. 0, or -1 when its editor runs again or the files are gone. */
ORVEL_API int16_t ORVELRECOVERLEFTOVER(const OrvelLeftover *item, SampleDocument *doc);
/* Deletes every file of a leftover sound. 0, or -1 when its editor runs. */
ORVEL_API int16_t ORVELDISCARDLEFTOVER(const OrvelLeftover *item);

/* ---- Undo journal --------------------------------------------------------------------------- */

/* Results of ADDUNDOOPERATION and DOUNDO besides ORVEL_OK and ORVEL_CANCELLED. A failed recording
 * leaves an empty journal. */
enum {
    ORVEL_UNDO_ERR_DATA = -1,    /* the data file could not be flushed, opened or positioned; no copy buffer */
    ORVEL_UNDO_ERR_JOURNAL = -2, /* the undo file could not be opened, or a read fell short */
    ORVEL_UNDO_ERR_WRITE = -3,   /* a write of saved words fell short, or an entry type that is never recorded */
    ORVEL_UNDO_ERR_ENTRY = -4    /* an entry header could not be written */
};

/* The Undo item's text while there is nothing to undo (shown grayed). */
#define ORVEL_CANT_UNDO_TEXT "Can't &Undo"

ORVEL_API int16_t ADDUNDOOPERATION(SampleDocument *doc, const UndoEntry *entry, int32_t sourcePosition,
                                   ProgressCallback callback);
ORVEL_API int16_t DOUNDO(SampleDocument *doc, ProgressCallback callback);
ORVEL_API int16_t SETUNDOTEXT(SampleDocument *doc, const char *text, uint16_t menuFlags);
ORVEL_API int16_t CHECKUNDOSIZE(SampleDocument *doc, int32_t words);

/* ---- Progress and messages ------------------------------------------------------------------ */

ORVEL_API int16_t PROGRESSINIT(uintptr_t owner, ProgressRecord *record);
ORVEL_API void PROGRESSUPDATE(ProgressRecord *record, uint16_t flags);
ORVEL_API int16_t PROGRESSYIELD(ProgressRecord *record);
ORVEL_API void PROGRESSEND(ProgressRecord *record);
/* instance 0 = the library's own catalogue; another instance's texts come from the table it
 * registered with ORVELREGISTERSTRINGS. */
ORVEL_API int16_t ORVELMESSAGEBOX(uintptr_t instance, uintptr_t owner, uint16_t id, uint16_t style);
ORVEL_API int16_t SHOWLOWMEMORY(uintptr_t instance, uint16_t id);
ORVEL_API int16_t CHECKONLYORVEL(uintptr_t window, const char *className);
ORVEL_API uint16_t QSOVSUPPDLLVERSION(void);

/* A program's string table, looked up by id; returns null when the id has no text. */
typedef const char *(*OrvelStringLookup)(uint16_t id);
ORVEL_API void ORVELREGISTERSTRINGS(uintptr_t instance, OrvelStringLookup lookup);
/* LoadString for a registered table: copies text id of instance (0 = the library's catalogue)
 * into buffer (size bytes, NUL-terminated, cut to fit). Returns the characters copied, 0 when
 * the id has no text. */
ORVEL_API int16_t ORVELLOADSTRING(uintptr_t instance, uint16_t id, char *buffer, int16_t size);
/* The text of one of the library's own messages, "" when the id has none. */
ORVEL_API const char *orvelCatalogueText(uint16_t id);

/* ---- Sample modification engine ------------------------------------------------------------- */

ORVEL_API int16_t SAMPLEMODIFY(SampleDocument *doc, int16_t operation, int32_t start, int32_t count,
                               int16_t channel, int16_t value1, int32_t value2, ProgressCallback callback);
ORVEL_API void TABLEMODIFY(const uint8_t *table, uint8_t *data, uint16_t count);
ORVEL_API void TABLEMODIFYCHANNEL(const uint8_t *table, uint8_t *data, uint16_t count);
ORVEL_API int16_t STEREOTOMONOCONVERT(SampleDocument *doc, int16_t choice);
ORVEL_API int16_t MONOTOSTEREOCONVERT(SampleDocument *doc, int16_t choice);

ORVEL_END_DECLS

#endif
