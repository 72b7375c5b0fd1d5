// Where the working files live and how they are made: the folder choice, the private per-user
// folder inside a shared one, exclusive creation that never follows a link, the lock each running
// editor holds, the small description beside each data file, and finding what a dead editor left.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/endian.h"
#include "store_internal.h"

namespace orvel::support {
namespace {

constexpr const char *kInfoSuffix = ".INF";
constexpr const char *kLockPrefix = "ORVEL-";
constexpr const char *kLockSuffix = ".LCK";

// Exactly one slash at the end, so that the same folder always has the same name.
std::string withSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!dir.empty() && dir != "/") dir += '/';
    return dir;
}

int openNoFollow(const std::string &path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A folder other users can write to (a shared /tmp, a group folder) or that is not ours.
bool isShared(const struct stat &st) { return st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Our private folder inside a shared one: made 0700 when missing; one that exists must be a
// real directory (not a link) owned by us, and is made private again if its mode was widened.
std::string privateFolder(const std::string &shared) {
    std::string dir = shared + "orvel-" + std::to_string(::geteuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    int fd = openNoFollow(dir, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return {};
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
              ((st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    return ok ? withSlash(dir) : std::string();
}

// The folder the working files go to for one candidate, or "" when it cannot hold them: the
// names must fit the record's fields and a file must be creatable there.
std::string usableFolder(const std::string &candidate) {
    if (candidate.empty()) return {};
    std::string dir = withSlash(candidate);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    if (isShared(st)) dir = privateFolder(dir);
    if (dir.empty() || dir.size() + 16 >= ORVEL_FILE_NAME_SIZE) return {};
    std::string probe = dir + "ORVEL-probe-XXXXXX";
    int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return {};
    ::close(fd);
    ::unlink(probe.c_str());
    return dir;
}

std::string folderOf(const std::string &path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseOf(const std::string &path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWith(const std::string &s, const char *suffix) {
    std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The lock of this process in one folder: the file is locked before it gets its final name, so
// a lock file that anyone can see named is always locked while its editor runs.
struct Session {
    int fd = -1;
    std::string name;
};

std::mutex sessionMutex;
std::map<std::string, Session> &sessions() {
    static std::map<std::string, Session> map;
    return map;
}

// What was last written into each description, so that unchanged ones are not rewritten.
std::map<std::string, std::string> &writtenInfo() {
    static std::map<std::string, std::string> map;
    return map;
}

// Documents whose words changed since their editor last stated them (ORVELNOTEDOCUMENT).
std::set<const SampleDocument *> &changedSinceNote() {
    static std::set<const SampleDocument *> set;
    return set;
}

constexpr const char *kSavedLine = "saved=1\n";

std::string sessionIn(const std::string &dir) {
    std::lock_guard lock(sessionMutex);
    Session &s = sessions()[dir];
    if (s.fd >= 0) return s.name;
    std::string temp = dir + ".ORVEL-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return {};
    std::string name = kLockPrefix + temp.substr(temp.size() - 6) + kLockSuffix;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(temp.c_str(), (dir + name).c_str()) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return {};
    }
    s.fd = fd;
    s.name = name;
    return name;
}

// Whether the editor that holds the named lock in dir has ended. A lock we cannot inspect
// counts as alive: nothing of a running editor may be touched.
bool ownerGone(const std::string &dir, const std::string &owner) {
    if (owner.empty() || owner.find('/') != std::string::npos || owner.rfind(kLockPrefix, 0) != 0 ||
        !endsWith(owner, kLockSuffix))
        return false;
    {
        std::lock_guard lock(sessionMutex);
        auto it = sessions().find(dir);
        if (it != sessions().end() && it->second.name == owner) return false;
    }
    int fd = openNoFollow(dir + owner, O_RDONLY);
    if (fd < 0) return errno == ENOENT;
    bool gone = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return gone;
}

std::map<std::string, std::string> parseInfo(const std::string &path) {
    std::map<std::string, std::string> fields;
    int fd = openNoFollow(path, O_RDONLY);
    if (fd < 0) return fields;
    char buf[4096];
    long n = fileRead(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return fields;
    std::istringstream in(std::string(buf, static_cast<std::size_t>(n)));
    std::string line;
    while (std::getline(in, line)) {
        std::size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

uint32_t number(const std::map<std::string, std::string> &fields, const char *key) {
    auto it = fields.find(key);
    return it == fields.end() ? 0 : static_cast<uint32_t>(std::strtoul(it->second.c_str(), nullptr, 10));
}

// Writes a small file of ours under a temporary name and renames it into place.
bool replaceSmallFile(const std::string &path, const std::string &content) {
    std::string temp = path + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fileWrite(fd, content.data(), content.size()) == static_cast<long>(content.size());
    ::close(fd);
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

// The names in dir that begin with prefix and end with suffix, in name order.
std::vector<std::string> namesIn(const std::string &dir, const char *prefix, const char *suffix) {
    std::vector<std::string> names;
    DIR *d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent *e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.rfind(prefix, 0) == 0 && endsWith(name, suffix)) names.push_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The lock files in dir, of running and dead editors alike.
std::vector<std::string> lockFiles(const std::string &dir) { return namesIn(dir, kLockPrefix, kLockSuffix); }

// The dead editor's lock goes once none of its files remain.
void removeLockIfUnused(const std::string &dir, const std::string &owner) {
    if (!ownerGone(dir, owner)) return;
    for (const auto &info : listInfoFiles(dir))
        if (parseInfo(dir + info)["owner"] == owner) return;
    ::unlink((dir + owner).c_str());
}

} // namespace

std::string chooseTmpDirFrom(const std::string &configured) {
    // Never the program's folder: it can be shared by users or read-only.
    const char *env = std::getenv("TMPDIR");
    for (const std::string &candidate : {configured, std::string(env ? env : ""), std::string("/var/tmp/")})
        if (std::string dir = usableFolder(candidate); !dir.empty()) return dir;
    return {};
}

int createWorkingFile(const std::string &path) { return openNoFollow(path, O_RDWR | O_CREAT | O_EXCL, 0600); }

FileHandle openWorkingFile(const std::string &path, OpenMode mode) {
    int flags = mode == OpenMode::Read ? O_RDONLY : mode == OpenMode::Write ? O_WRONLY : O_RDWR;
    return FileHandle(std::max(openNoFollow(path, flags), kInvalidFile));
}

bool emptyWorkingFile(const std::string &path) {
    int fd = openNoFollow(path, O_WRONLY);
    if (fd < 0 && errno == ENOENT) fd = createWorkingFile(path);
    if (fd < 0) return false;
    struct stat st {};
    // Only a regular file of ours is emptied, never what a link or a device stands for.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0;
    ::close(fd);
    return ok;
}

std::string infoFileName(const std::string &dataFileName) {
    if (!endsWith(dataFileName, ".TMP")) return {};
    return dataFileName.substr(0, dataFileName.size() - 4) + kInfoSuffix;
}

std::vector<std::string> listInfoFiles(const std::string &dir) { return namesIn(dir, "ORVEL", kInfoSuffix); }

void writeWorkInfo(const SampleDocument *doc, bool note) {
    std::string path = infoFileName(doc->dataFileName);
    if (path.empty()) return;
    std::string owner = sessionIn(folderOf(path));
    std::lock_guard lock(sessionMutex);
    if (note) changedSinceNote().erase(doc);
    // Saved: the sound's file holds what the working file holds, so a crash loses nothing of it.
    // The store's own rewrite at the end of an edit comes before the editor marks the sound
    // modified, so only a statement of the editor's, with no change since, can say so.
    const bool saved = doc->modified == 0 && changedSinceNote().count(doc) == 0;
    std::ostringstream out;
    out << "owner=" << owner << "\nrate=" << doc->rate << "\nchannels=" << doc->channels
        << "\nbits=" << doc->bitsPerSample << "\nwords=" << doc->sampleWords << "\nname=" << doc->sourceFileRef.pathName
        << "\n" << (saved ? kSavedLine : "");
    std::string &last = writtenInfo()[path];
    if (last == out.str()) return;
    if (replaceSmallFile(path, out.str())) last = out.str();
}

void workChanged(const SampleDocument *doc) {
    if (!doc) return;
    bool claimedSaved;
    {
        std::lock_guard lock(sessionMutex);
        if (!changedSinceNote().insert(doc).second) return;
        auto it = writtenInfo().find(infoFileName(doc->dataFileName));
        claimedSaved = it != writtenInfo().end() && it->second.find(kSavedLine) != std::string::npos;
    }
    // At once, not at the end of the edit: a crash in between must not take the change for saved.
    if (claimedSaved) writeWorkInfo(doc);
}

void deleteWorkingFiles(const SampleDocument *doc) {
    peaksForget(doc);
    std::string info = infoFileName(doc->dataFileName);
    if (doc->dataFileName[0]) ::unlink(doc->dataFileName);
    if (doc->undoFileName[0]) ::unlink(doc->undoFileName);
    std::lock_guard lock(sessionMutex);
    changedSinceNote().erase(doc);
    if (!info.empty()) {
        ::unlink(info.c_str());
        writtenInfo().erase(info);
    }
}

std::string undoNameFor(const std::string &dataFileName) {
    std::string base = baseOf(dataFileName);
    if (base.rfind("ORVEL", 0) != 0 || !endsWith(base, ".TMP")) return {};
    return folderOf(dataFileName) + "OUNDO" + base.substr(5);
}

std::vector<Leftover> findLeftovers(const std::string &dir) {
    std::vector<Leftover> found;
    if (dir.empty()) return found;
    sessionIn(dir); // our own lock first, so that nothing we make from now on looks abandoned
    std::vector<std::string> owners;
    for (const auto &name : listInfoFiles(dir)) {
        auto fields = parseInfo(dir + name);
        std::string owner = fields["owner"];
        if (!ownerGone(dir, owner)) continue;
        Leftover l;
        l.dataFileName = dir + name.substr(0, name.size() - 4) + ".TMP";
        struct stat st {};
        if (::lstat(l.dataFileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            // Nothing left to recover: the description alone goes.
            ::unlink((dir + name).c_str());
            owners.push_back(owner);
            continue;
        }
        l.name = fields["name"];
        l.rate = number(fields, "rate");
        l.channels = number(fields, "channels") == 2 ? 2 : 1;
        l.bitsPerSample = number(fields, "bits") == 8 ? 8 : 16;
        // What the description says, but never more than the file holds.
        uint64_t held = static_cast<uint64_t>(st.st_size) / 2;
        uint64_t words = std::min<uint64_t>(number(fields, "words"), held);
        l.sampleWords = static_cast<uint32_t>(words - words % l.channels);
        if (l.sampleWords == 0 || fields["saved"] == "1") {
            // An empty window, or a sound its file holds as it was: what a clean end deletes.
            ::unlink(l.dataFileName.c_str());
            forgetLeftover(l.dataFileName, {});
            owners.push_back(owner);
            continue;
        }
        found.push_back(l);
    }
    for (const auto &owner : owners) removeLockIfUnused(dir, owner);
    // Locks of dead editors that had no sound open.
    for (const auto &lock : lockFiles(dir)) removeLockIfUnused(dir, lock);
    return found;
}

// Checks again that the files' editor is gone, and returns its lock name ("" when it runs).
std::string deadOwnerOf(const std::string &dataFileName) {
    std::string info = infoFileName(dataFileName);
    if (info.empty()) return {};
    std::string owner = parseInfo(info)["owner"];
    return ownerGone(folderOf(info), owner) ? owner : std::string();
}

void forgetLeftover(const std::string &dataFileName, const std::string &owner) {
    std::string info = infoFileName(dataFileName);
    ::unlink(undoNameFor(dataFileName).c_str());
    ::unlink(info.c_str());
    removeLockIfUnused(folderOf(info), owner);
}

bool otherEditorRuns(const std::string &dir) {
    const std::string own = sessionIn(dir);
    auto locks = lockFiles(dir);
    return std::any_of(locks.begin(), locks.end(),
                       [&](const std::string &lock) { return lock != own && !ownerGone(dir, lock); });
}

} // namespace orvel::support

using namespace orvel;
using namespace orvel::support;

namespace {

int16_t copyOut(const std::string &value, char *out, uint16_t size) {
    if (value.empty() || !out || value.size() + 1 > size) return -1;
    std::memcpy(out, value.c_str(), value.size() + 1);
    return 0;
}

bool isClipPath(const char *path) { return path && endsWith(path, "/ORVELCUT.TMP"); }


// After words were written behind the cache's back: it is reloaded where it was.
void reloadCache(SampleDocument *doc, int fd) {
    if (doc->cacheEnd >= doc->cacheStart) loadCache(doc, fd, doc->cacheStart);
}

} // namespace

extern "C" {

ORVEL_EXPORT int16_t ORVELTMPDIR(const char *tmpDirSetting, char *dir, uint16_t size) {
    return copyOut(chooseTmpDirFrom(tmpDirSetting ? tmpDirSetting : ""), dir, size);
}

ORVEL_EXPORT int16_t ORVELCLIPFILENAME(const char *tmpDirSetting, char *path, uint16_t size) {
    std::string dir = chooseTmpDirFrom(tmpDirSetting ? tmpDirSetting : "");
    return copyOut(dir.empty() ? dir : dir + "ORVELCUT.TMP", path, size);
}

ORVEL_EXPORT int32_t ORVELREADWORDS(SampleDocument *doc, int32_t word, int32_t count, int16_t *words) {
    if (!doc || word < 0 || count < 0 || (count > 0 && !words)) return kErrRange;
    FileHandle fd = openData(doc);
    if (!fd) return ORVEL_ERR_DATA_OPEN;
    if (!writeBackCache(doc, fd.get())) return ORVEL_ERR_DATA_WRITE;
    long long want = std::min<long long>(count, std::max<long long>(0, static_cast<long long>(doc->sampleWords) - word));
    // Straight into the caller's words; only a big-endian host turns them around afterwards.
    auto *bytes = reinterpret_cast<uint8_t *>(words);
    long long done = 0;
    while (done < 2 * want) {
        ssize_t n = ::pread(fd.get(), bytes + done, static_cast<std::size_t>(2 * want - done), 2LL * word + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    if constexpr (std::endian::native != std::endian::little)
        for (long long i = 0; i < done / 2; ++i) words[i] = static_cast<int16_t>(getLE16(bytes + 2 * i));
    return static_cast<int32_t>(done / 2);
}

ORVEL_EXPORT int16_t ORVELWRITEWORDS(SampleDocument *doc, int32_t word, int32_t count, const int16_t *words) {
    if (!doc || word < 0 || count < 0 || (count > 0 && !words)) return kErrRange;
    FileHandle fd = openData(doc);
    if (!fd) return ORVEL_ERR_DATA_OPEN;
    if (!writeBackCache(doc, fd.get())) return ORVEL_ERR_DATA_WRITE;
    std::vector<uint8_t> bytes(2 * static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) putLE16(&bytes[2 * static_cast<std::size_t>(i)], static_cast<uint16_t>(words[i]));
    bool ok = writeAt(fd.get(), 2LL * word, bytes.data(), bytes.size());
    if (ok) peaksWritten(doc, 2LL * word, bytes.data(), static_cast<long long>(bytes.size()));
    else peaksChanged(doc, word, static_cast<long long>(word) + count);
    reloadCache(doc, fd.get());
    return ok ? ORVEL_OK : ORVEL_ERR_DATA_WRITE;
}

ORVEL_EXPORT int16_t ORVELCOPYFROMFILE(SampleDocument *doc, const char *path, int64_t offset, int32_t word, int32_t count,
                                       ProgressCallback callback) {
    if (!doc || !path || offset < 0 || word < 0 || count < 0) return kErrRange;
    FileHandle in = openWorkingFile(path, OpenMode::Read);
    if (!in) return ORVEL_ERR_CLIP_OPEN;
    FileHandle out = openData(doc);
    if (!out) return ORVEL_ERR_DATA_OPEN;
    if (!writeBackCache(doc, out.get())) return ORVEL_ERR_DATA_WRITE;
    Progress progress{callback};
    long long bytes = 2LL * count, from = offset, to = 2LL * word;
    int16_t result = progress.start(static_cast<int32_t>(bytes / doc->cacheSize)) ? ORVEL_OK : ORVEL_CANCELLED;
    if (result == ORVEL_OK) peaksChanged(doc, word, static_cast<long long>(word) + count);
    while (result == ORVEL_OK && bytes > 0) {
        long long chunk = std::min<long long>(doc->cacheSize, bytes);
        if (!progress.block(static_cast<int32_t>(bytes))) result = ORVEL_CANCELLED;
        else if (!readAt(in.get(), from, doc->cacheBuffer, static_cast<std::size_t>(chunk))) result = ORVEL_ERR_CLIP_READ;
        else if (!writeAt(out.get(), to, doc->cacheBuffer, static_cast<std::size_t>(chunk))) result = ORVEL_ERR_DATA_WRITE;
        else peaksWritten(doc, to, doc->cacheBuffer, chunk);
        from += chunk;
        to += chunk;
        bytes -= chunk;
    }
    out.reset();
    refillCache(doc);
    return result;
}

ORVEL_EXPORT int16_t ORVELCOPYTOFILE(SampleDocument *doc, int32_t word, int32_t count, int fd, ProgressCallback callback) {
    if (!doc || word < 0 || count < 0 || static_cast<long long>(word) + count > doc->sampleWords) return kErrRange;
    FileHandle in = openData(doc);
    if (!in) return ORVEL_ERR_DATA_OPEN;
    if (!writeBackCache(doc, in.get())) return ORVEL_ERR_DATA_WRITE;
    Progress progress{callback};
    long long bytes = 2LL * count, from = 2LL * word;
    int16_t result = progress.start(static_cast<int32_t>(bytes / doc->cacheSize)) ? ORVEL_OK : ORVEL_CANCELLED;
    while (result == ORVEL_OK && bytes > 0) {
        long long chunk = std::min<long long>(doc->cacheSize, bytes);
        if (!progress.block(static_cast<int32_t>(bytes))) result = ORVEL_CANCELLED;
        else if (!readAt(in.get(), from, doc->cacheBuffer, static_cast<std::size_t>(chunk))) result = ORVEL_ERR_DATA_READ;
        else if (storeWrite(fd, doc->cacheBuffer, static_cast<std::size_t>(chunk)) != chunk) result = ORVEL_ERR_CLIP_WRITE;
        from += chunk;
        bytes -= chunk;
    }
    in.reset();
    refillCache(doc);
    return result;
}

ORVEL_EXPORT int16_t ORVELWITHDATAFILE(SampleDocument *doc, int16_t writable, OrvelFileProc proc, void *param) {
    if (!doc || !proc) return kErrRange;
    FlushSampleCache(doc);
    if (doc->cacheDirty) return ORVEL_ERR_DATA_WRITE;
    FileHandle fd = openWorkingFile(doc->dataFileName, writable ? OpenMode::ReadWrite : OpenMode::Read);
    if (!fd) return ORVEL_ERR_DATA_OPEN;
    if (writable) peaksLend(doc, true);
    int16_t result = proc(fd.get(), param);
    if (writable) peaksLend(doc, false);
    fd.reset();
    // Whatever proc wrote is not in the cache.
    refillCache(doc);
    return result;
}

ORVEL_EXPORT void ORVELNOTEDOCUMENT(SampleDocument *doc) {
    if (doc) writeWorkInfo(doc, true);
}

ORVEL_EXPORT void ORVELDELETEWORKFILES(SampleDocument *doc) {
    if (doc) deleteWorkingFiles(doc);
}

ORVEL_EXPORT int16_t ORVELREADCLIPFILE(const char *path, SampleDocument *header, OrvelFileProc proc, void *param) {
    if (!isClipPath(path) || !header) return ORVEL_ERR_CLIP_OPEN;
    FileHandle fd = openWorkingFile(path, OpenMode::Read);
    if (!fd) return ORVEL_ERR_CLIP_OPEN;
    uint8_t image[ORVEL_CLIP_HEADER_SIZE];
    if (fileRead(fd.get(), image, sizeof image) != static_cast<long>(sizeof image)) return ORVEL_ERR_CLIP_READ;
    *header = SampleDocument{};
    orvelClipHeaderRead(image, header);
    if (!proc) return ORVEL_OK;
    return proc(fd.get(), param);
}

ORVEL_EXPORT int16_t ORVELWRITECLIPFILE(const char *path, const SampleDocument *header, OrvelFileProc proc, void *param) {
    if (!isClipPath(path) || !header) return ORVEL_ERR_CLIP_WRITE;
    // Written beside the old clip and put in its place when complete, so a full disk keeps it.
    std::string temp = std::string(path) + ".XXXXXX";
    int raw = ::mkostemp(temp.data(), O_CLOEXEC);
    if (raw < 0) return ORVEL_ERR_CLIP_WRITE;
    FileHandle fd(raw);
    uint8_t image[ORVEL_CLIP_HEADER_SIZE];
    orvelClipHeaderWrite(header, image);
    int16_t result = ORVEL_OK;
    if (storeWrite(fd.get(), image, sizeof image) != static_cast<long>(sizeof image)) result = ORVEL_ERR_CLIP_WRITE;
    if (result == ORVEL_OK && proc) result = proc(fd.get(), param);
    fd.reset();
    if (result == ORVEL_OK && ::rename(temp.c_str(), path) != 0) result = ORVEL_ERR_CLIP_WRITE;
    if (result != ORVEL_OK) ::unlink(temp.c_str());
    return result;
}

ORVEL_EXPORT int16_t ORVELEMPTYCLIPFILE(const char *path) {
    return isClipPath(path) && emptyWorkingFile(path) ? ORVEL_OK : ORVEL_ERR_CLIP_WRITE;
}

ORVEL_EXPORT int16_t ORVELDELETECLIPFILE(const char *path) {
    if (!isClipPath(path)) return ORVEL_ERR_CLIP_OPEN;
    return ::unlink(path) == 0 || errno == ENOENT ? ORVEL_OK : ORVEL_ERR_CLIP_OPEN;
}

ORVEL_EXPORT int16_t ORVELCLAIMCLIPFILE(const char *path) {
    if (!isClipPath(path)) return ORVEL_ERR_CLIP_WRITE;
    // The lock first: an editor that starts at the same moment then sees this one running.
    if (otherEditorRuns(folderOf(path))) return 0;
    return emptyWorkingFile(path) ? 1 : ORVEL_ERR_CLIP_WRITE;
}

ORVEL_EXPORT int16_t ORVELRELEASECLIPFILE(const char *path) {
    if (!isClipPath(path)) return ORVEL_ERR_CLIP_OPEN;
    if (otherEditorRuns(folderOf(path))) return 0;
    return ::unlink(path) == 0 || errno == ENOENT ? 1 : ORVEL_ERR_CLIP_OPEN;
}

ORVEL_EXPORT int16_t ORVELFINDLEFTOVERS(const char *tmpDirSetting, OrvelLeftover *list, int16_t max) {
    std::vector<Leftover> found = findLeftovers(chooseTmpDirFrom(tmpDirSetting ? tmpDirSetting : ""));
    for (std::size_t i = 0; list && i < found.size() && i < static_cast<std::size_t>(std::max<int16_t>(max, 0)); ++i) {
        OrvelLeftover &out = list[i];
        out = OrvelLeftover{};
        std::snprintf(out.dataFileName, sizeof out.dataFileName, "%s", found[i].dataFileName.c_str());
        std::snprintf(out.name, sizeof out.name, "%s", found[i].name.c_str());
        out.rate = found[i].rate;
        out.channels = found[i].channels;
        out.bitsPerSample = found[i].bitsPerSample;
        out.sampleWords = found[i].sampleWords;
    }
    return static_cast<int16_t>(std::min<std::size_t>(found.size(), 32767));
}

ORVEL_EXPORT int16_t ORVELRECOVERLEFTOVER(const OrvelLeftover *item, SampleDocument *doc) {
    if (!item || !doc) return -1;
    std::string owner = deadOwnerOf(item->dataFileName);
    if (owner.empty() || folderOf(item->dataFileName) != folderOf(doc->dataFileName)) return -1;
    FlushSampleCache(doc);
    // The words stay where they are: the dead editor's data file becomes this document's.
    if (::rename(item->dataFileName, doc->dataFileName) != 0) return -1;
    forgetLeftover(item->dataFileName, owner);
    peaksReset(doc);
    doc->rate = item->rate;
    doc->channels = item->channels == 2 ? 2 : 1;
    doc->bitsPerSample = item->bitsPerSample;
    doc->storedBits = 16;
    doc->sampleWords = item->sampleWords - item->sampleWords % doc->channels;
    doc->frames = doc->sampleWords / doc->channels;
    std::snprintf(doc->sourceFileRef.pathName, sizeof doc->sourceFileRef.pathName, "%s", item->name);
    doc->cacheDirty = 0;
    emptyUndoJournal(doc);
    refillCache(doc);
    return 0;
}

ORVEL_EXPORT int16_t ORVELDISCARDLEFTOVER(const OrvelLeftover *item) {
    if (!item) return -1;
    std::string owner = deadOwnerOf(item->dataFileName);
    if (owner.empty()) return -1;
    ::unlink(item->dataFileName);
    forgetLeftover(item->dataFileName, owner);
    return 0;
}

} // extern "C"
