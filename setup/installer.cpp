/*
 * Runs the setup window from reading SETUP.INF to adding the program group. The steps start(),
 * directory(), copy() and finish() or abort() do not call each other: each posts the message for
 * the next one, and message() dispatches it. They share the script, the target directory, the log
 * and the list of copied files. directory() must set the target before copy() uses it, and
 * loadLog() must run before anything is added to the log. File and directory names from the script
 * are checked to lie inside the target, and each program file is written to a replacement that is
 * committed last.
 */
#include "installer.h"

#include "platform/gui/dialog_builder.h"
#include "platform/gui/single_copy.h"
#include "platform/file_io.h"
#include "controls/label/labelctl.h"
#include "platform/profile.h"
#include "platform/progman.h"
#include "platform/replace_file.h"
#include "szdd.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvel::setup {

const char *const kSetupTitle = "Orvel 2.0 Setup";
const char *const kTextCompleted = "Setup has completed.";
const char *const kTextNotCompleted = "Setup has not been completed.\r\nYou will have to rerun setup to install Orvel 2.0.";
const char *const kTextNoProgramGroup = "Setup has completed, but could not add the program files to the program manager.";

namespace {

constexpr const char *kSettingsSection = "Orvel 2.0";
constexpr const char *kSettingsFile = "QSSOUND.INI";
constexpr std::size_t kCopyBuffer = 16384;

// The message strings hold CR LF pairs; the CR is taken out so that a plain line feed is left as
// the line break.
QString text(const char *s) { return QString::fromUtf8(s).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
std::string local(const QString &s) { return s.toStdString(); }

// Dialogs are centred horizontally at one third of the screen height.
void placeDialog(QWidget *w) {
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The size has to be settled first, since both coordinates depend on it. In an area 900 high,
    // a dialog 300 high gets (900 - 300) / 3 = 200 above it and 400 below.
    w->adjustSize();
    w->move(area.x() + (area.width() - w->width()) / 2, area.y() + (area.height() - w->height()) / 3);
}

DialogItem item(int x, int y, int cx, int cy, int id, const char *cls, const QString &label, uint32_t style = 0) {
    DialogItem i;
    i.rect = QRect(x, y, cx, cy);
    i.id = id;
    i.className = QString::fromLatin1(cls);
    i.text = label;
    i.style = WS_CHILD | WS_VISIBLE | style;
    return i;
}

constexpr uint32_t BS_DEFPUSHBUTTON = 1;

DialogTemplate welcomeTemplate() {
    DialogTemplate t;
    t.caption = QStringLiteral("Welcome");
    t.rect = QRect(0, 0, 220, 96);
    t.items = {item(10, 8, 200, 56, IDC_TEXT, "static",
                    QStringLiteral("Welcome to Orvel 2.0 Setup.\n\nSetup copies Orvel 2.0 to your hard disk, writes its "
                                   "first settings and adds it to your application menu.\n\nChoose OK to go on, or "
                                   "Cancel to leave Setup.")),
               item(56, 74, 48, 14, IDOK, "button", QStringLiteral("OK"), BS_DEFPUSHBUTTON),
               item(116, 74, 48, 14, IDCANCEL, "button", QStringLiteral("Cancel"))};
    return t;
}

DialogTemplate directoryTemplate() {
    DialogTemplate t;
    t.caption = QStringLiteral("Select Directory");
    t.rect = QRect(0, 0, 220, 84);
    t.items = {item(10, 8, 200, 24, IDC_TEXT, "static",
                    QStringLiteral("Setup will install Orvel 2.0 into the following directory, which it will create "
                                   "if needed:")),
               item(10, 36, 200, 12, IDC_PATH, "edit", QString()),
               item(56, 62, 48, 14, IDOK, "button", QStringLiteral("OK"), BS_DEFPUSHBUTTON),
               item(116, 62, 48, 14, IDCANCEL, "button", QStringLiteral("Cancel"))};
    return t;
}

DialogTemplate copyingTemplate() {
    DialogTemplate t;
    t.caption = QStringLiteral("Copying Files");
    t.rect = QRect(0, 0, 220, 90);
    t.items = {item(10, 8, 200, 10, IDC_TEXT, "static", QString()),
               item(10, 20, 200, 10, IDC_PATH, "static", QString()),
               item(10, 36, 200, 14, IDC_PROGRESS, "QsStatic", QString(),
                    LABEL_KIND_BAR | LABEL_STYLE_FRAMED | LABEL_STYLE_INDENTED),
               item(86, 66, 48, 14, IDCANCEL, "button", QStringLiteral("Cancel"))};
    return t;
}

DialogTemplate insertDiskTemplate(const QString &label) {
    DialogTemplate t;
    t.caption = QStringLiteral("Orvel Setup");
    t.rect = QRect(0, 0, 220, 84);
    t.items = {item(10, 8, 200, 24, IDC_TEXT, "static",
                    QStringLiteral("Please insert the disk labeled:\n%1\nor type the folder that holds its files:")
                        .arg(label.isEmpty() ? QStringLiteral("(no label)") : label)),
               item(10, 38, 200, 12, IDC_PATH, "edit", QString()),
               item(56, 62, 48, 14, IDOK, "button", QStringLiteral("OK"), BS_DEFPUSHBUTTON),
               item(116, 62, 48, 14, IDCANCEL, "button", QStringLiteral("Cancel"))};
    return t;
}

// OK is enabled only while the edit holds text; OK and Cancel end the dialog.
bool pathDialogProc(TemplateDialog &d, uint32_t msg, WParam wParam, LParam) {
    if (msg == WM_INITDIALOG) {
        // The welcome dialog uses this procedure too and has no edit, so the cast fails there and
        // its OK button stays enabled.
        if (qobject_cast<QLineEdit *>(d.item(IDC_PATH))) enableDialogItem(&d, IDOK, false);
        return true;
    }
    if (msg != WM_COMMAND) return false;
    const uint16_t id = commandId(wParam);
    if (id == IDC_PATH && commandNotify(wParam) == EN_CHANGE) {
        // Blanks alone count as no text, which matches checkedTargetDirectory(): it refuses a path
        // that is empty after trimming.
        enableDialogItem(&d, IDOK, !dialogItemText(&d, IDC_PATH).trimmed().isEmpty());
        return true;
    }
    if (id == IDOK || id == IDCANCEL) {
        d.endDialog(id);
        return true;
    }
    return false;
}

QPixmap *titlePicture() {
    auto *pm = new QPixmap(200, 200);
    pm->fill(QColor(0, 0, 96));
    QPainter p(pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 220, 120), 2));
    QPainterPath wave;
    // The sines and the decay multiply to a value between -1 and 1, so y stays between 80 and 160.
    // That keeps the curve below the title, whose box ends at 66, and above the lower text, whose
    // box starts at 164.
    for (int x = 0; x < 200; ++x) {
        const double y = 120 + 40 * std::sin(x / 9.0) * std::exp(-x / 120.0) * std::sin(x / 37.0 + 1);
        x == 0 ? wave.moveTo(x, y) : wave.lineTo(x, y);
    }
    p.drawPath(wave);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(22);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 16, 200, 50), Qt::AlignCenter, QStringLiteral("Orvel 2.0"));
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 164, 200, 24), Qt::AlignCenter, QStringLiteral("Setup"));
    return pm;
}

bool isDirectory(const QString &p) { return QFileInfo(p).isDir(); }
bool isFile(const QString &p) { return QFileInfo(p).isFile(); }

// Readies a path below the target for writing: the folders on the way are made or found one
// component at a time, and none of them, nor the last component, may be a symbolic link, so
// that nothing written there can land outside the target. *where names the component at fault.
enum class Place { Ready, Link, Failed };
// For target /t/ and relative a/b.wav with lastIsFolder false, a is made or found and must be a
// real folder, and b.wav is only looked at, since the caller creates it. Empty parts and "." are
// dropped, but ".." is not handled, so names from the script must pass relativeInsideTarget()
// first. The target itself is not examined: a link in the path the user typed is accepted, one
// below it is not.
Place preparePlace(const std::string &target, const std::string &relative, bool lastIsFolder, std::string *where) {
    std::vector<std::string> parts;
    std::stringstream split(relative);
    for (std::string part; std::getline(split, part, '/');)
        if (!part.empty() && part != ".") parts.push_back(part);
    std::string path = target;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!path.empty() && path.back() != '/') path += '/';
        path += parts[i];
        *where = path;
        // Every part but the last is a folder: with two parts, i = 0 gives 1 < 2, while i = 1
        // gives 2 < 2 and leaves the choice to lastIsFolder.
        const bool folder = lastIsFolder || i + 1 < parts.size();
        // mkdir does not follow a link in its last component: a link there is found below.
        if (folder && ::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return Place::Failed;
        struct stat st {};
        // An absent last component is ready only when it is to be a file. A folder was made or
        // found just above, so its absence here is a failure.
        if (::lstat(path.c_str(), &st) != 0) return !folder && errno == ENOENT ? Place::Ready : Place::Failed;
        if (S_ISLNK(st.st_mode)) return Place::Link;
        // mkdir() also answers EEXIST when an ordinary file has the name, and this test tells that
        // case from a folder.
        if (folder && !S_ISDIR(st.st_mode)) return Place::Failed;
    }
    return Place::Ready;
}

QString linkRefusal(const std::string &where) {
    return QStringLiteral("%1 is a symbolic link. Setup writes nothing through links, so that every file it "
                          "installs stays inside the directory you chose.\nRemove the link, or choose another "
                          "directory, and run Setup again.")
        .arg(QString::fromStdString(where));
}

QString outsideRefusal(const std::string &name) {
    return QStringLiteral("The setup script names a file outside the target directory:\n%1").arg(QString::fromStdString(name));
}

} // namespace

// Returns an absolute, cleaned path that ends in a slash, so callers can append names directly, or
// nothing when the input cannot be used. With the current directory /work, the input " a/../b " is
// trimmed, becomes /work/a/../b and comes back as /work/b/. Nothing is looked up or created on
// disk.
std::optional<QString> checkedTargetDirectory(const QString &typed, const QString &currentDir) {
    QString path = typed.trimmed();
    if (path.isEmpty()) return std::nullopt;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) path = QDir::homePath() + path.mid(1);
    if (!path.startsWith(QLatin1Char('/'))) path = currentDir + QLatin1Char('/') + path;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // The length is counted in UTF-8 bytes, not in characters: 128 letters of two bytes each
        // make 256 and are refused.
        if (part.toUtf8().size() > 255) return std::nullopt;
        for (QChar c : part)
            if (c.unicode() < 32 || c.unicode() == 127) return std::nullopt;
    }
    path = QDir::cleanPath(path);
    // cleanPath() removes a trailing slash except from the root, so the test keeps "/" from
    // becoming "//".
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

SetupWindow::SetupWindow(const QString &sourceDir, QWidget *parent)
    : QWidget(parent), installerDir_(QDir(sourceDir).absolutePath() + QLatin1Char('/')), sourceDir_(installerDir_) {
    // The index is the disk number, from 1 to 9. Disk 1 is the installer's own folder, and disk 2
    // is first looked for in its subfolder disk2/. These folders are stored with a trailing slash
    // because diskFolder() joins names to them without adding one.
    diskDirs_[1] = installerDir_;
    for (int disk = 2; disk <= 9; ++disk) diskDirs_[disk] = installerDir_ + QStringLiteral("disk%1/").arg(disk);
    setObjectName(QStringLiteral("MSSetupClass"));
    setWindowTitle(QString::fromLatin1(kSetupTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setLightGreyBackground(this);
    resize(400, 300);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - 400) / 2, area.y() + (area.height() - 300) / 2);
    }
    // The picture is drawn only if the control was created, so the new pixmap is not allocated
    // without a receiver. At 200 by 200 in a window of 400 by 300, the position (100, 50) centres
    // it.
    if (QWidget *picture = createWindow(QStringLiteral("QsStatic"), this,
                                        LABEL_KIND_BITMAP | LABEL_STYLE_FRAMED | LABEL_STYLE_INDENTED,
                                        IDC_TITLE_PICTURE, QString(), QRect(100, 50, 200, 200)))
        sendMessage(picture, LABEL_SETBITMAP, reinterpret_cast<WParam>(titlePicture()), 1);
    // Posted rather than called, because start() runs modal dialogs and the constructor has to
    // return first.
    postMessage(this, SETUP_START);
}

SetupWindow::~SetupWindow() = default;

LResult SetupWindow::message(uint32_t msg, WParam, LParam) {
    switch (msg) {
    case SETUP_START: start(); return 1;
    case SETUP_DIRECTORY: directory(); return 1;
    case SETUP_COPY: copy(); return 1;
    case SETUP_FINISH: finish(); return 1;
    case SETUP_ABORT: abort(); return 1;
    default: return 0;
    }
}

// A question raised from within a dialog passes that dialog as owner, so that the box is modal to
// it; without an owner the box belongs to the setup window.
int SetupWindow::ask(const QString &message, int buttons, int icon, QWidget *owner) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), QString::fromLatin1(kSetupTitle), message,
                    static_cast<QMessageBox::StandardButtons>(buttons), owner ? owner : this);
    return box.exec();
}

void SetupWindow::start() {
    auto inf = InfText::load(local(installerDir_ + QStringLiteral("SETUP.INF")));
    if (!inf) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Setup"), QStringLiteral("Couldn't Load SETUP.INF"),
                        QMessageBox::Ok, this);
        box.exec();
        // At this point there is neither a log nor a target, so the abort shows its message and
        // writeLog() writes nothing.
        postMessage(this, SETUP_ABORT);
        return;
    }
    script_ = readSetupScript(*inf);
    TemplateDialog welcome(welcomeTemplate(), this, pathDialogProc);
    setLightGreyBackground(&welcome);
    welcome.setObjectName(QString::number(DLG_WELCOME));
    placeDialog(&welcome);
    postMessage(this, welcome.exec() == IDOK ? SETUP_DIRECTORY : SETUP_ABORT);
}

void SetupWindow::directory() {
    TemplateDialog dialog(directoryTemplate(), this, pathDialogProc);
    setLightGreyBackground(&dialog);
    dialog.setObjectName(QString::number(DLG_DIRECTORY));
    const QString proposed = QDir::homePath() + QLatin1Char('/') +
                             QString::fromStdString(script_.defDir.empty() ? "orvel" : script_.defDir);
    setDialogItemText(&dialog, IDC_PATH, proposed);
    placeDialog(&dialog);
    for (;;) {
        // The same dialog object runs again after a refusal, so the rejected path is still in the
        // edit to be corrected.
        if (dialog.exec() != IDOK) {
            postMessage(this, SETUP_ABORT);
            return;
        }
        auto target = checkedTargetDirectory(dialogItemText(&dialog, IDC_PATH), QDir::currentPath());
        if (!target) {
            ask(QStringLiteral("Invalid directory path. Please correct the path and try again."), QMessageBox::Ok,
                QMessageBox::Warning, &dialog);
            continue;
        }
        if (!createTargetDirectories(*target)) {
            ask(text("Couldn't create the specified directory.\r\nTry a different directory."), QMessageBox::Ok,
                QMessageBox::Warning, &dialog);
            continue;
        }
        // Set only after the directories exist. While it is empty, writeLog() does nothing, so an
        // abort before this point writes no file.
        target_ = *target;
        break;
    }
    // The script's directories are all checked and made before the first file is copied. copyOne()
    // depends on this: it uses the relative form of a directory without testing again whether
    // there is one.
    for (int i = 1; i <= 9; ++i) {
        if (script_.dirs[i].empty()) continue;
        auto rel = relativeInsideTarget(script_.dirs[i]);
        if (!rel) {
            ask(QStringLiteral("The setup script names a directory outside the target directory:\n%1")
                    .arg(QString::fromStdString(script_.dirs[i])),
                QMessageBox::Ok, QMessageBox::Critical);
            postMessage(this, SETUP_ABORT);
            return;
        }
        std::string where;
        const Place place = preparePlace(local(target_), *rel, true, &where);
        if (place != Place::Ready) {
            ask(place == Place::Link ? linkRefusal(where) : QStringLiteral("Couldn't create a needed directory."),
                QMessageBox::Ok, QMessageBox::Critical);
            postMessage(this, SETUP_ABORT);
            return;
        }
    }
    postMessage(this, SETUP_COPY);
}

bool SetupWindow::createTargetDirectories(const QString &target) {
    // One component at a time, so a file in the way is reported rather than followed.
    QString path;
    for (const QString &part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (isDirectory(path)) continue;
        // A failed mkdir() is accepted when a directory is there afterwards, as when another
        // process made it in between. isDirectory() follows links, so a link to a folder in the
        // typed path serves as a folder.
        if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && !isDirectory(path)) return false;
    }
    return true;
}

// Adds up what can be found now without asking for a disk. A file whose disk is not at hand counts
// as nothing, so the sum can be lower than the real need. Compressed files count with their
// expanded size, and a negative answer for that size counts as zero.
long long SetupWindow::requiredKilobytes() const {
    long long bytes = 0;
    for (const auto &f : script_.files) {
        auto rel = relativeInsideTarget(f.name);
        if (!rel) continue;
        const std::string sub = f.directory > 0 && !script_.dirs[f.directory].empty() ? script_.dirs[f.directory] + "/" : "";
        const std::string name = sub + (f.compressed ? compressedSourceName(*rel) : *rel);
        const QString dir = diskFolder(QString::fromStdString(name), f.disk);
        if (dir.isEmpty()) continue;
        const std::string p = local(dir) + name;
        std::error_code ec;
        bytes += f.compressed ? std::max(0LL, expandedSize(p)) : static_cast<long long>(fs::file_size(p, ec));
    }
    // Rounded up to whole kilobytes: 1 byte needs 1, and 1025 bytes give 2048 / 1024 = 2.
    return (bytes + 1023) / 1024;
}

QString SetupWindow::diskFolder(const QString &relative, int disk) const {
    // Each disk is looked for where it was last found (or, at first, in its own folder beside the
    // installer), then in the folder typed last, so that disks kept in folders of other names
    // are asked for once each rather than at every change of disk.
    for (const QString &dir : {diskDirs_[disk], sourceDir_})
        if (isFile(dir + relative)) return dir;
    return {};
}

// Returns the full path of the file, or an empty string once the user cancels. A typed folder is
// not accepted as it stands: the loop goes round and diskFolder() looks for the file there, so a
// wrong folder brings the dialog back with that folder in the edit.
QString SetupWindow::findOnDisk(const QString &relative, int disk, QWidget *owner) {
    for (;;) {
        const QString found = diskFolder(relative, disk);
        if (!found.isEmpty()) {
            // The file may have turned up in sourceDir_ instead. Storing that folder for this disk
            // keeps it found after another disk's folder has been typed.
            diskDirs_[disk] = found;
            return found + relative;
        }
        QApplication::beep();
        TemplateDialog dialog(insertDiskTemplate(QString::fromStdString(script_.diskLabels[disk])), owner,
                              pathDialogProc);
        setLightGreyBackground(&dialog);
        dialog.setObjectName(QString::number(DLG_INSERTDISK));
        setDialogItemText(&dialog, IDC_PATH, diskDirs_[disk]);
        placeDialog(&dialog);
        if (dialog.exec() != IDOK) return {};
        QString typed = dialogItemText(&dialog, IDC_PATH).trimmed();
        if (typed.startsWith(QLatin1String("~/"))) typed = QDir::homePath() + typed.mid(1);
        // A relative entry is resolved against the current directory. The folder is kept twice:
        // for this disk, and as the second place searched for every disk, which is also where
        // writeSettings() looks for the settings file.
        sourceDir_ = QDir(typed).absolutePath() + QLatin1Char('/');
        diskDirs_[disk] = sourceDir_;
    }
}

// When this returns true, log_ holds a log, even if only an empty one because the text could not
// be loaded. writeSettings() and copyOne() add to it without checking. False means that the log's
// name is a link or that the user cancelled the search for the disk.
bool SetupWindow::loadLog() {
    std::string where;
    if (preparePlace(local(target_), "SETUP.LOG", false, &where) == Place::Link) {
        ask(linkRefusal(where), QMessageBox::Ok, QMessageBox::Critical);
        return false;
    }
    // Without a log in the target, the source's one starts it; it is written there at the end
    // (completed or not) like any log.
    QString logPath = target_ + QStringLiteral("SETUP.LOG");
    if (!isFile(logPath)) {
        logPath = findOnDisk(QStringLiteral("SETUP.LOG"), 1, this);
        if (logPath.isEmpty()) return false;
    }
    auto text = InfText::load(local(logPath));
    log_ = SetupLog();
    if (text) {
        std::string bytes;
        for (const auto &line : text->lines()) bytes += line + "\n";
        log_ = SetupLog(bytes);
    }
    return true;
}

void SetupWindow::writeLog() {
    if (!log_ || target_.isEmpty()) return;
    const std::string bytes = log_->text();
    // The tests run from left to right: nothing is written to an invalid replacement, and commit()
    // is reached only after a full write. A failure before the commit therefore leaves the earlier
    // log as it was. The user is told, but Setup goes on.
    auto file = ReplacementFile::begin(local(target_ + QStringLiteral("SETUP.LOG")), ReplacementFile::Links::Replace);
    if (!file.valid() || fileWrite(file.fd(), bytes.data(), bytes.size()) != static_cast<long>(bytes.size()) ||
        !file.commit())
        ask(QStringLiteral("Setup could not write its log %1SETUP.LOG.").arg(target_), QMessageBox::Ok,
            QMessageBox::Warning);
}

bool SetupWindow::writeSettings() {
    // The editor loads every Extender library at start: a module is a file of the target, like
    // any file the script names, and one that is not stops Setup before any key is written.
    std::vector<std::string> modules;
    for (const auto &module : script_.modules) {
        auto rel = relativeInsideTarget(module);
        if (!rel) {
            ask(outsideRefusal(module), QMessageBox::Ok, QMessageBox::Critical);
            return false;
        }
        modules.push_back(*rel);
    }
    const std::string ini = profilePath(kSettingsFile);
    std::error_code ec;
    // Only a missing settings file is taken from the source, so an existing one keeps its other
    // keys. The keys written below are set in both cases. A copy is logged and listed only when it
    // succeeded.
    if (!fs::exists(ini, ec)) {
        const QString source = sourceDir_ + QString::fromLatin1(kSettingsFile);
        if (isFile(source)) {
            fs::create_directories(fs::path(ini).parent_path(), ec);
            if (fs::copy_file(local(source), ini, ec)) {
                log_->addFile(ini);
                copied_ << QString::fromStdString(ini);
            }
        }
    }
    int n = 1;
    for (const auto &module : modules) {
        char key[24];
        // Numbers start at 1 and are padded to two digits, so the first module is written as
        // Extender01 and the tenth as Extender10. The value is the full path, made from the target
        // and the checked relative name.
        std::snprintf(key, sizeof key, "Extender%02d", n++);
        writePrivateProfileString(kSettingsSection, std::string(key), local(target_) + module, kSettingsFile);
    }
    writePrivateProfileString(kSettingsSection, std::string("LastDir"), local(target_), kSettingsFile);
    // Working files never go into the program's folder: the temporary folder of the system.
    const char *tmp = std::getenv("TMPDIR");
    // An unset TMPDIR and an empty one both fall back to /var/tmp. The pointer has to be tested
    // before its first character is read.
    writePrivateProfileString(kSettingsSection, std::string("TmpDir"), tmp && *tmp ? tmp : "/var/tmp", kSettingsFile);
    writePrivateProfileString(kSettingsSection, std::string("DrawType"), std::string("Lines"), kSettingsFile);
    writePrivateProfileString(kSettingsSection, std::string("GridLines"), std::string("On"), kSettingsFile);
    return true;
}

void SetupWindow::copy() {
    const long long required = requiredKilobytes();
    std::error_code ec;
    const auto space = fs::space(local(target_), ec);
    // If the free space cannot be read, no question is asked and copying goes ahead. Free space is
    // rounded down to kilobytes while the need is rounded up, so both roundings lean towards
    // warning. Equal amounts pass without a question.
    if (!ec && static_cast<long long>(space.available / 1024) < required &&
        ask(text("Warning -- The files needed for Orvel 2.0 take more space than is available on the hard "
                 "drive.\r\nContinue anyway?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning) != QMessageBox::Yes) {
        postMessage(this, SETUP_ABORT);
        return;
    }
    // loadLog() has to come first, because writeSettings() may add the settings file to the log.
    if (!loadLog() || !writeSettings()) {
        postMessage(this, SETUP_ABORT);
        return;
    }

    TemplateDialog dialog(copyingTemplate(), this, [](TemplateDialog &d, uint32_t msg, WParam wParam, LParam) {
        if (msg == WM_COMMAND && commandId(wParam) == IDCANCEL) {
            d.endDialog(IDCANCEL);
            return true;
        }
        return msg == WM_INITDIALOG;
    });
    setLightGreyBackground(&dialog);
    dialog.setObjectName(QString::number(DLG_COPYING));
    QWidget *bar = dialog.item(IDC_PROGRESS);
    const int total = static_cast<int>(script_.files.size());
    sendMessage(bar, LABEL_SETRANGE, static_cast<WParam>(total), 1);
    sendMessage(bar, LABEL_SETVALUE, 0, 1);
    placeDialog(&dialog);

    // One file per turn of the event loop, so the dialog paints and Cancel is heard between files.
    std::size_t next = 0;
    uint32_t outcome = SETUP_FINISH;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
        // copyOne() can open message boxes and the disk dialog, which run event loops of their
        // own. A timer still running would fire inside them and start the same file a second time,
        // so it is stopped here and started again only after the file is done.
        timer.stop();
        if (next == script_.files.size()) {
            dialog.endDialog(IDOK);
            return;
        }
        const FileEntry &file = script_.files[next];
        setDialogItemText(&dialog, IDC_TEXT, QString::fromStdString(file.description));
        setDialogItemText(&dialog, IDC_PATH, QString::fromStdString(file.name));
        const int result = copyOne(file, &dialog);
        if (result != 0) {
            // A negative result aborts Setup. A positive one ends the copying at this file and
            // lets Setup go on to finish().
            outcome = result < 0 ? SETUP_ABORT : SETUP_FINISH;
            dialog.endDialog(result < 0 ? IDABORT : IDOK);
            return;
        }
        // Counted after the copy, so the bar shows files dealt with, including those the user
        // chose to keep. With an empty script, the first turn already finds next equal to the size
        // and closes the dialog.
        ++next;
        sendMessage(bar, LABEL_SETVALUE, static_cast<WParam>(next), 1);
        // The dialog may have been ended while copyOne() was waiting for an answer; no further
        // file is started then.
        if (dialog.isVisible()) timer.start();
    });
    // The first turn waits for the event loop that exec() starts, so the dialog cannot be ended
    // before it runs. The handlers hold references to local variables, which is sound because
    // exec() returns before these go out of scope.
    QTimer::singleShot(0, &dialog, [&] { timer.start(); });
    // Cancel ends the dialog without touching the outcome, so it is recognised by the result of
    // exec(). The other ways out have set the outcome already.
    if (dialog.exec() == IDCANCEL) outcome = SETUP_ABORT;
    postMessage(this, outcome);
}

// Returns 0 when the file is dealt with, -1 to abort Setup, and 1 to stop copying without an
// abort. Messages are shown here, so the caller only acts on the number.
int SetupWindow::copyOne(const FileEntry &file, QDialog *dialog) {
    auto rel = relativeInsideTarget(file.name);
    if (!rel) {
        ask(outsideRefusal(file.name), QMessageBox::Ok, QMessageBox::Critical, dialog);
        return -1;
    }
    // Directory 0 or an empty entry means the target itself. With target /t/, directory 2 set to
    // help and the file a.txt, the destination is /t/help/a.txt. On the disk the same subfolder is
    // used, but a compressed file is looked for under its compressed name.
    const std::string sub = file.directory > 0 && !script_.dirs[file.directory].empty()
                                ? *relativeInsideTarget(script_.dirs[file.directory]) + "/"
                                : std::string();
    const QString onDisk = QString::fromStdString(sub + (file.compressed ? compressedSourceName(*rel) : *rel));
    const QString source = findOnDisk(onDisk, file.disk, dialog);
    if (source.isEmpty()) return -1;
    const std::string destination = local(target_) + sub + *rel;
    std::string where;
    switch (preparePlace(local(target_), sub + *rel, false, &where)) {
    case Place::Ready: break;
    case Place::Link: ask(linkRefusal(where), QMessageBox::Ok, QMessageBox::Critical, dialog); return -1;
    case Place::Failed: break; // the destination cannot be made: reported below
    }

    // Only a source that cannot be opened ends an optional file's copying quietly; a source that
    // reads short or expands wrong is a failed copy like a failed write.
    auto failed = [&](bool sourceSide) {
        if (file.required) {
            ask(QStringLiteral("An error occurred while copying a file necessary to run Orvel 2.0."), QMessageBox::Ok,
                QMessageBox::Critical, dialog);
            return -1;
        }
        if (sourceSide) return 1;
        ask(QStringLiteral("An error occurred while copying a file to your hard drive."), QMessageBox::Ok,
            QMessageBox::Critical, dialog);
        return -1;
    };

    struct stat src {};
    if (::stat(QFile::encodeName(source).constData(), &src) != 0) return failed(true);
    struct stat dst {};
    // Asked only when the installed file is newer by at least a whole second; an equal time is
    // replaced without a question. If the file is absent, lstat() fails and the question is
    // skipped. Keeping the newer file returns 0, so the copying goes on, but the file is neither
    // logged nor listed.
    if (::lstat(destination.c_str(), &dst) == 0 && dst.st_mtim.tv_sec > src.st_mtim.tv_sec &&
        ask(QStringLiteral("%1 on your hard drive is newer than the file Setup would copy.\nReplace it with the "
                           "older file?")
                .arg(QString::fromStdString(destination)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, dialog) != QMessageBox::Yes)
        return 0;

    FileHandle in = FileHandle::open(local(source), OpenMode::Read);
    // The source is opened for compressed files as well, although expandFile() takes a path. This
    // sorts out a source that cannot be opened, which an optional file may have, from one that
    // expands wrongly.
    if (!in) return failed(true);
    // Each return before the commit drops this object, and the file at the destination keeps its
    // old content.
    auto out = ReplacementFile::begin(destination, ReplacementFile::Links::Replace);
    if (!out.valid()) return failed(false);
    if (file.compressed) {
        std::string error;
        if (!expandFile(local(source), out.writablePath(), &error)) return failed(false);
    } else {
        // The buffer limits a turn, not the file: 40000 bytes take reads of 16384, 16384 and 7232,
        // and the read that returns 0 ends the loop. Writing fewer bytes than were read is a
        // failure, because the rest would be lost.
        std::vector<char> buffer(kCopyBuffer);
        for (;;) {
            const long n = fileRead(in.get(), buffer.data(), buffer.size());
            if (n < 0) return failed(false);
            if (n == 0) break;
            if (fileWrite(out.fd(), buffer.data(), static_cast<std::size_t>(n)) != n) return failed(false);
        }
    }
    // The source's date and time, and its permissions (programs stay runnable).
    const struct timespec times[2] = {src.st_atim, src.st_mtim};
    ::futimens(out.fd(), times);
    // The times are set on the open file before the commit, so it never appears under its name
    // with the wrong date. The mode is set after it, because a commit keeps the mode of the file
    // it replaces. Write permission for group and others is removed: 0775 in the source becomes
    // 0755.
    if (!out.commit()) return failed(false);
    ::fchmodat(AT_FDCWD, destination.c_str(), src.st_mode & 07777 & ~0022u, AT_SYMLINK_NOFOLLOW);
    // Reached only after the commit, so neither list names a file whose copying failed.
    log_->addFile(destination);
    copied_ << QString::fromStdString(destination);
    return 0;
}

// The group has to be created before its items, since adding an item without a group is refused.
// The first refusal ends the work and returns false; items added before it are left in place.
bool SetupWindow::runProgramGroup() {
    ProgramManager pm;
    // An argument with characters of the command syntax is quoted, as the group service accepts.
    auto arg = [](const std::string &s) {
        return s.find_first_of(",()[]") == std::string::npos ? s : "\"" + s + "\"";
    };
    const std::string target = local(target_);
    const std::string group = script_.groupName.empty() ? "Orvel 2.0" : script_.groupName;
    // The comma is written only when there is a group file. Without one, arg() returns the empty
    // string unchanged and the command is [CreateGroup(Orvel 2.0)].
    if (!pm.execute("[CreateGroup(" + arg(group) + (script_.groupFile.empty() ? "" : ",") + arg(script_.groupFile) + ")]"))
        return false;
    auto replaceItem = [&](const std::string &commandLine, const std::string &title) {
        // Deleting first lets Setup run again without leaving the earlier item. The answer is
        // ignored on purpose: on a first installation there is nothing to delete, and the command
        // says no.
        pm.execute("[DeleteItem(" + arg(title) + ")]");
        return pm.execute("[AddItem(" + arg(commandLine) + "," + arg(title) + ")]");
    };
    for (const auto &item : script_.programItems)
        if (!replaceItem(target + item.program, item.title)) return false;
    // The program names in front of the path select how the item opens its document; they are not
    // files that Setup installs or looks for.
    if (!replaceItem("write.exe " + target + "readme.txt", "Release Notes")) return false;
    for (const auto &doc : script_.docFiles)
        if (!replaceItem("winhelp.exe " + target + doc.program, doc.title)) return false;
    return true;
}

void SetupWindow::finish() {
    writeLog();
    // A failure here changes only the closing message. The files are installed and the log is
    // written by then, so Setup still counts as completed.
    const bool group = runProgramGroup();
    // Set before the message box opens, because the box runs an event loop and the window's state
    // should be final by then.
    finished_ = true;
    completed_ = true;
    ask(QString::fromLatin1(group ? kTextCompleted : kTextNoProgramGroup), QMessageBox::Ok, QMessageBox::Information);
    close();
}

// Files already copied stay where they are; they are logged and listed for the user rather than
// removed. The list can also hold the settings file, which writeSettings() may have copied before
// the first program file.
void SetupWindow::abort(const QString &) {
    writeLog();
    QString message = text(kTextNotCompleted);
    if (!copied_.isEmpty()) {
        message += QStringLiteral("\n\n%1 file(s) were copied before Setup stopped; %2SETUP.LOG lists them:")
                       .arg(copied_.size())
                       .arg(target_);
        // At most 12 names are shown, to keep the box to a readable height: with 15 files, 12 are
        // listed and the last line says that there are 3 more.
        const int shown = std::min<int>(copied_.size(), 12);
        for (int i = 0; i < shown; ++i) message += QLatin1Char('\n') + copied_[i];
        if (shown < copied_.size()) message += QStringLiteral("\n... and %1 more").arg(copied_.size() - shown);
    } else {
        message += QStringLiteral("\n\nNo files were copied.");
    }
    finished_ = true;
    ask(message, QMessageBox::Ok, QMessageBox::Information);
    close();
}

} // namespace orvel::setup
