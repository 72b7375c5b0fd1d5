// The editor's side of the effect module contract: loading the modules named in the settings,
// adding their commands to the document menu bar, running a command on the active document and
// bringing its window up to date afterwards, forwarding events, and unloading at exit.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/module_loader.h"
#include "orvel_module.h"

class QMenu;
class QMenuBar;

namespace orvel::editor {

class FrameWindow;

class EffectsHost {
public:
    EffectsHost() = default;
    ~EffectsHost(); // frees the modules in load order
    EffectsHost(const EffectsHost &) = delete;
    EffectsHost &operator=(const EffectsHost &) = delete;

    // Loads Extender01..Extender19 into the document menu bar (messages 5012 and 5013 for
    // modules that do not load or are not modules of ours) and redraws the menu bar.
    void loadModules(QMenuBar *documentMenu);
    // Validates one loaded library and adds its items; false (and nothing kept) when it is not a
    // module. Takes the library either way.
    bool registerModule(std::unique_ptr<LoadedModule> library, QMenuBar *documentMenu);
    void freeModules();

    // The events of the module interface, to every module with an event handler, in load order,
    // with the active document brought up to date first.
    void broadcast(int event, uintptr_t wParam = 0, int32_t lParam = 0);
    void broadcastPlayPosition(int32_t position);

    // Runs command id (900 .. 899 + count) on the active document; false for other numbers.
    bool dispatch(int id);
    // The status-line help of command id; empty when it has none.
    QString helpText(int id) const;

    int moduleCount() const { return static_cast<int>(modules_.size()); }
    int commandCount() const { return static_cast<int>(commands_.size()); }

private:
    struct ModuleRow {
        std::unique_ptr<LoadedModule> library;
        SModEventHandlerProc handler = nullptr;
        uint32_t flags = 0;
    };
    struct CommandRow {
        SModEntryProc entry = nullptr;
        uintptr_t instance = 0;
        uint16_t helpString = 0;
    };
    void runEffect(const CommandRow &row);

    std::vector<ModuleRow> modules_;
    std::vector<CommandRow> commands_;
    bool wantsPlayPosition_ = false;
};

// Adds one entry's item to the menu bar with its mnemonic and command number; false when the
// item already exists (nothing added). Used by the host and its tests.
bool addModuleMenuItem(QMenuBar *bar, const SModEntry &entry, int commandId);
// "Effects" -> "Effe&cts": "&" before the first letter of text not yet used as a mnemonic in menu;
// when every letter is taken, items the host lettered before give one up for another of theirs.
QString withMnemonic(const QMenu *menu, const QString &text);
QString withMnemonic(const QMenuBar *bar, const QString &text);

// The first start of a fresh user: writes Extender keys for the modules built beside the
// program (ORVELFX, ORVELFXX, ORVELTB when present), as the installer would, unless the
// settings already list modules. Returns the number of keys written.
int writeDefaultExtenderKeys(const QString &programDir);

// Makes host the program's host: loads the modules into the frame's document menu bar, routes
// their command numbers and the editor's events to them, and sends EVT_INIT.
void startEffectsHost(EffectsHost &host, FrameWindow &frame);

// The program's one host (null before start and after exit).
EffectsHost *effectsHost();
void setEffectsHost(EffectsHost *host);

} // namespace orvel::editor
