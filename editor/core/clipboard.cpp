#include "clipboard.h"

#include "editor_state.h"
#include "endian.h"
#include "file_io.h"
#include "orvellib.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <sys/stat.h>

namespace orvel::editor {

namespace {

constexpr int kWaveHeaderSize = 44;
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

// The parts of a RIFF WAVE image the import needs.
struct WaveLayout {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    qsizetype dataOffset = -1;
    qsizetype dataSize = 0;
};

// Walks the chunks instead of trusting fixed offsets: other programs put LIST chunks before the
// data and write longer fmt chunks. A data size past the end is cut to what is there.
bool parseWave(const QByteArray &bytes, WaveLayout &out) {
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 12 || bytes.left(4) != "RIFF" || bytes.mid(8, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    for (qsizetype at = 12; at + 8 <= size;) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype length = getLE32(p + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && length >= 16 && body + 16 <= size) {
            out.formatTag = getLE16(p + body);
            out.channels = getLE16(p + body + 2);
            out.rate = getLE32(p + body + 4);
            out.bits = getLE16(p + body + 14);
            haveFormat = true;
        } else if (id == "data") {
            out.dataOffset = body;
            out.dataSize = std::min(length, size - body);
            return haveFormat;
        }
        at = body + length + (length & 1);
    }
    return false;
}

void fillWaveHeader(uint8_t *h, const SampleDocument &clip, uint32_t dataSize) {
    const uint16_t bits = clip.bitsPerSample == 8 ? 8 : 16;
    std::memcpy(h, "RIFF", 4);
    putLE32(h + 4, dataSize + (dataSize & 1) + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLE32(h + 16, 16);
    putLE16(h + 20, 1);
    putLE16(h + 22, clip.channels);
    putLE32(h + 24, clip.rate);
    putLE32(h + 28, clip.rate * clip.channels * bits / 8);
    putLE16(h + 32, static_cast<uint16_t>(bits / 8 * clip.channels));
    putLE16(h + 34, bits);
    std::memcpy(h + 36, "data", 4);
    putLE32(h + 40, dataSize);
}

// An unsigned 8-bit sample and the 16-bit word it stands for.
inline int16_t wordOfByte(uint8_t b) { return static_cast<int16_t>((b ^ 0x80) << 8); }
inline uint8_t byteOfWord(int16_t w) { return static_cast<uint8_t>(((static_cast<uint16_t>(w) >> 8) & 0xFF) ^ 0x80); }

struct ClipWords {
    const uint8_t *data;
    qsizetype bytes;
    bool eightBit;
};

// The words of a clip into the clip file the store has just begun.
int16_t writeClipWords(int fd, void *param) {
    const auto &w = *static_cast<const ClipWords *>(param);
    if (!w.eightBit)
        return fileWrite(fd, w.data, static_cast<size_t>(w.bytes)) == w.bytes ? 0 : -5;
    std::vector<uint8_t> block;
    try {
        block.resize(2 * 16384);
    } catch (const std::bad_alloc &) {
        return -6;
    }
    for (qsizetype at = 0; at < w.bytes; at += 16384) {
        const qsizetype n = std::min<qsizetype>(16384, w.bytes - at);
        for (qsizetype i = 0; i < n; ++i)
            putLE16(block.data() + 2 * i, static_cast<uint16_t>(wordOfByte(w.data[at + i])));
        if (fileWrite(fd, block.data(), static_cast<size_t>(2 * n)) != 2 * n)
            return -5;
    }
    return 0;
}

int writeClipFile(const SampleDocument &hdr, const uint8_t *data, qsizetype bytes, bool eightBit) {
    // The store writes it beside the old clip and puts it in place when complete, so a full disk
    // keeps the old one.
    ClipWords words{data, bytes, eightBit};
    const int16_t r = ORVELWRITECLIPFILE(QFile::encodeName(clipFilePath()).constData(), &hdr, writeClipWords, &words);
    return r == 0 || r == -6 ? r : -5;
}

struct WaveData {
    uint8_t *out;
    qsizetype dataSize;
    bool eightBit;
};

// The clip file's words as the wave data: 16-bit as they are, 8-bit turned to unsigned bytes.
int16_t readClipWords(int fd, void *param) {
    const auto &w = *static_cast<const WaveData *>(param);
    if (!w.eightBit)
        return fileRead(fd, w.out, static_cast<size_t>(w.dataSize)) == w.dataSize ? 0 : -8;
    std::vector<uint8_t> block(ORVEL_CACHE_SIZE);
    for (qsizetype at = 0; at < w.dataSize;) {
        const qsizetype n = std::min<qsizetype>(ORVEL_CACHE_SIZE / 2, w.dataSize - at);
        if (fileRead(fd, block.data(), static_cast<size_t>(2 * n)) != 2 * n)
            return -8;
        for (qsizetype i = 0; i < n; ++i)
            w.out[at + i] = byteOfWord(static_cast<int16_t>(getLE16(block.data() + 2 * i)));
        at += n;
    }
    return 0;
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

bool platformClipboardHasWave() {
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || (announced && mime == announced.data()))
        return false;
    for (const QString &type : waveMimeTypes())
        if (mime->hasFormat(type))
            return true;
    return false;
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
        return fail(-1);
    QByteArray bytes;
    try {
        bytes = mime->data(type);
    } catch (const std::bad_alloc &) {
        return fail(-6);
    }
    if (bytes.isEmpty())
        return fail(-4);
    WaveLayout wave;
    if (!parseWave(bytes, wave))
        return fail(-4);
    if (wave.formatTag != 1)
        return fail(-3);
    if ((wave.bits != 8 && wave.bits != 16) || wave.channels < 1 || wave.channels > 2 || wave.rate == 0)
        return fail(-9);

    SampleDocument hdr{};
    hdr.storedBits = 16;
    hdr.rate = wave.rate;
    hdr.bitsPerSample = wave.bits;
    hdr.channels = wave.channels;
    const bool eightBit = wave.bits == 8;
    // Whole frames only: a stray byte at the end is not a sample.
    qsizetype words = eightBit ? wave.dataSize : wave.dataSize / 2;
    words -= words % wave.channels;
    hdr.sampleWords = static_cast<uint32_t>(words);
    hdr.frames = hdr.sampleWords / hdr.channels;
    hdr.selStart = -1;
    hdr.selEnd = -1;
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData()) + wave.dataOffset;
    int result = writeClipFile(hdr, data, eightBit ? words : 2 * words, eightBit);
    if (result != 0)
        return fail(result);
    noteOwnClip();
    // From now on the editor renders what other programs paste.
    takePlatformClipboard();
    return 0;
}

int renderClipAsWave(QByteArray &wave) {
    SampleDocument clip{};
    if (!readClipHeader(clip))
        return -2;
    const bool eightBit = clip.bitsPerSample == 8;
    const qsizetype dataSize = eightBit ? qsizetype(clip.sampleWords) : 2 * qsizetype(clip.sampleWords);
    try {
        wave = QByteArray(dataSize + (dataSize & 1) + kWaveHeaderSize, '\0');
    } catch (const std::bad_alloc &) {
        return -6;
    }
    auto *out = reinterpret_cast<uint8_t *>(wave.data());
    fillWaveHeader(out, clip, static_cast<uint32_t>(dataSize));
    WaveData target{out + kWaveHeaderSize, dataSize, eightBit};
    SampleDocument again{};
    const int16_t r = ORVELREADCLIPFILE(QFile::encodeName(clipFilePath()).constData(), &again, readClipWords, &target);
    return r == 0 || r == -8 ? r : -7;
}

void noteOwnClip() {
    if (!identityOf(clipFilePath(), ownClip))
        ownClip = {};
}

uint16_t clipboardMessageId(int code) {
    switch (code) {
    case -1: return 5050;
    case -2: return 5051;
    case -3: return 5052;
    case -4: return 5053;
    case -5: return 5054;
    case -6: return 5055;
    case -7: return 5056;
    case -8: return 5057;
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
