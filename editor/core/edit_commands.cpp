/*
 * Runs the Edit menu's work on sample documents. runEditCommand picks the routine for a command
 * id, and runDragEdit sends another document's selection down the same insertion path that the
 * clipboard uses. Edits that change an existing sound keep one order: checks and user choices
 * first, then the undo guard, then the library call under the progress dialog, then commit or
 * fail, and the display only after a commit. Creating a clip window stands apart, since it fills a
 * new document and needs no undo.
 */
#include "edit_commands.h"

#include "clipboard.h"
#include "commands.h"
#include "document_window.h"
#include "edit_dialogs.h"
#include "editor_state.h"
#include "platform/file_io.h"
#include "frame_window.h"
#include "platform/gui/menu_helpers.h"
#include "orvellib.h"
#include "smpconv.h"
#include "progress_run.h"
#include "drag_options.h"
#include "undo_commands.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <string>

namespace orvel::editor {

namespace {

constexpr const char *kWorking = "Working...";

// Both ends are inclusive, so selStart equal to selEnd is a selection of one frame and 100 to 199
// has length 199 - 100 + 1 = 100. A negative selStart means no selection.
bool hasSelection(const SampleDocument *doc) { return doc->selStart >= 0 && doc->selEnd >= doc->selStart; }
int32_t selectionLength(const SampleDocument *doc) { return doc->selEnd - doc->selStart + 1; }
int32_t cursorOrStart(const SampleDocument *doc) { return doc->cursorPos < 0 ? 0 : doc->cursorPos; }

DataWindow *dataWindowOf(const SampleDocument *doc) { return qobject_cast<DataWindow *>(widgetFromHandle(doc->dataWindow)); }

// The selection, cursor, length and zoom the data window and the status fields show, after the
// record changed.
void showPositions(SampleDocument *doc, bool zoomOutFully = false) {
    if (DataWindow *data = dataWindowOf(doc)) {
        // Read before any message goes out, so a receiver that moves doc->cursorPos while taking
        // the selection cannot change the value sent below.
        const int32_t cursor = doc->cursorPos;
        if (hasSelection(doc)) {
            const int32_t range[2] = {doc->selStart, doc->selEnd};
            // The pointer is to a local array, so the receiver has to copy the two values before
            // the call returns. The other branch passes 0 for no selection.
            sendMessage(data, DWM_SETSELECTION, 0, reinterpret_cast<LParam>(range));
        } else {
            sendMessage(data, DWM_SETSELECTION, 0, 0);
        }
        sendMessage(data, DWM_SETCURSOR, 0, cursor);
        data->documentChanged(zoomOutFully);
    }
    postMessage(frameWidget(), FWM_SHOWSELECTION);
    postMessage(frameWidget(), FWM_SHOWCURSOR);
}

void markModified(SampleDocument *doc) {
    doc->modified = 1;
    if (DocumentWindow *w = windowOf(doc))
        w->showModifiedMark();
    if (FrameWindow *frame = editor().frame) {
        enableCommand(frame->documentMenu(), CmdSave, true);
        enableCommand(frame->documentMenu(), CmdSaveAs, true);
    }
}

// ---- Conversions between the clip's channels and the document's ----

// From the clip: -1 when the user cancelled the channel choice.
int conversionFromClip(const SampleDocument *doc, const SampleDocument &clip) {
    if (doc->channels == 2 && clip.channels == 1) {
        // Indexed by the dialog's answer, so the order here must match ChannelChoice: left, right,
        // both.
        static constexpr int codes[] = {ORVEL_CONV_MONO_TO_LEFT, ORVEL_CONV_MONO_TO_RIGHT, ORVEL_CONV_MONO_TO_BOTH};
        int choice = askChannelChoice(frameWidget(), false);
        return choice < 0 ? -1 : codes[choice];
    }
    if (doc->channels == 1 && clip.channels == 2) {
        static constexpr int codes[] = {ORVEL_CONV_STEREO_TO_LEFT, ORVEL_CONV_STEREO_TO_RIGHT, ORVEL_CONV_STEREO_TO_AVERAGE};
        int choice = askChannelChoice(frameWidget(), true);
        return choice < 0 ? -1 : codes[choice];
    }
    // Equal channel counts need neither a conversion nor a question.
    return ORVEL_CONV_NONE;
}

// From another window: the source's selected channel decides, except for a mono source in a
// stereo document, which asks as from the clip.
int conversionFromWindow(const SampleDocument *doc, const SampleDocument *source) {
    // 0 is left, 1 is right and 2 is both; the cap makes any larger value count as both, so it
    // cannot index past the tables.
    const int channel = std::min<int>(source->selChannel, 2);
    if (doc->channels == 2 && source->channels == 2) {
        // With only the left channel selected the right one is zeroed, and the other way round,
        // which is why index 0 pairs with ZERO_RIGHT.
        static constexpr int codes[] = {ORVEL_CONV_ZERO_RIGHT, ORVEL_CONV_ZERO_LEFT, ORVEL_CONV_NONE};
        return codes[channel];
    }
    if (doc->channels == 1 && source->channels == 2) {
        static constexpr int codes[] = {ORVEL_CONV_STEREO_TO_LEFT, ORVEL_CONV_STEREO_TO_RIGHT, ORVEL_CONV_STEREO_TO_AVERAGE};
        return codes[channel];
    }
    // Two mono documents come out of this call with no conversion and no dialog; mono into stereo
    // asks.
    return conversionFromClip(doc, *source);
}

// ---- Cut, Copy, Delete, Crop ----

void copySelection(SampleDocument *doc) {
    if (!hasSelection(doc))
        return;
    // The one-channel modes apply only to stereo; a mono document is copied whole whatever its
    // selChannel says.
    int16_t mode = ORVEL_COPY;
    if (doc->channels == 2 && doc->selChannel == 0)
        mode = ORVEL_COPY_LEFT;
    else if (doc->channels == 2 && doc->selChannel == 1)
        mode = ORVEL_COPY_RIGHT;
    takePlatformClipboard();
    const int32_t start = doc->selStart, end = doc->selEnd;
    // noteOwnClip runs only on result 0, so a failed copy never gets that far. The document itself
    // is not changed, hence no undo guard.
    if (runWithProgress("Copy", kWorking, [&](ProgressCallback cb) { return CUTFROMTMPFILE(doc, start, end, mode, cb); }) == 0)
        noteOwnClip();
}

// Cut, Delete and Crop share one library call and differ by the mode in the table. id must be one
// of these three, because the lookup's result is dereferenced without a test; runEditCommand
// passes no other.
void removeSelection(SampleDocument *doc, int id) {
    if (!hasSelection(doc))
        return;
    // Taking frames out of one channel would leave the two with different lengths, so a stereo
    // selection has to cover both.
    if (doc->channels == 2 && doc->selChannel != 2) {
        showCatalogueMessage(5027, ORVEL_MB_ICONINFORMATION);
        return;
    }
    struct Row {
        int id;
        int kind;
        int16_t mode;
        const char *title;
    };
    static constexpr Row rows[] = {{CmdCut, EditCut, ORVEL_CUT, "Cut"},
                                   {CmdDelete, EditDelete, ORVEL_DELETE, "Delete"},
                                   {CmdCrop, EditCrop, ORVEL_CROP, "Crop"}};
    const Row &row = *std::find_if(std::begin(rows), std::end(rows), [id](const Row &r) { return r.id == id; });
    // The number of frames that will go, which the undo has to cover. With 1000 frames and 200 to
    // 499 selected, Cut and Delete remove 300, while Crop removes the other 700.
    const int32_t length = id == CmdCrop ? static_cast<int32_t>(doc->frames) - selectionLength(doc) : selectionLength(doc);
    UndoGuard undo = beginUndoableEdit(doc, row.kind, length);
    if (!undo)
        return;
    if (id == CmdCut)
        takePlatformClipboard();
    const int32_t start = doc->selStart, end = doc->selEnd;
    // Removing data alters the word count, so comparing it after a failure tells the undo guard
    // whether the sound was already touched.
    const uint32_t before = doc->sampleWords;
    const int16_t r = runWithProgress(row.title, kWorking, [&](ProgressCallback cb) { return CUTFROMTMPFILE(doc, start, end, row.mode, cb); });
    if (r != 0) {
        undo.fail(doc->sampleWords != before);
        return;
    }
    undo.commit();
    if (id == CmdCut)
        noteOwnClip();
    if (id == CmdCrop) {
        // What is left is the former selection, so all of it gets selected. frames is read again
        // here, after the call: a crop to 300 frames selects 0 to 299.
        doc->selStart = 0;
        doc->selEnd = static_cast<int32_t>(doc->frames) - 1;
        doc->cursorPos = 0;
    } else {
        // The cursor goes to where the removed part began, and -1 at both ends clears the
        // selection, whose frames no longer exist.
        doc->cursorPos = start;
        doc->selStart = doc->selEnd = -1;
    }
    markModified(doc);
    showPositions(doc, id == CmdCrop);
}

// ---- Paste, Mix, Apply envelope, Cross fade ----

// Where the data come from: the clipboard file, or another document's selection.
struct ClipSource {
    SampleDocument header{};
    int32_t frames = 0;                       // the clip length
    const SampleDocument *window = nullptr;   // the source document of a drag
    uint8_t image[ORVEL_CLIP_HEADER_SIZE]{};  // its record as the store reads it
};

bool sourceFromWindow(const SampleDocument *source, ClipSource &clip) {
    if (!hasSelection(source))
        return false;
    // Borrowed, not owned: the source document must stay alive until the edit has finished.
    clip.window = source;
    clip.header = *source;
    clip.frames = selectionLength(source);
    orvelClipHeaderWrite(source, clip.image);
    return true;
}

// Leaves window null, which is how the later steps recognise the clipboard as the source.
bool sourceFromClip(ClipSource &clip) {
    if (!checkClip(clip.header))
        return false;
    clip.frames = static_cast<int32_t>(clip.header.frames);
    return true;
}

// The words an overwriting edit of length frames from p adds past the end: whether the sound
// changed is told by the length it has after a failure.
bool overhangs(const SampleDocument *doc, int32_t p, int32_t length) {
    // Added in 64 bits because the sum may exceed the int32_t range. In a sound of 1000 frames,
    // 200 frames at 900 overhang (1100 > 1000), but 100 frames at 900 end exactly at the end and
    // do not.
    return static_cast<int64_t>(p) + length > static_cast<int64_t>(doc->frames);
}

// Runs WRITECUTFILETOTMPFILE from the source; the clip's rate in rate.
int16_t writeClip(SampleDocument *doc, const ClipSource &clip, const char *title, int32_t position, int32_t maxLength,
                  int16_t mode, int conversion, uint32_t &rate) {
    // This string lives until the run is over, so the pointer taken from it in the lambda stays
    // valid. Name and image are both set for a drag and both null for the clipboard.
    const std::string sourceName = clip.window ? clip.window->dataFileName : "";
    return runWithProgress(title, kWorking, [&](ProgressCallback cb) {
        return WRITECUTFILETOTMPFILE(clip.window ? sourceName.c_str() : nullptr, clip.window ? clip.image : nullptr, doc,
                                     position, maxLength, mode, static_cast<int16_t>(conversion), &rate, cb);
    });
}

// The steps after a paste, mix, envelope or cross fade.
void afterInsert(SampleDocument *doc, uint32_t rate) {
    // Kept in a variable because contentState changes just below and the answer is needed again
    // for the zoom. Only an empty document takes over the clip's rate; one with content keeps its
    // own.
    const bool wasEmpty = doc->contentState == ORVEL_CONTENT_EMPTY;
    if (wasEmpty) {
        doc->contentState = ORVEL_CONTENT_EDITED;
        doc->rate = rate;
    }
    markModified(doc);
    showPositions(doc, wasEmpty);
    if (FrameWindow *frame = editor().frame)
        frame->updateTransportButtons();
}

// Serves Paste, Mix and Apply Envelope, from the clipboard or from a dragged selection. The
// channel question comes before the undo guard, so cancelling it leaves no undo record behind.
void insertClip(SampleDocument *doc, int16_t mode, const ClipSource &clip) {
    const int conversion = clip.window ? conversionFromWindow(doc, clip.window) : conversionFromClip(doc, clip.header);
    if (conversion < 0)
        return;
    // Only a paste asks whether there is a selection; mix and envelope have one kind each.
    int kind = mode == ORVEL_MIX ? EditMix : mode == ORVEL_ENVELOPE ? EditEnvelope : hasSelection(doc) ? EditPasteOverSelection : EditPaste;
    const char *title = mode == ORVEL_MIX ? "Mix" : mode == ORVEL_ENVELOPE ? "Apply Envelope" : "Paste";
    UndoGuard undo = beginUndoableEdit(doc, kind, clip.frames);
    if (!undo)
        return;
    const int32_t position = cursorOrStart(doc);
    const uint32_t before = doc->sampleWords;
    // Tells whether the word count can serve as evidence after a failure. An edit that overwrites
    // within the sound keeps its length, so its failure is always reported as a change. One that
    // grows is reported as a change only if sampleWords differs from before.
    const bool grows = mode == ORVEL_PASTE || (mode == ORVEL_MIX && overhangs(doc, position, clip.frames));
    uint32_t rate = doc->rate;
    const int16_t r = writeClip(doc, clip, title, position, clip.window ? clip.frames : 0, mode, conversion, rate);
    // Tested ahead of the general failure, which would report a change for every edit that does
    // not grow.
    if (r == ORVEL_NOTHING_DONE) {
        undo.fail(false);
        return;
    }
    if (r != 0) {
        // A paste (or overhanging mix) that could not make room has changed nothing.
        undo.fail(!grows || doc->sampleWords != before);
        return;
    }
    undo.commit();
    afterInsert(doc, rate);
}

// Works like insertClip but takes the clipboard only, and overwrites from the cursor on, so it
// grows the sound only where the clip overhangs the end.
void crossFade(SampleDocument *doc) {
    ClipSource clip;
    if (!sourceFromClip(clip))
        return;
    const int conversion = conversionFromClip(doc, clip.header);
    if (conversion < 0)
        return;
    UndoGuard undo = beginUndoableEdit(doc, EditCrossfade, clip.frames);
    if (!undo)
        return;
    const int32_t position = cursorOrStart(doc);
    const bool grows = overhangs(doc, position, clip.frames);
    const uint32_t before = doc->sampleWords;
    // Shift is read after the channel dialog has closed, so what counts is whether it is held at
    // this point, not when the command was chosen.
    const int16_t mode = shiftHeld() ? ORVEL_FADE_IN : ORVEL_FADE_OUT;
    uint32_t rate = doc->rate;
    const int16_t r = writeClip(doc, clip, "Cross Fade", position, 0, mode, conversion, rate);
    if (r == ORVEL_NOTHING_DONE) {
        undo.fail(false);
        return;
    }
    if (r != 0) {
        undo.fail(!grows || doc->sampleWords != before);
        return;
    }
    undo.commit();
    afterInsert(doc, rate);
}

// ---- Replace, Replicate ----

void fillSelection(SampleDocument *doc, bool replicate) {
    ClipSource clip;
    if (!hasSelection(doc) || !sourceFromClip(clip))
        return;
    const int conversion = conversionFromClip(doc, clip.header);
    if (conversion < 0)
        return;
    const int32_t c = clip.frames;
    int32_t length = selectionLength(doc);
    // An empty clip would divide by zero below and would never advance the loop.
    if (c <= 0)
        return;
    // With a clip of 300 and a selection of 1000 frames, Replace covers 300, Replicate covers 1000
    // / 300 * 300 = 900 in whole copies, and Replicate with Shift covers all 1000. A clip longer
    // than the selection gives Replicate 0 without Shift, and the command ends.
    if (!replicate)
        length = std::min(length, c);
    else if (!shiftHeld())
        length = length / c * c;
    if (length == 0)
        return;
    UndoGuard undo = beginUndoableEdit(doc, replicate ? EditReplicate : EditReplace, length);
    if (!undo)
        return;
    const bool grows = overhangs(doc, doc->selStart, length);
    const uint32_t before = doc->sampleWords;
    uint32_t rate = doc->rate;
    // Each pass writes one copy of the clip and moves p past it; only the last can be shorter. A
    // length of 1000 with a clip of 300 goes as 300, 300, 300 and 100.
    for (int32_t p = doc->selStart; length > 0;) {
        const int32_t n = std::min(length, c);
        const int16_t r = writeClip(doc, clip, "Replace", p, n, ORVEL_REPLACE, conversion, rate);
        // Taken as an untouched sound only for the first piece; after that, earlier pieces have
        // already been written.
        if (r == ORVEL_NOTHING_DONE && p == doc->selStart) {
            undo.fail(false);
            return;
        }
        if (r < 0) {
            undo.fail(!grows || doc->sampleWords != before);
            return;
        }
        p += n;
        length -= n;
    }
    undo.commit();
    markModified(doc);
    showPositions(doc);
}

// ---- Clipboard information, Create Clip Window ----

void clipInformation() {
    SampleDocument clip{};
    // The clip file is tried first. Only if it has no readable header is the platform clipboard
    // imported, and the header is then read again.
    if (!readClipHeader(clip) && !(importPlatformClipboard(false) == 0 && readClipHeader(clip))) {
        showCatalogueMessage(ORVEL_MSG_NO_CLIP_DATA, ORVEL_MB_ICONINFORMATION);
        return;
    }
    showClipInformation(frameWidget(), clip);
}

// Copies the clip's words into the document's data file.
int16_t loadClipWords(SampleDocument *doc, const SampleDocument &clip, ProgressCallback cb) {
    // The words lie behind the clip file's header, hence the header size as an argument. The
    // encoded path is a temporary that lasts until the call returns.
    return ORVELCOPYFROMFILE(doc, QFile::encodeName(clipFilePath()).constData(), ORVEL_CLIP_HEADER_SIZE, 0,
                             static_cast<int32_t>(clip.sampleWords), cb);
}

void createClipWindow() {
    SampleDocument clip{};
    if (!checkClip(clip))
        return;
    EditorState &ed = editor();
    SampleDocument *previous = ed.activeDocument;
    DocumentPtr doc = CreateDocument(true); // a new sound: the default text details
    if (!doc)
        return;
    // Made active before the load, so a failed load must put previous back; otherwise this pointer
    // would outlive the document, which is destroyed with doc on return.
    ed.activeDocument = doc.get();
    doc->rate = clip.rate;
    doc->channels = clip.channels;
    doc->bitsPerSample = clip.bitsPerSample;
    doc->selChannel = 0;
    const int16_t r = runWithProgress("File Load", "Loading File...", [&](ProgressCallback cb) { return loadClipWords(doc.get(), clip, cb); });
    if (r != ORVEL_OK) {
        // A cancelled load ends without a message, since the user asked for it.
        if (r != ORVEL_CANCELLED)
            showCatalogueMessage(r == ORVEL_ERR_DATA_WRITE ? ORVEL_MSG_DATA_WRITE : ORVEL_MSG_CLIP_READ, ORVEL_MB_ICONSTOP);
        ed.activeDocument = previous;
        return; // the document and its files go with doc
    }
    // The sizes and the edited state are set only after the load has succeeded, while the format
    // fields above are set before it.
    doc->sampleWords = clip.sampleWords;
    doc->frames = clip.frames;
    doc->contentState = ORVEL_CONTENT_EDITED;
    doc->modified = 1;
    doc->fileType = SMP_TYPE_WAVE;
    doc->sourceFileRef.pathName[0] = '\0';
    doc->sourceFileRef.exists = 0;
    // Taken before the move below, after which doc no longer owns the document and cannot be used
    // to reach it.
    SampleDocument *created = doc.get();
    DocumentWindow *window = CreateDocumentWindow(std::move(doc));
    if (!window) {
        ed.activeDocument = previous;
        return;
    }
    ReadSampleWord(created, 0, 0, 1);
    SetSampleTitle(window);
    markModified(created);
    showPositions(created, true);
}

} // namespace

void runEditCommand(int id) {
    EditorState &ed = editor();
    SampleDocument *doc = ed.activeDocument;
    // These two need no document.
    if (id == CmdClipboardInfo) {
        clipInformation();
        return;
    }
    if (id == CmdCreateClipWindow) {
        createClipWindow();
        return;
    }
    // The routines below dereference doc without testing it, so no command gets past this point
    // without an active document.
    if (!doc)
        return;
    switch (id) {
    case CmdCut:
    case CmdDelete:
    case CmdCrop:
        removeSelection(doc, id);
        return;
    case CmdCopy:
        copySelection(doc);
        return;
    case CmdPaste:
    case CmdMix:
    case CmdApplyEnvelope: {
        ClipSource clip;
        if (sourceFromClip(clip))
            insertClip(doc, id == CmdPaste ? ORVEL_PASTE : id == CmdMix ? ORVEL_MIX : ORVEL_ENVELOPE, clip);
        return;
    }
    case CmdCrossfade:
        crossFade(doc);
        return;
    case CmdReplace:
    case CmdReplicate:
        fillSelection(doc, id == CmdReplicate);
        return;
    case CmdUndo:
        runUndoCommand();
        return;
    default:
        return;
    }
}

// Makes its own checks and activation, so it does not rely on having been reached through
// dropSelection. Source and target must differ, as the insertion would otherwise read from the
// sound it is changing.
void runDragEdit(DataWindow *target, DataWindow *source, bool mix) {
    if (!target || !source || target == source)
        return;
    if (auto *window = qobject_cast<DocumentWindow *>(target->parentWidget()); window && editor().activeDataWindow != target)
        window->activate();
    ClipSource clip;
    if (sourceFromWindow(source->document(), clip))
        insertClip(target->document(), mix ? ORVEL_MIX : ORVEL_PASTE, clip);
}

void installEditCommands(FrameWindow *frame) {
    // One function serves all these ids, so a new command needs an entry here and a case in
    // runEditCommand.
    for (int id : {CmdCut, CmdCopy, CmdPaste, CmdMix, CmdDelete, CmdCrop, CmdUndo, CmdCrossfade, CmdClipboardInfo,
                   CmdApplyEnvelope, CmdReplicate, CmdReplace, CmdCreateClipWindow})
        frame->setCommandHandler(id, runEditCommand);
    watchPlatformClipboard(frame);
    editor().offerClipboardAtExit = offerClipboardAtExit;
    // The handler receives the source first while runDragEdit takes the target first, so the two
    // arguments change places here.
    setDragDropHandler([](int answer, DataWindow *source, DataWindow *destination) {
        if (answer == DragMix || answer == DragPaste)
            runDragEdit(destination, source, answer == DragMix);
    });
}

} // namespace orvel::editor
