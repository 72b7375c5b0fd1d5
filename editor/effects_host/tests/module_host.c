/*
 * A host that is not the editor: it loads the effect modules named on its command line with
 * dlopen, asks each for its descriptor as any host does first, and ends by returning from main
 * without unloading them, as a program that keeps its plug-ins to the end does. With --unload
 * it closes them first, in the order they were opened. Whatever the module left registered
 * with the libraries it shares with the process must come down cleanly either way.
 *
 * Plain C, so nothing of C++ or Qt in the host itself orders the process's end.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "orvel_module.h"

int main(int argc, char **argv) {
    void *handles[16];
    int count = 0;
    int unload = 0;
    for (int i = 1; i < argc && count < 16; ++i) {
        if (strcmp(argv[i], "--unload") == 0) {
            unload = 1;
            continue;
        }
        void *library = dlopen(argv[i], RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            fprintf(stderr, "cannot load %s: %s\n", argv[i], dlerror());
            return 2;
        }
        SModEnumFunctionsProc enumerate = (SModEnumFunctionsProc)dlsym(library, "SModEnumFunctions");
        const SModDescriptor *d = enumerate ? enumerate() : NULL;
        if (!d || memcmp(d->signature, SMOD_SIGNATURE, SMOD_SIGNATURE_SIZE) != 0) {
            fprintf(stderr, "%s: no descriptor\n", argv[i]);
            return 3;
        }
        handles[count++] = library;
    }
    if (unload)
        for (int i = 0; i < count; ++i)
            dlclose(handles[i]);
    return 0;
}
