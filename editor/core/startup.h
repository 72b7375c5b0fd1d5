// The program's start and end.
#pragma once

namespace orvel::editor {

// Runs the editor: hands the command line's file to a running copy and ends, or reads the
// settings, loads the control libraries, shows the frame and runs until it closes. Returns the
// exit code.
int runEditor(int argc, char **argv);

} // namespace orvel::editor
