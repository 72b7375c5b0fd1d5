// File handles over POSIX descriptors: the operations the libraries name (open, create, read,
// write, absolute and relative seek, size, close). A handle is a plain int descriptor so that it
// crosses C exports unchanged; FileHandle owns one where C++ code opens a file itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvel {

constexpr int kInvalidFile = -1;

enum class OpenMode { Read, Write, ReadWrite };

// Opens an existing file; kInvalidFile on failure (errno says why).
int fileOpen(const std::string &path, OpenMode mode);
// Creates (or truncates) a file for reading and writing; kInvalidFile on failure.
int fileCreate(const std::string &path);
// Reads up to count bytes, retrying short reads until end of file; -1 on error.
long fileRead(int fd, void *buffer, std::size_t count);
// Writes count bytes, retrying partial writes; returns bytes written (short on a full disk), -1 on error.
long fileWrite(int fd, const void *buffer, std::size_t count);
// Seeks to an absolute position; returns the new position or -1.
long long fileSeek(int fd, long long offset);
// Seeks relative to the current position; returns the new position or -1.
long long fileSeekRelative(int fd, long long offset);
// Current position, or -1.
long long fileTell(int fd);
// Size of the open file, or -1.
long long fileSize(int fd);
// Truncates or extends the file to length bytes; false on failure.
bool fileTruncate(int fd, long long length);
void fileClose(int fd);

// Owns a descriptor and closes it when it goes out of scope.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    FileHandle(FileHandle &&other) noexcept : fd_(other.release()) {}
    FileHandle &operator=(FileHandle &&other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~FileHandle() { reset(); }

    static FileHandle open(const std::string &path, OpenMode mode) { return FileHandle(fileOpen(path, mode)); }
    static FileHandle create(const std::string &path) { return FileHandle(fileCreate(path)); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    int release() {
        int fd = fd_;
        fd_ = kInvalidFile;
        return fd;
    }
    void reset(int fd = kInvalidFile) {
        if (fd_ >= 0) fileClose(fd_);
        fd_ = fd;
    }

private:
    int fd_ = kInvalidFile;
};

} // namespace orvel
