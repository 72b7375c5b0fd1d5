/*
 * Wraps the POSIX file calls so that callers see one failure value and no interrupted calls. Open,
 * read, write and truncate are repeated on EINTR, and reads and writes loop until the whole count
 * is done or no more can be had. The functions keep no state of their own; the position they share
 * is the one the kernel holds for the descriptor.
 */
#include "file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel {

int fileOpen(const std::string &path, OpenMode mode) {
    // Close-on-exec keeps the descriptor from leaking into programs this process starts.
    int flags = O_CLOEXEC;
    switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::Write: flags |= O_WRONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? kInvalidFile : fd;
}

int fileCreate(const std::string &path) {
    int fd;
    do {
        // The process's umask takes bits away from 0666.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? kInvalidFile : fd;
}

long fileRead(int fd, void *buffer, std::size_t count) {
    auto *p = static_cast<char *>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes already read have moved the file position, so they are reported instead of the
            // error; -1 means that nothing was read.
            return done > 0 ? static_cast<long>(done) : -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long fileWrite(int fd, const void *buffer, std::size_t count) {
    auto *p = static_cast<const char *>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full disk after some bytes is a short write, which callers report as such.
            return done > 0 ? static_cast<long>(done) : -1;
        }
        // Ends the loop when no progress is made, which would otherwise repeat forever.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long long fileSeek(int fd, long long offset) {
    if (offset < 0) return -1;
    off_t r = ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
    return r < 0 ? -1 : static_cast<long long>(r);
}

long long fileSeekRelative(int fd, long long offset) {
    off_t r = ::lseek(fd, static_cast<off_t>(offset), SEEK_CUR);
    return r < 0 ? -1 : static_cast<long long>(r);
}

long long fileTell(int fd) {
    // Seeking by zero from the current position reports it without moving it.
    off_t r = ::lseek(fd, 0, SEEK_CUR);
    return r < 0 ? -1 : static_cast<long long>(r);
}

long long fileSize(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

bool fileTruncate(int fd, long long length) {
    int r;
    do {
        // The file position stays where it was, even if that is now past the end.
        r = ::ftruncate(fd, static_cast<off_t>(length));
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

void fileClose(int fd) {
    // Not repeated on EINTR: on Linux the descriptor is already released then, and its number may
    // belong to another file.
    if (fd >= 0) ::close(fd);
}

} // namespace orvel
