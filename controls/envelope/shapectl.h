/*
 * SHAPECTL: the envelope control of window class "OrvelEnvelope": a graph in which the user drags
 * points of a polyline up and down, inserts points with a left double click on the line's column
 * and removes them with a right double click. Loading the library registers the class; clients
 * read the points with ENVELOPE_GETRECORD.
 */
#ifndef ORVEL_SHAPECTL_H
#define ORVEL_SHAPECTL_H

#include <stdint.h>

#include "ctlinfo.h"
#include "orvel_export.h"

enum {
    ENVELOPE_GETRECORD = 1280, /* wParam buffer size, lParam buffer: copies min(size, 532) bytes; 0 */
    ENVELOPE_RESET = 1281      /* back to the flat initial envelope; returns 1 */
};

/* The envelope record as ENVELOPE_GETRECORD copies it: 16-bit signed little-endian fields at
 * these byte offsets. Points are in client pixels, sorted by x; y grows downwards. */
#define ENVELOPE_RECORD_SIZE 532
#define ENVELOPE_MAX_POINTS 128
#define ENVELOPE_OFS_LEFT 0
#define ENVELOPE_OFS_TOP 2
#define ENVELOPE_OFS_RIGHT 4
#define ENVELOPE_OFS_BOTTOM 6
#define ENVELOPE_OFS_DRAGGING 8
#define ENVELOPE_OFS_DRAGINDEX 10
#define ENVELOPE_OFS_LOWESTY 12
#define ENVELOPE_OFS_HIGHESTY 14
#define ENVELOPE_OFS_COUNT 18
#define ENVELOPE_OFS_POINTS 20 /* x, y of point i at 20 + 4 i and 22 + 4 i */

/* What MYCALLBACK is handed while a line is traced: the column wanted and the y seen there. */
typedef struct ENVELOPETRACE {
    int16_t x;
    int16_t y;
    int16_t found;
} ENVELOPETRACE;

ORVEL_BEGIN_DECLS

/* The line-tracing callback of a point insertion: keeps the last y reported at trace->x. */
ORVEL_EXPORT void MYCALLBACK(int16_t x, int16_t y, intptr_t trace);
/* Opens a stand-alone 400 x 200 window with one envelope; returns its handle (a QWidget*). */
ORVEL_EXPORT uintptr_t ENVELOPEME(void);

/* Dialog-editor interface. */
ORVEL_EXPORT CTLINFO *ENVELOPEINFO(void);
ORVEL_EXPORT uint16_t ENVELOPEFLAGS(uint32_t style, char *buffer, uint16_t size);

ORVEL_END_DECLS

#endif
