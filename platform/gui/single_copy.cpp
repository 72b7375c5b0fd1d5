#include "single_copy.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <cerrno>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel {
namespace {

constexpr int kAnswerTimeoutMs = 1000;

// Only this user can enter it: a real folder, not a link, of this user, closed to everyone else.
bool isPrivateFolder(const QByteArray &path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

QString privateSocketFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolder(runtime)) return QFile::decodeName(runtime);
    // A shared temporary folder: anyone may have made the name first, so it is checked after mkdir
    // (which never follows a link in its last component) whether or not this call created it.
    const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/orvel-" + QByteArray::number(::getuid());
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) return {};
    return isPrivateFolder(own) ? QFile::decodeName(own) : QString();
}

QString privateSocketPath(const QString &name) {
    const QString folder = privateSocketFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

bool peerIsThisUser(qintptr socketDescriptor) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return socketDescriptor >= 0 &&
           ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == ::getuid();
}

bool connectToOwnCopy(QLocalSocket &socket, const QString &path, int timeoutMs) {
    if (path.isEmpty()) return false;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs)) return false;
    if (peerIsThisUser(socket.socketDescriptor())) return true;
    socket.abort();
    return false;
}

bool listenAsOnlyCopy(QLocalServer &server, const QString &path, int timeoutMs) {
    if (path.isEmpty()) return false;
    if (server.listen(path)) return true;
    if (server.serverError() != QAbstractSocket::AddressInUseError) return false;
    QLocalSocket probe;
    if (connectToOwnCopy(probe, path, timeoutMs)) return false;
    QLocalServer::removeServer(path);
    return server.listen(path);
}

SingleCopy::SingleCopy(const QString &name, QObject *parent) : QObject(parent) {
    const QString path = privateSocketPath(name);
    QLocalSocket probe;
    if (connectToOwnCopy(probe, path, kAnswerTimeoutMs)) {
        probe.write("raise");
        probe.waitForBytesWritten(kAnswerTimeoutMs);
        other_ = true;
        return;
    }
    // Without the private folder this copy simply runs on its own.
    server_ = new QLocalServer(this);
    listenAsOnlyCopy(*server_, path, kAnswerTimeoutMs);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        std::unique_ptr<QLocalSocket> caller(server_->nextPendingConnection());
        if (!caller || !peerIsThisUser(caller->socketDescriptor()) || !window_) return;
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
    });
}

void setLightGreyBackground(QWidget *widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

} // namespace orvel
