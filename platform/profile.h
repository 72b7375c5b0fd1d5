// Private profile files (INI) with the semantics programs of this system expect: section and key
// names compare without regard to case, a missing file, section or key gives the default, and a
// write creates the file, section or key as needed while keeping every other line (comments,
// blank lines, order) as it was. A file name without a directory lives in the "Windows
// directory": $ORVEL_WINDIR, else $XDG_CONFIG_HOME/orvel, else ~/.config/orvel. File names
// compare without regard to case as well: a section the named file lacks is read from a file of
// the same name in another case, and a write carries such a section over into the named file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvel {

// The directory that stands for the Windows directory (no trailing slash).
std::string windowsDirectory();

// The full path of a profile file: as given when it names a directory, else in windowsDirectory().
std::string profilePath(const std::string &fileName);

// The value of key in section, with surrounding blanks and one pair of enclosing quotes removed;
// defaultValue when the file, section or key is missing. At most maxLength characters are kept.
std::string getPrivateProfileString(const std::string &section, const std::string &key,
                                    const std::string &defaultValue, const std::string &fileName,
                                    std::size_t maxLength = 4095);

// The leading decimal integer of the value (an optional sign, then digits; 0 when there are none);
// defaultValue when the key is missing. A number beyond a long's range gives that range's end.
long getPrivateProfileInt(const std::string &section, const std::string &key, long defaultValue,
                          const std::string &fileName);

// The names of the keys of a section, in file order (empty when the section is missing).
std::vector<std::string> getPrivateProfileKeys(const std::string &section, const std::string &fileName);

// Sets key to value. No value deletes the key; no key deletes the whole section. Creates the
// directory and file when needed. The file is replaced atomically, so a failed write (a full disk)
// leaves the old file as it was. Returns false when the file cannot be written.
bool writePrivateProfileString(const std::string &section, const std::optional<std::string> &key,
                               const std::optional<std::string> &value, const std::string &fileName);

} // namespace orvel
