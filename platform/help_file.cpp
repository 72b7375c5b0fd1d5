/*
 * Turns the name of a help file into the path of its HTML page by text and path work alone,
 * without looking at the disk.
 */
#include "help_file.h"

#include <cctype>
#include <filesystem>

namespace orvel {

std::string helpDocumentPath(const std::string &helpFile) {
    std::string path = helpFile;
    for (char &c : path)
        if (c == '\\') c = '/';
    // The backslashes had to go first, because on Linux only the slash separates folders.
    const std::filesystem::path p(path);
    std::string stem = p.stem().string();
    for (char &c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (p.parent_path() / "help" / (stem + ".html")).string();
}

} // namespace orvel
