/*
 * Reads and writes INI-style settings by section and key, in text files kept in a per-user folder.
 * Each call reads the file afresh into a list of lines that keep their raw text, so comments,
 * blank lines and order survive a rewrite. Lookups and changes work on that list, and changes go
 * back through a temporary file that replaces the old one. A section missing from the named file
 * is taken from a neighbour whose name differs only in case. Nothing is cached or locked, so two
 * writers at once can overwrite each other's changes.
 */
#include "profile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

namespace orvel {
namespace {

namespace fs = std::filesystem;

// The cast to unsigned char is needed because isspace is undefined for negative values, which
// bytes above 127 can be. Text of blanks only gives an empty string.
std::string trim(const std::string &s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool equalNoCase(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// One line of the file as it stands, with what it means.
struct Line {
    // Other covers blank lines, comments and anything malformed; such lines are skipped in lookups
    // but written back as they were.
    enum Kind { Other, Section, Entry } kind = Other;
    std::string raw;  // without the line break
    std::string name; // section or key name, trimmed
    std::string value;
};

Line parseLine(const std::string &raw) {
    Line line;
    line.raw = raw;
    std::string t = trim(raw);
    // Only a semicolon starts a comment, so a line such as "#a=1" is an entry named "#a".
    if (t.empty() || t[0] == ';') return line;
    if (t[0] == '[') {
        // Text after the closing bracket is ignored for the name but stays in raw. A line without
        // the bracket does not start a section, so the entries after it still belong to the
        // section before.
        auto close = t.find(']');
        if (close != std::string::npos) {
            line.kind = Line::Section;
            line.name = trim(t.substr(1, close - 1));
        }
        return line;
    }
    // The first equals sign splits the line: "a = b = c" has the name "a" and the value "b = c". A
    // semicolon later in the line is part of the value.
    auto eq = t.find('=');
    if (eq == std::string::npos) return line;
    line.kind = Line::Entry;
    line.name = trim(t.substr(0, eq));
    line.value = trim(t.substr(eq + 1));
    return line;
}

// A file that is missing or cannot be read gives no lines, which callers treat like an empty one.
std::vector<Line> readLines(const std::string &path) {
    std::vector<Line> lines;
    std::ifstream in(path, std::ios::binary);
    std::string raw;
    while (std::getline(in, raw)) {
        // Drops the carriage return of files with CRLF line ends; writeLines then ends each line
        // with a line feed alone.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        lines.push_back(parseLine(raw));
    }
    return lines;
}

// Index of the first header of section, or npos.
std::size_t findSection(const std::vector<Line> &lines, const std::string &section) {
    // If a section appears twice, only the first is found, so entries under the second are not
    // seen.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && equalNoCase(lines[i].name, section)) return i;
    return std::string::npos;
}

// One past the last line that belongs to the section starting at header.
std::size_t sectionEnd(const std::vector<Line> &lines, std::size_t header) {
    std::size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != Line::Section) ++i;
    return i;
}

// The header must be a valid index, since the search begins one past it. It stops at the next
// section header, and the first of several equal keys wins.
std::size_t findKey(const std::vector<Line> &lines, std::size_t header, const std::string &key) {
    std::size_t end = sectionEnd(lines, header);
    for (std::size_t i = header + 1; i < end; ++i)
        if (lines[i].kind == Line::Entry && equalNoCase(lines[i].name, key)) return i;
    return std::string::npos;
}

// Files in the same folder whose names differ from path's in case only (profile names compare
// without regard to case, so an older build may have written "qssound.ini" beside
// "QSSOUND.INI"), in name order.
std::vector<std::string> otherCaseFiles(const std::string &path) {
    std::vector<std::string> found;
    const fs::path p(path);
    const std::string name = p.filename().string();
    std::error_code ec;
    // The error-code forms keep a missing or unreadable folder from throwing; the loop then ends
    // with what was found so far.
    for (fs::directory_iterator it(p.has_parent_path() ? p.parent_path() : fs::path("."), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string other = it->path().filename().string();
        if (other != name && equalNoCase(other, name) && it->is_regular_file(ec)) found.push_back(it->path().string());
    }
    // Directory order is unspecified, so sorting makes the same file win each time when several
    // hold the section.
    std::sort(found.begin(), found.end());
    return found;
}

// The lines of a section the file lacks, from a file of the same name in another case; empty
// when none has it.
std::vector<Line> sectionElsewhere(const std::string &path, const std::string &section) {
    for (const std::string &other : otherCaseFiles(path)) {
        // The first neighbour that has the section supplies all of it; sections from several files
        // are not merged.
        auto lines = readLines(other);
        std::size_t header = findSection(lines, section);
        if (header != std::string::npos)
            return {lines.begin() + static_cast<long>(header), lines.begin() + static_cast<long>(sectionEnd(lines, header))};
    }
    return {};
}

std::vector<Line> readLinesWithSection(const std::string &path, const std::string &section) {
    auto lines = readLines(path);
    // The file's own section wins as a whole. A key found only in a neighbour's section of the
    // same name is not used.
    if (findSection(lines, section) != std::string::npos) return lines;
    auto elsewhere = sectionElsewhere(path, section);
    // A blank line separates the added section from the text before it, unless that text already
    // ends with one. All this happens in memory; the file changes only if a caller writes the
    // lines.
    if (!elsewhere.empty() && !lines.empty() && !trim(lines.back().raw).empty()) lines.push_back(parseLine(""));
    lines.insert(lines.end(), elsewhere.begin(), elsewhere.end());
    return lines;
}

// Tells a missing key, which gives nullopt, from one without a value: "key=" gives an empty
// string, so no default replaces it.
std::optional<std::string> lookup(const std::string &section, const std::string &key, const std::string &fileName) {
    auto lines = readLinesWithSection(profilePath(fileName), section);
    std::size_t header = findSection(lines, section);
    if (header == std::string::npos) return std::nullopt;
    std::size_t at = findKey(lines, header, key);
    if (at == std::string::npos) return std::nullopt;
    return lines[at].value;
}

// Writes a complete copy beside the target and renames it into place, so a reader sees either the
// old file or the new one. On failure the old file stays and the temporary one is removed.
bool writeLines(const std::string &path, const std::vector<Line> &lines) {
    std::error_code ec;
    fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // The temporary file lies in the same folder because rename cannot move a file to another file
    // system.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    std::string text;
    for (const auto &line : lines) {
        text += line.raw;
        text += '\n';
    }
    bool ok = true;
    const char *p = text.data();
    std::size_t left = text.size();
    while (left > 0 && ok) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) ok = false;
        else {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    if (::close(fd) != 0) ok = false;
    if (ok) {
        // Keep the permissions of the file being replaced.
        auto perms = fs::status(target, ec).permissions();
        // mkstemp creates files readable by their owner only, and a new profile keeps that mode. A
        // failure to copy the old mode does not stop the write.
        if (!ec && perms != fs::perms::unknown) fs::permissions(temp, perms, ec);
        ok = ::rename(temp.c_str(), path.c_str()) == 0;
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

} // namespace

// Read on each call, so a change of the environment takes effect at once. A variable that is set
// but empty counts as unset, and without HOME the path is relative to the current folder.
std::string windowsDirectory() {
    if (const char *w = std::getenv("ORVEL_WINDIR"); w && *w) return w;
    if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/orvel";
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/orvel";
}

// Any slash makes the name a path used as it stands, so "./a.ini" refers to the current folder and
// "a.ini" to the settings folder.
std::string profilePath(const std::string &fileName) {
    if (fileName.find('/') != std::string::npos) return fileName;
    return windowsDirectory() + "/" + fileName;
}

std::string getPrivateProfileString(const std::string &section, const std::string &key,
                                    const std::string &defaultValue, const std::string &fileName,
                                    std::size_t maxLength) {
    // The default goes through the same unquoting and cutting as a stored value.
    std::string value = lookup(section, key, fileName).value_or(defaultValue);
    // Removes one matching pair of quotes, single or double. The length check keeps a lone quote
    // from being taken for both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    // The limit counts bytes and includes no terminator.
    if (value.size() > maxLength) value.resize(maxLength);
    return value;
}

long getPrivateProfileInt(const std::string &section, const std::string &key, long defaultValue,
                          const std::string &fileName) {
    // Only a missing key gives the default. A value that does not start with a number gives 0, and
    // "12abc" gives 12. Quotes are not removed here, so a quoted number also gives 0.
    auto value = lookup(section, key, fileName);
    if (!value) return defaultValue;
    const std::string &v = *value;
    std::size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    // A number too large for a long stops at its limit; the caller bounds it to the key's range.
    const long limit = negative ? std::numeric_limits<long>::min() : std::numeric_limits<long>::max();
    // Negative numbers are built downwards, because the smallest long has no positive counterpart
    // to negate.
    long result = 0;
    for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i) {
        const int digit = v[i] - '0';
        // Tested before multiplying, as signed overflow is undefined. With a 64-bit long and
        // 922337203685477580 read so far, a further 7 still fits, while an 8 lowers the bound to
        // 922337203685477579 and the limit is returned.
        if (negative ? result < (limit + digit) / 10 : result > (limit - digit) / 10) return limit;
        result = result * 10 + (negative ? -digit : digit);
    }
    return result;
}

// Gives the names in file order and in the file's spelling, including repeated ones. A missing
// section gives an empty list, the same as a section without entries.
std::vector<std::string> getPrivateProfileKeys(const std::string &section, const std::string &fileName) {
    std::vector<std::string> keys;
    auto lines = readLinesWithSection(profilePath(fileName), section);
    std::size_t header = findSection(lines, section);
    if (header == std::string::npos) return keys;
    std::size_t end = sectionEnd(lines, header);
    for (std::size_t i = header + 1; i < end; ++i)
        if (lines[i].kind == Line::Entry) keys.push_back(lines[i].name);
    return keys;
}

// Without a key it deletes the section, with a key but no value it deletes the key, and otherwise
// it sets the value. Deleting something that is not there counts as success and does not rewrite
// the file.
bool writePrivateProfileString(const std::string &section, const std::optional<std::string> &key,
                               const std::optional<std::string> &value, const std::string &fileName) {
    std::string path = profilePath(fileName);
    // A section kept in a file of the other case comes along, so that none of its keys is lost.
    auto lines = readLinesWithSection(path, section);
    std::size_t header = findSection(lines, section);

    if (!key) {
        // Gone from the files of the other case too, or it would be read from there again.
        bool ok = true;
        for (const std::string &other : otherCaseFiles(path)) {
            auto theirs = readLines(other);
            std::size_t at = findSection(theirs, section);
            if (at == std::string::npos) continue;
            theirs.erase(theirs.begin() + static_cast<long>(at), theirs.begin() + static_cast<long>(sectionEnd(theirs, at)));
            // writeLines stands before ok so that it still runs after an earlier failure; the
            // other way round, the remaining files would keep their section.
            ok = writeLines(other, theirs) && ok;
        }
        // Read again because lines may hold a section brought in from a neighbour. Using it would
        // rewrite, or even create, the named file for a section it did not contain.
        lines = readLines(path);
        header = findSection(lines, section);
        if (header == std::string::npos) return ok;
        lines.erase(lines.begin() + static_cast<long>(header), lines.begin() + static_cast<long>(sectionEnd(lines, header)));
        return writeLines(path, lines) && ok;
    }
    // Parsing the new text fills raw, name and value consistently, and raw is what gets written.
    // When a key is being deleted, this entry goes unused.
    Line entry = parseLine(*key + "=" + value.value_or(""));
    if (header == std::string::npos) {
        if (!value) return true;
        if (!lines.empty() && !trim(lines.back().raw).empty()) lines.push_back(parseLine(""));
        lines.push_back(parseLine("[" + section + "]"));
        lines.push_back(entry);
        return writeLines(path, lines);
    }
    std::size_t at = findKey(lines, header, *key);
    if (at != std::string::npos) {
        // The whole line is replaced, so the key takes the caller's spelling and spaces around the
        // equals sign are lost.
        if (value) lines[at] = entry;
        else lines.erase(lines.begin() + static_cast<long>(at));
        // If the section came from a neighbour, this write copies all of it into the named file.
        // The neighbour keeps its copy, which is no longer read because the named file now has the
        // section.
        return writeLines(path, lines);
    }
    if (!value) return true;
    // New keys go after the section's last non-blank line, so a blank line before the next
    // section stays where it was.
    std::size_t insert = sectionEnd(lines, header);
    while (insert > header + 1 && trim(lines[insert - 1].raw).empty()) --insert;
    // With the header at 0, an entry at 1, a blank line at 2 and the next header at 3, the new key
    // goes in at 2. In a section without entries it lands directly below the header.
    lines.insert(lines.begin() + static_cast<long>(insert), entry);
    return writeLines(path, lines);
}

} // namespace orvel
