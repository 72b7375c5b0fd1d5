/*
 * Builds and tears down the SampleDocument record that a data window later owns. Creation
 * allocates the record and its cache, fills in defaults and settings, and only then has the store
 * make the working files. Each early exit hands the record to its deleter, so DestroyDocument also
 * has to cope with a half-built one.
 */
#include "document_record.h"
#include "text_details.h"

#include "commands.h"
#include "editor_state.h"
#include "editor/settings/settings.h"
#include "orvellib.h"
#include "smpconv.h"
#include "recovery.h"
#include "platform/gui/window_message.h"

#include <QMdiArea>

#include <cstring>
#include <new>

namespace orvel::editor {

namespace {

void copyText(char *field, size_t size, const char *text) {
    // strncpy writes no terminator when the text fills the space it is given, so the last byte is
    // set separately. The size must be at least 1, since size - 1 would wrap at 0.
    std::strncpy(field, text, size - 1);
    field[size - 1] = '\0';
}

} // namespace

void DocumentDeleter::operator()(SampleDocument *doc) const { DestroyDocument(doc); }

DocumentPtr CreateDocument(bool newSound) {
    EditorState &ed = editor();
    DocumentPtr doc;
    try {
        doc.reset(new SampleDocument{});
        // The record is already held and zeroed here, so if this allocation throws, the deleter
        // finds a null cacheBuffer, which delete[] accepts.
        doc->cacheBuffer = new uint8_t[ORVEL_CACHE_SIZE]{};
    } catch (const std::bad_alloc &) {
        doc.reset();
        SHOWLOWMEMORY(0, ORVEL_MSG_CACHE_MEMORY);
        return nullptr;
    }
    const Settings &s = ed.settings;
    doc->instance = ed.instance;
    doc->frameWindow = orvel::windowHandle(frameWidget());
    doc->clientWindow = orvel::windowHandle(ed.client);
    if (ed.frameHost) {
        doc->plainMenu = ed.frameHost->plainMenuHandle();
        doc->documentMenu = ed.frameHost->documentMenuHandle();
    }
    doc->fileType = SMP_TYPE_WAVE;
    doc->rate = 11025;
    doc->channels = 1;
    doc->bitsPerSample = 8;
    doc->storedBits = 16;
    doc->rulerShown = s.ruler ? 1 : 0;
    doc->framesPerSecond = s.fps;
    doc->statusFormat = static_cast<uint16_t>(s.status);
    doc->cursorPos = -1;
    doc->selStart = -1;
    doc->selEnd = -1;
    doc->warnLevel = static_cast<uint16_t>(s.warnLevel);
    // The setting counts units of 1024 bytes: 512 gives 524288.
    doc->undoBufferSize = s.maxUndoKb * 1024u;
    doc->statusValues[0] = 60;
    doc->statusValues[1] = 60;
    doc->statusValues[2] = 255;
    doc->beatsPerMinute = static_cast<uint16_t>(s.beatsPerMinute);
    doc->beatUnit = 4;
    doc->beatsPerMeasure = static_cast<uint16_t>(s.beatsPerMeasure);
    doc->reserved4 = -1;
    doc->reserved5[0] = doc->reserved5[1] = -1;
    // Device numbers come from the device names once the wave devices are known.
    doc->waveOutDevice = -32768;
    doc->waveInDevice = -32768;
    copyText(doc->undoText, sizeof doc->undoText, findCommand(CmdUndo)->menuText);
    doc->undoMenuFlags = 1;
    // The field has 16 bits, so a cache size above 65535 would be cut off here.
    doc->cacheSize = static_cast<uint16_t>(ORVEL_CACHE_SIZE);

    if (MAKETMPNAMES(ed.instance, doc.get(), kSettingsSection) != 0)
        return nullptr; // the store has shown its message; the deleter frees the record
    if (newSound)
        fillNewDocumentDetails(documentDetails(doc.get()));
    return doc;
}

// Working files stay on disk only when all three conditions hold; an empty or unmodified document
// loses them even while unsaved sounds are being kept.
void DestroyDocument(SampleDocument *doc) {
    if (!doc)
        return;
    // An editor ended without anyone to ask keeps unsaved sounds for the next start's offer.
    if (!(keepUnsavedSounds() && doc->modified && doc->contentState != ORVEL_CONTENT_EMPTY))
        ORVELDELETEWORKFILES(doc);
    // The details and the cache are reached through the record, so both go before it.
    freeDocumentDetails(doc);
    delete[] doc->cacheBuffer;
    delete doc;
}

} // namespace orvel::editor
