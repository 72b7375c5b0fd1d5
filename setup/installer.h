// The installer's main window: it runs the installation as a chain of private messages it posts to
// itself (start, directory, copy, finish, abort), with the Welcome, Select Directory, Copying
// Files and Insert Disk dialogs, the log of added files, the editor's first settings and the
// program group.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "setup_inf.h"
#include "platform/gui/window_message.h"

class QDialog;

namespace orvel::setup {

enum : uint32_t {
    SETUP_START = 0x401,
    SETUP_ABORT = 0x402,
    SETUP_DIRECTORY = 0x403,
    SETUP_COPY = 0x407,
    SETUP_FINISH = 0x409,
};

// Dialog and control ids.
enum {
    DLG_WELCOME = 500,
    DLG_DIRECTORY = 501,
    DLG_COPYING = 502,
    DLG_INSERTDISK = 503,
    IDC_TEXT = 101,      // Welcome and Insert Disk text, Copying description
    IDC_PATH = 102,      // Select Directory and Insert Disk edit, Copying file name
    IDC_PROGRESS = 103,  // Copying progress bar
    IDC_TITLE_PICTURE = 104,
};

// The texts the installer shows, as they stand.
extern const char *const kSetupTitle;          // "Orvel 2.0 Setup"
extern const char *const kTextCompleted;       // "Setup has completed."
extern const char *const kTextNotCompleted;    // "Setup has not been completed...."
extern const char *const kTextNoProgramGroup;  // "Setup has completed, but could not add ..."

// Checks a typed target directory and makes it absolute: blanks trimmed, "~" is the home folder,
// a path that does not start at the root is taken below the current directory. nullopt when a
// component is unusable (empty is fine: "a//b"; too long, or with a control character).
std::optional<QString> checkedTargetDirectory(const QString &typed, const QString &currentDir);

class SetupWindow : public QWidget, public MessageWindow {
    Q_OBJECT
public:
    // sourceDir is the folder of SETUP.INF, the first disk; the other disks are its folders
    // "disk2" to "disk9", or whatever folder the user names when asked.
    explicit SetupWindow(const QString &sourceDir, QWidget *parent = nullptr);
    ~SetupWindow() override;

    LResult message(uint32_t msg, WParam wParam, LParam lParam) override;

    // What the run did, for the final message and tests.
    const QStringList &copiedFiles() const { return copied_; }
    QString targetDirectory() const { return target_; }
    bool finished() const { return finished_; }
    bool completed() const { return completed_; }

private:
    void start();
    void directory();
    void copy();
    void finish();
    void abort(const QString &why = {});
    bool createTargetDirectories(const QString &target);
    bool loadLog();
    void writeLog();
    // False (after saying why) when a module name leaves the target.
    bool writeSettings();
    // Copies (or expands) one file; returns 0 on success, 1 when an optional file's source could
    // not be opened (copying ends), -1 after Abort was posted.
    int copyOne(const FileEntry &file, QDialog *dialog);
    // The folder holding a file of the disk, where that disk was last found; empty when it is not there.
    QString diskFolder(const QString &relative, int disk) const;
    // The same, asking for the disk until it is found; empty after Cancel.
    QString findOnDisk(const QString &relative, int disk, QWidget *owner);
    bool runProgramGroup();
    long long requiredKilobytes() const;
    int ask(const QString &text, int buttons, int icon, QWidget *owner = nullptr);

    QString installerDir_, sourceDir_, target_;
    QString diskDirs_[10]; // 1 to 9: the folder each disk was last found in
    SetupScript script_;
    std::optional<SetupLog> log_;
    QStringList copied_;
    bool finished_ = false, completed_ = false;
};

} // namespace orvel::setup
