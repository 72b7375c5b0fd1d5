/*
 * Builds and runs the modal display dialog and attaches the zoom, display and transport commands
 * to a frame. The dialog starts from the data window's grid and resolution and the settings' zoom.
 * On OK it puts each choice into the shared settings object and the stored settings, and sends
 * grid and resolution to the window as well. The command handlers look up the active data window
 * each time they run, so a change of window needs no new installation, and without one they do
 * nothing.
 */
#include "view_commands.h"

#include "commands.h"
#include "document_window.h"
#include "editor_state.h"
#include "frame_window.h"
#include "editor/settings/settings.h"
#include "help_topic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvel::editor {

namespace {

constexpr int kDisplayPrefsHelp = 103;
constexpr int kGridLinesBox = 359;
constexpr int kResolutionFirst = 353; // High, Medium, Low
constexpr int kMaxZoomCombo = 410;

// Indexed by button position, like the button texts below: these words go into the stored
// settings, so both arrays must keep the same order.
const char *const kResolutionNames[3] = {"High", "Medium", "Low"};
// High's letter is its second one: H belongs to Help.
const char *const kResolutionTexts[3] = {"H&igh", "&Medium", "&Low"};

} // namespace

bool runDisplayPreferencesDialog(QWidget *owner, DataWindow *data) {
    Settings &s = editor().settings;
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("DISPLAYPREF"));
    dialog.setWindowTitle(QStringLiteral("Display Preferences"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *grid = new QCheckBox(QStringLiteral("&Grid Lines"), &dialog);
    grid->setObjectName(QString::number(kGridLinesBox));
    grid->setChecked(sendMessage(data, DWM_GETGRIDLINES) != 0);
    layout->addWidget(grid);
    auto *resolution = new QGroupBox(QStringLiteral("Resolution"), &dialog);
    auto *resolutionLayout = new QVBoxLayout(resolution);
    // The window's own value, not the one in the settings. It doubles as the button index, so 1
    // checks Medium.
    const int current = static_cast<int>(sendMessage(data, DWM_GETRESOLUTION));
    QRadioButton *buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new QRadioButton(QString::fromLatin1(kResolutionTexts[i]), resolution);
        buttons[i]->setObjectName(QString::number(kResolutionFirst + i));
        buttons[i]->setChecked(i == current);
        resolutionLayout->addWidget(buttons[i]);
    }
    layout->addWidget(resolution);
    auto *zoom = new QComboBox(&dialog);
    zoom->setObjectName(QString::number(kMaxZoomCombo));
    // Fifteen entries, 0 to 14. The setting holds the entry's index, not the ratio shown, so the
    // list must start at 0 and have no gaps.
    for (int i = 0; i <= 14; ++i)
        zoom->addItem(QStringLiteral("1:%1").arg(DataWindow::samplesPerPixelOf(i)));
    zoom->setCurrentIndex(s.maxZoom);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Max &Zoom on Load"), zoom);
    layout->addLayout(form);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    addHelpButton(box, kDisplayPrefsHelp);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    // Nothing has been stored or sent up to here, so Cancel leaves both settings and window as
    // they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;

    // The dialog offers no choice of draw type; each OK sets it to lines, in the stored settings
    // and in memory.
    writeSetting("DrawType", "Lines");
    s.drawDots = false;
    s.gridLines = grid->isChecked();
    sendMessage(data, DWM_SETGRIDLINES, s.gridLines ? 1 : 0, 0);
    writeSwitch("GridLines", s.gridLines);
    // Stays 0, High, if no button is checked.
    int chosen = 0;
    for (int i = 0; i < 3; ++i)
        if (buttons[i]->isChecked())
            chosen = i;
    // The cast relies on DrawResolution numbering its values in button order.
    s.drawResolution = static_cast<DrawResolution>(chosen);
    sendMessage(data, DWM_SETRESOLUTION, static_cast<WParam>(chosen), 0);
    writeSetting("DrawResolution", kResolutionNames[chosen]);
    // Sent once, after both grid and resolution have reached the window.
    sendMessage(data, DWM_REPAINT);
    // Only stored: the open window gets no message about it, as the value is meant for loading.
    s.maxZoom = zoom->currentIndex();
    writeIntSetting("MaxZoom", s.maxZoom);
    return true;
}

void installViewCommands(FrameWindow *frame) {
    // The mark on the frame makes a second call for the same frame return without setting the
    // handlers again.
    if (frame->property("orvelViewCommands").toBool())
        return;
    frame->setProperty("orvelViewCommands", true);
    frame->setCommandHandler(CmdZoomSelection, [](int) {
        if (DataWindow *data = editor().activeDataWindow)
            data->zoomSelection();
    });
    frame->setCommandHandler(CmdZoomOut, [](int) {
        if (DataWindow *data = editor().activeDataWindow)
            data->zoomOut();
    });
    frame->setCommandHandler(CmdDisplayPrefs, [frame](int) {
        if (DataWindow *data = editor().activeDataWindow)
            runDisplayPreferencesDialog(frame, data);
    });
    // Rewind and Forward: the focus to the active window, no selection, the cursor to an end and in view.
    for (int id : {CmdRewind, CmdForward})
        frame->setCommandHandler(id, [frame](int id) {
            DataWindow *data = editor().activeDataWindow;
            if (!data)
                return;
            sendMessage(data, DWM_TAKEFOCUS);
            sendMessage(data, DWM_SETSELECTION, 0, 0);
            // Forward goes to the frame count, one past the last frame counted from 0: with 1000
            // frames the cursor lands on 1000.
            data->moveCursor(id == CmdRewind ? 0 : static_cast<int32_t>(data->document()->frames), true);
            frame->updateTransportButtons();
        });
}

} // namespace orvel::editor
