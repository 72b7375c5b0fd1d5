/*
 * Checks that a second start under the same name finds the first copy and brings its window
 * forward, and that the socket between them belongs to this user alone. The tests go from the
 * whole exchange down to its parts: the choice of the private folder, then the check of the
 * process at the other end of a connection. Cases that need another user's folder or process run
 * only as root.
 */
#include "platform/gui/single_copy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is read in the initialisers, before the body changes it. A null value unsets
    // the variable, which is not the same as setting it empty.
    ScopedEnv(const char *name, const QByteArray &value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    // had_ keeps an unset variable apart from one set to nothing, so the first is removed again
    // and the second put back.
    ~ScopedEnv() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char *name_;
    QByteArray old_;
    bool had_;
};

QByteArray local(const QString &path) { return QFile::encodeName(path); }

TEST(SingleCopy, ALaterStartBringsTheFirstCopyForward) {
    // A fresh name for each run keeps the test apart from a running program and from other runs.
    const QString name = QStringLiteral("orvel-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QWidget window;
    orvel::SingleCopy first(name);
    ASSERT_FALSE(first.otherCopyRuns());
    first.setWindow(&window);
    ASSERT_FALSE(window.isVisible());

    // Both copies live in this process, so the loop below keeps the event loop turning until the
    // request has shown the window.
    orvel::SingleCopy second(name);
    EXPECT_TRUE(second.otherCopyRuns());
    while (!window.isVisible()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(window.isMinimized());

    // A longer name that begins with the first one must still count as a different program.
    orvel::SingleCopy unrelated(name + QStringLiteral("-other"));
    EXPECT_FALSE(unrelated.otherCopyRuns());
}

TEST(SingleCopy, ASocketInTheSharedTemporaryFolderIsNotTakenForTheFirstCopy) {
    // Anyone can listen under a name in the shared temporary folder; a start must not take that
    // for its own first copy and end.
    const QString name = QStringLiteral("orvel-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QLocalServer squatter;
    // QLocalServer takes a name with a leading slash as the path itself, and this is also where it
    // would put the bare name.
    ASSERT_TRUE(squatter.listen(QDir::tempPath() + QLatin1Char('/') + name));
    orvel::SingleCopy start(name);
    EXPECT_FALSE(start.otherCopyRuns());
    EXPECT_NE(orvel::privateSocketPath(name), squatter.fullServerName());
}

TEST(PrivateSocketFolder, IsTheUsersOwnAndRefusesWhatOthersCouldReach) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // QDir::tempPath follows TMPDIR, so the fallback folder lands inside the test's own directory;
    // for user 1000 it would be orvel-1000 there.
    const ScopedEnv tmpdir("TMPDIR", local(tmp.path()));
    const QString own = tmp.path() + QStringLiteral("/orvel-%1").arg(::getuid());
    // ~0u marks a path that cannot be examined and can never equal a real mode, which is masked to
    // 07777. lstat looks at a link itself, not at what it points to.
    auto mode = [](const QString &path) {
        struct stat st {};
        return ::lstat(local(path).constData(), &st) == 0 ? st.st_mode & 07777 : ~0u;
    };

    // Without a runtime folder: made here, closed to everyone else.
    {
        // The null array unsets the variable, which forces the fallback.
        const ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray());
        EXPECT_EQ(orvel::privateSocketFolder(), own);
        EXPECT_EQ(mode(own), 0700u);
        EXPECT_EQ(orvel::privateSocketPath("x"), own + "/x");
    }

    // A runtime folder that is not private is passed over for the own folder.
    const QString runtimeDir = tmp.path() + "/run";
    ASSERT_TRUE(QDir().mkdir(runtimeDir));
    ::chmod(local(runtimeDir).constData(), 0700);
    {
        // The same folder is accepted at 0700 and passed over at 0755, so its mode must be judged
        // on each call and not remembered.
        const ScopedEnv runtime("XDG_RUNTIME_DIR", local(runtimeDir));
        EXPECT_EQ(orvel::privateSocketFolder(), runtimeDir);
        ::chmod(local(runtimeDir).constData(), 0755);
        EXPECT_EQ(orvel::privateSocketFolder(), own);
    }

    // An own folder that someone else could have made or could reach is refused.
    const ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray());
    // make puts an obstacle at own, which the loop has just cleared; what names the case when an
    // expectation fails.
    struct Case {
        const char *what;
        std::function<void()> make;
    };
    const QString elsewhere = tmp.path() + "/elsewhere";
    const Case cases[] = {
        {"a link to a private folder", [&] { QDir().mkdir(elsewhere); ::chmod(local(elsewhere).constData(), 0700);
                                              ::symlink(local(elsewhere).constData(), local(own).constData()); }},
        {"open to others", [&] { QDir().mkdir(own); ::chmod(local(own).constData(), 0755); }},
        {"a file", [&] { QFile f(own); f.open(QIODevice::WriteOnly); }},
        {"another user's", [&] { QDir().mkdir(own); ::chmod(local(own).constData(), 0700);
                                 if (::getuid() == 0) [[maybe_unused]] int r = ::chown(local(own).constData(), 65534, 65534); }},
    };
    for (const Case &c : cases) {
        if (std::string(c.what) == "another user's" && ::getuid() != 0) continue; // only root can make one
        // remove takes away a file or a link but not a folder, which the next line handles. The
        // link has to go first, so that the recursive removal cannot follow it into elsewhere.
        QFile::remove(own);
        QDir(own).removeRecursively();
        c.make();
        EXPECT_EQ(orvel::privateSocketFolder(), QString()) << c.what;
        EXPECT_EQ(orvel::privateSocketPath("x"), QString()) << c.what;
    }
    QFile::remove(own);
    QDir(own).removeRecursively();
}

// A unix socket listening at path, made with the system calls so that a child can make one.
int listenAt(const QByteArray &path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf ends the path with a null byte even when it has to cut it to the size of sun_path.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.constData());
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) return -1;
    ::chmod(path.constData(), 0777);
    // The socket file was opened to everyone above, so a refusal in the test comes from the check
    // of the user and not from file permissions.
    return fd;
}

TEST(PeerCheck, AnotherUsersProcessIsRefusedOnEitherSide) {
    if (::getuid() != 0) GTEST_SKIP() << "a process of another user can only be started as root";
    char pattern[] = "/tmp/orvel-peer-XXXXXX";
    // mkdtemp writes the final name into pattern, which is why that is an array and not a literal.
    // The folder is then opened to all so that the other user can create a socket in it.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const QByteArray dir(pattern);
    ::chmod(pattern, 0777);
    const QByteArray theirs = dir + "/theirs", ours = dir + "/ours";

    // Another user's listener: connecting to it is no hand-over.
    int ready[2];
    // The child reports through this pipe once its socket listens; without it the parent could try
    // to connect too early.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t listener = ::fork();
    if (listener == 0) {
        // The group changes first, because after setuid the process no longer has the right to
        // change it. The child leaves through _exit so that it never returns into the test runner.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
        const int fd = listenAt(theirs);
        // Sends y when the socket listens and n when it could not be made; the pause afterwards
        // keeps the listener alive until the parent kills it.
        [[maybe_unused]] auto n = ::write(ready[1], fd >= 0 ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    QLocalSocket toTheirs;
    // The file permissions would let this connection through, so the refusal must rest on who is
    // listening, and the socket must end up unconnected.
    EXPECT_FALSE(orvel::connectToOwnCopy(toTheirs, QString::fromUtf8(theirs), 1000));
    EXPECT_EQ(toTheirs.state(), QLocalSocket::UnconnectedState);
    ::kill(listener, SIGKILL);
    ::waitpid(listener, nullptr, 0);

    // Another user's caller: the listener sees who it is; our own connection passes.
    const int server = listenAt(ours);
    ASSERT_GE(server, 0);
    // The parent already listens, so the child can connect at once: the connection waits in the
    // queue, and the child ends without needing an accept.
    const pid_t caller = ::fork();
    if (caller == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
        QByteArray p = ours;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", p.constData());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::_exit(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(caller, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The caller has ended by now, but its connection is still queued and comes out first.
    const int fromThem = ::accept(server, nullptr, nullptr);
    EXPECT_FALSE(orvel::peerIsThisUser(fromThem));
    QLocalSocket mine;
    mine.connectToServer(QString::fromUtf8(ours));
    ASSERT_TRUE(mine.waitForConnected(1000));
    // The queue held only the caller's connection before, so this second accept yields our own.
    const int fromUs = ::accept(server, nullptr, nullptr);
    EXPECT_TRUE(orvel::peerIsThisUser(fromUs));
    // The check has to work from the connecting end as well as from the accepting one.
    EXPECT_TRUE(orvel::peerIsThisUser(mine.socketDescriptor()));
    for (int fd : {fromThem, fromUs, server, ready[0], ready[1]}) ::close(fd);
    QDir(QString::fromUtf8(dir)).removeRecursively();
}

} // namespace
