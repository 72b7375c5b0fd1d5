// The text details of a WAVE sound: the 23 texts of the RIFF "INFO" list, their tag table with the
// marks, the defaults kept in the settings file, reading the list from a file and appending it to
// a saved one. No windows: the Details dialog is in details_dialog.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct SampleDocument;

namespace orvel::editor {

inline constexpr int kDetailCount = 23;
inline constexpr const char *kDetailsSection = "Orvel Details";

// One row of the tag table: the four-character tag, its label and the description shown under the
// list in the Details dialog.
struct DetailTag {
    const char *tag;
    const char *label;
    const char *description;
};
const std::array<DetailTag, kDetailCount> &detailTags();
// The editor-wide mark of each tag: shown, toggled and kept with the defaults.
std::array<bool, kDetailCount> &detailMarks();

// TEXTDETAILS: one text per tag, empty when the slot has none. Texts are held as UTF-8.
struct TextDetails {
    int count = kDetailCount;
    std::array<std::string, kDetailCount> texts;

    bool empty() const;
    // Sets a slot; an empty text frees it. A text is cut (on a character boundary) to what a
    // reader of the list takes back: sub-chunks of 1024 bytes or more are skipped.
    void set(int slot, const std::string &text);
};

// Longest text a slot keeps, in bytes without the terminator.
inline constexpr std::size_t kDetailTextLimit = 1022;

// The document's own set (created with the record on first use, freed with it).
TextDetails &documentDetails(SampleDocument *doc);
void freeDocumentDetails(SampleDocument *doc);
// The editor's defaults, read from the settings file at start.
TextDetails &defaultDetails();
void readDefaultDetails();
// Writes all 23 keys of the defaults' section (marks and texts).
bool writeDefaultDetails();
// A sound made without a file: the defaults' texts, today's date in ICRD and the program in ISFT.
void fillNewDocumentDetails(TextDetails &details);

// "Save In File": editor-wide, off at start, kept between dialogs.
bool &saveDetailsInFile();

// A file text as UTF-8: kept when it already is valid UTF-8, else read as the Windows code page
// 1252 that programs of that system wrote.
std::string detailTextFromFile(const std::string &bytes);

// Reads the first LIST "INFO" of a RIFF file into details (slots found in the file are replaced;
// the others stay). False when the file is not RIFF or has no INFO list.
bool readInfoList(int fd, TextDetails &details);
// Appends the LIST "INFO" chunk of the non-empty slots at the end of a RIFF file and adds its size
// to the RIFF size. Returns 0 (also when there is nothing to write) or -1 on a failed write.
int appendInfoList(int fd, const TextDetails &details);

} // namespace orvel::editor
