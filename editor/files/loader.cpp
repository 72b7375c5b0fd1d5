#include "loader.h"

#include "editor/core/commands.h"
#include "editor/core/document_window.h"
#include "editor/core/editor_state.h"
#include "platform/file_io.h"
#include "editor/core/frame_window.h"
#include "platform/gui/menu_helpers.h"
#include "open_dialog.h"
#include "orvellib.h"
#include "save_file.h"
#include "editor/settings/settings.h"
#include "editor/core/text_details.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QVariant>

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvel::editor {

namespace {

constexpr qint64 kYieldMs = 20;

// ---- Loading inside the progress dialog ---------------------------------------------------------

struct LoadJob {
    ProgressRecord record{};
    int sourceFd = -1;
    SAMPLEFILEINFO *source = nullptr;
    int destFd = -1;
    long long destSize = -1; // the data file's size after the conversion
    SAMPLEFILEINFO *dest = nullptr;
    SampleDocument *document = nullptr; // a load: the document whose peak summary is made on the way
    uint16_t flags = 0;
    int16_t result = 1;   // 1: the operation never ran
    int32_t blockScale = 1; // blocks per step of the bar, which counts in 16 bits
    int32_t blocksDone = 0;
    QElapsedTimer sinceYield; // the dialog is given its turn a few dozen times a second
    bool cancelled = false;
};

// The conversion library's progress callback carries no pointer of ours, and the conversion runs
// on the thread that started it: the job in progress is the thread's, set for the run of one load
// and put back afterwards, so a load begun from inside another's progress dialog finds its own.
class CurrentJob {
public:
    explicit CurrentJob(LoadJob *job) : previous_(current_) { current_ = job; }
    ~CurrentJob() { current_ = previous_; }
    CurrentJob(const CurrentJob &) = delete;
    CurrentJob &operator=(const CurrentJob &) = delete;
    static LoadJob *get() { return current_; }

private:
    LoadJob *previous_;
    static thread_local LoadJob *current_;
};
thread_local LoadJob *CurrentJob::current_ = nullptr;

int16_t CONVERTCALLBACKPROC(int16_t code, int32_t value) {
    LoadJob *job = CurrentJob::get();
    if (!job)
        return 1;
    if (code == 0) {
        const int64_t steps = static_cast<int64_t>(value) + 1;
        job->blockScale = static_cast<int32_t>(steps / 32000 + 1);
        job->record.range = static_cast<int16_t>(steps / job->blockScale);
        job->record.position = 0;
        job->blocksDone = 0;
        PROGRESSUPDATE(&job->record, ORVEL_PROGRESS_RANGE | ORVEL_PROGRESS_POSITION);
    } else {
        ++job->blocksDone;
        // Pumping the queue after every 32 KB block would cost more than the copy itself.
        if (job->sinceYield.isValid() && job->sinceYield.elapsed() < kYieldMs)
            return 1;
        const auto position = static_cast<int16_t>(job->blocksDone / job->blockScale);
        if (position != job->record.position) {
            job->record.position = position;
            PROGRESSUPDATE(&job->record, ORVEL_PROGRESS_POSITION);
        }
    }
    job->sinceYield.start();
    if (!PROGRESSYIELD(&job->record))
        job->cancelled = true;
    return job->cancelled ? 0 : 1;
}

// The working file holds nothing but the data, so the offsets of the data are those of the file.
void noteLoadedData(const void *data, uint32_t count, uint32_t offset, void *param) {
    ORVELNOTEWRITTEN(static_cast<SampleDocument *>(param), offset, data, static_cast<int32_t>(count));
}

void LOADPROC(void *param) {
    auto *job = static_cast<LoadJob *>(param);
    job->result = QSCONVERTSAMPLEFDWATCHED(job->sourceFd, job->source, job->destFd, job->dest, 0, job->flags,
                                           job->document ? noteLoadedData : nullptr, job->document);
    if (job->result != SMPCONV_ERR_CANCEL)
        PROGRESSEND(&job->record);
}

int16_t showText(const QString &text) { return showMessageText(text, ORVEL_MB_ICONSTOP); }

// What a load that meets a full temporary folder says, when it runs out or when it is seen first.
const char *const kTempFolderFull = "There is not enough room to create a new file.\nMake sure your temporary directory isn't full.";

// A file may expand many times over (silence blocks): a load whose working data would not fit the
// temporary folder's free space is refused before it fills the disk.
bool workingDataFits(const SampleDocument *doc, const SAMPLEFILEINFO &source, const SAMPLEFILEINFO &dest) {
    uint64_t needed = 0;
    if (QSCHECKCONVERSION(&source, &dest, &needed) != SMPCONV_OK)
        return true; // the conversion itself says what is wrong
    const QByteArray folder = QFile::encodeName(QFileInfo(QString::fromLocal8Bit(doc->dataFileName)).absolutePath());
    struct statvfs disk {};
    if (::statvfs(folder.constData(), &disk) != 0)
        return true;
    return needed <= uint64_t{disk.f_bavail} * disk.f_frsize;
}

// The data format a loaded document had in its file, kept on its data window, which lives exactly
// as long as the document.
constexpr const char *kDataFormatProperty = "orvelDataFormat";

// The Raw File Type dialog's choices as the library's description of a raw source. The odd byte
// offset counts for 16-bit data only.
SMPHEADERLESS rawDescription(const RawFileChoice &c) {
    SMPHEADERLESS shape{};
    QSGETHEADERLESSDEFAULTS(SMP_TYPE_RAW, &shape);
    shape.dwSampleRate = c.rate;
    shape.wChannels = static_cast<uint16_t>(c.channels);
    shape.wBitsPerSample = static_cast<uint16_t>(c.bits);
    shape.wSigned = c.isSigned ? 1 : 0;
    shape.wBigEndian = c.bigEndian ? 1 : 0;
    shape.wOffset = c.oddByteOffset && c.bits == 16 ? 1 : 0;
    return shape;
}

// Reads the header of the chosen type into source and adds to flags the conversion flags a
// headerless source's description implies; false after the failure's message (or No to the
// ADPCM question).
bool readHeader(int type, int fd, SAMPLEFILEINFO &source, const RawFileChoice &raw, const SampleDocument *doc,
                uint16_t &flags) {
    SMPTYPEINFO row{};
    if (type < 0 || type > 0xFFFF || QSGETSAMPLETYPEINFO(static_cast<uint16_t>(type), &row) != SMPCONV_OK ||
        !(row.wFlags & SMPTYPE_HAS_READER)) {
        showText(QStringLiteral("Internal Error -- Illegal File Type."));
        return false;
    }
    const auto code = static_cast<uint16_t>(type);
    // Headerless types are described before their reader runs: raw data as the Raw File Type
    // dialog says, the others at the rate of a new sound.
    if (row.wFlags & SMPTYPE_NEEDS_SHAPE) {
        SMPHEADERLESS shape{};
        QSGETHEADERLESSDEFAULTS(code, &shape);
        if (code == SMP_TYPE_RAW)
            shape = rawDescription(raw);
        else
            shape.dwSampleRate = doc->rate;
        if (QSDESCRIBEHEADERLESS(code, &shape, &source, &flags) < 0) {
            showText(QStringLiteral("Internal Error -- Illegal File Type."));
            return false;
        }
    }
    // Sounder files have no signature: the list entry covers both, SoundTool's reader first.
    const uint16_t first = type == SMP_TYPE_SOUNDER ? uint16_t{SMP_TYPE_SNDTOOL} : code;
    int16_t r = QSREADSAMPLEINFO(first, fd, &source, 0);
    if (r < 0 && first != code) {
        source = SAMPLEFILEINFO{};
        r = QSREADSAMPLEINFO(code, fd, &source, 0);
    }
    if (r == SMPCONV_ERR_NO_FACT) {
        if (showCatalogueMessage(5073, ORVEL_MB_YESNO | ORVEL_MB_ICONQUESTION) != ORVEL_IDYES)
            return false;
        r = QSREADSAMPLEINFO(code, fd, &source, SMPCONV_ADPCM_NO_FACT);
    }
    if (r < 0) {
        showText(QStringLiteral("This file is not of the specified type, or contains an error.\n%1").arg(conversionText(-r)));
        return false;
    }
    return true;
}

// Converts the file's data into the document's working file; false after the message (none for
// Cancel). A file whose data end early or cannot be read to the end loads what could be read:
// damage then holds what is wrong with it, for the caller to tell once the window is up.
bool load(SampleDocument *doc, const QString &path, int fd, SAMPLEFILEINFO &source, uint16_t flags, QString &damage) {
    SAMPLEFILEINFO dest{};
    dest.wFileType = SMP_TYPE_RAW;
    dest.wDataFormat = SMP_FMT_16BIT_SIGNED;
    dest.wBitsPerSample = 16;
    dest.dwSampleRate = source.dwSampleRate;
    dest.wChannels = source.wChannels;
    dest.dwDataLength = 0; // the source's
    dest.lpfnProgress = CONVERTCALLBACKPROC;
    source.lpfnProgress = CONVERTCALLBACKPROC;
    doc->bitsPerSample = source.wBitsPerSample;
    if (!workingDataFits(doc, source, dest)) {
        showText(QString::fromLatin1(kTempFolderFull));
        return false;
    }

    LoadJob job;
    job.record.title = "File Load";
    job.record.line1 = "Loading File...";
    job.record.line2 = "";
    job.record.startProc = LOADPROC;
    job.record.param = &job;
    job.sourceFd = fd;
    job.source = &source;
    job.dest = &dest;
    job.flags = flags;
    if (editor().summaryWhileLoading)
        job.document = doc;
    // The store lends its data file for the conversion: working files are opened by it alone.
    const int16_t opened = ORVELWITHDATAFILE(doc, 1, [](int work, void *param) -> int16_t {
        auto *job = static_cast<LoadJob *>(param);
        job->destFd = work;
        {
            CurrentJob current(job);
            PROGRESSINIT(orvel::windowHandle(frameWidget()), &job->record);
        }
        job->destSize = fileSize(work);
        return 0;
    }, &job);
    if (opened != 0) {
        showCatalogueMessage(ORVEL_MSG_TEMP_OPEN, ORVEL_MB_ICONSTOP);
        return false;
    }

    const int reason = QSLASTSYSTEMERROR();
    switch (job.result) {
    case SMPCONV_OK: break;
    case 1:                  // Cancel came before the operation started
    case SMPCONV_ERR_CANCEL: return false;
    case SMPCONV_ERR_WRITE:
        showText(writeFailureText(reason, QString::fromLatin1(kTempFolderFull),
                                  QStringLiteral("The temporary sample file")));
        return false;
    case SMPCONV_ERR_READ:
        damage = reason ? QStringLiteral("%1 could not be read to the end:\n%2.")
                              .arg(QFileInfo(path).fileName(), QString::fromLocal8Bit(std::strerror(reason)))
                        : QStringLiteral("%1 is cut short or damaged:\nits sound data end before the length its header gives.")
                              .arg(QFileInfo(path).fileName());
        if (dest.dwStoredLength > 0) // the bytes the conversion wrote
            break;
        showText(damage + QStringLiteral("\nNothing of it could be read."));
        return false;
    default:
        showText(conversionText(-job.result));
        return false;
    }

    uint32_t bytes = static_cast<uint32_t>(std::min<long long>(dest.dwDataLength, std::max(job.destSize, 0LL)));
    // What a damaged file gave, in whole frames.
    if (!damage.isEmpty()) {
        bytes = std::min(bytes, dest.dwStoredLength);
        bytes -= bytes % (source.wChannels == 2 ? 4u : 2u);
    }
    doc->channels = source.wChannels == 2 ? 2 : 1;
    doc->fileType = source.wFileType;
    doc->rate = std::clamp<uint32_t>(source.dwSampleRate, kMinSampleRate, kMaxSampleRate);
    doc->sampleWords = bytes / 2;
    doc->frames = doc->sampleWords / doc->channels;
    // The cache knows nothing of what the conversion wrote.
    doc->cacheStart = 0;
    doc->cacheEnd = -1;
    doc->cacheDirty = 0;
    return true;
}

class DropFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *e = static_cast<QDropEvent *>(event);
            if (e->mimeData()->hasUrls()) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *e = static_cast<QDropEvent *>(event);
            QStringList paths;
            for (const QUrl &url : e->mimeData()->urls())
                if (url.isLocalFile())
                    paths.append(url.toLocalFile());
            e->acceptProposedAction();
            openDroppedFiles(paths);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int16_t runConversion(const char *title, const char *line1, int sourceFd, SAMPLEFILEINFO &source, int destFd,
                      SAMPLEFILEINFO &dest, uint16_t flags) {
    source.lpfnProgress = CONVERTCALLBACKPROC;
    dest.lpfnProgress = CONVERTCALLBACKPROC;
    LoadJob job;
    job.record.title = title;
    job.record.line1 = line1;
    job.record.line2 = "";
    job.record.startProc = LOADPROC;
    job.record.param = &job;
    job.sourceFd = sourceFd;
    job.source = &source;
    job.destFd = destFd;
    job.dest = &dest;
    job.flags = flags;
    {
        CurrentJob current(&job);
        PROGRESSINIT(orvel::windowHandle(frameWidget()), &job.record);
    }
    // 1: Cancel came before the operation started.
    return job.result == 1 ? static_cast<int16_t>(SMPCONV_ERR_CANCEL) : job.result;
}

QString writeFailureText(int error, const QString &noRoom, const QString &what) {
    if (error == 0 || error == ENOSPC || error == EDQUOT)
        return noRoom;
    return QStringLiteral("%1 could not be written:\n%2.").arg(what, QString::fromLocal8Bit(std::strerror(error)));
}

// ---- Open -------------------------------------------------------------------------------------------

QString conversionText(int id) {
    char text[256];
    QSGETSMPCNVSTRING(static_cast<int16_t>(id), text, sizeof text);
    return QString::fromLatin1(text);
}

RawFileChoice &rawFileChoice() {
    // The dialog opens first on the library's description of a raw source.
    static RawFileChoice choice = [] {
        SMPHEADERLESS shape{};
        QSGETHEADERLESSDEFAULTS(SMP_TYPE_RAW, &shape);
        RawFileChoice c;
        c.bits = shape.wBitsPerSample;
        c.channels = shape.wChannels;
        c.isSigned = shape.wSigned != 0;
        c.bigEndian = shape.wBigEndian != 0;
        c.oddByteOffset = shape.wOffset != 0;
        c.rate = shape.dwSampleRate;
        return c;
    }();
    return choice;
}

int rawDataFormat(const RawFileChoice &c) {
    const SMPHEADERLESS shape = rawDescription(c);
    SAMPLEFILEINFO info{};
    QSDESCRIBEHEADERLESS(SMP_TYPE_RAW, &shape, &info, nullptr);
    return info.wDataFormat;
}

int documentDataFormat(const SampleDocument *document) {
    QWidget *window = document ? orvel::widgetFromHandle(document->dataWindow) : nullptr;
    const QVariant format = window ? window->property(kDataFormatProperty) : QVariant();
    return format.isValid() ? format.toInt() : -1;
}

void setDocumentDataFormat(const SampleDocument *document, int dataFormat) {
    if (QWidget *window = document ? orvel::widgetFromHandle(document->dataWindow) : nullptr)
        window->setProperty(kDataFormatProperty, dataFormat);
}

static DocumentWindow *openProcedure(DocumentPtr doc, const OpenRequest &request) {
    EditorState &ed = editor();
    QString path = request.path;
    int type = request.fileType;
    int format = request.dataFormat;
    FileHandle file;
    auto openForReading = [&] {
        file = FileHandle::open(QFile::encodeName(path).toStdString(), OpenMode::Read);
        if (!file)
            showCatalogueMessage(5009, ORVEL_MB_ICONSTOP);
        return file.valid();
    };
    if (!path.isEmpty()) {
        if (!QFileInfo(path).isFile()) {
            showCatalogueMessage(5009, ORVEL_MB_ICONSTOP);
            return nullptr;
        }
        if (!request.internal && !request.typeKnown) {
            SAMPLEFILEINFO probe{};
            switch (QSGETSAMPLETYPE(QFile::encodeName(path).constData(), &probe)) {
            case 0: break;
            case 1: showCatalogueMessage(5019, ORVEL_MB_ICONSTOP); return nullptr;
            default: showCatalogueMessage(5020, ORVEL_MB_ICONSTOP); return nullptr;
            }
            type = probe.wFileType;
            format = probe.wDataFormat;
        }
    } else {
        OpenChoice choice;
        if (!runOpenDialog(frameWidget(), choice))
            return nullptr;
        path = choice.path;
        type = choice.fileType;
        format = choice.dataFormat;
    }
    if (!openForReading())
        return nullptr;
    if (request.internal) {
        type = SMP_TYPE_ORVEL;
        format = SMP_FMT_16BIT_SIGNED;
    }
    RawFileChoice &raw = rawFileChoice();
    if (type == SMP_TYPE_RAW && !runRawFileTypeDialog(frameWidget(), raw))
        return nullptr;

    SAMPLEFILEINFO source{};
    uint16_t flags = SMPCONV_ADPCM_NO_FACT;
    if (!readHeader(type, file.get(), source, raw, doc.get(), flags))
        return nullptr;
    QString damage;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool loaded = load(doc.get(), path, file.get(), source, flags, damage);
        QApplication::restoreOverrideCursor();
        if (!loaded)
            return nullptr;
    }
    format = source.wDataFormat; // a raw source's from its description

    if (!request.internal) {
        addRecentFile(QFileInfo(path).absoluteFilePath(), type, format);
        const QString dir = QFileInfo(path).absolutePath();
        ed.settings.lastDir = dir.toStdString();
        writeSetting("LastDir", ed.settings.lastDir);
        ed.settings.lastFileType = type;
        writeIntSetting("LastFileType", type);
    }
    // The text details live in a RIFF file's INFO list.
    if (SMPTYPEINFO row{}; QSGETSAMPLETYPEINFO(static_cast<uint16_t>(type), &row) == SMPCONV_OK &&
                           (row.wFlags & SMPTYPE_RIFF_CHUNKS))
        readInfoList(file.get(), documentDetails(doc.get()));
    file.reset();

    SampleDocument *record = doc.get();
    record->contentState = ORVEL_CONTENT_LOADED;
    record->modified = 0;
    if (!request.internal) {
        const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
        std::snprintf(record->sourceFileRef.pathName, sizeof record->sourceFileRef.pathName, "%s", name.constData());
        record->sourceFileRef.exists = 1;
    } else {
        // No name of its own: a later Save goes through Save As.
        record->modified = 1;
        record->fileType = SMP_TYPE_WAVE;
    }
    ORVELNOTEDOCUMENT(record); // what a recovery after a crash needs to know of the sound
    DocumentWindow *window = CreateDocumentWindow(std::move(doc));
    if (!window)
        return nullptr;
    window->dataWindow()->setProperty(kDataFormatProperty, format);
    if (request.internal)
        SetSampleTitle(window);
    else
        window->setWindowTitle(QFileInfo(path).fileName());
    window->dataWindow()->zoomOnLoad();
    if (!damage.isEmpty()) {
        // The window holds less than the file claims: marked as changed, so that it is not taken
        // for the file and a save writes a whole one.
        record->modified = 1;
        window->showModifiedMark();
        showText(damage + QStringLiteral("\nWhat could be read is opened: %1 samples.").arg(record->frames));
    }
    return window;
}

DocumentWindow *openDocument(const OpenRequest &request) {
    EditorState &ed = editor();
    SampleDocument *previous = ed.activeDocument;
    DocumentPtr doc = CreateDocument(false);
    if (!doc)
        return nullptr;
    ed.activeDocument = doc.get();
    DocumentWindow *window = openProcedure(std::move(doc), request);
    if (!window)
        ed.activeDocument = previous;
    return window;
}

DocumentWindow *openDocumentFile(const QString &path) {
    OpenRequest request;
    request.path = path;
    return openDocument(request);
}

void openDroppedFiles(const QStringList &paths) {
    EditorState &ed = editor();
    for (const QString &path : paths) {
        SampleDocument *previous = ed.activeDocument;
        DocumentPtr doc = CreateDocument(false);
        if (!doc)
            return; // the memory message is shown; the rest are not tried
        ed.activeDocument = doc.get();
        OpenRequest request;
        request.path = path;
        if (!openProcedure(std::move(doc), request))
            ed.activeDocument = previous;
    }
}

// ---- Recent files -----------------------------------------------------------------------------------

void addRecentFile(const QString &path, int fileType, int dataFormat) {
    auto &list = editor().settings.recentFiles;
    const std::string p = path.toStdString();
    if (std::any_of(list.begin(), list.end(), [&](const RecentFile &f) { return f.path == p; }))
        return;
    // The settings file reads back values of at most 254 characters.
    if (p.size() + 16 > 254)
        return;
    list.insert(list.begin(), RecentFile{p, fileType, dataFormat});
    if (list.size() > 4)
        list.resize(4);
    refreshRecentFileMenus();
}

void refreshRecentFileMenus() {
    FrameWindow *frame = editor().frame;
    if (!frame)
        return;
    const auto &list = editor().settings.recentFiles;
    for (QMenuBar *bar : {frame->plainMenu(), frame->documentMenu()}) {
        QMenu *file = findPopupMenu(bar, QStringLiteral("File"));
        if (!file)
            continue;
        for (QAction *a : file->actions()) {
            const int id = a->data().toInt();
            if (id >= CmdRecentFirst && id <= CmdRecentLast) {
                file->removeAction(a);
                a->deleteLater();
            }
        }
        if (list.empty())
            continue;
        if (file->actions().isEmpty() || !file->actions().last()->isSeparator())
            file->addSeparator();
        for (size_t i = 0; i < list.size() && i < 4; ++i) {
            QString shown = QString::fromStdString(list[i].path);
            shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
            addMenuCommand(file, QStringLiteral("&%1 %2").arg(i + 1).arg(shown), CmdRecentFirst + static_cast<int>(i));
        }
    }
}

// ---- Commands ---------------------------------------------------------------------------------------

void installFileCommands(FrameWindow *frame) {
    if (frame->property("orvelFileCommands").toBool())
        return;
    frame->setProperty("orvelFileCommands", true);
    frame->setCommandHandler(CmdOpen, [](int) { openDocument(OpenRequest{}); });
    for (int id = CmdRecentFirst; id <= CmdRecentLast; ++id)
        frame->setCommandHandler(id, [](int id) {
            const auto &list = editor().settings.recentFiles;
            const size_t n = static_cast<size_t>(id - CmdRecentFirst);
            if (n >= list.size())
                return;
            OpenRequest request;
            request.path = QString::fromStdString(list[n].path);
            request.typeKnown = true;
            request.fileType = list[n].fileType;
            request.dataFormat = list[n].dataFormat;
            openDocument(request);
        });
    editor().openFile = [](const QString &path) { return openDocumentFile(path) != nullptr; };
    readDefaultDetails();
    installSaveCommands(frame);
    frame->installEventFilter(new DropFilter(frame));
}

} // namespace orvel::editor
