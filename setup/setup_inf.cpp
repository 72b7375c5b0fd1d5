/*
 * Turns the bytes of the installer's script and log into trimmed lines, looks up sections in them
 * and builds typed entries from the script. Trimming happens once, when an InfText is built, and
 * the later lookups rely on it. readSetupScript takes one section after another, and a malformed
 * or overlong entry is dropped or leaves a default standing instead of stopping the read. SetupLog
 * holds an InfText too, but changes its lines in place and joins them again in text().
 */
#include "setup_inf.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace orvel::setup {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == 26 || c == '\0'; }

std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A one-digit number from 0 to 9 when the field is exactly that; otherwise nullopt.
std::optional<int> digit(const std::string &field) {
    // The length test comes first, so "12" and an empty field both give nullopt and the caller
    // keeps its default. The cast matters because isdigit is undefined for negative char values.
    if (field.size() != 1 || !std::isdigit(static_cast<unsigned char>(field[0]))) return std::nullopt;
    return field[0] - '0';
}

} // namespace

InfText::InfText(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    // Each pass moves forward: the four line-end bytes are all below 32, so the skip after a line
    // passes at least the one that ended it. Tabs that open the next line go with them. A line of
    // spaces still becomes an empty entry, which is why later code tests for empty lines.
    while (i < n) {
        std::size_t end = i;
        while (end < n && !isLineEnd(bytes[end])) ++end;
        // A last line without a line end is read too: a script saved without the final newline
        // would otherwise lose its last file.
        lines_.push_back(trimmed(bytes.substr(i, end - i)));
        i = end;
        while (i < n && static_cast<unsigned char>(bytes[i]) < 32) ++i;
    }
}

std::optional<InfText> InfText::load(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // Only a failed open or read gives nullopt; an empty file loads as an InfText without lines.
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return InfText(bytes);
}

std::optional<std::size_t> InfText::find(std::string_view header) const {
    const std::string wanted = upper(header);
    // The whole line must equal the header, and when a section appears twice only the first one is
    // found.
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (upper(lines_[i]) == wanted) return i;
    return std::nullopt;
}

bool InfText::hasSection(std::string_view header) const { return find(header).has_value(); }

std::vector<std::string> InfText::section(std::string_view header) const {
    std::vector<std::string> out;
    auto at = find(header);
    if (!at) return out;
    for (std::size_t i = *at + 1; i < lines_.size() && (lines_[i].empty() || lines_[i][0] != '['); ++i)
        out.push_back(lines_[i]);
    return out;
}

std::optional<std::string> InfText::value(std::string_view header, std::string_view key) const {
    const std::string wanted = upper(key);
    std::string k, v;
    // A missing section yields no lines, so it looks the same as a missing key. Blanks after the
    // "=" stay in the value.
    for (const auto &line : section(header))
        if (splitKeyed(line, k, v) && upper(k) == wanted) return v;
    return std::nullopt;
}

bool splitKeyed(const std::string &line, std::string &key, std::string &value) {
    // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c". Without one, key and
    // value keep what they held before.
    auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = line.substr(0, eq);
    value = line.substr(eq + 1);
    return true;
}

std::vector<std::string> splitList(const std::string &line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(trimmed(std::string_view(line).substr(start, comma - start)));
    return fields;
}

bool assignField(std::string &field, const std::string &value, std::size_t fieldSize) {
    // The size counts a terminator, so a field of 80 takes at most 79 characters.
    if (value.size() >= fieldSize) return false;
    field = value;
    return true;
}

std::optional<FileEntry> parseFileLine(const std::string &line) {
    auto f = splitList(line);
    // The name needs a comma after it to count as a field: "Readme,README.TXT" has one field and
    // is rejected.
    if (f.size() < 2 || f[1].empty()) return std::nullopt;
    FileEntry e;
    // An overlong description is merely left empty, while an overlong name drops the entry, since
    // nothing could be copied without it. As an example, "Help,ORVEL.HLP,2,3,y," gives directory
    // 2, disk 3, compressed and, with no sixth field, required.
    assignField(e.description, f[0], 80);
    if (!assignField(e.name, f[1], 256)) return std::nullopt;
    if (f.size() > 2)
        if (auto d = digit(f[2])) e.directory = *d;
    if (f.size() > 3)
        if (auto d = digit(f[3]); d && *d >= 1) e.disk = *d;
    if (f.size() > 4) e.compressed = upper(f[4]) == "Y";
    if (f.size() > 5) e.required = upper(f[5]) != "N";
    return e;
}

SetupScript readSetupScript(const InfText &inf) {
    SetupScript s;
    std::string key, value;
    // Labels are stored under their disk number, so a later line for the same disk replaces the
    // earlier one if it fits. Key 0 is refused because disks count from 1.
    for (const auto &line : inf.section("[Disks]"))
        if (splitKeyed(line, key, value))
            if (auto d = digit(key); d && *d >= 1) assignField(s.diskLabels[*d], value, 80);
    for (const auto &line : inf.section("[Application]")) {
        if (!splitKeyed(line, key, value)) continue;
        const std::string k = upper(key);
        if (k == "DEFDIR") assignField(s.defDir, value, 80);
        else if (k == "PMGROUP") assignField(s.groupFile, value, 16);
        else if (k == "PMNAME") assignField(s.groupName, value, 80);
    }
    for (const auto &line : inf.section("[Dirs]"))
        if (splitKeyed(line, key, value))
            if (auto d = digit(key); d && *d >= 1) assignField(s.dirs[*d], value, 11);
    for (const auto &line : inf.section("[Files]"))
        if (auto e = parseFileLine(line)) s.files.push_back(*e);
    for (const auto &line : inf.section("[Modules]"))
        if (!line.empty()) s.modules.push_back(line);
    for (const auto &line : inf.section("[PM Info]")) {
        // Only accepted items count towards the ten; a line skipped for a missing or overlong
        // field uses up no place.
        if (s.programItems.size() == 10) break;
        auto f = splitList(line);
        if (f.size() < 2 || f[0].empty()) continue;
        SetupScript::Item item;
        if (assignField(item.program, f[0], 16) && assignField(item.title, f[1], 40)) s.programItems.push_back(item);
    }
    for (const auto &line : inf.section("[DocFiles]")) {
        // Split by hand and not with splitList, so no closing comma is needed and the title may
        // hold commas: "A.HLP,Help, Part 1" gives the title "Help, Part 1".
        auto comma = line.find(',');
        if (comma == std::string::npos || comma == 0) continue;
        s.docFiles.push_back({trimmed(std::string_view(line).substr(0, comma)), trimmed(std::string_view(line).substr(comma + 1))});
    }
    return s;
}

std::optional<std::string> relativeInsideTarget(const std::string &name) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path[0] == '/') return std::nullopt;
    // A drive letter is as absolute as a leading slash.
    if (path.size() >= 2 && path[1] == ':') return std::nullopt;
    // Whole components are compared, so "a/../b" is refused but "a..b" passes.
    std::stringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');)
        if (part == "..") return std::nullopt;
    return path;
}

std::string compressedSourceName(const std::string &name) {
    // back() on an empty string is undefined, so an empty name goes back unchanged. Otherwise
    // "ORVEL.EXE" becomes "ORVEL.EX_".
    if (name.empty()) return name;
    std::string out = name;
    out.back() = '_';
    return out;
}

void SetupLog::addFile(const std::string &path) {
    auto &lines = text_.lines();
    const std::string header = "[ADDED FILES]";
    // The line count stands for "header not found", as no real index can equal it.
    std::size_t at = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (upper(lines[i]) == header) {
            at = i;
            break;
        }
    if (at == lines.size()) {
        lines.push_back("[Added Files]");
        lines.push_back("File=" + path);
        return;
    }
    // With the header at 0, "File=a" at 1, an empty line at 2 and "[X]" at 3, end runs to 3, steps
    // back to 2, and the new line goes in there. Stopping at at + 1 keeps the insertion below the
    // header even when the section is empty.
    std::size_t end = at + 1;
    while (end < lines.size() && (lines[end].empty() || lines[end][0] != '[')) ++end;
    // After the section's last line, not after the blank lines that may close it.
    while (end > at + 1 && lines[end - 1].empty()) --end;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), "File=" + path);
}

std::vector<std::string> SetupLog::addedFiles() const {
    std::vector<std::string> out;
    std::string key, value;
    // Paths come back in log order, and one that was added twice appears twice.
    for (const auto &line : text_.section("[Added Files]"))
        if (splitKeyed(line, key, value) && upper(key) == "FILE") out.push_back(value);
    return out;
}

std::string SetupLog::text() const {
    std::string out;
    for (const auto &line : text_.lines()) out += line + "\n";
    return out;
}

} // namespace orvel::setup
