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

namespace orvel::editor {

namespace {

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
std::map<SampleDocument *, FollowUp> &followUps() {
    static std::map<SampleDocument *, FollowUp> pending;
    return pending;
}

int32_t cursorOrStart(const SampleDocument *doc) { return doc->cursorPos < 0 ? 0 : doc->cursorPos; }

int16_t addEntry(SampleDocument *doc, uint16_t type, int64_t position, int64_t count, ProgressCallback callback) {
    UndoEntry entry{type, static_cast<uint32_t>(position), static_cast<uint32_t>(count)};
    return ADDUNDOOPERATION(doc, &entry, static_cast<int32_t>(position), callback);
}

void emptyJournal(SampleDocument *doc) { UndoGuard::emptyJournal(doc); }

// The entries that reverse the edit; saving words reports progress, the rest does not.
int16_t recordJournal(SampleDocument *doc, int kind, int32_t length, ProgressCallback callback) {
    const int64_t ch = doc->channels;
    int16_t r = addEntry(doc, ORVEL_UNDO_START, 0, 0, nullptr);
    if (r != 0)
        return r;
    switch (kind) {
    case EditCut:
    case EditDelete:
        return addEntry(doc, ORVEL_UNDO_REMOVED, doc->selStart * ch, length * ch, callback);
    case EditPaste:
    case EditPasteOverSelection:
        return addEntry(doc, ORVEL_UNDO_ADDED, cursorOrStart(doc), length, nullptr);
    case EditRecord: {
        // How much a recording overwrites is known only when it ends: all of the tail is saved,
        // and the length puts back what the recording added.
        const int64_t from = cursorOrStart(doc) * ch;
        const int64_t tail = static_cast<int64_t>(doc->sampleWords) - from;
        if (tail > 0 && (r = addEntry(doc, ORVEL_UNDO_OVERWRITTEN, from, tail, callback)) != 0)
            return r;
        return addEntry(doc, ORVEL_UNDO_LENGTH, 0, doc->sampleWords, nullptr);
    }
    case EditCrop: {
        if (doc->selStart > 0 && (r = addEntry(doc, ORVEL_UNDO_REMOVED, 0, doc->selStart * ch, callback)) != 0)
            return r;
        const int64_t tail = static_cast<int64_t>(doc->frames) - doc->selEnd - 1;
        if (tail > 0)
            r = addEntry(doc, ORVEL_UNDO_REMOVED, (doc->selEnd + 1) * ch, tail * ch, callback);
        return r;
    }
    default: {
        const int64_t p = kind == EditReplicate || kind == EditReplace ? doc->selStart : cursorOrStart(doc);
        const int64_t over = std::max<int64_t>(0, p + length - static_cast<int64_t>(doc->frames));
        if (length - over > 0 && (r = addEntry(doc, ORVEL_UNDO_OVERWRITTEN, p * ch, (length - over) * ch, callback)) != 0)
            return r;
        // The envelope stops at the sound's end: frames it never adds get no entry.
        if (over > 0 && kind != EditEnvelope)
            r = addEntry(doc, ORVEL_UNDO_ADDED, doc->frames, over, nullptr);
        return r;
    }
    }
}

void refreshAfterUndo(SampleDocument *doc) {
    ReadSampleWord(doc, 0, 0, 1);
    auto *data = qobject_cast<DataWindow *>(widgetFromHandle(doc->dataWindow));
    if (!data)
        return;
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

UndoRecording RecordUndo(SampleDocument *doc, int kind, int32_t length) {
    followUps().erase(doc);
    if (kind < EditCut || kind > EditRecord)
        return UndoRecording::WithoutUndo;
    if (static_cast<int64_t>(length) * doc->channels * 2 > static_cast<int64_t>(doc->undoBufferSize)) {
        if (showCatalogueMessage(5021, ORVEL_MB_OKCANCEL | ORVEL_MB_ICONINFORMATION) == ORVEL_IDCANCEL)
            return UndoRecording::Refused;
        SETUNDOTEXT(doc, ORVEL_CANT_UNDO_TEXT, 1);
        // The journal of an earlier edit must not be replayed over this one.
        emptyJournal(doc);
        return UndoRecording::WithoutUndo;
    }
    const int16_t r = runWithProgress("Undo", "Building Undo Buffer",
                                      [&](ProgressCallback cb) { return recordJournal(doc, kind, length, cb); });
    if (r == 0) {
        SETUNDOTEXT(doc, undoText(kind), 0);
        return UndoRecording::Recorded;
    }
    // Either way the recording has emptied the journal of the edit before.
    SETUNDOTEXT(doc, ORVEL_CANT_UNDO_TEXT, 1);
    if (r == ORVEL_CANCELLED)
        return UndoRecording::Refused;
    emptyJournal(doc);
    if (showCatalogueMessage(5022, ORVEL_MB_OKCANCEL | ORVEL_MB_ICONINFORMATION) == ORVEL_IDCANCEL)
        return UndoRecording::Refused;
    return UndoRecording::WithoutUndo;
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
        if (pending->second.undoText == doc->undoText)
            followUp = std::move(pending->second);
        followUps().erase(pending);
    }
    const int16_t r = RestoreFromUndo(doc);
    if (r == 0 && followUp.restore)
        followUp.restore(doc);
    if (r == 0) {
        SETUNDOTEXT(doc, "Can't Undo", 1);
        // An undo after a save makes the sound differ from its file again: Save and the close
        // prompt must know.
        doc->modified = 1;
    } else if (r != ORVEL_CANCELLED) {
        showCatalogueMessage(5026, ORVEL_MB_ICONSTOP);
    }
    refreshAfterUndo(doc);
    if (FrameHost *frame = editor().frameHost; frame && r == 0 && editor().activeDocumentWindow &&
                                                 editor().activeDocumentWindow->document() == doc)
        frame->documentActivated(editor().activeDocumentWindow);
}

UndoGuard beginUndoableEdit(SampleDocument *doc, int kind, int32_t length) {
    UndoGuard::Hooks hooks;
    hooks.record = [kind, length](SampleDocument *d) { return RecordUndo(d, kind, length); };
    hooks.restore = [](SampleDocument *d) {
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
