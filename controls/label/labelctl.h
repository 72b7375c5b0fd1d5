/*
 * LABELCTL: the light-grey 3-D static control of window class "LabelCtl" (a frame, a text, a
 * bitmap or a percentage bar), the message box QSMESSAGEBOX and the in-memory dialog templates.
 * Loading the library registers the class; windows are made with
 * orvel::createWindow("LabelCtl", parent, style, id, text).
 *
 * SETUPCTL is the installer's build of the same control, class "QsStatic", without message
 * LABEL_SETBITMAPKEEP and without the message box and template functions.
 *
 * Handles in messages: a font is a const QFont* (copied; 0 means the dialog font); a bitmap is a
 * QPixmap* from new, which the control owns from then on and deletes when it is replaced through
 * LABEL_SETBITMAP or when the control is destroyed.
 */
#ifndef ORVEL_LABELCTL_H
#define ORVEL_LABELCTL_H

#include <stdint.h>

#include "ctlinfo.h"
#include "orvel_export.h"

/* Style: the kind in the low 2 bits, and two flags. */
enum { LABEL_KIND_FRAME = 0, LABEL_KIND_TEXT = 1, LABEL_KIND_BITMAP = 2, LABEL_KIND_BAR = 3 };
#define LABEL_STYLE_KIND_MASK 0x0003u
#define LABEL_STYLE_INDENTED 0x0400u /* sunken bevel */
#define LABEL_STYLE_FRAMED 0x0800u   /* bevel around the text, bitmap and bar kinds */

/* Messages; lParam nonzero repaints unless said otherwise. */
enum {
    LABEL_SETINDENTED = 0x401, /* wParam indented */
    LABEL_SETKIND = 0x402,     /* wParam kind (low 2 bits) */
    LABEL_SETFRAMED = 0x403,   /* wParam framed */
    LABEL_SETBITMAP = 0x404,   /* wParam QPixmap*; deletes the old bitmap */
    LABEL_SETFONT = 0x405,     /* wParam const QFont* (WM_SETFONT 0x30 does the same) */
    LABEL_SETTEXT = 0x406,     /* wParam nonzero repaints; lParam const char* (UTF-8) or 0 for empty */
    LABEL_SETRANGE = 0x407,    /* wParam the bar's range */
    LABEL_SETVALUE = 0x408,    /* wParam the bar's value */
    LABEL_SETBITMAPKEEP = 0x409 /* wParam QPixmap*; returns the old bitmap, now the caller's */
};

/* Message box styles and results. */
#define MB_OK 0x0000u
#define MB_OKCANCEL 0x0001u
#define MB_ABORTRETRYIGNORE 0x0002u
#define MB_YESNOCANCEL 0x0003u
#define MB_YESNO 0x0004u
#define MB_RETRYCANCEL 0x0005u
#define MB_ICONHAND 0x0010u
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020u
#define MB_ICONEXCLAMATION 0x0030u
#define MB_ICONASTERISK 0x0040u
#define MB_ICONBOMB 0x0050u
#define MB_DEFBUTTON2 0x0100u
#define MB_DEFBUTTON3 0x0200u

/* Predefined control classes of dialog template items. */
#define DLGCLASS_BUTTON 0x80
#define DLGCLASS_EDIT 0x81
#define DLGCLASS_STATIC 0x82
#define DLGCLASS_LISTBOX 0x83
#define DLGCLASS_SCROLLBAR 0x84

/* A dialog template under construction: an opaque handle, 0 for none. */
typedef uintptr_t DLGTEMPLATEHANDLE;

ORVEL_BEGIN_DECLS

/* The window procedure: the class's messages for window (a QWidget*). */
ORVEL_EXPORT intptr_t QSSTATICWNDPROC(uintptr_t window, uint32_t msg, uintptr_t wParam, intptr_t lParam);

/* Dialog-editor interface; QSSTATICINFO's record is freed by the caller with free(). */
ORVEL_EXPORT CTLINFO *QSSTATICINFO(void);
/* Runs the style dialog over style (owner is a QWidget* or 0); 1 for OK, 0 for Cancel. */
ORVEL_EXPORT int16_t QSSTATICSTYLE(void *owner, CTLSTYLE *style, LPFNIDTOSTR idToStr, LPFNSTRTOID strToId);
ORVEL_EXPORT uint16_t QSSTATICFLAGS(uint32_t style, char *buffer, uint16_t size);

#ifndef ORVEL_SETUPCTL
/* Builds and runs the message box over owner (a QWidget* handle or 0); caption 0 means "Error".
 * Returns the id of the pressed button, 0 when the box could not be built. */
ORVEL_EXPORT int16_t QSMESSAGEBOX(uintptr_t owner, const char *text, const char *caption, uint16_t style);
/* The box's dialog procedure, for a box window (a QWidget* handle). */
ORVEL_EXPORT intptr_t QSMESSAGEBOXWINDOWPROC(uintptr_t window, uint32_t msg, uintptr_t wParam, intptr_t lParam);

/* Template building: strings are UTF-8, null counts as empty. CREATEDIALOGHEADER returns 0 when
 * memory runs out; CREATEDIALOGITEM and ENDDIALOGHEADER return 1, or 0 after releasing the
 * template (memory, an unknown handle, or more than 255 items). classCode 0 makes styleOrKind
 * an item kind. */
ORVEL_EXPORT DLGTEMPLATEHANDLE CREATEDIALOGHEADER(uint32_t style, uint16_t reserved, int16_t x, int16_t y, int16_t cx,
                                                  int16_t cy, const char *menuName, const char *className,
                                                  const char *caption);
ORVEL_EXPORT int16_t CREATEDIALOGITEM(DLGTEMPLATEHANDLE tmpl, uint16_t id, uint32_t styleOrKind, uint16_t classCode,
                                      int16_t x, int16_t y, int16_t cx, int16_t cy, const char *text,
                                      uint8_t extraCount);
ORVEL_EXPORT int16_t ENDDIALOGHEADER(DLGTEMPLATEHANDLE tmpl);
/* The template's bytes while it lives (size may be null); null for an unknown handle. */
ORVEL_EXPORT const uint8_t *LOCKDIALOGTEMPLATE(DLGTEMPLATEHANDLE tmpl, uint32_t *size);
/* Releases a template; unknown handles are ignored. */
ORVEL_EXPORT void FREEDIALOGTEMPLATE(DLGTEMPLATEHANDLE tmpl);
#endif

ORVEL_END_DECLS

#endif
