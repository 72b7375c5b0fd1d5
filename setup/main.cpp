// setup: installs Orvel 2.0 from the folder it lies in.
#include "installer.h"
#include "platform/gui/module_loader.h"
#include "platform/profile.h"
#include "platform/gui/single_copy.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvel-setup"));

    // A second copy brings the first one's window forward and ends. The name follows the user and
    // the settings folder, so an installation into another settings folder is another copy.
    orvel::SingleCopy single(QStringLiteral("orvel-setup-%1-%2")
                                 .arg(qEnvironmentVariable("USER", QStringLiteral("user")))
                                 .arg(qHash(QString::fromStdString(orvel::windowsDirectory())), 0, 16));
    if (single.otherCopyRuns()) return 0;

    // Without its control library the installer cannot draw its windows: it ends quietly.
    auto controls = orvel::loadModule(QStringLiteral("SETUPCTL.DLL"));
    if (!controls) return 1;

    int rc;
    {
        orvel::setup::SetupWindow window(orvel::programDirectory());
        single.setWindow(&window);
        window.show();
        rc = app.exec();
    }
    return rc;
}
