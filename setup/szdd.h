// Compressed distribution files: the LZ (SZDD) format that the installer expands. The compressor
// makes the distribution folder at build time; expansion goes through libmspack, the expander of
// that format the installer relies on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::setup {

// The SZDD image of data; missing is the file name's last character, kept in the header.
std::vector<uint8_t> szddCompress(const std::vector<uint8_t> &data, char missing);

// Compresses source into destination (its last character taken from source's name); false with a
// reason in error when a file cannot be read or written.
bool compressFile(const std::string &source, const std::string &destination, std::string *error);

// Expands an SZDD file into destination, which must not exist yet (the caller renames it into
// place); false with a reason when source is not such a file or cannot be read, when what it
// expands to is not the length its header gives (cut short or damaged), or the destination
// cannot be written.
bool expandFile(const std::string &source, const std::string &destination, std::string *error);

// The expanded size from an SZDD header; -1 when the file is not one.
long long expandedSize(const std::string &source);

} // namespace orvel::setup
