// The installer's script and log files: plain text read whole, cut into lines at carriage return,
// line feed, the end-of-file character (26) or NUL, each line trimmed of blanks and tabs, with the
// control characters that follow a line skipped (so blank lines vanish). Sections start at a line
// equal to their header without regard to case and run to the next line that begins with "[".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::setup {

class InfText {
public:
    InfText() = default;
    explicit InfText(std::string_view bytes);

    // The file's lines; nullopt when it cannot be read.
    static std::optional<InfText> load(const std::string &path);

    const std::vector<std::string> &lines() const { return lines_; }
    std::vector<std::string> &lines() { return lines_; }
    // The lines after the header "[Name]" up to the next section; empty when the section is missing.
    std::vector<std::string> section(std::string_view header) const;
    bool hasSection(std::string_view header) const;
    // The value of the first keyed line of the section whose key equals key without regard to case
    // (the key is not trimmed: "DefDir =" is another key).
    std::optional<std::string> value(std::string_view header, std::string_view key) const;

private:
    std::optional<std::size_t> find(std::string_view header) const;
    std::vector<std::string> lines_;
};

// "key=value" split at the first "="; false when the line has none.
bool splitKeyed(const std::string &line, std::string &key, std::string &value);
// Fields of a list line: each one ends with a comma (text after the last comma is ignored) and is
// trimmed of blanks and tabs.
std::vector<std::string> splitList(const std::string &line);
// Puts value into a field of fieldSize characters (terminator included) only when it fits; a
// longer value leaves the field as it was. Returns whether it was taken.
bool assignField(std::string &field, const std::string &value, std::size_t fieldSize);

// One line of [Files].
struct FileEntry {
    std::string description;
    std::string name;
    int directory = 0;  // 0 the target, 1 to 9 the [Dirs] entries
    int disk = 1;       // 1 to 9
    bool compressed = false;
    bool required = true;
};
// Parses a [Files] line; nullopt when it names no file. Out-of-range numbers take the defaults.
std::optional<FileEntry> parseFileLine(const std::string &line);

// Everything the installer reads from SETUP.INF.
struct SetupScript {
    std::string diskLabels[10];   // 1 to 9
    std::string defDir;
    std::string groupFile;        // PMGroup
    std::string groupName;        // PMName
    std::string dirs[10];         // 1 to 9; 0 is the target itself
    std::vector<FileEntry> files;
    std::vector<std::string> modules;
    struct Item {
        std::string program;
        std::string title;
    };
    std::vector<Item> programItems; // [PM Info], at most 10
    std::vector<Item> docFiles;     // [DocFiles]: help file, title
};
SetupScript readSetupScript(const InfText &inf);

// A name from the script as a path below the target: backslashes become slashes; nullopt when it
// is empty, absolute, or has a ".." component, so a script can never write outside the target.
std::optional<std::string> relativeInsideTarget(const std::string &name);

// A compressed file lies on the disk under its name with the last character replaced by "_".
std::string compressedSourceName(const std::string &name);

// The installer's log: the lines of SETUP.LOG with "File=<path>" lines added under
// "[Added Files]" (appended at the end when the section is missing), after its last line.
class SetupLog {
public:
    SetupLog() = default;
    explicit SetupLog(std::string_view bytes) : text_(bytes) {}
    void addFile(const std::string &path);
    const std::vector<std::string> &lines() const { return text_.lines(); }
    std::vector<std::string> addedFiles() const;
    // The log as text, one line each, ending with a line end.
    std::string text() const;

private:
    InfText text_;
};

} // namespace orvel::setup
