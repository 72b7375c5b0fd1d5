// DEVINFO: lists the wave, MIDI and auxiliary devices of the sound system and shows their
// capabilities.
#include "devinfo_window.h"
#include "platform/gui/single_copy.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("devinfo"));

    // One copy per user and display: a second start brings the first one forward and ends.
    orvel::SingleCopy single(QStringLiteral("orvel-devinfo-%1-%2")
                                 .arg(qEnvironmentVariable("USER", QStringLiteral("user")))
                                 .arg(qHash(qEnvironmentVariable("DISPLAY") + qEnvironmentVariable("WAYLAND_DISPLAY")), 0, 16));
    if (single.otherCopyRuns()) return 0;

    orvel::devinfo::DevInfoWindow window;
    single.setWindow(&window);
    window.show();
    return app.exec();
}
