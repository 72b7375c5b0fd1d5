/*
 * The dialog-editor records of the custom control libraries (LabelCtl, PushCtl, GaugeCtl,
 * OrvelEnvelope): the information record an *INFO export returns, the style record an *STYLE
 * export edits, and the editor's id conversion callbacks. There is no dialog editor here; the
 * exports still produce these records so that templates and tools can describe the controls.
 * An *INFO export returns a record from malloc (the caller frees it with free), or NULL when
 * memory runs out.
 */
#ifndef ORVEL_CTLINFO_H
#define ORVEL_CTLINFO_H

#include <stdint.h>

#define CTLTYPES 12
#define CTLDESCR 22
#define CTLCLASS 20
#define CTLTITLE 94

/* Window style bits the style dialogs show besides the class's own low 16 bits. */
#define CTL_WS_CHILD 0x40000000u
#define CTL_WS_DISABLED 0x08000000u
#define CTL_WS_TABSTOP 0x00010000u

typedef struct CTLTYPE {
    uint16_t wType;   /* the type's number */
    uint16_t wWidth;  /* suggested width in dialog units */
    uint16_t wHeight; /* suggested height in dialog units */
    uint32_t dwStyle; /* suggested window style */
    char szDescr[CTLDESCR];
} CTLTYPE;

typedef struct CTLINFO {
    uint16_t wVersion;  /* 100 */
    uint16_t wCtlTypes; /* entries used in Type */
    char szClass[CTLCLASS];
    char szTitle[CTLTITLE];
    char szReserved[10];
    CTLTYPE Type[CTLTYPES];
} CTLINFO;

typedef struct CTLSTYLE {
    uint16_t wX, wY, wCx, wCy; /* dialog units */
    uint16_t wId;
    uint32_t dwStyle;
    char szClass[CTLCLASS];
    char szTitle[CTLTITLE];
} CTLSTYLE;

/* The editor's callbacks: an id to its text (returns the length), a text to its id. */
typedef uint16_t (*LPFNIDTOSTR)(uint16_t id, char *text, uint16_t size);
typedef uint16_t (*LPFNSTRTOID)(const char *text);

#ifdef __cplusplus
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvel {

// A one-type information record as the control libraries describe themselves; null when memory
// runs out.
inline CTLINFO *newCtlInfo(const char *className, const char *title, uint16_t width, uint16_t height,
                           uint32_t style, const char *descr) {
    auto *info = static_cast<CTLINFO *>(std::calloc(1, sizeof(CTLINFO)));
    if (!info)
        return nullptr;
    info->wVersion = 100;
    info->wCtlTypes = 1;
    std::snprintf(info->szClass, sizeof info->szClass, "%s", className);
    std::snprintf(info->szTitle, sizeof info->szTitle, "%s", title);
    info->Type[0].wWidth = width;
    info->Type[0].wHeight = height;
    info->Type[0].dwStyle = style;
    std::snprintf(info->Type[0].szDescr, sizeof info->Type[0].szDescr, "%s", descr);
    return info;
}

// The style as the editor writes it into a template's text ("0x%lx"); returns the length
// written, cut to the buffer.
inline uint16_t formatCtlFlags(uint32_t style, char *buffer, uint16_t size) {
    if (!buffer || size == 0)
        return 0;
    std::snprintf(buffer, size, "0x%lx", static_cast<unsigned long>(style));
    return static_cast<uint16_t>(std::strlen(buffer));
}

} // namespace orvel
#endif

#endif
