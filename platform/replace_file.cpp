#include "replace_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orvel {
namespace {

// The file a path names, with symbolic links resolved as far as they lead; a dangling link
// resolves to the path it points at, which is then created.
std::string resolveTarget(const std::string &target) {
    std::error_code ec;
    std::filesystem::path p(target);
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(p, ec); ++hops) {
        std::filesystem::path next = std::filesystem::read_symlink(p, ec);
        if (ec) break;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p.lexically_normal().string();
}

std::vector<char> patternFor(const std::filesystem::path &target) {
    std::filesystem::path folder = target.parent_path();
    std::string pattern = (folder.empty() ? std::string() : folder.string() + "/") + "." +
                          target.filename().string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return name;
}

int typeError(const struct stat &st) {
    if (S_ISREG(st.st_mode)) return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
}

void syncFolder(const std::string &path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

int checkReplaceableTarget(const std::string &target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return 0;
    return typeError(st);
}

ReplacementFile::ReplacementFile(ReplacementFile &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), tempPath_(std::move(other.tempPath_)),
      target_(std::move(other.target_)), followLinks_(other.followLinks_) {}

ReplacementFile &ReplacementFile::operator=(ReplacementFile &&other) noexcept {
    if (this != &other) {
        abandon();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        tempPath_ = std::move(other.tempPath_);
        target_ = std::move(other.target_);
        followLinks_ = other.followLinks_;
    }
    return *this;
}

ReplacementFile::~ReplacementFile() { abandon(); }

ReplacementFile ReplacementFile::begin(const std::string &target, Links links) {
    ReplacementFile r;
    r.followLinks_ = links == Links::Follow;
    r.target_ = r.followLinks_ ? resolveTarget(target) : target;
    struct stat st {};
    const int e = r.followLinks_ ? checkReplaceableTarget(r.target_)
                  : ::lstat(r.target_.c_str(), &st) != 0 || S_ISLNK(st.st_mode) ? 0
                                                                                : typeError(st);
    if (e) {
        r.error_ = e;
        return r;
    }
    std::filesystem::path t(r.target_);
    std::string folder = t.parent_path().empty() ? std::string(".") : t.parent_path().string();
    // An unnamed file gets a name only at commit, so a kill mid-write leaves nothing behind.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        r.fd_ = fd;
        return r;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        r.error_ = errno;
        return r;
    }
    // Where the file system has no unnamed files, a hidden name beside the target is used.
    std::vector<char> name = patternFor(t);
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        r.error_ = errno;
        return r;
    }
    r.fd_ = fd;
    r.tempPath_ = name.data();
    return r;
}

bool ReplacementFile::commit() {
    if (fd_ < 0) {
        if (!error_) error_ = EBADF;
        return false;
    }
    // A link that is replaced rather than followed lends nothing of its target to the new file.
    struct stat old {};
    bool replacing = (followLinks_ ? ::stat(target_.c_str(), &old) : ::lstat(target_.c_str(), &old)) == 0 &&
                     !S_ISLNK(old.st_mode);
    mode_t mode;
    if (replacing) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (replacing) {
        // Keeping the owner works only for root or the owner itself; failing to is no reason to stop.
        [[maybe_unused]] int kept = ::fchown(fd_, old.st_uid, old.st_gid);
    }
    // Only a replaced file waits for the disk, so that it is never lost for content still in
    // memory; a new file has nothing to lose and, as cp's, need not wait.
    if (::fchmod(fd_, mode) != 0 || (replacing && ::fsync(fd_) != 0)) {
        error_ = errno;
        abandon();
        return false;
    }
    if (tempPath_.empty() && !nameUnnamedFile()) {
        abandon();
        return false;
    }
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        error_ = errno;
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        return false;
    }
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        return false;
    }
    tempPath_.clear();
    if (replacing) syncFolder(target_);
    return true;
}

bool ReplacementFile::nameUnnamedFile() {
    // The complete content gets a hidden name beside the target, which the rename then moves.
    std::filesystem::path t(target_);
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::vector<char> name = patternFor(t);
        for (size_t i = name.size() - 7; i < name.size() - 1; ++i)
            name[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.data(), AT_SYMLINK_FOLLOW) == 0) {
            tempPath_ = name.data();
            return true;
        }
        if (errno != EEXIST) break;
    }
    error_ = errno;
    return false;
}

std::string ReplacementFile::writablePath() const {
    if (!tempPath_.empty() || fd_ < 0) return tempPath_;
    return "/proc/self/fd/" + std::to_string(fd_);
}

void ReplacementFile::abandon() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

} // namespace orvel
