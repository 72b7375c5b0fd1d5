/*
 * Both ends of the hand-over between two starts of the editor. A start first calls
 * handOverToRunningCopy, and goes on to listen when no copy answers. The request is one line of
 * text; the file's path travels in the AssocFile setting, not over the socket. Both ends take the
 * socket name from instanceServerName, so they must see the same environment and settings
 * directory.
 */
#include "single_instance.h"

#include "editor/core/editor_state.h"
#include "editor/core/frame_window.h"
#include "platform/profile.h"
#include "platform/gui/single_copy.h"
#include "editor/settings/settings.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace orvel::editor {

namespace {

constexpr int kConnectTimeoutMs = 2000;
const QByteArray kActivate = "activate\n";
const QByteArray kOpen = "open\n";

} // namespace

QString instanceServerName() {
    QByteArray env = qgetenv("ORVEL_INSTANCE");
    if (!env.isEmpty())
        return privateSocketPath(QString::fromLocal8Bit(env));
    QByteArray dir = QByteArray::fromStdString(windowsDirectory());
    // Twelve hex digits keep the name short and free of path separators, and the same directory
    // yields the same name at every start.
    QByteArray hash = QCryptographicHash::hash(dir, QCryptographicHash::Sha1).toHex().left(12);
    return privateSocketPath(QStringLiteral("orveled-%1").arg(QString::fromLatin1(hash)));
}

bool handOverToRunningCopy(const QString &file) {
    QLocalSocket socket;
    if (!connectToOwnCopy(socket, instanceServerName(), kConnectTimeoutMs))
        return false;
    QByteArray request = kActivate;
    // The setting is written before the request is sent, so the path is in place when the running
    // copy acts on it.
    if (!file.isEmpty()) {
        // The running copy has its own working directory.
        writeSetting("AssocFile", QFileInfo(file).absoluteFilePath().toStdString());
        request = kOpen;
    }
    socket.write(request);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    // The disconnect may already be complete, and then there is nothing left to wait for.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectTimeoutMs);
    return true;
}

// Connected before listen is called, so the first connection already finds its handler.
InstanceServer::InstanceServer(QObject *parent) : QObject(parent), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::onConnection);
}

bool InstanceServer::listen() { return listenAsOnlyCopy(*server_, instanceServerName(), kConnectTimeoutMs); }

void InstanceServer::onConnection() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        // Only this user's own starts may bring the window forward or have a file opened.
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Takes whole lines only; a part of a line stays buffered until more data arrives.
        auto handle = [socket] {
            while (socket->canReadLine()) {
                QByteArray line = socket->readLine();
                FrameWindow *frame = editor().frame;
                if (!frame)
                    continue;
                frame->showNormal();
                frame->raise();
                frame->activateWindow();
                // The line keeps its newline, which is why kOpen includes one. Opening is posted,
                // so it runs later from the event loop.
                if (line == kOpen)
                    postMessage(frame, FWM_OPENASSOCFILE);
            }
        };
        connect(socket, &QLocalSocket::readyRead, socket, handle);
        // Data that came before the connect above may raise no further readyRead, so it is read at
        // once.
        handle();
    }
}

} // namespace orvel::editor
