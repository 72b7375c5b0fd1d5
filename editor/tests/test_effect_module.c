/* Small effect modules for the host's tests, one source built several ways:
 * TEST_MODULE_TOOLS  a View item, an unexported entry, a Fade item and a menu of its own, wants
 *                    play positions and counts the events it hears;
 * TEST_MODULE_EMPTY  a valid descriptor without entries;
 * TEST_MODULE_BADSIG a wrong signature; TEST_MODULE_NOENTRIES a null entry array. */
#include "orvel_module.h"

static int events[20];
static int32_t lastPlayPosition = -1;
static SampleDocument *lastDocument;

ORVEL_API int *TestModuleEvents(void);
ORVEL_API int *TestModuleEvents(void) { return events; }
ORVEL_API int32_t TestModulePlayPosition(void);
ORVEL_API int32_t TestModulePlayPosition(void) { return lastPlayPosition; }

ORVEL_API int16_t ShowTB(SampleDocument *doc);
ORVEL_API int16_t ShowTB(SampleDocument *doc) {
    lastDocument = doc;
    return doc ? 0 : -1;
}
/* Only changes the view start, so the host must take nothing else from the record. */
ORVEL_API int16_t FadeGraphic(SampleDocument *doc);
ORVEL_API int16_t FadeGraphic(SampleDocument *doc) {
    if (!doc)
        return -1;
    doc->needsRepaint = 1;
    return 0;
}

static SModEntry entries[] = {
    {"ShowTB", "View", "Tool Box", NULL, 0, 0, 0, {0}},
    {"NotExported", "Effects", "Ghost", NULL, 0, 0, 0, {0}},
    {"FadeGraphic", "Effects", "Fade", "Graphic...", 0, 0, 0, {0}},
    {"ShowTB", "Extras", "Thing", NULL, 0, 0, 0, {0}},
};

static SModDescriptor descriptor = {
#ifdef TEST_MODULE_BADSIG
    {'O', 'R', 'V', 'Y'},
#else
    {'O', 'R', 'V', 'X'},
#endif
    "Test module", 1,
#ifdef TEST_MODULE_EMPTY
    0,
#else
    4,
#endif
#ifdef TEST_MODULE_NOENTRIES
    NULL,
#else
    entries,
#endif
    0, SMOD_WANTS_PLAYPOS};

ORVEL_API SModDescriptor *SModEnumFunctions(void) {
    descriptor.hInstance = (uintptr_t)&descriptor;
    return &descriptor;
}

ORVEL_API int16_t EventHandler(int16_t event, SampleDocument *doc, uintptr_t wParam, int32_t lParam) {
    (void)doc;
    (void)wParam;
    if (event >= 0 && event < 20)
        events[event]++;
    if (event == EVT_PLAYPOS)
        lastPlayPosition = lParam;
    return 0;
}
