/* A library for the module loader's tests: one upper-case export, one mixed-case. */
#include "orvel_export.h"

ORVEL_EXPORT int PROBEVALUE(void) { return 42; }
ORVEL_EXPORT int MixedProbe(void) { return 7; }
