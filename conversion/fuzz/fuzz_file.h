// The fuzzers hand the library a real descriptor: the input bytes in an in-memory file.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "smpconv.h"

namespace fuzz {

class MemoryFile {
public:
    MemoryFile(const uint8_t *data, std::size_t size) : fd_(::memfd_create("fuzz", MFD_CLOEXEC)) {
        if (fd_ < 0) std::abort();
        if (size && ::write(fd_, data, size) != static_cast<ssize_t>(size)) std::abort();
        ::lseek(fd_, 0, SEEK_SET);
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// A reader that says success must have described something the engine can convert.
inline void checkFilled(const SAMPLEFILEINFO &info) {
    bool sane = (info.wChannels == 1 || info.wChannels == 2) && (info.wBitsPerSample == 8 || info.wBitsPerSample == 16) &&
                info.wFileType < SMP_TYPE_COUNT && info.wDataFormat < SMP_FMT_COUNT;
    if (!sane) std::abort();
}

} // namespace fuzz
