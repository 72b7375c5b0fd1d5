// Recording into a new window or into the active one from its cursor: device buffers go to the
// document's working file as they arrive.
#include "transport_state.h"

#include "editor/core/effect_events.h"
#include "editor/core/frame_messages.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "editor/core/data_window.h"
#include "editor/core/document_record.h"
#include "editor/core/document_window.h"
#include "editor/core/editor_state.h"
#include "editor/settings/settings.h"
#include "editor/core/frame_window.h"
#include "platform/mmsystem/mmsystem.h"
#include "orvellib.h"
#include "editor/core/undo_commands.h"
#include "platform/gui/window_message.h"
#include "record_dialogs.h"

namespace orvel::editor {

namespace transport_detail {

// Records from the wave input device into a sound's working file. record picks the target, either
// the active window at its cursor behind an undo guard or a newly created window, and passes it to
// startRecordingInto, which opens the device, queues its buffers and stays in runPlayLoop.
// recordBufferDone writes the returned data at valuesWritten, and endRecording turns that count
// into the document's length. They share the Transport state, whose recording flag must be set
// before a buffer comes back and blocks a second start.
void endRecording() {
    Transport &t = tp();
    EditorState &ed = editor();
    if (t.recordWindow)
        if (auto *sub = qobject_cast<QMdiSubWindow *>(t.recordWindow->parentWidget() ? t.recordWindow->parentWidget()->parentWidget() : nullptr))
            if (ed.client)
                ed.client->setActiveSubWindow(sub);
    // With no recording running the call ends here, so a repeated call cannot recompute the length
    // or announce the stop twice.
    if (!t.recording)
        return;
    WAVECLOSERECORD(t.device.get());
    t.recording = false;
    t.stopRequested = false;
    ed.recordFile = -1;
    SampleDocument *doc = t.recordDoc;
    // Recording into a window overwrites from the cursor and never shortens the sound.
    doc->sampleWords = std::max(t.valuesWritten, t.lengthBefore);
    // Words count the values of all channels together, so 10000 words of a stereo sound are 5000
    // frames.
    doc->frames = doc->sampleWords / doc->channels;
    doc->contentState = ORVEL_CONTENT_EDITED;
    doc->modified = 1;
    ORVELNOTEDOCUMENT(doc);
    if (t.recordWindow) {
        sendMessage(t.recordWindow, DWM_SETSELECTION, 0, 0);
        t.recordWindow->documentChanged(true);
        t.recordWindow->moveCursor(0, true);
    }
    if (transportHooks().diskBar)
        transportHooks().diskBar(false, 0);
    setTransportState();
    broadcastEffectEvent(EventRecordStopped, doc);
    leaveLoopIfIdle();
}

// Takes a buffer back from the device and stores its data before looking at stopRequested, so
// sound returned after a stop request is still kept. A zero more marks the last buffer and ends
// the recording whether or not a stop was requested. Buffers that arrive after the end are
// ignored.
void recordBufferDone(uintptr_t more, WAVEHDR *header) {
    Transport &t = tp();
    if (!t.recording || !header)
        return;
    const uint32_t n = header->dwBytesRecorded;
    if (n > 0) {
        int16_t rc;
        uint32_t words;
        if (t.recordBits == 16) {
            words = n / 2;
            rc = ORVELWRITEWORDS(t.recordDoc, static_cast<int32_t>(t.valuesWritten), static_cast<int32_t>(words),
                                 reinterpret_cast<const int16_t *>(header->lpData));
        } else {
            words = n;
            auto *wide = reinterpret_cast<int16_t *>(t.scratch.data());
            // Unsigned 8-bit samples become the high byte of signed 16-bit words: 0x80 gives 0,
            // 0xFF gives 0x7F00 and 0x00 gives -32768. The scratch buffer needs room for two bytes
            // per recorded byte.
            for (uint32_t i = 0; i < n; ++i)
                wide[i] = static_cast<int16_t>((header->lpData[i] ^ 0x80) << 8);
            rc = ORVELWRITEWORDS(t.recordDoc, static_cast<int32_t>(t.valuesWritten), static_cast<int32_t>(words), wide);
        }
        if (rc != 0) {
            // What reached the disk stays; the part of this buffer that did not is dropped.
            endRecording();
            box(5014, ORVEL_MB_ICONINFORMATION);
            return;
        }
        // Advances only after a successful write, so when endRecording runs on a failure the
        // length excludes the buffer that did not fit.
        t.valuesWritten += words;
    }
    // A buffer goes back to the device only while no stop is requested. After a request nothing is
    // queued again, and the outstanding buffers drain until more reaches zero.
    if (!t.stopRequested) {
        if (more == 0) {
            endRecording();
            return;
        }
        RECORDNEXTBUFFER(t.device.get());
        if (editor().settings.recordCounter && transportHooks().showLength)
            transportHooks().showLength(t.valuesWritten / t.recordChannels);
    } else if (more == 0) {
        endRecording();
        return;
    }
    if (transportHooks().diskBarPosition)
        transportHooks().diskBarPosition(uint64_t(t.valuesWritten) * 2);
}

} // namespace transport_detail

using namespace transport_detail;

// Ctrl forces a new window even when one is active, and Shift skips the dialog. Without an active
// window both paths lead to a new one.
void record(bool ctrl, bool shift) {
    EditorState &ed = editor();
    if (!ed.transport)
        return;
    Transport &t = tp();
    if (t.in == kNoDevice || t.playing || t.recording || !t.device)
        return;
    if (ed.activeDataWindow && !ctrl) {
        SampleDocument *doc = ed.activeDocument;
        // The cursor may equal the frame count, in which case the recording appends to the sound
        // and there is nothing to keep for Undo.
        const int32_t cursor = std::clamp<int64_t>(ed.activeDataWindow->view().cursorPos, 0, doc->frames);
        if (!shift) {
            if (runRecordIntoDialog(t.frame, doc, ed.activeDocumentWindow ? ed.activeDocumentWindow->windowTitle() : QString(), t.in) != 0)
                return;
            t.recordFormat = {doc->channels, static_cast<uint16_t>(doc->bitsPerSample == 16 ? 16 : 8), doc->rate};
        }
        // The recording overwrites the sound from the cursor on: that part is kept for Undo first
        // (the user may refuse when it is larger than the undo buffer).
        doc->cursorPos = cursor;
        UndoGuard undo = beginUndoableEdit(doc, EditRecord, static_cast<int32_t>(doc->frames) - cursor);
        if (!undo)
            return;
        // The offset is in bytes of the working file, which holds 16-bit words even for 8-bit
        // sounds: frame 1000 of a stereo sound is byte 4000. The call returns after the recording
        // has ended, so the commit covers the finished edit.
        if (startRecordingInto(doc, static_cast<uint32_t>(cursor) * doc->channels * 2, 0))
            undo.commit();
        else
            undo.fail(false);
        return;
    }
    RecordFormat format = t.recordFormat;
    if (!shift && runNewDialog(t.frame, NewDialogMode::Record, format, t.in) != 0)
        return;
    t.recordFormat = format;
    SampleDocument *previous = ed.activeDocument;
    DocumentPtr created = CreateDocument(false);
    if (!created) {
        SHOWLOWMEMORY(ed.instance, ORVEL_MSG_CACHE_MEMORY);
        return;
    }
    created->channels = format.channels;
    created->bitsPerSample = format.bits;
    created->rate = format.rate;
    created->sampleWords = created->frames = 0;
    created->contentState = ORVEL_CONTENT_EMPTY;
    ed.activeDocument = created.get();
    DocumentWindow *window = CreateDocumentWindow(std::move(created));
    if (!window) {
        // The new document went into the failed call, so the active pointer must go back to the
        // earlier document.
        ed.activeDocument = previous;
        return;
    }
    SetSampleTitle(window);
    SampleDocument *doc = window->document();
    SETUNDOTEXT(doc, kUndoneText, 1);
    startRecordingInto(doc, 0, 0);
}

// Expects startOffset in bytes, and a byteLimit of 0 selects kRecordLimit. False means that no
// recording began; true comes after runPlayLoop has returned.
bool startRecordingInto(SampleDocument *doc, uint32_t startOffset, uint32_t byteLimit) {
    EditorState &ed = editor();
    if (!ed.transport)
        return false;
    Transport &t = tp();
    if (!t.device || t.recording || t.playing)
        return false;
    // Must be read before sampleWords is cleared below, because endRecording uses it as the lower
    // bound of the new length.
    t.lengthBefore = doc->sampleWords;
    FlushSampleCache(doc);
    if (::access(doc->dataFileName, W_OK) != 0) {
        box(5033);
        return false;
    }
    // Recording into a window always takes that sound's own format.
    t.recordChannels = doc->channels;
    t.recordBits = doc->bitsPerSample == 8 ? 8 : 16;
    t.recordFormat = {t.recordChannels, t.recordBits, doc->rate};
    PCMWAVEFORMAT format{WAVE_FORMAT_PCM, t.recordChannels, doc->rate, doc->rate * t.recordChannels * t.recordBits / 8,
                         static_cast<uint16_t>(t.recordChannels * t.recordBits / 8), t.recordBits};
    WAVEDEVICE *d = t.device.get();
    d->wDeviceID = t.in;
    d->hwndNotify = windowHandle(t.window);
    d->wNotifyMsg = FWM_RECORDDONE;
    d->dwBytesPending = d->dwBytesToQueue = byteLimit ? byteLimit : kRecordLimit;
    t.recordWindow = ed.activeDataWindow && ed.activeDocument == doc ? ed.activeDataWindow : nullptr;
    // The document's length is still untouched here, so a failed open leaves the sound as long as
    // it was.
    if (MMRESULT r = WAVEOPENRECORD(d, &format)) {
        showOpenError(r, true);
        return false;
    }
    broadcastEffectEvent(EventRecordStarted, doc);
    t.recordDoc = doc;
    doc->sampleWords = doc->frames = 0;
    t.valuesWritten = startOffset / 2;
    t.stopRequested = false;
    // Set before the first buffer is queued, since recordBufferDone drops whatever arrives while
    // this is false.
    t.recording = true;
    ed.recordFile = 1;
    setTransportState();
    QApplication::sendPostedEvents();
    for (uint16_t i = 0; i < d->wNumBuffers; ++i)
        RECORDNEXTBUFFER(d);
    if (transportHooks().diskBar)
        transportHooks().diskBar(true, freeTemporaryBytes());
    runPlayLoop();
    return true;
}

} // namespace orvel::editor
