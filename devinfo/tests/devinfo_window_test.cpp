// The device window over the back end this process was started with: the virtual one, or ALSA
// with a configuration of a null device and a file device that the test writes itself.
#include "devinfo/devinfo_window.h"
#include "platform/mmsystem/mmsystem.h"
#include "help/help_window.h"
#include "help/orvel_help.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <fstream>

using namespace orvel::devinfo;

namespace {

bool alsaRun = false;

QStringList entries(DevInfoWindow &w, int id) {
    QStringList out;
    auto *list = orvel::dialogItem<QListWidget>(w.deviceDialog(), id);
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

TEST(DevInfoWindow, ListsTheDevicesAndSaysWhichKindsAreAbsent) {
    DevInfoWindow w;
    const unsigned outs = orvel::mm::waveOutGetNumDevs(), ins = orvel::mm::waveInGetNumDevs();
    const QStringList wave = entries(w, IDC_WAVELIST);
    ASSERT_EQ(wave.size(), static_cast<int>(outs + ins));
    ASSERT_GE(outs, 1u);
    if (alsaRun) {
        EXPECT_TRUE(wave.contains("Orvel Test Output")) << wave.join(", ").toStdString();
    } else {
        EXPECT_EQ(outs, 1u);
        EXPECT_EQ(ins, 1u);
    }
    // Outputs first, then inputs, each numbered from 0 within its kind.
    auto first = w.deviceAt(IDC_WAVELIST, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, DeviceKind::WaveOut);
    if (ins > 0) {
        auto in = w.deviceAt(IDC_WAVELIST, static_cast<int>(outs));
        ASSERT_TRUE(in);
        EXPECT_EQ(in->kind, DeviceKind::WaveIn);
        EXPECT_EQ(in->index, 0u);
    }
    EXPECT_FALSE(w.deviceAt(IDC_WAVELIST, static_cast<int>(outs + ins)));

    // The test configurations have no MIDI ports or mixers: one line says so and opens nothing.
    for (auto [id, text] : {std::pair{IDC_MIDILIST, "(No MIDI devices found)"}, {IDC_AUXLIST, "(No auxiliary devices found)"}}) {
        if (id == IDC_MIDILIST && orvel::mm::midiOutGetNumDevs() + orvel::mm::midiInGetNumDevs() > 0) continue;
        if (id == IDC_AUXLIST && orvel::mm::auxGetNumDevs() > 0) continue;
        EXPECT_EQ(entries(w, id), QStringList{text});
        EXPECT_FALSE(w.deviceAt(id, 0));
        auto *list = orvel::dialogItem<QListWidget>(w.deviceDialog(), id);
        list->setCurrentRow(0);
        w.showSelected(id); // no dialog: would block the test otherwise
    }
}

TEST(DevInfoWindow, DoubleClickOpensTheDetailDialogOfTheEntry) {
    DevInfoWindow w;
    w.show();
    WAVEOUTCAPS caps{};
    ASSERT_EQ(orvel::mm::waveOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    auto *list = orvel::dialogItem<QListWidget>(w.deviceDialog(), IDC_WAVELIST);
    list->setCurrentRow(0);

    QString caption, channels, formats, manufacturer, objectName;
    QTimer::singleShot(0, [&] {
        QWidget *d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        objectName = d->objectName();
        caption = d->windowTitle();
        channels = orvel::dialogItemText(d, IDC_CHANNELS);
        formats = orvel::dialogItemText(d, IDC_FORMATS);
        manufacturer = orvel::dialogItemText(d, IDC_MANUFACTURER);
        orvel::sendCommand(d, orvel::IDOK);
    });
    orvel::sendCommand(w.deviceDialog(), IDC_WAVELIST, orvel::LBN_DBLCLK, list);
    EXPECT_EQ(objectName, "WAVEDIALOG");
    EXPECT_EQ(caption, "Wave Out Device - " + deviceName(caps.szPname));
    EXPECT_EQ(channels, QString::number(caps.wChannels));
    EXPECT_EQ(formats, QStringLiteral("%1").arg(caps.dwFormats, 8, 16, QLatin1Char('0')));
    EXPECT_TRUE(manufacturer.endsWith(")"));
}

TEST(DevInfoWindow, DetailsOpensTheSelectedEntryOfTheListThatHadTheFocus) {
    DevInfoWindow w;
    w.show();
    w.activateWindow();
    for (int i = 0; i < 200 && !w.isActiveWindow(); ++i) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_TRUE(w.isActiveWindow());
    auto *list = orvel::dialogItem<QListWidget>(w.deviceDialog(), IDC_WAVELIST);
    list->setCurrentRow(0);
    list->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(list->hasFocus());
    // A click on the button takes the focus from the list before the command arrives.
    auto *details = orvel::dialogItem<QPushButton>(w.deviceDialog(), orvel::IDOK);
    ASSERT_NE(details, nullptr);
    details->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();

    QString opened;
    QTimer::singleShot(0, [&] {
        if (QWidget *d = QApplication::activeModalWidget()) {
            opened = d->objectName();
            orvel::sendCommand(d, orvel::IDOK);
        }
    });
    details->click();
    QApplication::processEvents(); // the timer's turn when no dialog came
    EXPECT_EQ(opened, "WAVEDIALOG");
}

// Help opens the program's page in the help window, its pages found from beside the program.
TEST(DevInfoWindow, HelpOpensTheProgramsPage) {
    EXPECT_TRUE(helpFilePath().endsWith("/BRANTEL.HLP"));
    DevInfoWindow w;
    w.show();
    auto *help = orvel::dialogItem<QPushButton>(w.deviceDialog(), CMD_HELPINDEX);
    ASSERT_NE(help, nullptr);
    QString said;
    QTimer::singleShot(0, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            said = box->windowTitle();
            box->close();
        }
    });
    help->click();
    EXPECT_TRUE(said.isEmpty()) << "a message instead of the help";
    ASSERT_NE(orvel::help::helpWindow(), nullptr);
    EXPECT_TRUE(orvel::help::helpWindow()->isVisible());
    EXPECT_EQ(orvel::help::helpWindow()->currentPage(), QStringLiteral("brantel.html"));
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // "--alsa": a configuration of our own with a null and a file device, before the service starts.
    QTemporaryDir dir;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--alsa") alsaRun = true;
    if (alsaRun) {
        const std::string d = dir.path().toStdString();
        std::ofstream conf(d + "/asound.conf");
        conf << "pcm.null { type null }\n"
             << "pcm.!default { type null }\n"
             << "pcm.orvelfile { type file slave.pcm \"null\" file \"" << d << "/out.raw\" format \"raw\"\n"
             << "  hint { show on description \"Orvel Test Output\" } }\n";
        conf.close();
        setenv("ALSA_CONFIG_PATH", (d + "/asound.conf").c_str(), 1);
        setenv("ORVEL_AUDIO", "alsa", 1);
    } else {
        setenv("ORVEL_AUDIO", "virtual", 1);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
