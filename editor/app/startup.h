// The program's start and end.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/effects_host/effects_host.h"
#include "platform/gui/module_loader.h"

namespace orvel::editor {

class FrameWindow;

// What lives from the start to the end of the program; it ends in the right order (the frame
// before the control libraries whose windows it holds).
struct EditorSession {
    std::unique_ptr<LoadedModule> pushCtl;
    std::unique_ptr<LoadedModule> gaugeCtl;
    std::unique_ptr<FrameWindow> frame;
    std::unique_ptr<EffectsHost> effects; // freed after the frame, with the modules' windows gone
    std::vector<uint8_t> playBuffer;
    ~EditorSession();
};

// Hands the File, View and Edit commands to the frame's router. The frame knows none of them; the
// start (and a test's frame) wires them.
void installCommands(FrameWindow *frame);

// The start after the single-instance check: settings, play buffer, control libraries, frame,
// clipboard file, and the command line's file handed to the frame. False after the message that
// ends the program. The control libraries are named as the system names them.
bool startEditor(EditorSession &session, const QString &file,
                 const QStringList &controlLibraries = {QStringLiteral("pushctl.dll"), QStringLiteral("gaugectl.dll")});

// Runs the editor: hands the command line's file to a running copy and ends, or starts, runs until
// the frame closes and ends. Returns the exit code.
int runEditor(int argc, char **argv);

} // namespace orvel::editor
