// The installer driven through its dialogs, offscreen: a distribution folder made here, a target,
// a settings folder and a desktop data folder of the test's own.
#include "setup/installer.h"
#include "platform/gui/module_loader.h"
#include "setup/szdd.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <sys/stat.h>
#include <utime.h>

using namespace orvel::setup;

namespace {

// An unreadable or absent file gives an empty array, the same as an empty file. Checks that expect
// content therefore also prove the file exists, while a check that some text is not there passes
// for an absent file too.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every test gets a fresh fixture and so its own temporary tree. The order within a test is
// makeDistribution(), then changes to the source or target, then run(), and only then the checks
// on the target and on messages_.
class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        source_ = tmp_.filePath(QStringLiteral("dist"));
        // These three variables send the settings file, the desktop entries and the menu file into
        // the temporary folder. They belong to the whole process and must be set before the
        // installer runs; the next test's SetUp() points them at its own folder.
        qputenv("ORVEL_WINDIR", tmp_.filePath(QStringLiteral("win")).toUtf8());
        qputenv("XDG_DATA_HOME", tmp_.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", tmp_.filePath(QStringLiteral("config")).toUtf8());
        // The space in the name is deliberate test data: it shows whether paths survive in the
        // log, the settings and the quoted Exec line. The folder does not exist yet, so the
        // installer has to make it.
        target_ = tmp_.filePath(QStringLiteral("target/Orvel Sound"));
        payload_.resize(70000);
        // The % is worked out before the ^, so the bytes repeat every 251 and change slightly
        // every 512. For i = 512 that is 3584 % 251 = 70, then 70 ^ 1 = 71. The result compresses,
        // and its 70000 bytes are more than a 16-bit length could hold.
        for (int i = 0; i < payload_.size(); ++i) payload_[i] = static_cast<char>((i * 7) % 251 ^ (i >> 9));
    }

    // A distribution: a program and a compressed data file on disk 1, a help page on disk 2.
    void makeDistribution(const QString &extraFiles = {}, const QString &modules = "libfx.so\r\nlibtb.so\r\n") {
        // The fields of a [Files] line are title, name, directory number, disk number, compressed
        // and required; a blank last field means required. extraFiles goes in just before
        // [Modules], so each line passed in must bring its own line end or the next header would
        // be joined to it.
        writeFile(source_ + "/SETUP.INF",
                  "[Disks]\r\n1=Test Disk 1\r\n2=Test Disk 2\r\n[Application]\r\nDefDir=orvel\r\nPMGroup=TEST.GRP\r\n"
                  "PMName=Test Group\r\n[Dirs]\r\n1=help\r\n[Files]\r\nThe program,prog,0,1,,,\r\n"
                  "Data,data.bin,0,1,Y,,\r\nHelp page,page.html,1,2,,N,\r\n" + extraFiles.toUtf8() +
                  "[Modules]\r\n" + modules.toUtf8() + "[PM Info]\r\nprog,Test Program,\r\n"
                  "[DocFiles]\r\norvel.hlp,Test Help\r\n");
        writeFile(source_ + "/SETUP.LOG", "[Added Files]\r\n");
        writeFile(source_ + "/prog", "#!/bin/sh\necho prog\n");
        ::chmod(QFile::encodeName(source_ + "/prog").constData(), 0755);
        // raw.bin exists only as input for the compressor. The header keeps the last character of
        // the source's name, and raw.bin ends in the same n as data.bin, which is what data.bi_
        // stands for. It is removed afterwards so that the distribution holds just the packed
        // form.
        writeFile(source_ + "/raw.bin", payload_);
        std::string error;
        ASSERT_TRUE(compressFile((source_ + "/raw.bin").toStdString(), (source_ + "/data.bi_").toStdString(), &error));
        QFile::remove(source_ + "/raw.bin");
        // Files of disk 2 lie in a disk2 folder beside the script, with the script's directory
        // name (1=help) below it.
        writeFile(source_ + "/disk2/help/page.html", "<p>help</p>");
    }

    // Runs the installer to its end; answer() handles each modal dialog or message box in turn.
    void run(std::function<void(QWidget *)> answer) {
        QPointer<SetupWindow> window = new SetupWindow(source_);
        // The window must outlive its own closing, because copiedFiles() is read from it after the
        // loop; run() deletes it itself.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        // The timer keeps firing while a dialog waits for its queued click. Remembering the dialog
        // last answered keeps it from being answered, and its text recorded, a second time.
        QWidget *last = nullptr;
        QTimer poll;
        // The answers come from a timer because a modal dialog can hold control in an event loop
        // of its own, and the timer fires in whichever loop is running.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            // A dialog that is active but not yet visible is left for a later tick; last is not
            // set, so it still gets its answer.
            if (!modal || modal == last || !modal->isVisible()) return;
            last = modal;
            // Texts are recorded before the answer and in the order shown, so messages_.last() is
            // the final message box of the run. Dialogs that are not message boxes leave no entry.
            if (auto *box = qobject_cast<QMessageBox *>(modal)) messages_ << box->text();
            answer(modal);
        });
        poll.start(5);
        while (!window->finished() || window->isVisible()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        copied_ = window->copiedFiles();
        delete window;
    }

    // The usual answers: OK to Welcome, the target, OK to every message.
    void answerDefault(QWidget *modal, const QString &target) {
        // The dialogs and their controls are found by object names that are numbers: 500 is
        // Welcome, 501 asks for the target in edit field 102, and button 1 is OK. A dialog that is
        // none of these and no message box gets no click, so a test that expects one, such as 503,
        // must answer it itself or run() would keep waiting.
        const QString name = modal->objectName();
        if (name == "501") qobject_cast<QLineEdit *>(modal->findChild<QWidget *>("102"))->setText(target);
        if (name == "500" || name == "501") {
            // The click is queued so that the timer's handler returns first. Clicked directly,
            // whatever the button opens next would run inside that handler.
            QMetaObject::invokeMethod(modal->findChild<QAbstractButton *>("1"), "click", Qt::QueuedConnection);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // Questions without an OK button are answered Yes, so a test that wants No has to
            // catch the box before it gets here.
            auto *b = box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok) : box->button(QMessageBox::Yes);
            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
        }
    }

    QTemporaryDir tmp_;
    QString source_, target_;
    QByteArray payload_;
    // messages_ grows over every run() of a test, so tests that loop over cases clear it before
    // each one.
    QStringList messages_, copied_;
};

// The plain run: files from both disks, one of them expanded, then the log, the settings, the
// desktop entries and the menu are checked in turn.
TEST_F(InstallerTest, InstallsExpandsLogsSetsUpAndMakesTheGroup) {
    makeDistribution();
    run([&](QWidget *m) { answerDefault(m, target_); });

    ASSERT_FALSE(messages_.isEmpty());
    EXPECT_EQ(messages_.last(), QString::fromLatin1(kTextCompleted));
    const QString t = target_ + "/";
    EXPECT_EQ(readFile(t + "prog"), "#!/bin/sh\necho prog\n");
    EXPECT_TRUE(QFileInfo(t + "prog").isExecutable());
    EXPECT_EQ(readFile(t + "data.bin"), payload_);
    EXPECT_EQ(readFile(t + "help/page.html"), "<p>help</p>");
    // A copied file keeps the time of its source. The question about a newer installed file
    // depends on comparing such times.
    EXPECT_EQ(QFileInfo(t + "prog").lastModified(), QFileInfo(source_ + "/prog").lastModified());

    const QString log = QString::fromUtf8(readFile(t + "SETUP.LOG"));
    for (const QString &f : {t + "prog", t + "data.bin", t + "help/page.html"})
        EXPECT_TRUE(log.contains("File=" + f + "\n")) << log.toStdString();

    const QString ini = QString::fromUtf8(readFile(tmp_.filePath("win/QSSOUND.INI")));
    EXPECT_TRUE(ini.contains("[Orvel 2.0]"));
    // Modules are numbered from 01 in the order of the [Modules] section, and each is written with
    // the full target path in front.
    EXPECT_TRUE(ini.contains("Extender01=" + t + "libfx.so")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Extender02=" + t + "libtb.so"));
    EXPECT_TRUE(ini.contains("LastDir=" + t));
    EXPECT_TRUE(ini.contains("DrawType=Lines"));
    EXPECT_TRUE(ini.contains("GridLines=On"));

    // The folder name comes from PMGroup, TEST.GRP giving test, and each file name from the item's
    // title, "Test Program" giving test-program.desktop.
    const QString group = tmp_.filePath("data/applications/test/");
    // The program's path is quoted because the target contains a space; unquoted, the Exec line
    // would be split at it.
    EXPECT_TRUE(readFile(group + "test-program.desktop").contains("Exec=\"" + t.toUtf8() + "prog\" %f"));
    // The script names orvel.hlp, but the entry opens help/orvel.html. Neither that page nor
    // readme.txt is in this distribution, so the entries are made from names and not from files
    // found.
    EXPECT_TRUE(readFile(group + "test-help.desktop").contains(t.toUtf8() + "help/orvel.html"));
    EXPECT_TRUE(readFile(group + "release-notes.desktop").contains(t.toUtf8() + "readme.txt"));
    EXPECT_TRUE(QFile::exists(tmp_.filePath("config/menus/applications-merged/test.menu")));
}

TEST_F(InstallerTest, CancelAtTheDiskPromptSaysWhatWasCopiedAndKeepsTheLogTrue) {
    makeDistribution();
    // With its folder gone, disk 2 cannot be found and the installer has to ask for it, by which
    // time both files of disk 1 are copied.
    QDir(source_ + "/disk2").removeRecursively();
    bool asked = false;
    run([&](QWidget *m) {
        if (m->objectName() == "503") {
            asked = true;
            // Reading the text as a property works without knowing the label's class. Button 2,
            // clicked next, is Cancel.
            EXPECT_TRUE(m->findChild<QWidget *>("101")->property("text").toString().contains("Test Disk 2"));
            QMetaObject::invokeMethod(m->findChild<QAbstractButton *>("2"), "click", Qt::QueuedConnection);
        } else {
            answerDefault(m, target_);
        }
    });
    EXPECT_TRUE(asked);
    ASSERT_FALSE(messages_.isEmpty());
    const QString t = target_ + "/";
    EXPECT_TRUE(messages_.last().startsWith("Setup has not been completed."));
    EXPECT_TRUE(messages_.last().contains(t + "data.bin"));
    const QString log = QString::fromUtf8(readFile(t + "SETUP.LOG"));
    // The log must name just what reached the target: the two files of disk 1, and not the page
    // that was still to come.
    EXPECT_TRUE(log.contains("File=" + t + "prog\n"));
    EXPECT_TRUE(log.contains("File=" + t + "data.bin\n"));
    EXPECT_FALSE(log.contains("page.html"));
    EXPECT_FALSE(QFile::exists(tmp_.filePath("data/applications/test")));
}

TEST_F(InstallerTest, AScriptNameOutsideTheTargetIsRefused) {
    makeDistribution("Evil,../../outside,0,1,,,\r\n");
    // From target/Orvel Sound, two steps up lead to the temporary folder itself, so a file that
    // did escape would land there and be removed with it.
    const QString outside = QDir::cleanPath(target_ + "/../../outside"); // still inside the test's folder
    run([&](QWidget *m) { answerDefault(m, target_); });
    EXPECT_FALSE(QFile::exists(outside));
    bool refused = false;
    // No such file exists in the distribution either, so the check asks for the message about the
    // target and the name as the script wrote it. A mere copy error would not pass.
    for (const QString &m : messages_) refused |= m.contains("outside the target directory") && m.contains("../../outside");
    EXPECT_TRUE(refused);
    EXPECT_TRUE(messages_.last().startsWith("Setup has not been completed."));
}

TEST_F(InstallerTest, ANewerInstalledFileIsKeptWhenTheUserSaysNo) {
    makeDistribution();
    const QString installed = target_ + "/prog";
    writeFile(installed, "newer");
    // One hour past the source's time is far beyond any rounding to whole seconds, so the
    // installed file counts as newer without doubt.
    const time_t later = QFileInfo(source_ + "/prog").lastModified().toSecsSinceEpoch() + 3600;
    utimbuf times{later, later};
    ::utime(QFile::encodeName(installed).constData(), &times);
    bool asked = false;
    run([&](QWidget *m) {
        auto *box = qobject_cast<QMessageBox *>(m);
        if (box && box->text().contains("is newer")) {
            asked = true;
            QMetaObject::invokeMethod(box->button(QMessageBox::No), "click", Qt::QueuedConnection);
        } else {
            answerDefault(m, target_);
        }
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(readFile(installed), "newer");
    // Saying No skips that one file only: the others are still installed and the run ends as
    // completed.
    EXPECT_EQ(readFile(target_ + "/data.bin"), payload_);
    EXPECT_EQ(messages_.last(), QString::fromLatin1(kTextCompleted));
}

TEST_F(InstallerTest, ADiskInAFolderOfAnotherNameIsAskedForOnce) {
    // Files alternate between the disks: 1, 1, 2, 1, 2.
    makeDistribution("Notes,notes.txt,0,1,,,\r\nMore help,more.html,1,2,,N,\r\n");
    writeFile(source_ + "/notes.txt", "notes");
    writeFile(source_ + "/disk2/help/more.html", "more");
    // Under its new name the folder is not found where the installer looks, which brings up prompt
    // 503 for disk 2.
    ASSERT_TRUE(QDir(source_).rename("disk2", "second"));
    QStringList offered;
    run([&](QWidget *m) {
        if (m->objectName() != "503") return answerDefault(m, target_);
        auto *edit = qobject_cast<QLineEdit *>(m->findChild<QWidget *>("102"));
        offered << edit->text();
        // A prompt for disk 1 would get a right answer too, so the run does not hang on it; it
        // would then show up as an extra entry in offered and fail the check below.
        const bool first = m->findChild<QWidget *>("101")->property("text").toString().contains("Test Disk 1");
        edit->setText(first ? source_ : source_ + "/second");
        QMetaObject::invokeMethod(m->findChild<QAbstractButton *>("1"), "click", Qt::QueuedConnection);
    });
    // Asked once, offering the folder where the disk was looked for.
    EXPECT_EQ(offered.join(" | ").toStdString(), (source_ + "/disk2/").toStdString());
    EXPECT_EQ(messages_.last(), QString::fromLatin1(kTextCompleted));
    EXPECT_EQ(readFile(target_ + "/notes.txt"), "notes");
    EXPECT_EQ(readFile(target_ + "/help/more.html"), "more");
}

TEST_F(InstallerTest, NothingIsWrittenThroughALinkInTheTarget) {
    makeDistribution();
    const QString outside = tmp_.filePath("outside");
    // One link per case, put where the installer wants to write. A write that followed it would
    // change or create something under outside/.
    struct Case {
        const char *inTarget;  // made a link to outside/<pointsTo>
        const char *pointsTo;
        bool existing;         // what the link names exists (a file, or a folder for "help")
    } cases[] = {
        {"data.bin", "victim.bin", true},   // expanded
        {"prog", "created", false},         // copied, to a path that does not exist yet
        {"help", "helpdir", true},          // a folder of the script
        {"SETUP.LOG", "log.txt", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.inTarget);
        // Both folders start empty in each round, so neither the link nor the files of the case
        // before can affect this one. The distribution is not changed and is made just once.
        QDir(outside).removeRecursively();
        QDir(tmp_.filePath("target")).removeRecursively();
        QDir().mkpath(outside);
        QDir().mkpath(target_);
        const QString named = outside + "/" + c.pointsTo;
        const bool folder = std::string(c.inTarget) == "help";
        // The cast to void gives both branches the same type. When existing is false nothing is
        // made, and the link below points at a path that does not exist.
        if (c.existing) folder ? (void)QDir().mkpath(named) : writeFile(named, "theirs");
        ASSERT_TRUE(QFile::link(named, target_ + "/" + c.inTarget));
        messages_.clear();
        run([&](QWidget *m) { answerDefault(m, target_); });

        if (folder) {
            EXPECT_TRUE(QDir(named).isEmpty());
        } else if (c.existing) {
            EXPECT_EQ(readFile(named), "theirs");
        } else {
            EXPECT_FALSE(QFileInfo::exists(named));
        }
        // The link itself must stay too: replacing it with a real file would leave the outside
        // file alone but still fail here.
        EXPECT_TRUE(QFileInfo(target_ + "/" + c.inTarget).isSymLink());
        bool named_the_link = false;
        // The message has to name the path inside the target, which the user can find, at its very
        // start.
        for (const QString &m : messages_) named_the_link |= m.startsWith(target_ + "/" + c.inTarget + " is a symbolic link");
        EXPECT_TRUE(named_the_link) << messages_.join("\n").toStdString();
        EXPECT_TRUE(messages_.last().startsWith("Setup has not been completed."));
    }
}

TEST_F(InstallerTest, AModuleOutsideTheTargetIsRefusedBeforeAnySettingIsWritten) {
    // The three forms are a climb with slashes, an absolute path and a climb with backslashes,
    // which must count as separators as well.
    for (const char *module : {"../../evil.so", "/tmp/evil.so", "fx\\..\\..\\evil.so"}) {
        SCOPED_TRACE(module);
        QFile::remove(tmp_.filePath("win/QSSOUND.INI"));
        QDir(tmp_.filePath("target")).removeRecursively();
        messages_.clear();
        // libfx.so is acceptable and comes first. That no Extender line appears at all shows that
        // the whole list is checked before the first one is written.
        makeDistribution({}, QString("libfx.so\r\n%1\r\n").arg(module));
        run([&](QWidget *m) { answerDefault(m, target_); });
        EXPECT_FALSE(readFile(tmp_.filePath("win/QSSOUND.INI")).contains("Extender"));
        bool refused = false;
        for (const QString &m : messages_) refused |= m.contains("outside the target directory") && m.contains(module);
        EXPECT_TRUE(refused) << messages_.join("\n").toStdString();
        EXPECT_TRUE(messages_.last().startsWith("Setup has not been completed."));
    }
}

TEST_F(InstallerTest, ACompressedFileCutShortFailsThatFile) {
    const struct {
        const char *packed, *installed, *message;
    } cases[] = {
        {"data.bi_", "data.bin", "An error occurred while copying a file necessary to run Orvel 2.0."},
        {"extra.bi_", "extra.bin", "An error occurred while copying a file to your hard drive."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.installed);
        // The source is rebuilt for each case because QFile::copy does not overwrite, and a file
        // cut in the first round must be whole again in the second.
        QDir(source_).removeRecursively();
        QDir(tmp_.filePath("target")).removeRecursively();
        messages_.clear();
        makeDistribution("Optional data,extra.bin,0,1,Y,N,\r\n");
        // The same packed bytes serve for extra.bin, whose name also ends in n.
        QFile::copy(source_ + "/data.bi_", source_ + "/extra.bi_");
        QFile packed(source_ + "/" + c.packed);
        ASSERT_TRUE(packed.resize(packed.size() / 2));
        run([&](QWidget *m) { answerDefault(m, target_); });
        EXPECT_TRUE(messages_.contains(c.message)) << messages_.join("\n").toStdString();
        EXPECT_TRUE(messages_.last().startsWith("Setup has not been completed."));
        // A failed expansion leaves neither a partial file under the final name nor a line in the
        // log.
        EXPECT_FALSE(QFileInfo::exists(target_ + "/" + c.installed));
        EXPECT_FALSE(readFile(target_ + "/SETUP.LOG").contains(c.installed));
    }
}

TEST(TargetDirectory, TypedPathsBecomeAbsoluteAndBadOnesAreRefused) {
    // The second argument is the folder that a relative path is joined to. The result is trimmed,
    // has doubled slashes reduced and always ends in one slash, so a file name can be appended
    // directly.
    EXPECT_EQ(checkedTargetDirectory("  orvel  ", "/home/u"), QString("/home/u/orvel/"));
    EXPECT_EQ(checkedTargetDirectory("/opt//Orvel Sound Editor/", "/x"), QString("/opt/Orvel Sound Editor/"));
    EXPECT_EQ(checkedTargetDirectory("~/orvel", "/x"), QDir::homePath() + "/orvel/");
    EXPECT_FALSE(checkedTargetDirectory("   ", "/x"));
    // Refused paths give a result that tests false. A line feed could not be kept in the log,
    // which holds one path per line, and 256 characters are one more than the 255 that Linux file
    // systems usually allow in a name.
    EXPECT_FALSE(checkedTargetDirectory("/opt/a\nb", "/x"));
    EXPECT_FALSE(checkedTargetDirectory("/opt/" + QString(256, 'a'), "/x"));
}

} // namespace

int main(int argc, char **argv) {
    // Listing the tests needs no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is read when the application object is made, so the variable has to be set
    // before this line; widgets need the object to exist first.
    QApplication app(argc, argv);
    // The installer's picture and progress bar come from its control library, loaded as it does.
    auto controls = orvel::loadModule(QStringLiteral("SETUPCTL.DLL"));
    // Without the control library the dialogs cannot be built as the installer builds them, so the
    // program ends with a failure before any test runs. The handle stays in scope until the tests
    // are done.
    if (!controls) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
