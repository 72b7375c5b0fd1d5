/*
 * PUSHCTL: the 3-D push button of window class "PushCtl" (text, bitmap, or both), which reports
 * presses and clicks to its parent. Loading the library registers the class; windows are made
 * with orvel::createWindow("PushCtl", parent, style, id, text). The window text is the widget's
 * windowTitle (or message PUSH_WM_SETTEXT).
 */
#ifndef ORVEL_PUSHCTL_H
#define ORVEL_PUSHCTL_H

#include <stdint.h>

#include "ctlinfo.h"
#include "orvel_export.h"

/* Button types: the low 4 bits of the style. */
enum {
    PUSH_TYPE_TEXT = 0,         /* the window text centred */
    PUSH_TYPE_DEFAULT_TEXT = 1, /* the text, drawn bold */
    PUSH_TYPE_CHECK = 2,        /* bevel only */
    PUSH_TYPE_RADIO = 3,        /* bevel only */
    PUSH_TYPE_THREE_STATE = 5,  /* bevel only */
    PUSH_TYPE_TEXT_BITMAP = 9,  /* the image, and the text in a band at the bottom */
    PUSH_TYPE_BITMAP = 10       /* the image centred */
};
#define PUSH_STYLE_TYPE_MASK 0x000Fu
#define PUSH_STYLE_LEFT_TEXT 0x0020u /* kept in the style, not drawn */

/* Option flags. */
#define PUSH_OPT_NO_FOCUS_RECT 0x4000u /* never draw the focus rectangle */
#define PUSH_OPT_NO_FOCUS 0x8000u      /* keep the focus where it is on a click; no focus rectangle */

/* Messages to the button. */
enum {
    PUSH_GETSTATE = 0x402,    /* returns 4 when drawn pressed, plus 8 when it has the focus */
    PUSH_SETTYPE = 0x404,     /* wParam type (1 is refused), lParam low word nonzero: repaint */
    PUSH_SETBITMAP = 0x1404,  /* wParam QPixmap* from new (the button owns it; 0 for none),
                                 lParam const PUSHIMAGERECT[3] or 0 to keep the rectangles */
    PUSH_SETIMAGES = 0x1409,  /* lParam const PUSHIMAGERECT[3] */
    PUSH_SETNOFOCUSRECT = 0x140A, /* wParam 0 sets, 1 clears option 0x4000 */
    PUSH_SETNOFOCUS = 0x140B,     /* wParam 0 sets, 1 clears option 0x8000 */
    PUSH_WM_SETTEXT = 0x000C,     /* lParam const char* (UTF-8) or 0 for empty */
    PUSH_WM_GETDLGCODE = 0x0087   /* returns the dialog codes below */
};
#define PUSH_DLGC_DEFPUSHBUTTON 0x0010
#define PUSH_DLGC_UNDEFPUSHBUTTON 0x0020
#define PUSH_DLGC_BUTTON 0x2000

/* Notifications, sent to the parent with wParam = the control id, lParam 0. WM_COMMAND (id,
 * the button) is posted after a completed click and after every Space release. */
enum {
    PUSH_RIGHT_DOWN = 0x500,
    PUSH_RIGHT_UP = 0x501,
    PUSH_LEFT_DOWN = 0x502,
    PUSH_LEFT_UP = 0x503,
    PUSH_SPACE_DOWN = 0x504,
    PUSH_SPACE_UP = 0x505
};

/* A rectangle of the button's bitmap; right and bottom are exclusive. The three rectangles of
 * PUSH_SETBITMAP and PUSH_SETIMAGES are the normal image, the disabled image and a spare. */
typedef struct PUSHIMAGERECT {
    int16_t left, top, right, bottom;
} PUSHIMAGERECT;

ORVEL_BEGIN_DECLS

/* Dialog-editor interface. */
ORVEL_EXPORT CTLINFO *QSBTNINFO(void);
/* Runs the style dialog over style (owner is a QWidget* or 0); 1 for OK, 0 for Cancel. */
ORVEL_EXPORT int16_t QSBTNSTYLE(void *owner, CTLSTYLE *style, LPFNIDTOSTR idToStr, LPFNSTRTOID strToId);
ORVEL_EXPORT uint16_t QSBTNFLAGS(uint32_t style, char *buffer, uint16_t size);

ORVEL_END_DECLS

#endif
