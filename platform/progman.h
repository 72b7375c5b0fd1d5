// The program group service: the command strings of the old program-group conversation
// ("[CreateGroup(title,file)]", "[AddItem(command line,title)]", "[DeleteItem(title)]") carried
// out as freedesktop desktop entries. A group is a folder $XDG_DATA_HOME/applications/<group>/ of
// entries, shown as a submenu of the desktop's application menu through a merged menu file and a
// directory entry. Command lines "winhelp.exe FILE.HLP" and "write.exe FILE" open the help page or
// the document with the desktop's viewer; any other command line names the program to start.
#pragma once

#include <string>
#include <vector>

namespace orvel {

class ProgramManager {
public:
    // Uses $XDG_DATA_HOME (else ~/.local/share) and $XDG_CONFIG_HOME (else ~/.config).
    ProgramManager();
    ProgramManager(std::string dataHome, std::string configHome);

    // Carries out every bracketed command of the string in order, stopping at the first that
    // fails; the result is the acknowledgement's positive bit.
    bool execute(const std::string &commands);

    // The reason of the last failure.
    const std::string &error() const { return error_; }
    // The folder of the current group's entries; empty before CreateGroup.
    std::string groupFolder() const;
    // Files written for the current group: its entries, its directory entry and its menu file.
    std::vector<std::string> groupFiles() const;

private:
    bool createGroup(const std::vector<std::string> &args);
    bool addItem(const std::vector<std::string> &args);
    bool deleteItem(const std::vector<std::string> &args);
    std::string entryPath(const std::string &title) const;

    std::string dataHome_, configHome_;
    std::string groupId_, groupTitle_;
    std::string error_;
};

// Parses a command string into commands with their arguments; false when it is malformed.
struct ProgramManagerCommand {
    std::string name;
    std::vector<std::string> args;
};
bool parseProgramManagerCommands(const std::string &text, std::vector<ProgramManagerCommand> &out);

// An argument of a desktop entry's Exec key, quoted and escaped so that it reaches the program as
// one argument whatever characters it holds.
std::string desktopExecArgument(const std::string &arg);

} // namespace orvel
