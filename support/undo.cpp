// The undo journal: one level of undo per document, kept as 10-byte entries (type, position,
// count) with the saved words after types 2 and 3, in the document's undo file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "catalogue.h"
#include "platform/endian.h"
#include "store_internal.h"
#include "ui_hooks.h"

namespace orvel::support {
namespace {

constexpr std::size_t kEntrySize = 10;
constexpr uint16_t kLastRecordedType = ORVEL_UNDO_LENGTH;
constexpr uint16_t kFirstRefusedType = 8;


// Copies bytes from the current position of from to the current position of to, in blocks of
// the document's buffer size. 0, -1 (no buffer), -2 (short read), -3 (short write) or -20.
int16_t copyBytes(const SampleDocument *doc, int from, int to, long long bytes, const Progress &progress) {
    std::vector<uint8_t> buf;
    try {
        buf.resize(doc->cacheSize);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    if (!progress.start(static_cast<int32_t>(bytes / doc->cacheSize))) return ORVEL_CANCELLED;
    while (bytes > 0) {
        long chunk = static_cast<long>(std::min<long long>(doc->cacheSize, bytes));
        if (!progress.block(static_cast<int32_t>(bytes))) return ORVEL_CANCELLED;
        // The journal must hold every word it claims: a file that ends early is a failed read.
        if (storeRead(from, buf.data(), static_cast<std::size_t>(chunk)) != chunk) return -2;
        if (storeWrite(to, buf.data(), static_cast<std::size_t>(chunk)) != chunk) return -3;
        bytes -= chunk;
    }
    return ORVEL_OK;
}

// An entry whose saved words were already put back by a replay that then stopped: skipped, with
// its words, by the next replay. Never recorded by callers (types above 5 are refused).
constexpr uint16_t kAppliedWords = 6;

struct AppliedEntry {
    long long offset;
    uint16_t type;
};

// After a replay stopped, marks the entries it applied so that undoing again does not apply them
// twice: entries with words become kAppliedWords, the others start entries (ignored). A
// removed-words entry whose gap is already open becomes an overwritten-words entry. Only type
// fields are rewritten in place, so this works on a full disk too.
void markApplied(const SampleDocument *doc, const std::vector<AppliedEntry> &applied, long long failedAt, bool gapOpened) {
    FileHandle undo = openWorkingFile(doc->undoFileName, OpenMode::ReadWrite);
    if (!undo) return;
    auto setType = [&](long long offset, uint16_t type) {
        uint8_t field[2];
        putLE16(field, type);
        writeAt(undo.get(), offset, field, sizeof field);
    };
    for (const auto &e : applied)
        setType(e.offset, e.type == ORVEL_UNDO_OVERWRITTEN || e.type == ORVEL_UNDO_REMOVED ? kAppliedWords
                                                                                    : uint16_t{ORVEL_UNDO_START});
    if (gapOpened) setType(failedAt, ORVEL_UNDO_OVERWRITTEN);
}

void encodeEntry(const UndoEntry &entry, uint8_t out[kEntrySize]) {
    putLE16(out, entry.type);
    putLE32(out + 2, entry.position);
    putLE32(out + 6, entry.count);
}

} // namespace

void emptyUndoJournal(const SampleDocument *doc) { emptyWorkingFile(doc->undoFileName); }

} // namespace orvel::support

using namespace orvel;
using namespace orvel::support;

extern "C" {

ORVEL_EXPORT int16_t ADDUNDOOPERATION(SampleDocument *doc, const UndoEntry *entry, int32_t sourcePosition,
                                      ProgressCallback callback) {
    // Words written through the cache belong to what is saved.
    FlushSampleCache(doc);
    if (doc->cacheDirty) return ORVEL_UNDO_ERR_DATA;
    FileHandle data = openWorkingFile(doc->dataFileName, OpenMode::Read);
    if (!data) return ORVEL_UNDO_ERR_DATA;
    if (entry->type == ORVEL_UNDO_START && !emptyWorkingFile(doc->undoFileName)) return ORVEL_UNDO_ERR_JOURNAL;
    FileHandle undo = openWorkingFile(doc->undoFileName, OpenMode::ReadWrite);
    if (!undo) return ORVEL_UNDO_ERR_JOURNAL;
    if (entry->type > kLastRecordedType) return ORVEL_UNDO_ERR_WRITE;
    fileSeek(undo.get(), entry->type == ORVEL_UNDO_START ? 0 : fileSize(undo.get()));

    uint8_t header[kEntrySize];
    encodeEntry(*entry, header);
    if (storeWrite(undo.get(), header, kEntrySize) != static_cast<long>(kEntrySize)) {
        undo.reset();
        emptyUndoJournal(doc);
        return ORVEL_UNDO_ERR_ENTRY;
    }
    if (entry->type == ORVEL_UNDO_OVERWRITTEN || entry->type == ORVEL_UNDO_REMOVED) {
        int16_t result = ORVEL_OK;
        if (sourcePosition < 0 || fileSeek(data.get(), 2LL * sourcePosition) < 0) result = -2;
        else result = copyBytes(doc, data.get(), undo.get(), 2LL * entry->count, Progress{callback});
        if (result != ORVEL_OK) {
            undo.reset();
            emptyUndoJournal(doc);
            return result;
        }
    }
    return ORVEL_OK;
}

ORVEL_EXPORT int16_t DOUNDO(SampleDocument *doc, ProgressCallback callback) {
    FlushSampleCache(doc);
    if (doc->cacheDirty) return ORVEL_UNDO_ERR_DATA;
    FileHandle data = openWorkingFile(doc->dataFileName, OpenMode::ReadWrite);
    if (!data) return ORVEL_UNDO_ERR_DATA;
    FileHandle undo = openWorkingFile(doc->undoFileName, OpenMode::Read);
    if (!undo) return ORVEL_UNDO_ERR_JOURNAL;

    // A journal replayed halfway cannot be replayed again (its first entries would apply twice),
    // so Cancel is honoured only before the first entry changes the sound.
    Progress progress{callback, true};
    int16_t result = ORVEL_OK;
    uint8_t header[kEntrySize];
    long long entryStart = 0;
    bool gapOpened = false;
    std::vector<AppliedEntry> applied;
    while (result == ORVEL_OK) {
        entryStart = fileTell(undo.get());
        gapOpened = false;
        if (storeRead(undo.get(), header, kEntrySize) != static_cast<long>(kEntrySize)) break;
        uint16_t type = getLE16(header);
        uint32_t position = getLE32(header + 2);
        uint32_t count = getLE32(header + 6);
        if (type >= kFirstRefusedType) {
            result = -3;
            break;
        }
        switch (type) {
        case ORVEL_UNDO_REMOVED:
            result = insertSpace(doc, static_cast<int32_t>(position), static_cast<int32_t>(count), progress);
            progress.cancellable = false;
            if (result != ORVEL_OK) break;
            gapOpened = true;
            [[fallthrough]];
        case ORVEL_UNDO_OVERWRITTEN:
            if (fileSeek(data.get(), 2LL * position) < 0) result = -1;
            else result = copyBytes(doc, undo.get(), data.get(), 2LL * count, progress);
            // Noted after the copy: its progress lets the window draw, and so summarize,
            // words the copy had not reached yet.
            peaksChanged(doc, position, static_cast<long long>(position) + count);
            progress.cancellable = false;
            break;
        case ORVEL_UNDO_ADDED:
            if (count > 0) {
                result = cutRange(doc, static_cast<int32_t>(position), static_cast<int32_t>(position + count - 1),
                                  ORVEL_DELETE, progress);
                progress.cancellable = false;
            }
            break;
        case ORVEL_UNDO_LENGTH:
            doc->sampleWords = count;
            doc->frames = count / std::max<uint16_t>(doc->channels, 1);
            break;
        case kAppliedWords:
            fileSeekRelative(undo.get(), 2LL * count);
            break;
        default: break;
        }
        if (result == ORVEL_OK) applied.push_back({entryStart, type});
    }
    data.reset();
    undo.reset();
    // Words were written to the file behind the cache's back.
    doc->cacheDirty = 0;
    refillCache(doc);
    if (result != ORVEL_OK) {
        markApplied(doc, applied, entryStart, gapOpened);
        return result;
    }
    emptyUndoJournal(doc);
    if (doc->selEnd >= 0 && static_cast<uint32_t>(doc->selEnd) > doc->frames) doc->selEnd = static_cast<int32_t>(doc->frames);
    if (doc->cursorPos >= 0 && static_cast<uint32_t>(doc->cursorPos) > doc->frames)
        doc->cursorPos = static_cast<int32_t>(doc->frames);
    return ORVEL_OK;
}

ORVEL_EXPORT int16_t SETUNDOTEXT(SampleDocument *doc, const char *text, uint16_t menuFlags) {
    if (!text || std::strlen(text) >= ORVEL_UNDO_TEXT_SIZE) return -1;
    if (doc->frameWindow != 0) {
        if (auto setItem = uiHooks().setUndoMenuItem; setItem && !setItem(doc->frameWindow, text, menuFlags)) return -1;
    }
    std::snprintf(doc->undoText, sizeof doc->undoText, "%s", text);
    doc->undoMenuFlags = menuFlags;
    if (doc->frameWindow != 0)
        if (auto post = uiHooks().postMessage) post(doc->frameWindow, ORVEL_WM_UNDO_CHANGED, menuFlags, 0);
    return 0;
}

ORVEL_EXPORT int16_t CHECKUNDOSIZE(SampleDocument *doc, int32_t words) {
    if (2LL * words <= static_cast<long long>(doc->undoBufferSize)) return 0;
    int16_t answer = showMessage(ORVEL_MSG_UNDO_TOO_BIG, ORVEL_MB_OKCANCEL | ORVEL_MB_ICONINFORMATION);
    if (answer == ORVEL_IDCANCEL) return -1;
    SETUNDOTEXT(doc, ORVEL_CANT_UNDO_TEXT, 1);
    return 1;
}

} // extern "C"
