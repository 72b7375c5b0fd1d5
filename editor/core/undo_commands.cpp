/*
 * Records what an edit is about to change and plays it back on Undo. Before the edit, RecordUndo
 * turns its kind and length into journal entries and hands them to UndoRecorder with the editor's
 * questions and progress dialog. Undo restores the sound, runs a follow-up if one belongs to that
 * edit, and refreshes the windows. Follow-ups sit in a map keyed by document; each new recording
 * drops the old one, so a follow-up must be set after its recording.
 */
#include "undo_commands.h"

#include "data_window.h"
#include "document_window.h"
#include "editor_state.h"
#include "frame_messages.h"
#include "orvellib.h"
#include "progress_run.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace orvel::editor {

namespace {

// The kind is the index, so the rows must follow the order of the edit kinds. There is no range
// check here; RecordUndo makes it first.
const char *undoText(int kind) {
    static constexpr const char *texts[] = {
        "&Undo Cut\tCtrl+Z",       "&Undo Delete\tCtrl+Z",    "&Undo Mix\tCtrl+Z",
        "&Undo Paste\tCtrl+Z",     "&Undo Crop\tCtrl+Z",      "&Undo Replicate\tCtrl+Z",
        "&Undo Replace\tCtrl+Z",   "&Undo Paste\tCtrl+Z",     "&Undo Crossfade\tCtrl+Z",
        "&Undo Envelope\tCtrl+Z", "&Undo Record\tCtrl+Z",
    };
    return texts[kind];
}

struct FollowUp {
    std::string undoText;
    std::function<void(SampleDocument *)> restore;
};
// Holds at most one follow-up per document; setting another replaces it.
std::map<SampleDocument *, FollowUp> &followUps() {
    static std::map<SampleDocument *, FollowUp> pending;
    return pending;
}

int32_t cursorOrStart(const SampleDocument *doc) { return doc->cursorPos < 0 ? 0 : doc->cursorPos; }

UndoEntry entry(uint16_t type, int64_t position, int64_t count) {
    return UndoEntry{type, static_cast<uint32_t>(position), static_cast<uint32_t>(count)};
}

// The entries that reverse the edit.
std::vector<UndoEntry> journalOf(const SampleDocument *doc, int kind, int32_t length) {
    // 64 bits wide, so that the products of frames and channels below cannot overflow 32 bits.
    const int64_t ch = doc->channels;
    std::vector<UndoEntry> entries;
    switch (kind) {
    case EditCut:
    case EditDelete:
        // Removed and overwritten entries count sample words, added ones count frames. A stereo
        // cut of 100 frames at frame 50 gives position 100 and count 200.
        entries.push_back(entry(ORVEL_UNDO_REMOVED, doc->selStart * ch, length * ch));
        break;
    case EditPaste:
    case EditPasteOverSelection:
        entries.push_back(entry(ORVEL_UNDO_ADDED, cursorOrStart(doc), length));
        break;
    case EditRecord: {
        // How much a recording overwrites is known only when it ends: all of the tail is saved,
        // and the length puts back what the recording added.
        const int64_t from = cursorOrStart(doc) * ch;
        const int64_t tail = static_cast<int64_t>(doc->sampleWords) - from;
        if (tail > 0)
            entries.push_back(entry(ORVEL_UNDO_OVERWRITTEN, from, tail));
        entries.push_back(entry(ORVEL_UNDO_LENGTH, 0, doc->sampleWords));
        break;
    }
    case EditCrop: {
        if (doc->selStart > 0)
            entries.push_back(entry(ORVEL_UNDO_REMOVED, 0, doc->selStart * ch));
        // selEnd is the last selected frame itself. Cropping 1000 frames to 200..699 records the
        // 200 before it and 1000 - 699 - 1 = 300 after it.
        const int64_t tail = static_cast<int64_t>(doc->frames) - doc->selEnd - 1;
        if (tail > 0)
            entries.push_back(entry(ORVEL_UNDO_REMOVED, (doc->selEnd + 1) * ch, tail * ch));
        break;
    }
    default: {
        const int64_t p = kind == EditReplicate || kind == EditReplace ? doc->selStart : cursorOrStart(doc);
        // Splits the edit at the sound's end: with 1000 frames, 250 written at 900 overwrite 100
        // and add 150 from frame 1000.
        const int64_t over = std::max<int64_t>(0, p + length - static_cast<int64_t>(doc->frames));
        if (length - over > 0)
            entries.push_back(entry(ORVEL_UNDO_OVERWRITTEN, p * ch, (length - over) * ch));
        // The envelope stops at the sound's end: frames it never adds get no entry.
        if (over > 0 && kind != EditEnvelope)
            entries.push_back(entry(ORVEL_UNDO_ADDED, doc->frames, over));
        break;
    }
    }
    return entries;
}

// Only Cancel makes an accept hook answer false.
const UndoRecorder::Hooks &recorderHooks() {
    static const UndoRecorder::Hooks hooks{
        .acceptTooLarge =
            [](SampleDocument *) {
                return showCatalogueMessage(5021, ORVEL_MB_OKCANCEL | ORVEL_MB_ICONINFORMATION) != ORVEL_IDCANCEL;
            },
        .acceptFailure =
            [](SampleDocument *, int16_t) {
                return showCatalogueMessage(5022, ORVEL_MB_OKCANCEL | ORVEL_MB_ICONINFORMATION) != ORVEL_IDCANCEL;
            },
        .withProgress = [](SampleDocument *, const UndoRecorder::Operation &write) {
            return runWithProgress("Undo", "Building Undo Buffer", write);
        },
    };
    return hooks;
}

void refreshAfterUndo(SampleDocument *doc) {
    ReadSampleWord(doc, 0, 0, 1);
    auto *data = qobject_cast<DataWindow *>(widgetFromHandle(doc->dataWindow));
    if (!data)
        return;
    // Copied before the selection message, so the cursor set afterwards is the restored one
    // whatever that message does to it.
    const int32_t cursor = doc->cursorPos;
    if (doc->selStart >= 0) {
        const int32_t range[2] = {doc->selStart, doc->selEnd};
        sendMessage(data, DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
    }
    sendMessage(data, DWM_SETCURSOR, 0, cursor);
    data->documentChanged(false);
    postMessage(frameWidget(), FWM_SHOWSELECTION);
    postMessage(frameWidget(), FWM_SHOWCURSOR);
    if (FrameHost *frame = editor().frameHost)
        frame->updateTransportButtons();
}

} // namespace

void setUndoFollowUp(SampleDocument *doc, const char *undoText, std::function<void(SampleDocument *)> restore) {
    followUps()[doc] = FollowUp{undoText, std::move(restore)};
}

UndoRecording recordEditorUndo(SampleDocument *doc, const UndoChange &change) {
    followUps().erase(doc);
    return UndoRecorder::record(doc, change, recorderHooks());
}

UndoRecording RecordUndo(SampleDocument *doc, int kind, int32_t length) {
    // An unknown kind still drops the old follow-up, which belonged to an earlier edit.
    if (kind < EditCut || kind > EditRecord) {
        followUps().erase(doc);
        return UndoRecording::WithoutUndo;
    }
    return recordEditorUndo(doc, {journalOf(doc, kind, length), static_cast<int64_t>(length) * doc->channels, undoText(kind)});
}

int16_t RestoreFromUndo(SampleDocument *doc) {
    return runWithProgress("Restoring From Undo Buffer", "Working...", [doc](ProgressCallback cb) { return DOUNDO(doc, cb); });
}

void runUndoCommand() {
    SampleDocument *doc = editor().activeDocument;
    if (!doc)
        return;
    auto pending = followUps().find(doc);
    FollowUp followUp;
    if (pending != followUps().end()) {
        // The follow-up counts only while the document still shows the undo text it was set with;
        // otherwise it belongs to another edit. It leaves the map before the restore and so runs
        // at most once, even when the restore fails.
        if (pending->second.undoText == doc->undoText)
            followUp = std::move(pending->second);
        followUps().erase(pending);
    }
    const int16_t r = RestoreFromUndo(doc);
    if (r == 0 && followUp.restore)
        followUp.restore(doc);
    if (r == 0) {
        SETUNDOTEXT(doc, kUndoneText, 1);
        // An undo after a save makes the sound differ from its file again: Save and the close
        // prompt must know.
        doc->modified = 1;
    } else if (r != ORVEL_CANCELLED) {
        showCatalogueMessage(5026, ORVEL_MB_ICONSTOP);
    }
    refreshAfterUndo(doc);
    // Activates the document again only if it is the one in the active window, so undoing does not
    // switch the frame to another.
    if (FrameHost *frame = editor().frameHost; frame && r == 0 && editor().activeDocumentWindow &&
                                                 editor().activeDocumentWindow->document() == doc)
        frame->documentActivated(editor().activeDocumentWindow);
}

UndoGuard beginUndoableEdit(SampleDocument *doc, int kind, int32_t length) {
    UndoGuard::Hooks hooks;
    // Kind and length are captured by value because the hook can run after this function has
    // returned.
    hooks.record = [kind, length](SampleDocument *d) { return RecordUndo(d, kind, length); };
    hooks.restore = [](SampleDocument *d) {
        // Reports a failure here but still returns the code, so the guard learns the outcome.
        const int16_t r = RestoreFromUndo(d);
        if (r != 0 && r != ORVEL_CANCELLED)
            showCatalogueMessage(5026, ORVEL_MB_ICONSTOP);
        return r;
    };
    hooks.refresh = refreshAfterUndo;
    return UndoGuard::begin(doc, std::move(hooks));
}

void showUndoItem(SampleDocument *doc) {
    if (doc->undoText[0])
        SETUNDOTEXT(doc, doc->undoText, doc->undoMenuFlags);
    else
        SETUNDOTEXT(doc, ORVEL_CANT_UNDO_TEXT, 1);
}

} // namespace orvel::editor
