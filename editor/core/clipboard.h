// The clip and the platform clipboard. The clip lives in the clipboard file ORVELCUT.TMP (a
// 1510-byte header, then 16-bit words); other programs see it as wave data (audio/wav and its
// aliases), rendered only when one of them asks, and wave data they put on the clipboard is
// imported into the clipboard file when a command needs a clip.
#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "sample_document.h"

namespace orvel::editor {

// The MIME types of the wave format: offered in all three, accepted in any.
const QStringList &waveMimeTypes();

// The clipboard file of the editor (ORVELCUT.TMP in the temporary directory).
QString clipFilePath();
// Reads the clip header into hdr (the fields the image carries); false when there is no clip.
bool readClipHeader(SampleDocument &hdr);
// The clip check of the commands that need a clip: the clip, else the platform clipboard's wave
// data imported; a beep and false when neither is there.
bool checkClip(SampleDocument &hdr);

// Announces wave data on the platform clipboard without rendering it (before cut and copy).
void takePlatformClipboard();
// Remembers the clipboard file as the editor's own clip (after a cut or copy wrote it).
void noteOwnClip();
// Results of the exchange with other programs; each has its message (clipboardMessageId).
enum ClipboardResult : int {
    ClipNoWaveData = -1,  // no wave data on the platform clipboard
    ClipNoClip = -2,      // the clipboard file holds no clip
    ClipNotPcm = -3,
    ClipNoData = -4,      // no data to be had
    ClipWriteFailed = -5, // the clipboard file could not be written
    ClipNoMemory = -6,
    ClipOpenFailed = -7,  // the clipboard file cannot be opened
    ClipEndsEarly = -8,   // the clipboard file ends early
    ClipLayout = -9,      // a layout or rate the editor or a wave header cannot hold
};

// Imports the platform clipboard's wave data into the clipboard file: 0 or a ClipboardResult
// (ClipNoWaveData, ClipNotPcm, ClipNoData, ClipWriteFailed, ClipNoMemory, ClipLayout: wider than
// 16 bits, more than two channels, no rate).
// The conversion library reads the wave data, so they are taken as its WAVE reader takes them.
// With messages set, a failure shows its message.
int importPlatformClipboard(bool messages);

// The clip as a RIFF WAVE image written by the conversion library (44-byte header, 8-bit clips
// converted back to bytes): 0, or ClipNoClip, ClipNoMemory, ClipOpenFailed, ClipEndsEarly, or
// ClipLayout for a rate no wave header can carry.
int renderClipAsWave(QByteArray &wave);
// The message of an import or render code.
uint16_t clipboardMessageId(int code);

// The data the editor puts on the platform clipboard: rendered from the clipboard file when the
// platform first asks for it, kept once rendered.
class WaveMimeData : public QMimeData {
    Q_OBJECT
public:
    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;
    // Renders now, so the data outlive the clipboard file (at exit); false after a message.
    bool renderNow();
    bool rendered() const { return rendered_; }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    mutable QByteArray wave_;
    mutable bool rendered_ = false;
    mutable bool failed_ = false;
};

// Empties the clip whenever another program takes the platform clipboard; the watch ends with
// the context object.
void watchPlatformClipboard(QObject *context);
// At exit: a large clip asks (5049) whether other programs keep the data; kept data are rendered
// now, refused data leave the platform clipboard empty.
void offerClipboardAtExit();

} // namespace orvel::editor
