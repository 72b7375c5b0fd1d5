// Helpers of the small stand-alone programs (the installer and the device information program):
// one running copy per name, and the light-grey background of their windows and dialogs.
#pragma once

#include <QObject>
#include <QString>

#include "orvel_export.h"

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace orvel {

// The folder of the programs' local sockets, reachable by this user alone: $XDG_RUNTIME_DIR when
// it is the user's own private folder, else "orvel-<uid>" in the temporary folder, created with
// mode 0700 and accepted only when it is a real folder of this user with that mode. Empty when
// neither can be had (the programs then run without looking for another copy).
ORVEL_EXPORT QString privateSocketFolder();
// The path of a socket named name in that folder; empty without the folder.
ORVEL_EXPORT QString privateSocketPath(const QString &name);
// Whether the process at the other end of a connected local socket runs as this user.
ORVEL_EXPORT bool peerIsThisUser(qintptr socketDescriptor);
// Connects to the copy listening at path; false (and disconnected) when none answers or the one
// that answers is not this user's.
ORVEL_EXPORT bool connectToOwnCopy(QLocalSocket &socket, const QString &path, int timeoutMs);
// Listens at path; a socket file left by a copy that ended badly (nobody answers on it) is taken
// over. False when another copy holds it or path is empty.
ORVEL_EXPORT bool listenAsOnlyCopy(QLocalServer &server, const QString &path, int timeoutMs);

// One copy per name: the first start listens under the name in the private socket folder; a later
// start asks it to bring its window forward and ends.
class ORVEL_EXPORT SingleCopy : public QObject {
    Q_OBJECT
public:
    explicit SingleCopy(const QString &name, QObject *parent = nullptr);
    // True when another copy runs; it has been asked to come forward.
    bool otherCopyRuns() const { return other_; }
    // The window the first copy brings forward when a later start asks.
    void setWindow(QWidget *window) { window_ = window; }

private:
    QLocalServer *server_ = nullptr;
    QWidget *window_ = nullptr;
    bool other_ = false;
};

// The light-grey (192, 192, 192) background of the programs' windows, dialogs and static texts.
ORVEL_EXPORT void setLightGreyBackground(QWidget *widget);

} // namespace orvel
