// One running editor per user and settings directory: the first start listens on a local socket
// in the user's private socket folder; a later start of the same user hands its file to it
// (through the AssocFile setting and the frame's open-file message) and ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace orvel::editor {

// The socket's path in the private socket folder, named $ORVEL_INSTANCE when set, else after the
// settings directory, so that a test with its own settings directory never meets the user's
// editor. Empty when the user has no private folder: every start then runs on its own.
QString instanceServerName();

// Called by a start: when another copy runs, writes the file (made absolute) to AssocFile when
// one is given, asks that copy to come to the front and open it, and returns true.
bool handOverToRunningCopy(const QString &file);

// The running copy's side.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject *parent = nullptr);
    // False when another copy holds the name (or there is no private folder).
    bool listen();

private:
    void onConnection();
    QLocalServer *server_;
};

} // namespace orvel::editor
