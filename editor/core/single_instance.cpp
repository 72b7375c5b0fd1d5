/*
 * Lets a second start hand its file to the copy already running. Both sides derive the same socket
 * name; the new copy connects and sends a one-line request, and the server brings the frame
 * forward and, for an open request, posts the message to load the file. The path itself travels
 * through the AssocFile setting, not the socket.
 */
#include "single_instance.h"

#include "editor_state.h"
#include "frame_window.h"
#include "platform/profile.h"
#include "settings.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace orvel::editor {

namespace {

constexpr int kConnectTimeoutMs = 2000;
// The server reads whole lines, so each request must end in a newline.
const QByteArray kActivate = "activate\n";
const QByteArray kOpen = "open\n";

} // namespace

QString instanceServerName() {
    QByteArray env = qgetenv("ORVEL_INSTANCE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QByteArray dir = QByteArray::fromStdString(windowsDirectory());
    // User number and directory hash keep users and separate settings directories apart: user 1000
    // gets orveled-1000- and 12 hex digits.
    QByteArray hash = QCryptographicHash::hash(dir, QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("orveled-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool handOverToRunningCopy(const QString &file) {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(instanceServerName());
    // No connection means no copy is listening.
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    QByteArray request = kActivate;
    // The setting must be written before the request goes out, because the receiver may act on it
    // at once.
    if (!file.isEmpty()) {
        // The running copy has its own working directory.
        writeSetting("AssocFile", QFileInfo(file).absoluteFilePath().toStdString());
        request = kOpen;
    }
    socket.write(request);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectTimeoutMs);
    return true;
}

InstanceServer::InstanceServer(QObject *parent) : QObject(parent), server_(new QLocalServer(this)) {
    // An abstract socket cannot be taken twice and vanishes with its process, so a copy that
    // ended badly leaves nothing behind that would turn the next start away.
    server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::onConnection);
}

bool InstanceServer::listen() { return server_->listen(instanceServerName()); }

void InstanceServer::onConnection() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto handle = [socket] {
            // An incomplete line stays buffered until the next readyRead.
            while (socket->canReadLine()) {
                QByteArray line = socket->readLine();
                FrameWindow *frame = editor().frame;
                if (!frame)
                    continue;
                frame->showNormal();
                frame->raise();
                frame->activateWindow();
                if (line == kOpen)
                    postMessage(frame, FWM_OPENASSOCFILE);
            }
        };
        connect(socket, &QLocalSocket::readyRead, socket, handle);
        // Data may have arrived before readyRead was connected, and no further signal would
        // announce it.
        handle();
    }
}

} // namespace orvel::editor
