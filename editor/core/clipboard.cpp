#include "clipboard.h"

#include "editor_state.h"
#include "platform/file_io.h"
#include "orvellib.h"
#include "smpconv.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <new>

#include <sys/mman.h>
#include <sys/stat.h>

namespace orvel::editor {

namespace {

constexpr uint32_t kAskAboveWords = 99999;

// The announcement the editor last put on the platform clipboard; null once it was replaced.
QPointer<WaveMimeData> announced;
// The editor's announcement is (or was until the last change) the platform clipboard's data.
bool owned = false;

// Which clipboard file the editor wrote last. The file is shared with other copies of the editor,
// and on X11 the news that another copy took the clipboard may come after that copy wrote its
// clip: only our own clip is emptied then.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileIdentity &o) const {
        return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};
FileIdentity ownClip;

bool identityOf(const QString &path, FileIdentity &id) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    id = {st.st_dev, st.st_ino, st.st_mtim};
    return true;
}

// Wave data pass through an anonymous memory file, so that the conversion library reads and
// writes them as it does any sound file: there is one WAVE implementation, not a second here.
FileHandle memoryFile() { return FileHandle(::memfd_create("orvel-clipboard", MFD_CLOEXEC)); }

// The clip file's words: 16-bit signed, low byte first, whatever width the clip stands for.
SAMPLEFILEINFO clipWords(uint16_t channels, uint32_t rate, uint32_t words) {
    SAMPLEFILEINFO w{};
    w.wFileType = SMP_TYPE_RAW;
    w.wDataFormat = SMP_FMT_16BIT_SIGNED;
    w.wBitsPerSample = 16;
    w.wChannels = channels;
    w.dwSampleRate = rate;
    w.dwStoredLength = w.dwDataLength = 2 * words;
    return w;
}

// One run of the library's data loop, handed to the store along with the clip file.
struct DataCopy {
    int fd;                 // the wave data's file: the source on import, the destination on render
    SAMPLEFILEINFO wave;    // its data as its header describes them
    SAMPLEFILEINFO words;   // the clip file's words
    int16_t result = 0;     // the library's code, so that it is told apart from the store's
};

// Wave data (positioned at their first byte) into the clip file the store has just begun; an
// 8-bit clip is widened into the high byte of its words.
int16_t importWords(int clipFd, void *param) {
    auto &c = *static_cast<DataCopy *>(param);
    SAMPLEFILEINFO dest = c.words;
    dest.dwDataLength = 0; // no cap: the source's stored length is what there is
    c.result = QSWRITESAMPLEDATA(c.fd, &c.wave, clipFd, &dest, 0, 0, 0, nullptr);
    return c.result;
}

// The clip file's words (positioned at the first word) after the wave header in c.fd; an 8-bit
// clip becomes unsigned bytes again.
int16_t renderWords(int clipFd, void *param) {
    auto &c = *static_cast<DataCopy *>(param);
    SAMPLEFILEINFO dest = c.wave;
    dest.dwDataLength = 0;
    c.result = QSWRITESAMPLEDATA(clipFd, &c.words, c.fd, &dest, 0, 0, 0, nullptr);
    return c.result;
}

// Reads the wave image in the memory file; false without memory for it.
bool readMemoryFile(int fd, QByteArray &out) {
    const long long size = fileSize(fd);
    if (size < 0 || fileSeek(fd, 0) != 0)
        return false;
    try {
        out = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return fileRead(fd, out.data(), static_cast<size_t>(size)) == size;
}

// Imports the wave image bytes into the clipboard file: the codes of importPlatformClipboard.
int importWave(const QByteArray &bytes) {
    FileHandle file = memoryFile();
    if (!file || fileWrite(file.get(), bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        return ClipNoMemory;
    DataCopy copy{file.get(), {}, {}};
    SAMPLEFILEINFO &wave = copy.wave;
    // The reader marks the record as WAVE once it has read the format: a refusal after that
    // is about the data's encoding or layout, one before it about the image itself.
    wave.wFileType = SMP_TYPE_COUNT;
    const int16_t r = QSREADWAVEINFO(file.get(), &wave, 0, 0);
    const bool formatRead = wave.wFileType == SMP_TYPE_WAVE;
    if (formatRead && wave.wFormatTag != SMP_WAVE_TAG_PCM)
        return ClipNotPcm;
    // Wider than 16 bits (the library reads those files, but this import copies the data as
    // it is stored), or more than two channels.
    if (formatRead && (r == SMPCONV_ERR_UNKNOWN_TYPE || (r == SMPCONV_OK && wave.wStoredBits > 16)))
        return ClipLayout;
    if (r != SMPCONV_OK)
        return ClipNoData;
    if (wave.dwSampleRate == 0)
        return ClipLayout;

    // A data size past the end is cut to what is there, and to whole frames: a stray byte at
    // the end is not a sample.
    const long long at = fileTell(file.get());
    if (at < 0 || at > bytes.size())
        return ClipNoData;
    const uint32_t sampleBytes = wave.wBitsPerSample / 8;
    uint64_t dataBytes = std::min<uint64_t>(wave.dwStoredLength, static_cast<uint64_t>(bytes.size() - at));
    dataBytes -= dataBytes % (sampleBytes * wave.wChannels);
    wave.dwStoredLength = wave.dwDataLength = static_cast<uint32_t>(dataBytes);

    SampleDocument hdr{};
    hdr.storedBits = 16;
    hdr.rate = wave.dwSampleRate;
    hdr.bitsPerSample = wave.wBitsPerSample;
    hdr.channels = wave.wChannels;
    hdr.sampleWords = static_cast<uint32_t>(dataBytes / sampleBytes);
    hdr.frames = hdr.sampleWords / hdr.channels;
    hdr.selStart = -1;
    hdr.selEnd = -1;
    copy.words = clipWords(hdr.channels, hdr.rate, hdr.sampleWords);
    // The store writes it beside the old clip and puts it in place when complete, so a full disk
    // keeps the old one.
    const int16_t w = ORVELWRITECLIPFILE(QFile::encodeName(clipFilePath()).constData(), &hdr, importWords, &copy);
    if (w == 0)
        return 0;
    return w == copy.result && copy.result == SMPCONV_ERR_MEMORY ? ClipNoMemory : ClipWriteFailed;
}

} // namespace

const QStringList &waveMimeTypes() {
    static const QStringList types = {QStringLiteral("audio/wav"), QStringLiteral("audio/x-wav"),
                                      QStringLiteral("audio/vnd.wave")};
    return types;
}

QString clipFilePath() {
    EditorState &ed = editor();
    if (!ed.clipboardFile.isEmpty())
        return ed.clipboardFile;
    return ed.activeDocument ? QString::fromLocal8Bit(ed.activeDocument->cutFileName) : QString();
}

bool readClipHeader(SampleDocument &hdr) {
    if (ORVELREADCLIPFILE(QFile::encodeName(clipFilePath()).constData(), &hdr, nullptr, nullptr) != 0)
        return false;
    return hdr.channels == 1 || hdr.channels == 2;
}

bool checkClip(SampleDocument &hdr) {
    if (readClipHeader(hdr))
        return true;
    if (importPlatformClipboard(false) == 0 && readClipHeader(hdr))
        return true;
    QApplication::beep();
    return false;
}

void takePlatformClipboard() {
    auto *data = new WaveMimeData;
    announced = data;
    // The platform may refuse (another program's newer claim): then that program keeps the
    // clipboard and the clip stays as it is.
    owned = false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);
    owned = clipboard->mimeData() == data;
}

int importPlatformClipboard(bool messages) {
    auto fail = [messages](int code) {
        if (messages)
            showCatalogueMessage(clipboardMessageId(code), ORVEL_MB_ICONSTOP);
        return code;
    };
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    // Our own announcement holds nothing the clipboard file does not.
    if (mime && !announced.isNull() && mime == announced.data())
        mime = nullptr;
    QString type;
    for (const QString &t : waveMimeTypes())
        if (mime && mime->hasFormat(t)) {
            type = t;
            break;
        }
    if (type.isEmpty())
        return fail(ClipNoWaveData);
    QByteArray bytes;
    try {
        bytes = mime->data(type);
    } catch (const std::bad_alloc &) {
        return fail(ClipNoMemory);
    }
    if (bytes.isEmpty())
        return fail(ClipNoData);
    if (const int result = importWave(bytes); result != 0)
        return fail(result);
    noteOwnClip();
    // From now on the editor renders what other programs paste.
    takePlatformClipboard();
    return 0;
}

int renderClipAsWave(QByteArray &wave) {
    SampleDocument clip{};
    if (!readClipHeader(clip))
        return ClipNoClip;
    FileHandle file = memoryFile();
    if (!file)
        return ClipNoMemory;
    DataCopy copy{file.get(), {}, clipWords(clip.channels, clip.rate, clip.sampleWords)};
    SAMPLEFILEINFO &out = copy.wave;
    const bool eightBit = clip.bitsPerSample == 8;
    out.wFileType = SMP_TYPE_WAVE;
    out.wDataFormat = eightBit ? SMP_FMT_8BIT_UNSIGNED : SMP_FMT_16BIT_SIGNED;
    out.wBitsPerSample = eightBit ? 8 : 16;
    out.wChannels = clip.channels;
    out.dwSampleRate = clip.rate;
    out.dwDataLength = eightBit ? clip.sampleWords : 2 * clip.sampleWords;
    if (const int16_t r = QSWRITEWAVEINFO(file.get(), &out); r != SMPCONV_OK)
        return r == SMPCONV_ERR_WRITE ? ClipNoMemory : ClipLayout;

    SampleDocument again{};
    const int16_t r = ORVELREADCLIPFILE(QFile::encodeName(clipFilePath()).constData(), &again, renderWords, &copy);
    if (r != 0)
        return r != copy.result ? ClipOpenFailed : r == SMPCONV_ERR_READ ? ClipEndsEarly : ClipNoMemory;
    // The chunk is padded to an even length, as its header (which counts the pad) says.
    static const char pad = 0;
    if ((out.dwDataLength & 1) && fileWrite(file.get(), &pad, 1) != 1)
        return ClipNoMemory;
    return readMemoryFile(file.get(), wave) ? 0 : -6;
}

void noteOwnClip() {
    if (!identityOf(clipFilePath(), ownClip))
        ownClip = {};
}

uint16_t clipboardMessageId(int code) {
    switch (code) {
    case ClipNoWaveData: return 5050;
    case ClipNoClip: return 5051;
    case ClipNotPcm: return 5052;
    case ClipNoData: return 5053;
    case ClipWriteFailed: return ORVEL_MSG_CLIP_WRITE;
    case ClipNoMemory: return 5055;
    case ClipOpenFailed: return 5056;
    case ClipEndsEarly: return ORVEL_MSG_CLIP_READ;
    default: return 5058;
    }
}

// ---- The announcement -----------------------------------------------------------------------

QStringList WaveMimeData::formats() const { return waveMimeTypes(); }

bool WaveMimeData::hasFormat(const QString &mimeType) const { return waveMimeTypes().contains(mimeType); }

bool WaveMimeData::renderNow() {
    retrieveData(waveMimeTypes().first(), QMetaType(QMetaType::QByteArray));
    return rendered_;
}

QVariant WaveMimeData::retrieveData(const QString &mimeType, QMetaType) const {
    if (!hasFormat(mimeType))
        return {};
    if (!rendered_ && !failed_) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const int code = renderClipAsWave(wave_);
        QGuiApplication::restoreOverrideCursor();
        if (code == 0) {
            rendered_ = true;
        } else {
            // Asked again and again by a pasting program: one message is enough. Once the
            // frame is gone (a request while the program ends) there is nobody to tell.
            failed_ = true;
            wave_.clear();
            if (frameWidget())
                showCatalogueMessage(clipboardMessageId(code), ORVEL_MB_ICONSTOP);
        }
    }
    return rendered_ ? QVariant(wave_) : QVariant();
}

// ---- Ownership ------------------------------------------------------------------------------

void watchPlatformClipboard(QObject *context) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::dataChanged, context, [clipboard] {
        if (!owned || (!announced.isNull() && clipboard->mimeData() == announced.data()))
            return;
        // Another program took the clipboard: its data, not our clip, is what the user copied
        // last, so the next command imports it.
        owned = false;
        announced = nullptr;
        FileIdentity now;
        if (identityOf(clipFilePath(), now) && now == ownClip)
            ORVELEMPTYCLIPFILE(QFile::encodeName(clipFilePath()).constData());
    });
}

void offerClipboardAtExit() {
    SampleDocument clip{};
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (announced.isNull() || clipboard->mimeData() != announced.data() || !readClipHeader(clip))
        return;
    const bool keep = clip.sampleWords <= kAskAboveWords ||
                      showCatalogueMessage(5049, ORVEL_MB_YESNO | ORVEL_MB_ICONINFORMATION) == ORVEL_IDYES;
    if (!keep || !announced->renderNow()) {
        owned = false; // our own clearing is no other program's copy
        clipboard->clear();
    }
}

} // namespace orvel::editor
