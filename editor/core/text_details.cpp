/*
 * Keeps the INFO texts of sounds and moves them between documents, the settings file and RIFF
 * files. The slot number, a row of the tag table, ties together the texts, the marks and the
 * settings keys. Texts enter through TextDetails::set, which cuts them to a length the reader
 * accepts; those from files are first converted to UTF-8. Defaults are read into one shared set,
 * from which new documents are filled, and a saved file gets its list appended after its other
 * data.
 */
#include "text_details.h"

#include "conversion/formats/riff.h"
#include "platform/endian.h"
#include "platform/file_io.h"
#include "platform/profile.h"
#include "sample_document.h"
#include "editor/settings/settings.h"

#include <cstring>
#include <ctime>
#include <new>
#include <vector>

namespace orvel::editor {

namespace {

// The row order is the slot numbering: fillNewDocumentDetails addresses ICRD as 5 and ISFT as 18,
// so a moved row must be changed there too. Each tag needs exactly four characters, since
// appendInfoList copies four bytes.
const std::array<DetailTag, kDetailCount> kTags = {{
    {"IARL", "Archival Location", "Where the subject of the file is archived."},
    {"IART", "Artist", "The original artist of the subject of the file."},
    {"ICMS", "Commissioned", "The name of the person or organization that commissioned the subject of the file."},
    {"ICMT", "Comments", "General comments about the file or its subject."},
    {"ICOP", "Copyright", "The copyright information for the file; several notices are separated by a semicolon "
                          "and a space."},
    {"ICRD", "Creation date", "The date the subject of the file was created, as year-month-day, e.g. 1993-04-21."},
    {"ICRP", "Cropped", "Whether an image has been cropped and, if so, how."},
    {"IDIM", "Dimensions", "The size of the original subject of the file."},
    {"IDPI", "Dots Per Inch", "The dots per inch setting used to digitize the image."},
    {"IENG", "Engineer", "The name of the engineer who worked on the file; several names are separated by a "
                         "semicolon and a space."},
    {"IGNR", "Genre", "The kind of the original work, such as jingle, commercial or documentary."},
    {"IKEY", "Keywords", "Words that refer to the file or its subject, separated by a semicolon and a space."},
    {"ILGT", "Lightness", "Changes in lightness settings on the digitizer required to produce the file."},
    {"IMED", "Medium", "The medium of the original subject, such as tape or record."},
    {"INAM", "Name", "The title of the subject of the file."},
    {"IPLT", "Palette Setting", "The number of colors requested when digitizing an image."},
    {"IPRD", "Product", "The name of the product the file was originally intended for."},
    {"ISBJ", "Subject", "Describes the contents of the file."},
    {"ISFT", "Software", "The name of the software package used to create the file."},
    {"ISHP", "Sharpness", "Changes in sharpness settings on the digitizer required to produce the file."},
    {"ISRC", "Source", "The name of the person or organization that supplied the original subject of the file."},
    {"ISRF", "Source Form", "The original form of the material that was digitized, such as slide or record."},
    {"ITCH", "Technician", "The technician who digitized the subject file."},
}};

constexpr const char *kAppTitle = "Orvel 2.0";

// Cuts UTF-8 text to at most limit bytes without splitting a character.
std::string cutUtf8(const std::string &text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    // text[end] is the first byte dropped. If it continues a character, the cut moves back to that
    // character's lead byte: with limit 1022 and a two-byte character at 1021 and 1022, 1021 bytes
    // remain.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Strict on purpose: a text that fails here is read as code page 1252 instead, so a loose check
// would let stray upper-half bytes through as UTF-8.
bool validUtf8(const std::string &s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // Lead bytes 0xC0 and 0xC1 could only encode ASCII in two bytes. A sequence cut off by the
        // end of the text fails as well, such as a final 0xC3.
        if (extra < 0 || (extra == 1 && c < 0xC2) || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0))
            return false;
        uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Rejects code points written longer than needed, the surrogates 0xD800 to 0xDFFF and
        // values above 0x10FFFF. The two-byte case was settled by the lead byte check.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Code page 1252's characters 0x80..0x9F; the rest of its upper half is Latin-1. Bytes the code
// page leaves undefined map to the replacement character.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Handles code points below 0x10000 only, which covers the code page table and Latin-1. 0x20AC
// becomes E2 82 AC.
void appendUtf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A short read counts as a failure, just like an error.
bool readExact(int fd, void *buffer, std::size_t n) { return fileRead(fd, buffer, n) == static_cast<long>(n); }

} // namespace

const std::array<DetailTag, kDetailCount> &detailTags() { return kTags; }

// Every tag counts as marked until readDefaultDetails replaces the marks.
std::array<bool, kDetailCount> &detailMarks() {
    static std::array<bool, kDetailCount> marks = [] {
        std::array<bool, kDetailCount> m;
        m.fill(true);
        return m;
    }();
    return marks;
}

bool TextDetails::empty() const {
    for (const std::string &t : texts)
        if (!t.empty())
            return false;
    return true;
}

// A slot out of range is ignored. The limit of 1022 bytes plus the terminator makes a sub-chunk of
// 1023, just under the 1024 at which readInfoList skips an entry.
void TextDetails::set(int slot, const std::string &text) {
    if (slot < 0 || slot >= kDetailCount)
        return;
    try {
        // A terminator inside the text would end it for every reader.
        std::string value = text.substr(0, text.find('\0'));
        texts[static_cast<std::size_t>(slot)] = cutUtf8(value, kDetailTextLimit);
    } catch (const std::bad_alloc &) {
        // The slot stays as it was.
    }
}

// detailsList holds an owning pointer stored as an integer, with 0 for none. It must be released
// through freeDocumentDetails, which resets it so that a later call makes a new set.
TextDetails &documentDetails(SampleDocument *doc) {
    if (!doc->detailsList)
        doc->detailsList = reinterpret_cast<uintptr_t>(new TextDetails);
    return *reinterpret_cast<TextDetails *>(doc->detailsList);
}

void freeDocumentDetails(SampleDocument *doc) {
    delete reinterpret_cast<TextDetails *>(doc->detailsList);
    doc->detailsList = 0;
}

TextDetails &defaultDetails() {
    static TextDetails defaults;
    return defaults;
}

void readDefaultDetails() {
    TextDetails &d = defaultDetails();
    for (int i = 0; i < kDetailCount; ++i) {
        const std::string value = getPrivateProfileString(kDetailsSection, kTags[static_cast<std::size_t>(i)].tag, "1,",
                                                          kSettingsFile);
        // A value is the mark, a comma and the text: "0,Tape" is unmarked with the text Tape. A
        // missing key reads as "1,", marked and empty. Only the first comma separates, so the text
        // may contain more.
        detailMarks()[static_cast<std::size_t>(i)] = value.empty() || value[0] != '0';
        const std::size_t comma = value.find(',');
        d.set(i, comma == std::string::npos ? std::string() : value.substr(comma + 1));
    }
}

bool writeDefaultDetails() {
    bool ok = true;
    const TextDetails &d = defaultDetails();
    for (std::size_t i = 0; i < kDetailCount; ++i) {
        const std::string value = std::string(detailMarks()[i] ? "1," : "0,") + d.texts[i];
        // The write stands before "&& ok" so that one failed key does not stop the remaining ones
        // from being written.
        ok = writePrivateProfileString(kDetailsSection, std::string(kTags[i].tag), value, kSettingsFile) && ok;
    }
    return ok;
}

// The date and program name are set last and so replace any default text in their slots.
void fillNewDocumentDetails(TextDetails &details) {
    const TextDetails &d = defaultDetails();
    for (int i = 0; i < kDetailCount; ++i)
        if (!d.texts[static_cast<std::size_t>(i)].empty())
            details.set(i, d.texts[static_cast<std::size_t>(i)]);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    // tm_year counts from 1900 and tm_mon from 0: 93, 3 and 21 give 1993-04-21.
    std::snprintf(date, sizeof date, "%d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    details.set(5, date);
    details.set(18, kAppTitle);
}

bool &saveDetailsInFile() {
    static bool on = false;
    return on;
}

// Plain ASCII passes the check unchanged. A lone 0xE9 fails it and becomes U+00E9, stored as C3
// A9; 0x80 goes through the table and becomes the euro sign.
std::string detailTextFromFile(const std::string &bytes) {
    if (validUtf8(bytes))
        return bytes;
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0xA0)
            appendUtf8(out, kCp1252High[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

bool readInfoList(int fd, TextDetails &details) {
    smpconv::RiffHead head;
    if (smpconv::readRiffHead(fd, head) != smpconv::RiffHead::Ok)
        return false;
    // Find the first LIST of type INFO; other chunks, LIST ones included, are passed over whole.
    smpconv::RiffWalker walk(fd, 12);
    smpconv::RiffChunk list;
    for (;;) {
        if (!walk.find("LIST", list))
            return false;
        // Too short to hold the four-byte list type.
        if (list.size < 4)
            continue;
        char type[4];
        if (!readExact(fd, type, 4))
            return false;
        if (std::memcmp(type, "INFO", 4) == 0)
            break;
    }
    const long long listEnd = list.body + list.size;
    smpconv::RiffWalker entries = smpconv::RiffWalker::inside(fd, list);
    smpconv::RiffChunk sub;
    std::vector<char> text;
    // An entry counts only with at least one byte of the list after its header.
    while (entries.next(sub) && sub.body < listEnd) {
        int slot = -1;
        for (int i = 0; i < kDetailCount; ++i)
            if (sub.is(kTags[static_cast<std::size_t>(i)].tag))
                slot = i;
        // Unknown tags and entries of 1024 bytes or more are passed over. When a tag occurs twice,
        // the later entry replaces the earlier one.
        if (slot < 0 || sub.size >= 1024)
            continue;
        text.assign(sub.size, '\0');
        // A truncated entry ends the reading, but the slots already filled stay and the result is
        // still true.
        if (!readExact(fd, text.data(), sub.size))
            break;
        // The text ends at its first zero byte, or at the sub-chunk's size when it has no
        // terminator.
        std::string value(text.data(), ::strnlen(text.data(), sub.size));
        details.set(slot, detailTextFromFile(value));
    }
    return true;
}

int appendInfoList(int fd, const TextDetails &details) {
    if (details.empty())
        return 0;
    // The four zero bytes hold the place of the list size, which is known only after the entries
    // are added.
    std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'I', 'N', 'F', 'O'};
    for (std::size_t i = 0; i < kDetailCount; ++i) {
        const std::string &t = details.texts[i];
        if (t.empty())
            continue;
        // The size counts the terminator but not the pad byte that keeps chunks on even offsets.
        // "Tape" has size 5 and takes 8 + 5 + 1 = 14 bytes.
        const auto size = static_cast<uint32_t>(t.size() + 1);
        uint8_t head[8];
        std::memcpy(head, kTags[i].tag, 4);
        putLE32(head + 4, size);
        list.insert(list.end(), head, head + 8);
        list.insert(list.end(), t.begin(), t.end());
        list.push_back(0);
        if (size & 1)
            list.push_back(0);
    }
    // Excludes the LIST tag and the size field but includes pad bytes. With "Tape" alone the list
    // is 26 bytes, its size field says 18, and the RIFF size grows by 18 + 8 = 26.
    const auto listSize = static_cast<uint32_t>(list.size() - 8);
    putLE32(list.data() + 4, listSize);
    const long long end = fileSize(fd);
    // The old RIFF size is read before anything is written, so a failure here leaves the file
    // untouched.
    uint8_t riffSize[4];
    if (end < 0 || fileSeek(fd, 4) < 0 || !readExact(fd, riffSize, 4))
        return -1;
    putLE32(riffSize, getLE32(riffSize) + listSize + 8);
    if (fileSeek(fd, end) < 0 || fileWrite(fd, list.data(), list.size()) != static_cast<long>(list.size()))
        return -1;
    // The RIFF size is updated only after the whole list is written; if the append fails, the
    // header still gives the old size.
    if (fileSeek(fd, 4) < 0 || fileWrite(fd, riffSize, 4) != 4)
        return -1;
    return 0;
}

} // namespace orvel::editor
