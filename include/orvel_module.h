/*
 * The effect module interface: the contract between the editor (the host) and the shared
 * libraries that give it its effects and tools (ORVELFX, ORVELFXX, ORVELTB and any other).
 *
 * The editor knows no effect of its own. At start it loads every module named by the settings
 * keys Extender01..Extender19 of section "Orvel 2.0" of QSSOUND.INI, asks each for its descriptor,
 * adds one menu item per command entry to the document menu bar, and later calls an entry's
 * procedure with the active document when the user picks the item. It also forwards a small set
 * of events (playback started, window activated, ...) to every module.
 *
 * Threads: everything in this header happens on the editor's one GUI thread. No function of a
 * module is ever called from another thread, and a module must not call the host, the support
 * library or any window from a thread of its own.
 *
 * Re-entrancy: the host never calls a module while one of that module's procedures runs, except
 * through the events a modal loop inside the call causes (a progress dialog or a message box
 * pumps the queue: EVT_SELCHANGE, EVT_DOCACTIVATE, EVT_MINIMIZE ... may arrive then). Menu
 * commands are refused while a progress dialog runs, so no second effect starts meanwhile.
 *
 * Lifetime: a module is loaded once at start, before the first document exists, and stays
 * loaded until the editor ends; there is no reloading. It is unloaded after EVT_APPEXIT, after
 * the settings were written and after every window of a class it registered was destroyed. Its
 * static data (the descriptor, dialog settings) therefore lives across calls and documents.
 *
 * Binary layout: SModDescriptor and SModEntry cross between separately built binaries. Their
 * field order and field widths are fixed; pointers and handles are the platform's ordinary
 * pointer size and fields sit at their natural alignment. Do not reorder, insert or widen
 * fields; unused ones stay zero.
 *
 * Exports: a module exports its entry points with C linkage and exactly the names below
 * (SModEnumFunctions, EventHandler and each entry's procName). The host looks a name up as
 * written and then in capitals, so "DCOffsetSample" may be exported as DCOFFSETSAMPLE. A module
 * should export nothing else, so that the host can find nothing by accident.
 *
 * Handles: window and menu handles are pointer-sized opaque values (the widgets' addresses), so
 * the events' wParam, which carries them, is pointer-sized here.
 *
 * Plain C: this header is compiled as C in the tests.
 */
#ifndef ORVEL_MODULE_H
#define ORVEL_MODULE_H

#include <stddef.h>
#include <stdint.h>

#include "orvel_export.h"
#include "sample_document.h"

ORVEL_BEGIN_DECLS

/* ---- Descriptor --------------------------------------------------------------------------- */

/* The four characters every descriptor begins with; anything else and the module is refused. */
#define SMOD_SIGNATURE "ORVX"
#define SMOD_SIGNATURE_SIZE 4
#define SMOD_DESCRIPTION_SIZE 80

/* The host adds at most this many commands of all modules together (numbers 900..1028). */
#define SMOD_FIRST_COMMAND 900
#define SMOD_MAX_COMMANDS 129

/* Item texts the host compares or shows are cut at this many characters. */
#define SMOD_MENU_TEXT_MAX 39

/*
 * One command of a module: one menu item.
 *
 * Owned by the module: a static array that must stay valid and unchanged (except commandId) for
 * as long as the module is loaded. The host reads the texts when it builds the menu at start and
 * keeps no pointer to them afterwards; it writes commandId once, at that time.
 */
typedef struct SModEntry {
    /* Exported name of the procedure that runs the command (an SModEntryProc), e.g.
     * "DCOffsetSample". An entry whose name the module does not export gets no item and uses no
     * command number. */
    const char *procName;
    /* Top-level menu the item goes into: "Effects", "Help", "View", ... compared with the menu
     * bar's titles after their "&" marks are removed. A menu that does not exist is created
     * before "Window" and "Help". */
    const char *menuName;
    /* The item's text, without "&" (the host chooses the mnemonic). When subItemName is set,
     * the name of a submenu of menuName instead, created when it does not exist. */
    const char *itemName;
    /* The item's text inside the submenu itemName, or NULL for an item directly in menuName. */
    const char *subItemName;
    /* Number of the module's string shown in the status line while the item is highlighted
     * (looked up in the table the module registered with ORVELREGISTERSTRINGS under its
     * hInstance, at most 79 characters); 0 for none. */
    uint16_t helpStringId;
    uint32_t reserved1; /* 0 */
    /* Written by the host when the item is added: the item's command number, 900 + its index
     * in the host's command table. 0 while the entry has no item (before EVT_INIT, or when the
     * entry was skipped). Modules use it to gray and enable their items. */
    uint16_t commandId;
    uint8_t reserved2[10]; /* 0 */
} SModEntry;

/* SModDescriptor.flags */
enum {
    SMOD_WANTS_PLAYPOS = 0x0001 /* send this module EVT_PLAYPOS */
};

/*
 * A module's self-description, returned by SModEnumFunctions.
 *
 * Owned by the module: a static record valid while the module is loaded. The host reads it
 * during loading (and the Libraries list reads description later) and never frees or changes
 * it, apart from the commandId of its entries.
 */
typedef struct SModDescriptor {
    char signature[SMOD_SIGNATURE_SIZE];       /* "ORVX", not NUL-terminated */
    char description[SMOD_DESCRIPTION_SIZE];   /* NUL-terminated name and version of the module */
    uint16_t reserved;                         /* 1; the host does not read it */
    int16_t entryCount;                        /* entries in the array; 0 or less: none */
    SModEntry *entries;                        /* NULL makes the module invalid */
    uintptr_t hInstance;                       /* set by SModEnumFunctions on every call */
    uint32_t flags;                            /* SMOD_WANTS_PLAYPOS; other bits 0 */
} SModDescriptor;

/* ---- Events ------------------------------------------------------------------------------- */

/*
 * Events the host sends to EventHandler. Before every event the host writes the active
 * document's dirty cache back and copies the active window's cursor, selection (-1/-1 when
 * there is none) and first visible frame into the record; the record passed is the active
 * document's, NULL while no document window is open. Numbers 1, 9 and 10 are never sent.
 */
enum {
    EVT_SELCHANGE = 0,    /* a selection was set or cleared by mouse or keyboard (the document holds data) */
    EVT_APPEXIT = 2,      /* the frame is being destroyed, before the settings are written */
    EVT_INIT = 3,         /* once at start, after every module was loaded; wParam: the document menu bar */
    EVT_PLAYSTART = 4,    /* playback started */
    EVT_PLAYSTOP = 5,     /* playback ended */
    EVT_RECSTART = 6,     /* recording started */
    EVT_RECSTOP = 7,      /* recording ended */
    EVT_CURSORMOVE = 8,   /* the insertion cursor moved and is visible */
    EVT_DOCCREATE = 11,   /* a document window was created; wParam: the document window */
    EVT_DOCDESTROY = 12,  /* a document window is being destroyed; wParam: the document window */
    EVT_DOCACTIVATE = 13, /* a document window was activated; wParam: the document window */
    EVT_MINIMIZE = 14,    /* the frame was minimized */
    EVT_RESTORE = 15,     /* the frame was restored */
    EVT_MAXIMIZE = 16,    /* the frame was maximized */
    EVT_PLAYPOS = 17      /* lParam: the play position in frames; only to SMOD_WANTS_PLAYPOS modules */
};

/* ---- Request flags in the document record ------------------------------------------------- */

/* SampleDocument.invokeFlags, set by the host before each command call. */
enum {
    SMOD_INVOKE_SHIFT = 0x0001 /* Shift was down: run with the last settings and show no dialog */
};

/*
 * The fields a module reads and writes (the record is SampleDocument, sample_document.h).
 *
 * Ownership: the editor allocates every record with its cache buffer and frees both; a module
 * gets the address for the duration of one call (a command procedure or an event) and must not
 * keep it afterwards. The data and undo files are the support library's: a module reads and
 * writes sample words through the cache (ReadSampleWord, WriteSampleWord, FlushSampleCache, or
 * cacheBuffer after a reload) and the library's operations (SAMPLEMODIFY, INSERTSPACEINTMPFILE,
 * ADDUNDOOPERATION, ...), never by opening the files itself.
 *
 *   read:          frameWindow (owner of dialogs, message boxes, progress and help; its menu bar
 *                  holds the module's items), rate, channels, storedBits (always 16),
 *                  frames, selChannel (0 left, 1 right, 2 both), contentState (0: no data yet),
 *                  undoBufferSize (bytes), invokeFlags
 *   read, written: cursorPos, selStart, selEnd (frames, selEnd inclusive, both -1 when nothing
 *                  is selected: test selStart < 0), viewStart, sampleWords (when the length
 *                  changes, directly or through the library's insert and append operations),
 *                  cacheBuffer contents, cacheStart, cacheEnd, cacheDirty
 *   written (1):   modified, needsRepaint, positionsChanged, needsRelayout (below)
 *
 * Before a command call the host writes a dirty cache back, copies cursor, selection and view
 * start from the window, clears needsRepaint, positionsChanged, needsRelayout and invokeFlags,
 * sets SMOD_INVOKE_SHIFT when Shift is down, and remembers modified. After the call it:
 *   - applies a changed modified through its own set-modified step (Save enabled or grayed);
 *   - sets frames = sampleWords / channels and, when contentState was 0 and there are words
 *     now, contentState = 2;
 *   - discards the cache and reads it again from frame 0: a module must leave no dirty words in
 *     the cache that are older than the file, but may leave any clean block cached;
 *   - with positionsChanged: takes selStart, selEnd, viewStart and a changed cursorPos into the
 *     window (-1/-1 clears the selection), recomputes the scroll range, ruler and status fields
 *     for the new length, and with needsRelayout also the zoom steps;
 *   - with needsRepaint: redraws the whole data window.
 * An effect that only changes sample values sets modified and needsRepaint, nothing else.
 */

/* ---- Private messages a module may send ----------------------------------------------------- */

/* To the frame window (frameWindow), sent or posted. */
enum {
    SMOD_FWM_SHOWSELECTION = 0x800, /* show the active window's selection in the status fields */
    SMOD_FWM_SHOWCURSOR = 0x801,    /* show the active window's cursor in the status fields */
    SMOD_FWM_UNDOCHANGED = 0x1400,  /* wParam: the Undo item's menu flags (the library posts it) */
    SMOD_FWM_HELPRELEASE = 0x1502,  /* wParam: command number; the button was released */
    SMOD_FWM_HELPPRESS = 0x1503     /* wParam: command number; show its status-line help */
};
/* WM_COMMAND (0x0111) with a command number in the low word of wParam, posted to the frame,
 * runs that command as the menu would (the toolbox's buttons do this). */
#define SMOD_WM_COMMAND 0x0111

/* To a document's data window (SampleDocument.dataWindow), sent. lParam of SETSELECTION points
 * to two int32_t frames {start, end}, or is 0 to clear; owned by the sender, read during the
 * call only. */
enum {
    SMOD_DWM_SETCHANNELS = 0x405,   /* wParam: 1 or 2 */
    SMOD_DWM_SELECTALL = 0x406,
    SMOD_DWM_SETFIRSTFRAME = 0x407, /* lParam: first visible frame */
    SMOD_DWM_SETSELECTION = 0x408,
    SMOD_DWM_SETCURSOR = 0x409,     /* lParam: frame; ignored while the document has no data */
    SMOD_DWM_REPAINT = 0x40f
};

/* To the effects toolbox's button bar, sent by its own module. */
enum {
    SMOD_TBM_SETREDRAW = 1028,   /* wParam: redraw option */
    SMOD_TBM_SETLAYOUT = 1029,   /* lParam: the layout; wParam 1: repaint */
    SMOD_TBM_SETACTIVE = 1030,   /* wParam: whether buttons react */
    SMOD_TBM_LATCH = 1031,       /* wParam: button; lParam nonzero latches, 0 unlatches */
    SMOD_TBM_SETFIELD = 1033,    /* wParam: text field; lParam: const char *, read during the call */
    SMOD_TBM_SETMESSAGE = 1034,  /* lParam: const char *, at most 79 characters */
    SMOD_TBM_DISABLE = 1036      /* wParam: button; lParam nonzero disables, 0 enables */
};

/* ---- Functions a module exports ------------------------------------------------------------- */

/*
 * SModEnumFunctions: called by the host once while loading the module (and again by the
 * Libraries list); stores the module's instance handle in hInstance and returns the descriptor,
 * or NULL when the module cannot work (it is then unloaded with message 5013). Must not show
 * windows. The returned pointer stays the module's.
 */
typedef SModDescriptor *(*SModEnumFunctionsProc)(void);

/*
 * EventHandler (optional): called for every event above, for every module that exports it, in
 * load order. doc is the active document or NULL (see above), valid for this call only. The
 * result is ignored (return 0). On EVT_PLAYSTART and EVT_RECSTART a module grays all of its
 * items (by commandId, in the menu bar of doc->frameWindow or, with no document, of the bar
 * given with EVT_INIT); on EVT_PLAYSTOP and EVT_RECSTOP it enables them again.
 */
typedef int16_t (*SModEventHandlerProc)(int16_t event, SampleDocument *doc, uintptr_t wParam, int32_t lParam);

/*
 * Each entry's procedure: called by the host when the user picks the item, only while a
 * document window is open, with the active document (valid for this call only). Returns 0 when
 * done, -1 when refused, failed or cancelled (the user was told already); the host ignores the
 * result and performs its after-call steps either way, so a procedure that changed nothing sets
 * no flag. A procedure called with NULL beeps and returns -1. Long work runs inside the support
 * library's progress dialog, whose message pump keeps the editor responsive.
 */
typedef int16_t (*SModEntryProc)(SampleDocument *doc);

/* Declarations for a module's own sources. */
#define SMOD_EXPORT ORVEL_API
SMOD_EXPORT SModDescriptor *SModEnumFunctions(void);
SMOD_EXPORT int16_t EventHandler(int16_t event, SampleDocument *doc, uintptr_t wParam, int32_t lParam);

ORVEL_END_DECLS

#endif
