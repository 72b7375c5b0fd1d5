// Replacing a file that belongs to the user. The new content is written to a temporary file in
// the target's own folder, flushed to disk and only then renamed over the target, so a failure,
// a cancel, a full disk or a kill at any moment leaves the old file byte for byte as it was.
// Used by Save, orvelconv's destination, the settings files and the installer.
#pragma once

#include <string>

namespace orvel {

class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;
    ReplacementFile(ReplacementFile &&other) noexcept;
    ReplacementFile &operator=(ReplacementFile &&other) noexcept;
    // An uncommitted replacement removes its temporary file: the target is untouched.
    ~ReplacementFile();

    // What a target that is a symbolic link means: Follow replaces the file it names and keeps the
    // link (a user's Save); Replace puts the new file in the link's place and never touches what
    // it names (the installer, which must write nothing outside its folder).
    enum class Links { Follow, Replace };

    // Creates the temporary file (mode 0600 until commit) beside target. Fails with errno EISDIR,
    // ENODEV (device, FIFO, socket) when the target exists and is not a regular file (or, with
    // Replace, a link), or with the errno of the folder (EACCES, EROFS, ENOENT ...). Check valid().
    static ReplacementFile begin(const std::string &target, Links links = Links::Follow);

    bool valid() const { return fd_ >= 0; }
    // errno of the failed step; 0 while all went well.
    int error() const { return error_; }
    // The descriptor to write the new content to (read and write, positioned at 0).
    int fd() const { return fd_; }
    // The temporary's name; empty while the content is an unnamed file of the folder (until commit).
    const std::string &temporaryPath() const { return tempPath_; }
    // A path through which a library that writes by name can write the content.
    std::string writablePath() const;
    // The file that commit() replaces (the target with links resolved, when they are followed).
    const std::string &targetPath() const { return target_; }

    // Gives the content the replaced file's permissions (and owner where allowed; a new file gets
    // 0666 less the umask) and renames it over the target. When it replaces a file, the content
    // is flushed to disk first and the folder after; a new file, like cp's, does not wait.
    // Returns true on success; on failure the temporary file is removed, error() tells why and
    // the target is as it was.
    bool commit();
    // Removes the temporary file without touching the target.
    void abandon();

private:
    bool nameUnnamedFile();

    int fd_ = -1;
    int error_ = 0;
    std::string tempPath_;
    std::string target_;
    bool followLinks_ = true;
};

// errno-style check made before any work starts: 0 when target is absent or a regular file
// (links followed), else EISDIR or ENODEV.
int checkReplaceableTarget(const std::string &target);

} // namespace orvel
