// Progress and message services without windows: the noDialog path of the progress contract, the
// message catalogue shown by number, and the hand-over to the window half through the hook table.
#include <algorithm>
#include <cstdio>
#include <map>

#include "catalogue.h"
#include "orvellib.h"
#include "ui_hooks.h"

namespace orvel::support {
namespace {

constexpr const char *kCaption = "Orvel 2.0";
constexpr std::size_t kMaxText = 255;
// The library's version 2.00: major * 256 + minor.
constexpr uint16_t kVersion = 2 * 256 + 0;

bool g_busy = false;

std::map<uintptr_t, OrvelStringLookup> &stringTables() {
    static std::map<uintptr_t, OrvelStringLookup> tables;
    return tables;
}

// Headless stand-in for the message box: the text goes to stderr and the first button answers,
// which is what a user pressing Enter would get.
int16_t defaultMessageBox(const MessageRequest &request) {
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    switch (request.style & 0x0F) {
    case 2: return 3;           // Abort, Retry, Ignore: Abort
    case ORVEL_MB_YESNOCANCEL:
    case ORVEL_MB_YESNO: return ORVEL_IDYES;
    case 5: return 4;           // Retry, Cancel: Retry
    default: return ORVEL_IDOK;
    }
}

uintptr_t focusWindow() {
    auto hook = uiHooks().focusWindow;
    return hook ? hook() : 0;
}

// Text id of instance (0 = ours); a missing text is an empty message.
std::string loadText(uintptr_t instance, uint16_t id) {
    const char *text = nullptr;
    if (instance == 0) {
        text = catalogueText(id);
    } else {
        auto &tables = stringTables();
        auto it = tables.find(instance);
        if (it != tables.end() && it->second) text = it->second(id);
    }
    std::string s = text ? text : "";
    if (s.size() > kMaxText) s.resize(kMaxText);
    return s;
}

} // namespace

UiHooks &uiHooks() {
    static UiHooks hooks;
    return hooks;
}

bool progressBusy() { return g_busy; }

int16_t showText(uintptr_t owner, uint16_t id, const std::string &text, uint16_t style) {
    MessageRequest request{owner ? owner : focusWindow(), owner != 0, id, text, kCaption, style};
    auto hook = uiHooks().messageBox;
    return hook ? hook(request) : defaultMessageBox(request);
}

int16_t showMessage(uint16_t id, uint16_t style) { return showText(0, id, loadText(0, id), style); }

} // namespace orvel::support

using namespace orvel::support;

extern "C" {

ORVEL_EXPORT int16_t PROGRESSINIT(uintptr_t owner, ProgressRecord *record) {
    if (!record) return -1;
    if (record->noDialog) {
        if (record->startProc) record->startProc(record->param);
        return 0;
    }
    auto run = uiHooks().progressRun;
    if (!run) return -1; // no window system: the dialog cannot be created, the operation does not run
    g_busy = true;
    int16_t result = run(owner, record);
    g_busy = false;
    return result;
}

ORVEL_EXPORT void PROGRESSUPDATE(ProgressRecord *record, uint16_t flags) {
    if (!record || record->noDialog) return;
    if (auto hook = uiHooks().progressUpdate) hook(record, flags);
}

ORVEL_EXPORT int16_t PROGRESSYIELD(ProgressRecord *record) {
    if (!record || record->noDialog) return 1;
    auto hook = uiHooks().progressYield;
    return hook ? hook(record) : 1;
}

ORVEL_EXPORT void PROGRESSEND(ProgressRecord *record) {
    if (!record || record->noDialog) return;
    if (auto hook = uiHooks().progressEnd) hook(record);
    record->state = 0;
}

ORVEL_EXPORT int16_t ORVELMESSAGEBOX(uintptr_t instance, uintptr_t owner, uint16_t id, uint16_t style) {
    return showText(owner, id, loadText(instance, id), style);
}

ORVEL_EXPORT int16_t SHOWLOWMEMORY(uintptr_t instance, uint16_t id) {
    std::string lowMemory = loadText(0, ORVEL_MSG_LOW_MEMORY);
    std::string text = id != 0 ? loadText(instance, id) + "\n" + lowMemory : lowMemory;
    return showText(0, id != 0 ? id : static_cast<uint16_t>(ORVEL_MSG_LOW_MEMORY), text, ORVEL_MB_ICONSTOP);
}

ORVEL_EXPORT int16_t CHECKONLYORVEL(uintptr_t window, const char *className) {
    auto hook = uiHooks().checkOnly;
    // Without a window system there is no other top-level window to find.
    return hook ? hook(window, className ? className : "") : 1;
}

ORVEL_EXPORT uint16_t QSOVSUPPDLLVERSION(void) { return kVersion; }

ORVEL_EXPORT void ORVELREGISTERSTRINGS(uintptr_t instance, OrvelStringLookup lookup) {
    if (instance == 0) return; // 0 always means the library's own catalogue
    if (lookup) stringTables()[instance] = lookup;
    else stringTables().erase(instance);
}

ORVEL_EXPORT int16_t ORVELLOADSTRING(uintptr_t instance, uint16_t id, char *buffer, int16_t size) {
    if (!buffer || size <= 0) return 0;
    const std::string text = loadText(instance, id);
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
    text.copy(buffer, n);
    buffer[n] = '\0';
    return static_cast<int16_t>(n);
}

ORVEL_EXPORT const char *orvelCatalogueText(uint16_t id) {
    const char *text = catalogueText(id);
    return text ? text : "";
}

} // extern "C"
