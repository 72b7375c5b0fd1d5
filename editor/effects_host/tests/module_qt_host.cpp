// A Qt program as a host of the effect modules: it makes its application object, loads the
// modules named on its command line, tells them the application ends as the editor does, deletes
// the application and returns from main with the modules still loaded.
#include <QApplication>

#include <dlfcn.h>

#include <cstdio>
#include <vector>

#include "orvel_module.h"

int main(int argc, char **argv) {
    auto *app = new QApplication(argc, argv);
    std::vector<SModEventHandlerProc> handlers;
    for (int i = 1; i < argc; ++i) {
        void *library = dlopen(argv[i], RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            std::fprintf(stderr, "cannot load %s: %s\n", argv[i], dlerror());
            return 2;
        }
        auto enumerate = reinterpret_cast<SModEnumFunctionsProc>(dlsym(library, "SModEnumFunctions"));
        if (!enumerate || !enumerate()) {
            std::fprintf(stderr, "%s: no descriptor\n", argv[i]);
            return 3;
        }
        if (auto handler = reinterpret_cast<SModEventHandlerProc>(dlsym(library, "EventHandler")))
            handlers.push_back(handler);
    }
    for (SModEventHandlerProc handler : handlers)
        handler(EVT_APPEXIT, nullptr, 0, 0);
    delete app;
    return 0;
}
