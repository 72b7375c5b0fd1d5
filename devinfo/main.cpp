// DEVINFO: lists the wave, MIDI and auxiliary devices of the sound system and shows their
// capabilities.
#include "devinfo_window.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("devinfo"));

    // One copy per user and display: a second start brings the first one forward and ends.
    const QString name = QStringLiteral("orvel-devinfo-%1-%2")
                             .arg(qEnvironmentVariable("USER", QStringLiteral("user")))
                             .arg(qHash(qEnvironmentVariable("DISPLAY") + qEnvironmentVariable("WAYLAND_DISPLAY")), 0, 16);
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(1000)) {
        probe.write("raise");
        probe.waitForBytesWritten(1000);
        return 0;
    }
    QLocalServer::removeServer(name);
    QLocalServer server;
    server.listen(name);

    orvel::devinfo::DevInfoWindow window;
    QObject::connect(&server, &QLocalServer::newConnection, &window, [&] {
        delete server.nextPendingConnection();
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return app.exec();
}
