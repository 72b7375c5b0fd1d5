#include "save_file.h"

#include "editor/core/commands.h"
#include "details_dialog.h"
#include "editor/core/document_window.h"
#include "editor/core/edit_dialogs.h"
#include "editor/core/editor_state.h"
#include "editor/settings/settings.h"
#include "extra_chunks.h"
#include "platform/file_io.h"
#include "editor/core/frame_window.h"
#include "controls/label/labelctl.h"
#include "loader.h"
#include "platform/gui/menu_helpers.h"
#include "open_dialog.h"
#include "orvellib.h"
#include "platform/replace_file.h"
#include "save_dialog.h"
#include "smpconv.h"
#include "editor/core/text_details.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel::editor {

namespace {

int16_t showText(const QString &text, uint16_t style = ORVEL_MB_ICONSTOP) { return showMessageText(text, style); }

QByteArray nativePath(const QString &path) { return QFile::encodeName(path); }

// One conversion from the working data to the new file; the store lends its data file for it.
struct SaveRun {
    SAMPLEFILEINFO *source;
    SAMPLEFILEINFO *dest;
    int outFd;
    uint16_t flags;
    int16_t result = SMPCONV_ERR_CANCEL;
};

int16_t convertWorkingData(int work, void *param) {
    auto *run = static_cast<SaveRun *>(param);
    run->result = runConversion("File Save", "Saving File...", work, *run->source, run->outFd, *run->dest, run->flags);
    return 0;
}

// The unnamed copy file of the extra chunks, in the temporary folder; gone when closed.
FileHandle createCopyFile() {
    std::string pattern = editor().settings.tmpDir;
    if (pattern.empty())
        pattern = "/var/tmp/";
    pattern += "ORVELXTRXXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0)
        ::unlink(pattern.c_str());
    return FileHandle(fd);
}

// The extra chunks of the file the document came from, copied aside when the user wants them.
// Returns false when the save is cancelled (No to a failure's question).
bool copyExtras(SampleDocument *doc, FileHandle &copy, int32_t &copied) {
    copied = 0;
    FileHandle original = FileHandle::open(doc->sourceFileRef.pathName, OpenMode::Read);
    // Without "Save In File" the original INFO list is extra data like any other, so that texts
    // the editor does not write are not lost.
    const bool infoKnown = saveDetailsInFile();
    if (!original || !hasExtraChunks(original.get(), infoKnown))
        return true;
    if (showCatalogueMessage(5074, ORVEL_MB_YESNO | ORVEL_MB_ICONQUESTION) != ORVEL_IDYES)
        return true;
    uint16_t failure = 0;
    copy = createCopyFile();
    if (!copy) {
        failure = 5063;
    } else {
        copied = copyExtraChunks(original.get(), copy.get(), infoKnown);
        switch (copied) {
        case ExtraReadError: failure = 5064; break;
        case ExtraWriteError: failure = 5065; break;
        case ExtraMemoryError: failure = 5066; break;
        default: failure = copied < 0 ? 5071 : 0;
        }
    }
    if (!failure)
        return true;
    copy.reset();
    copied = 0;
    return showCatalogueMessage(failure, ORVEL_MB_YESNO | ORVEL_MB_ICONQUESTION) == ORVEL_IDYES;
}

// Whether files of the type are RIFF files, which carry chunks after the data (the text details,
// the extra chunks of the original) counted in their RIFF size.
bool holdsRiffChunks(int fileType) {
    SMPTYPEINFO row{};
    return fileType >= 0 && fileType < SMP_TYPE_DETECT &&
           QSGETSAMPLETYPEINFO(static_cast<uint16_t>(fileType), &row) == SMPCONV_OK && (row.wFlags & SMPTYPE_RIFF_CHUNKS);
}

// The message of a failed append of the extra chunks.
uint16_t appendFailure(int32_t code) {
    switch (code) {
    case ExtraReadError: return 5068;
    case ExtraWriteError: return 5069;
    case ExtraMemoryError: return 5070;
    default: return 5072;
    }
}

// A target that may not be replaced: a read-only file (its mode, which holds for every user), a
// directory or a device. Returns the message, empty when the target is fine.
QString targetProblem(const QString &path) {
    const QByteArray name = nativePath(path);
    struct stat st{};
    if (::stat(name.constData(), &st) != 0)
        return QString();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is a folder.\nChoose a file name.").arg(path);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 is not a regular file and cannot be saved over.").arg(path);
    if ((st.st_mode & 0222) == 0 || ::access(name.constData(), W_OK) != 0)
        return QStringLiteral("The file %1 is read-only.\nSave the sound under another name.").arg(path);
    return QString();
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A failed write after the conversion: the catalogue's text for a full disk, else the cause.
void showWriteFailure(int error, const QString &path) {
    showText(writeFailureText(error, QString::fromLatin1(orvelCatalogueText(5028)), QStringLiteral("The file %1").arg(path)));
}

void takeNewFile(DocumentWindow *window, const SaveTarget &target, const SAMPLEFILEINFO &dest) {
    SampleDocument *doc = window->document();
    const QString absolute = QFileInfo(target.path).absoluteFilePath();
    std::snprintf(doc->sourceFileRef.pathName, sizeof doc->sourceFileRef.pathName, "%s", nativePath(absolute).constData());
    doc->sourceFileRef.exists = 1;
    doc->sourceFileRef.errorCode = 0;
    doc->fileType = static_cast<uint16_t>(target.fileType);
    doc->bitsPerSample = dest.wBitsPerSample == 8 ? 8 : 16;
    if (doc->contentState == ORVEL_CONTENT_EMPTY)
        doc->contentState = ORVEL_CONTENT_EDITED;
    doc->modified = 0;
    setDocumentDataFormat(doc, dest.wDataFormat);
    window->setWindowTitle(QFileInfo(absolute).fileName());
    window->showModifiedMark();
    if (FrameWindow *frame = editor().frame) {
        enableMenuItem(frame->documentMenu(), CmdSave, false);
        enableMenuItem(frame->documentMenu(), CmdSaveAs, true);
    }
    addRecentFile(absolute, target.fileType, dest.wDataFormat);
}

} // namespace

const char *conversionName(int conversion) {
    SMPSAVECONVERSION info{};
    return conversion >= 0 && QSGETSAVECONVERSION(static_cast<uint16_t>(conversion), &info) == 0 && info.name ? info.name : "";
}

int conversionOfDocument(const SampleDocument *doc, int dataFormat) {
    // An encoding the document's own type cannot write (Yamaha ADPCM read from a WAVE file, say)
    // saves as the sound's own width and channels, not as whatever the type lists first.
    SMPTYPEINFO row{};
    const bool writable = dataFormat >= 0 && dataFormat < 32 &&
                          QSGETSAMPLETYPEINFO(doc->fileType, &row) == SMPCONV_OK &&
                          (row.dwDataFormats & (1u << dataFormat));
    switch (writable ? dataFormat : -1) {
    case SMP_FMT_DIALOGIC_ADPCM: return ConvDialogicAdpcm;
    case SMP_FMT_YAMAHA_ADPCM: return ConvYamahaAdpcm;
    case SMP_FMT_MS_ADPCM: return ConvMsAdpcm;
    default: return QSSAVECONVERSIONOF(doc->bitsPerSample, doc->channels);
    }
}

bool saveDocument(DocumentWindow *window, const SaveTarget &target) {
    if (!window)
        return false;
    SampleDocument *doc = window->document();
    const int conversion = target.conversion;
    if (conversion < Conv8BitMono || conversion >= ConvCount)
        return false;

    // Source: the working data. Destination: the chosen type in the width, channels and encoding
    // of the conversion number.
    SAMPLEFILEINFO source{};
    source.wFileType = SMP_TYPE_RAW;
    source.wDataFormat = SMP_FMT_16BIT_SIGNED;
    source.wBitsPerSample = 16;
    source.wChannels = doc->channels == 2 ? 2 : 1;
    source.dwSampleRate = doc->rate;
    source.dwDataLength = source.dwStoredLength = doc->sampleWords * 2u;
    SMPSAVECONVERSION shape{};
    if (QSGETSAVECONVERSION(static_cast<uint16_t>(conversion), &shape) != 0 || shape.wBitsPerSample == 0)
        return false;
    SAMPLEFILEINFO dest{};
    dest.wFileType = static_cast<uint16_t>(target.fileType);
    dest.dwSampleRate = doc->rate;
    dest.wBitsPerSample = shape.wBitsPerSample;
    // The ADPCM choices keep the sound's channels; the library refuses what the type cannot hold.
    dest.wChannels = shape.wChannels ? shape.wChannels : source.wChannels;
    dest.wDataFormat = shape.wDataFormat;
    // The length in source bytes, so that only the sound's own words are written.
    dest.dwDataLength = source.dwDataLength;

    uint16_t flags = 0;
    if (source.wChannels == 2 && dest.wChannels == 1) {
        const int choice = askChannelChoice(frameWidget(), true);
        if (choice < 0)
            return false;
        flags |= choice == ChoiceLeft ? 1 : choice == ChoiceRight ? 2 : 0;
    }

    if (const QString problem = targetProblem(target.path); !problem.isEmpty()) {
        showText(problem);
        return false;
    }

    FileHandle copy;
    int32_t copied = 0;
    const bool riff = holdsRiffChunks(target.fileType);
    if (riff && holdsRiffChunks(doc->fileType) && doc->sourceFileRef.pathName[0] && !copyExtras(doc, copy, copied))
        return false;

    ReplacementFile out = ReplacementFile::begin(nativePath(target.path).toStdString());
    if (!out.valid()) {
        showText(QStringLiteral("The file %1 cannot be created.\n%2").arg(target.path, errnoText(out.error())));
        return false;
    }
    SaveRun run{&source, &dest, out.fd(), flags};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int16_t opened = 0;
    if (doc->sampleWords == 0) {
        // Nothing to read: the data file may hold a stray byte, so the source is an empty file.
        FileHandle empty = FileHandle::open("/dev/null", OpenMode::Read);
        convertWorkingData(empty.get(), &run);
    } else {
        opened = ORVELWITHDATAFILE(doc, 0, convertWorkingData, &run);
    }
    QApplication::restoreOverrideCursor();
    if (opened != 0) {
        showCatalogueMessage(ORVEL_MSG_TEMP_OPEN, ORVEL_MB_ICONSTOP);
        return false;
    }
    const int16_t result = run.result;
    switch (result) {
    case SMPCONV_OK: break;
    case SMPCONV_ERR_CANCEL: return false;
    case SMPCONV_ERR_WRITE:
        showText(writeFailureText(QSLASTSYSTEMERROR(),
                                  QStringLiteral("There is not enough room to save the file.\nMake sure there is enough space available on the desired drive."),
                                  QStringLiteral("The file %1").arg(target.path)));
        return false;
    default: showText(conversionText(-result)); return false;
    }

    errno = 0;
    if (riff && saveDetailsInFile() && appendInfoList(out.fd(), documentDetails(doc)) != 0) {
        showWriteFailure(errno, target.path);
        return false;
    }
    if (copy && copied > 0) {
        const int32_t r = appendExtraChunks(copy.get(), copied, out.fd());
        if (r < 0) {
            showCatalogueMessage(appendFailure(r), ORVEL_MB_ICONSTOP);
            return false;
        }
    }
    if (!out.commit()) {
        showWriteFailure(out.error(), target.path);
        return false;
    }
    if (dest.wChannels != source.wChannels || dest.wBitsPerSample < doc->bitsPerSample) {
        // The file holds fewer channels or bits than the window: the window keeps its own name
        // and its mark, so that it is never taken for the file it no longer matches. Written over
        // its own file, it no longer matches that one either.
        const QString absolute = QFileInfo(target.path).absoluteFilePath();
        if (QFileInfo(QFile::decodeName(doc->sourceFileRef.pathName)) == QFileInfo(absolute)) {
            doc->modified = 1;
            window->showModifiedMark();
            if (FrameWindow *frame = editor().frame)
                enableMenuItem(frame->documentMenu(), CmdSave, true);
        }
        addRecentFile(absolute, target.fileType, dest.wDataFormat);
        return true;
    }
    takeNewFile(window, target, dest);
    return true;
}

bool saveActiveDocument() {
    DocumentWindow *window = editor().activeDocumentWindow;
    if (!window)
        return false;
    SampleDocument *doc = window->document();
    const int type = doc->fileType;
    if (!doc->sourceFileRef.pathName[0] || !typeHasWriter(type))
        return saveActiveDocumentAs();
    SaveTarget target;
    target.path = QFile::decodeName(doc->sourceFileRef.pathName);
    target.fileType = type;
    target.conversion = offeredConversion(type, conversionOfDocument(doc, documentDataFormat(doc)));
    return saveDocument(window, target);
}

bool saveActiveDocumentAs() {
    DocumentWindow *window = editor().activeDocumentWindow;
    if (!window)
        return false;
    SaveTarget target;
    if (!runSaveAsDialog(frameWidget(), window, target))
        return false;
    return saveDocument(window, target);
}

void deleteFileCommand() {
    const Settings &s = editor().settings;
    QFileDialog dialog(frameWidget(), QStringLiteral("Delete File"),
                       s.lastDir.empty() ? QDir::currentPath() : QString::fromStdString(s.lastDir));
    dialog.setObjectName(QStringLiteral("DeleteFile"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    QStringList filters = openNameFilters();
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.at(openFilterIndexOf(s.lastFileType) - 1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
    const QByteArray text = QStringLiteral("Are you sure you want to delete?\n%1").arg(path).toUtf8();
    if (QSMESSAGEBOX(orvel::windowHandle(frameWidget()), text.constData(), "Delete File",
                     ORVEL_MB_OKCANCEL | ORVEL_MB_ICONQUESTION) != ORVEL_IDOK)
        return;
    if (::unlink(nativePath(path).constData()) != 0)
        showText(QStringLiteral("The file %1 could not be deleted.\n%2").arg(path, errnoText(errno)));
}

void installSaveCommands(FrameWindow *frame) {
    frame->setCommandHandler(CmdSave, [](int) { saveActiveDocument(); });
    frame->setCommandHandler(CmdSaveAs, [](int) { saveActiveDocumentAs(); });
    frame->setCommandHandler(CmdDeleteFile, [](int) { deleteFileCommand(); });
    frame->setCommandHandler(CmdDetails, [](int) {
        if (DocumentWindow *w = editor().activeDocumentWindow; w && w->document()->fileType == SMP_TYPE_WAVE)
            runDetailsDialog(frameWidget(), w->document());
    });
    // The text details belong to WAVE sounds only.
    if (QMenu *edit = frame->editMenu())
        QObject::connect(edit, &QMenu::aboutToShow, frame, [frame] {
            DocumentWindow *w = editor().activeDocumentWindow;
            enableMenuItem(frame->documentMenu(), CmdDetails, w && w->document()->fileType == SMP_TYPE_WAVE);
        });
}

} // namespace orvel::editor
