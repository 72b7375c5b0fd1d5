/*
 * Turns bracketed command strings into desktop entry files. execute() parses the whole string
 * first, then hands the commands one by one to createGroup(), addItem() or deleteItem().
 * createGroup() sets groupId_, which stays set between execute() calls and from which the folder,
 * entry, directory and menu paths are built, so it has to come before items are added or deleted.
 * Entry, directory and menu files go through writeWhole(), and titles become file names through
 * fileNamePart().
 */
#include "progman.h"

#include "file_io.h"
#include "help_file.h"
#include "replace_file.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orvel {
namespace {

std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string &s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// A value that is unset, empty or relative is passed over in favour of the folder below HOME;
// without HOME the result starts at the root, such as "/.config".
std::string envOr(const char *name, const std::string &fallbackBelowHome) {
    if (const char *v = std::getenv(name); v && *v == '/') return v;
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + "/" + fallbackBelowHome;
}

// A file-name part made of a title or group file: lower-case letters, digits and single dashes.
std::string fileNamePart(const std::string &text, const char *fallback) {
    // A run of other characters becomes one dash, with none left at either end: "Orvel 2.0!" gives
    // "orvel-2-0". No slash or dot survives, so the result stays a single path component. Titles
    // that differ just in case or punctuation share a name.
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
        else if (!out.empty() && out.back() != '-') out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? fallback : out;
}

// A value of a string key: control characters dropped, backslashes escaped.
std::string entryString(const std::string &text) {
    std::string out;
    // A line break kept here would end the Name line and start another key. Reading the bytes as
    // unsigned keeps those of UTF-8 text, which lie above 127, out of the control range.
    for (unsigned char c : text) {
        if (c < 32 || c == 127) continue;
        if (c == '\\') out += "\\\\";
        else out += static_cast<char>(c);
    }
    return out;
}

// Entries are replaced through a temporary beside them, never rewritten in place.
bool writeWhole(const fs::path &path, const std::string &text, std::string &error) {
    std::error_code ec;
    // A failure here is not reported at once; it shows up when begin() cannot open the folder.
    fs::create_directories(path.parent_path(), ec);
    auto file = ReplacementFile::begin(path.string());
    // A short write counts as a failure. Leaving without a commit lets the destructor drop the
    // temporary, so an existing file keeps its content.
    if (file.valid() && fileWrite(file.fd(), text.data(), text.size()) == static_cast<long>(text.size()) &&
        file.commit())
        return true;
    // A failed fileWrite() is not recorded in file.error(), hence EIO when that is 0.
    error = "cannot write " + path.string() + ": " + std::strerror(file.error() ? file.error() : EIO);
    return false;
}

bool startsWithProgram(const std::string &commandLine, const char *program, std::string &rest) {
    // The blank belongs to the prefix, so "write.exefoo" and a bare "write.exe" do not match. The
    // command line alone is lower-cased; program has to be given in lower case.
    const std::string p = std::string(program) + " ";
    if (lower(commandLine.substr(0, p.size())) != p) return false;
    rest = trimmed(commandLine.substr(p.size()));
    return !rest.empty();
}

} // namespace

// Accepts a run of [Name] or [Name(arg,arg)], with blanks allowed between them. On false, out may
// still hold the commands read before the bad spot; a text without any command is false too.
bool parseProgramManagerCommands(const std::string &text, std::vector<ProgramManagerCommand> &out) {
    out.clear();
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipSpace = [&] {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    for (skipSpace(); i < n; skipSpace()) {
        if (text[i] != '[') return false;
        ++i;
        ProgramManagerCommand cmd;
        while (i < n && text[i] != '(' && text[i] != ']') cmd.name += text[i++];
        cmd.name = trimmed(cmd.name);
        if (cmd.name.empty() || i == n) return false;
        if (text[i] == '(') {
            ++i;
            std::string arg;
            // Inside quotes commas and parentheses are plain text. wasQuoted lasts until the
            // argument ends and keeps it from being trimmed: ( a ,"b, c ") gives "a" and "b, c "
            // with its last blank.
            bool quoted = false, wasQuoted = false;
            for (;; ++i) {
                if (i == n) return false;
                const char c = text[i];
                if (quoted) {
                    if (c == '"') quoted = false;
                    else arg += c;
                } else if (c == '"') {
                    quoted = wasQuoted = true;
                } else if (c == ',' || c == ')') {
                    // The closing parenthesis ends an argument as well, so "[X()]" gives one empty
                    // argument while "[X]" gives none; createGroup() and addItem() check for both.
                    cmd.args.push_back(wasQuoted ? arg : trimmed(arg));
                    arg.clear();
                    wasQuoted = false;
                    if (c == ')') {
                        ++i;
                        break;
                    }
                } else {
                    arg += c;
                }
            }
            skipSpace();
            if (i == n || text[i] != ']') return false;
        }
        ++i;
        out.push_back(std::move(cmd));
    }
    return !out.empty();
}

std::string desktopExecArgument(const std::string &arg) {
    std::string out = "\"";
    for (unsigned char c : arg) {
        if (c < 32 || c == 127) continue;
        // The desktop undoes two layers, first the string escapes and then the quoting: a$b is
        // written as "a\\$b", which becomes "a\$b" and then a$b.
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += "\\\\"; // quoting escape, itself escaped
        // A single percent sign would start a field code such as %f; doubled it stands for itself,
        // so 50% is written as 50%%.
        if (c == '%') out += '%';
        out += static_cast<char>(c);
    }
    return out + "\"";
}

ProgramManager::ProgramManager()
    : ProgramManager(envOr("XDG_DATA_HOME", ".local/share"), envOr("XDG_CONFIG_HOME", ".config")) {}

ProgramManager::ProgramManager(std::string dataHome, std::string configHome)
    : dataHome_(std::move(dataHome)), configHome_(std::move(configHome)) {}

std::string ProgramManager::groupFolder() const {
    // Without this check the path would be the applications folder itself, which holds other
    // programs' entries as well.
    if (groupId_.empty()) return {};
    return (fs::path(dataHome_) / "applications" / groupId_).string();
}

// Within a group the path depends on the title alone, so adding a known title again replaces its
// entry, and DeleteItem finds the entry by the same title.
std::string ProgramManager::entryPath(const std::string &title) const {
    return (fs::path(groupFolder()) / (fileNamePart(title, "item") + ".desktop")).string();
}

std::vector<std::string> ProgramManager::groupFiles() const {
    std::vector<std::string> out;
    if (groupId_.empty()) return out;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty listing instead of an exception.
    for (const auto &e : fs::directory_iterator(groupFolder(), ec))
        if (e.path().extension() == ".desktop") out.push_back(e.path().string());
    // These two paths are listed without checking that the files exist.
    out.push_back((fs::path(dataHome_) / "desktop-directories" / (groupId_ + ".directory")).string());
    out.push_back((fs::path(configHome_) / "menus" / "applications-merged" / (groupId_ + ".menu")).string());
    return out;
}

bool ProgramManager::execute(const std::string &commands) {
    std::vector<ProgramManagerCommand> list;
    // Parsing comes before any action, so a malformed string changes nothing on disk even when its
    // first commands are well formed.
    if (!parseProgramManagerCommands(commands, list)) {
        error_ = "malformed command: " + commands;
        return false;
    }
    for (const auto &cmd : list) {
        const std::string name = lower(cmd.name);
        bool ok;
        if (name == "creategroup") ok = createGroup(cmd.args);
        else if (name == "additem") ok = addItem(cmd.args);
        else if (name == "deleteitem") ok = deleteItem(cmd.args);
        else if (name == "showgroup") ok = !groupId_.empty();
        else {
            error_ = "unknown command " + cmd.name;
            ok = false;
        }
        // What earlier commands of the string have done stays in place.
        if (!ok) return false;
    }
    return true;
}

bool ProgramManager::createGroup(const std::vector<std::string> &args) {
    if (args.empty() || args[0].empty()) {
        error_ = "CreateGroup needs a group name";
        return false;
    }
    const std::string title = args[0];
    // The group file lends its bare name: "ORVEL.GRP" gives "ORVEL" and then the id "orvel".
    // Without one the id is made from the title.
    const std::string file = args.size() > 1 ? fs::path(args[1]).stem().string() : std::string();
    groupTitle_ = title;
    // Has to be set before groupFolder() is called below, which builds its path from it.
    groupId_ = fileNamePart(file.empty() ? title : file, "group");

    std::error_code ec;
    fs::create_directories(groupFolder(), ec);
    if (ec) {
        error_ = "cannot create " + groupFolder() + ": " + ec.message();
        return false;
    }
    // The title goes into the directory entry, the id into the menu; made of letters, digits and
    // dashes, the id needs no XML escaping. The category must equal the one addItem() writes, or
    // the items drop out of the submenu.
    const std::string directory = "[Desktop Entry]\nType=Directory\nName=" + entryString(title) + "\n";
    // The submenu gathers the group's entries by a category of their own.
    const std::string menu =
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
        "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" + groupId_ + "</Name>\n"
        "    <Directory>" + groupId_ + ".directory</Directory>\n"
        "    <Include><Category>X-ProgramGroup-" + groupId_ + "</Category></Include>\n"
        "  </Menu>\n</Menu>\n";
    return writeWhole(fs::path(dataHome_) / "desktop-directories" / (groupId_ + ".directory"), directory, error_) &&
           writeWhole(fs::path(configHome_) / "menus" / "applications-merged" / (groupId_ + ".menu"), menu, error_);
}

bool ProgramManager::addItem(const std::vector<std::string> &args) {
    if (groupId_.empty()) {
        error_ = "AddItem without a group";
        return false;
    }
    if (args.empty() || args[0].empty()) {
        error_ = "AddItem needs a command line";
        return false;
    }
    const std::string commandLine = args[0];
    // A missing or empty title falls back to the file name without folder and extension:
    // "/opt/orvel/play.bin" gives "play".
    const std::string title = args.size() > 1 && !args[1].empty() ? args[1] : fs::path(commandLine).stem().string();

    std::string exec, icon, rest;
    if (startsWithProgram(commandLine, "winhelp.exe", rest)) {
        exec = "xdg-open " + desktopExecArgument(helpDocumentPath(rest));
        icon = "help-browser";
    } else if (startsWithProgram(commandLine, "write.exe", rest)) {
        exec = "xdg-open " + desktopExecArgument(rest);
        icon = "text-x-generic";
    } else {
        // The whole command line is quoted as one word, so blanks in a program path do not split
        // it. %f stays outside the quotes, where the desktop replaces it with the file to open.
        exec = desktopExecArgument(commandLine) + " %f";
        icon = "audio-x-generic";
    }
    const std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + entryString(title) +
                              "\nExec=" + exec + "\nIcon=" + icon + "\nTerminal=false\nCategories=AudioVideo;Audio;X-ProgramGroup-" +
                              groupId_ + ";\n";
    return writeWhole(entryPath(title), entry, error_);
}

bool ProgramManager::deleteItem(const std::vector<std::string> &args) {
    if (groupId_.empty() || args.empty()) {
        error_ = "DeleteItem without a group or title";
        return false;
    }
    std::error_code ec;
    // remove() returns false for an absent file as well as for one it cannot delete, so both end
    // in the same message. The group's directory entry and menu file stay.
    if (!fs::remove(entryPath(args[0]), ec)) {
        error_ = "no item " + args[0];
        return false;
    }
    return true;
}

} // namespace orvel
