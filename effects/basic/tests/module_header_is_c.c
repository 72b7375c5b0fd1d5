/* The module interface is plain C: a module written in C builds its descriptor like this. */
#include "orvel_module.h"

static SModEntry entries[] = {
    {"FirstProc", "Effects", "First", NULL, 7, 0, 0, {0}},
    {"SecondProc", "Effects", "Sub", "Second", 0, 0, 0, {0}},
};

static SModDescriptor descriptor = {
    {'O', 'R', 'V', 'X'}, "A module written in C", 1, 2, entries, 0, SMOD_WANTS_PLAYPOS,
};

SModDescriptor *cModuleDescriptor(void);
SModDescriptor *cModuleDescriptor(void) {
    descriptor.hInstance = (uintptr_t)&descriptor;
    return &descriptor;
}

SModEventHandlerProc cModuleHandlerType(void);
SModEventHandlerProc cModuleHandlerType(void) { return (SModEventHandlerProc)0; }
