// What the store, the undo journal and the modification engine share: the file layer (with the
// fault injection the tests use to play a full disk), the progress wrapper and the cache.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "orvellib.h"

namespace orvel::support {

// An argument out of range (a position past the end): reported as an unknown file error.
constexpr int16_t kErrRange = -7;

// ---- File layer ----

// Test hooks. writeBudget: the room left on the disk; writes that would grow a file past it come
// back short, while overwriting bytes a file already has still works, as on a real full disk.
// readBudget: reads come back short once that many bytes were read. Negative = unlimited.
struct IoFaults {
    long long writeBudget = -1;
    long long readBudget = -1;
};
IoFaults &ioFaults();

long storeRead(int fd, void *buffer, std::size_t count);
long storeWrite(int fd, const void *buffer, std::size_t count);
// Reads or writes exactly count bytes at offset; false when fewer moved.
bool readAt(int fd, long long offset, void *buffer, std::size_t count);
bool writeAt(int fd, long long offset, const void *buffer, std::size_t count);

// Reopens the document's data file for reading and writing.
FileHandle openData(const SampleDocument *doc);

// ---- Working files ----

// The folder of the working files: the configured TmpDir when usable, else $TMPDIR, else
// /var/tmp; inside a folder other users can write to, our private 0700 folder in it. Ends with a
// slash; "" when none can hold files.
std::string chooseTmpDirFrom(const std::string &configured);
// Creates a working file exclusively, mode 0600, never through a link; a descriptor or -1.
int createWorkingFile(const std::string &path);
// Opens an existing working file, never through a link.
FileHandle openWorkingFile(const std::string &path, OpenMode mode);
// Empties a working file (made when missing); false when it is not a regular file of ours.
bool emptyWorkingFile(const std::string &path);

// The description beside a data file ("ORVEL007.INF" for "ORVEL007.TMP"): the lock of the
// editor that owns it, the format, the length and the sound's file, so that a sound whose editor
// died can be recovered. Rewritten only when something in it changed.
std::string infoFileName(const std::string &dataFileName);
std::string undoNameFor(const std::string &dataFileName);
std::vector<std::string> listInfoFiles(const std::string &dir);
// note: the caller states the document as it now is (ORVELNOTEDOCUMENT); a sound it calls
// unmodified is described as saved until its words change again. The store's own rewrites after
// its operations never claim that by themselves.
void writeWorkInfo(const SampleDocument *doc, bool note = false);
// The document's words changed: a description that called it saved says so no longer.
void workChanged(const SampleDocument *doc);
// Deletes the document's data and undo files and its description.
void deleteWorkingFiles(const SampleDocument *doc);

// A sound left by an editor that is no longer running.
struct Leftover {
    std::string dataFileName;
    std::string name;
    uint32_t rate = 0;
    uint16_t channels = 1;
    uint16_t bitsPerSample = 16;
    uint32_t sampleWords = 0;
};
// The sounds of dead editors in dir; removes what they left that holds no sound, and the files of
// sounds that were saved and not changed since.
std::vector<Leftover> findLeftovers(const std::string &dir);
// The lock name of the dead editor that owns a data file, "" when its editor runs.
std::string deadOwnerOf(const std::string &dataFileName);
// Removes a dead editor's undo file and description of one sound, and its lock once unused.
void forgetLeftover(const std::string &dataFileName, const std::string &owner);
// Whether an editor other than this one that holds a lock in dir still runs.
bool otherEditorRuns(const std::string &dir);

// ---- Progress ----

// The caller's progress callback. Once an operation has started to change data that cannot be
// put back, it sets cancellable to false: the callback still sees every block, but a 0 it
// returns no longer stops the work halfway.
struct Progress {
    ProgressCallback callback = nullptr;
    bool cancellable = true;

    // False when the caller cancelled.
    bool start(int32_t blocks) const { return !callback || callback(ORVEL_PROGRESS_START, blocks) != 0 || !cancellable; }
    bool block(int32_t remaining) const { return !callback || callback(ORVEL_PROGRESS_BLOCK, remaining) != 0 || !cancellable; }
};

// ---- Cache ----

// Writes a dirty cache back through fd; false (and still dirty) when the write fell short.
bool writeBackCache(SampleDocument *doc, int fd);
// Loads the cache so that it holds byte offset (start rounded down to a stereo frame boundary),
// writing a dirty cache back first; false when the write-back failed (the cache is kept then).
bool loadCache(SampleDocument *doc, int fd, long long offset);
// After a bulk operation used the buffer: forget what it held and load it again at word 0.
void refillCache(SampleDocument *doc);

// ---- Moves inside the data file, in blocks of the document's buffer ----

// Moves length bytes from offset from down to offset to (to < from), first block first. Calls
// progress.block before each block. 0, -2 (short read), -1 (short write) or -20.
int16_t moveDown(SampleDocument *doc, int fd, long long from, long long to, long long length, const Progress &progress);

// ---- Operations shared between the exports ----

int16_t growFile(SampleDocument *doc, int fd, long long length, const Progress &progress);
int16_t insertSpace(SampleDocument *doc, int32_t position, int32_t count, Progress progress);
// changed (when given) tells whether the sound was touched, also when the result is a failure.
int16_t cutRange(SampleDocument *doc, int32_t start, int32_t end, int16_t mode, Progress progress, bool *changed = nullptr);

// ---- Peak summary ----

// Every change of a document's words is noted, so that its summary never describes words that are
// gone. Words [fromWord, toWord) changed (toWord < 0: to the end of the sound).
void peaksChanged(const SampleDocument *doc, long long fromWord, long long toWord);
// Bytes just written at byteOffset of the data file, as they lie there: the blocks they fill are
// summarized from them, without reading them back.
void peaksWritten(const SampleDocument *doc, long long byteOffset, const uint8_t *bytes, long long count);
// A new or replaced sound: nothing of it is known.
void peaksReset(const SampleDocument *doc);
// While the data file is lent to a caller, only what it shows through ORVELNOTEWRITTEN is kept.
void peaksLend(const SampleDocument *doc, bool lent);
// The document ends.
void peaksForget(const SampleDocument *doc);

// Empties the document's undo journal.
void emptyUndoJournal(const SampleDocument *doc);

// The catalogue message for a store code, 0 for none.
uint16_t storeMessageId(int16_t code);

} // namespace orvel::support
