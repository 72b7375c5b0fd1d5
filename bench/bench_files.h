// What every benchmark shares: a folder of its own for its files (and its settings), and the
// plain-copy baseline its ratios are measured against.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvel::bench {

// $TMPDIR (else /var/tmp)/orvel_<name>_bench_<pid>, made, and the settings folder pointed at it.
inline std::filesystem::path benchFolder(const char *name) {
    const char *t = std::getenv("TMPDIR");
    std::filesystem::path dir = std::filesystem::path(t && *t ? t : "/var/tmp") /
                                ("orvel_" + std::string(name) + "_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("ORVEL_WINDIR", dir.c_str(), 1);
    return dir;
}

// Seconds for read() and write() of bytes of from into a new file to, in 32768-byte blocks (the
// editor's block size); to is removed afterwards.
inline double plainCopySeconds(const std::string &from, const std::string &to, long long bytes) {
    std::vector<char> buf(32768);
    int in = ::open(from.c_str(), O_RDONLY), out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto t0 = std::chrono::steady_clock::now();
    ssize_t n;
    for (long long left = bytes; left > 0 && (n = ::read(in, buf.data(), buf.size())) > 0; left -= n)
        if (::write(out, buf.data(), static_cast<std::size_t>(n)) != n)
            break;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ::close(in);
    ::close(out);
    std::filesystem::remove(to);
    return seconds;
}

} // namespace orvel::bench
