// setup: installs Orvel 2.0 from the folder it lies in.
#include "installer.h"
#include "module_loader.h"
#include "profile.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvel-setup"));

    // A second copy brings the first one's window forward and ends. The name follows the user and
    // the settings folder, so an installation into another settings folder is another copy.
    const QString name = QStringLiteral("orvel-setup-%1-%2")
                             .arg(qEnvironmentVariable("USER", QStringLiteral("user")))
                             .arg(qHash(QString::fromStdString(orvel::windowsDirectory())), 0, 16);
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

    // Without its control library the installer cannot draw its windows: it ends quietly.
    auto controls = orvel::loadModule(QStringLiteral("SETUPCTL.DLL"));
    if (!controls) return 1;

    int rc;
    {
        orvel::setup::SetupWindow window(orvel::programDirectory());
        QObject::connect(&server, &QLocalServer::newConnection, &window, [&] {
            delete server.nextPendingConnection();
            window.showNormal();
            window.raise();
            window.activateWindow();
        });
        window.show();
        rc = app.exec();
    }
    return rc;
}
