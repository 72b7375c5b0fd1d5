/*
 * GAUGECTL: the segmented level meter of window class "GaugeCtl": a row or column of up to 32
 * elements, the first `level` of them lit, each with its own lit and unlit colour. Loading the
 * library registers the class; windows are made with orvel::createWindow("GaugeCtl", ...).
 * Levels may be posted (orvel::postMessage) from any thread; the meter repaints from Qt's paint
 * event only. A posted colour table is read when the message arrives, so it must live until then.
 */
#ifndef ORVEL_GAUGECTL_H
#define ORVEL_GAUGECTL_H

#include <stdint.h>

#include "ctlinfo.h"
#include "orvel_export.h"

/* Style bits (the low 16 bits of the window style). */
#define GAUGE_STYLE_COUNT_MASK 0x001Fu  /* number of elements */
#define GAUGE_STYLE_SWITCH_SHIFT 5      /* colour switch point, bits 5-9 */
#define GAUGE_STYLE_SWITCH_MASK 0x03E0u
#define GAUGE_STYLE_INDENTED 0x0400u    /* elements sunken */
#define GAUGE_STYLE_VERTICAL 0x0800u    /* bottom to top */
#define GAUGE_STYLE_SQUARE 0x1000u      /* elements as tall as wide, where there is room */

#define GAUGE_MAX_ELEMENTS 32

/* A colour as 0x00BBGGRR. */
#define GAUGE_RGB(r, g, b) ((uint32_t)(r) | ((uint32_t)(g) << 8) | ((uint32_t)(b) << 16))

/* Messages. "repaint" flags: nonzero repaints the whole meter. */
enum {
    GAUGE_SETCOUNT = 0x401,     /* wParam elements (at most 32), lParam repaint */
    GAUGE_SETLEVEL = 0x402,     /* wParam lit elements; lParam 0 redraws only the elements between
                                   the old and the new level, nonzero the whole meter */
    GAUGE_SETSWITCH = 0x403,    /* wParam colour switch point, lParam repaint */
    GAUGE_SETINDENTED = 0x404,  /* wParam 0/1, lParam repaint */
    GAUGE_SETVERTICAL = 0x405,  /* wParam 0/1, lParam repaint */
    GAUGE_SETSQUARE = 0x406,    /* wParam 0/1, lParam repaint */
    GAUGE_SETLITCOLOURS = 0x407,   /* lParam const uint32_t[32], wParam repaint */
    GAUGE_SETUNLITCOLOURS = 0x408  /* lParam const uint32_t[32], wParam repaint */
};

ORVEL_BEGIN_DECLS

/* Dialog-editor interface. */
ORVEL_EXPORT CTLINFO *QSMETERINFO(void);
/* Runs the style dialog over style (owner is a QWidget* or 0); 1 for OK, 0 for Cancel. */
ORVEL_EXPORT int16_t QSMETERSTYLE(void *owner, CTLSTYLE *style, LPFNIDTOSTR idToStr, LPFNSTRTOID strToId);
ORVEL_EXPORT uint16_t QSMETERFLAGS(uint32_t style, char *buffer, uint16_t size);

ORVEL_END_DECLS

#endif
