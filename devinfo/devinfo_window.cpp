/*
 * Shows the system's wave, MIDI and auxiliary devices in three lists and opens a dialog with the
 * details of a chosen one. The window embeds a dialog built from a template in code, and that
 * dialog's commands come back to the window's own handler. A list row is tied to its device only
 * by position: outputs come first, then inputs, and the output counts saved while filling the
 * lists split the two again. Opening details queries the device anew and lays out one row for each
 * text line. An event filter on the lists remembers which one had the focus last, so that the
 * Details button knows where to look.
 */
#include "devinfo_window.h"

#include "platform/help_file.h"
#include "platform/gui/single_copy.h"
#include "platform/mmsystem/mmsystem.h"
#include "platform/gui/module_loader.h"
#include "help/orvel_help.h"

#include <QApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>

namespace orvel::devinfo {
namespace {

constexpr const char *kTitle = "Multimedia Driver Info";

// Every control gets WS_TABSTOP, the labels included; the style argument can add bits but not take
// any away.
DialogItem control(int x, int y, int cx, int cy, int id, const char *cls, const QString &text, uint32_t style = 0) {
    DialogItem i;
    i.rect = QRect(x, y, cx, cy);
    i.id = id;
    i.className = QString::fromLatin1(cls);
    i.text = text;
    i.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | style;
    return i;
}

// The Details button carries IDOK, so pressing it reaches dialogProc as the same command as Enter
// in the dialog. The label ids matter too: the constructor uses them to tie each label's mnemonic
// to its list.
DialogTemplate brantelTemplate() {
    DialogTemplate t;
    t.style = WS_CHILD | WS_VISIBLE;
    t.rect = QRect(0, 0, 330, 150);
    t.items = {control(6, 4, 150, 9, IDC_WAVELABEL, "static", QStringLiteral("&Wave Devices")),
               control(6, 14, 150, 80, IDC_WAVELIST, "listbox", {}),
               control(168, 4, 150, 9, IDC_MIDILABEL, "static", QStringLiteral("&Midi Devices")),
               control(168, 14, 156, 80, IDC_MIDILIST, "listbox", {}),
               control(6, 98, 150, 9, IDC_AUXLABEL, "static", QStringLiteral("&Auxiliary Devices")),
               control(6, 108, 150, 38, IDC_AUXLIST, "listbox", {}),
               control(168, 108, 74, 14, CMD_HELPINDEX, "button", QStringLiteral("&Help")),
               control(250, 108, 74, 14, CMD_ABOUT, "button", QStringLiteral("A&bout...")),
               control(168, 128, 74, 14, CMD_MINIMIZE, "button", QStringLiteral("Mi&nimize")),
               control(250, 128, 74, 14, IDOK, "button", QStringLiteral("&Details"), 1)};
    return t;
}

// The program's icon: a loudspeaker over a list.
QIcon listIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(Qt::black);
    p.drawRect(2, 2, 27, 27);
    // Draws four lines, at y = 8, 14, 20 and 26, inside the frame. The loudspeaker is painted
    // afterwards so that it covers them.
    for (int y = 8; y < 28; y += 6) p.drawLine(6, y, 25, y);
    p.setBrush(QColor(0, 0, 128));
    p.drawPolygon(QPolygon({QPoint(14, 12), QPoint(20, 6), QPoint(20, 26), QPoint(14, 20)}));
    p.drawRect(10, 12, 4, 8);
    return QIcon(pm);
}

// Device rows carry no user data; only the placeholder does, and deviceAt uses that to tell them
// apart.
void fill(QListWidget *list, const std::vector<QString> &names, const QString &none) {
    list->clear();
    for (const QString &n : names) list->addItem(n);
    if (names.empty()) {
        // A kind without devices says so, rather than leaving an empty box.
        auto *item = new QListWidgetItem(none, list);
        // Without flags the item can be neither selected nor activated. The -1 below is a second
        // guard, which makes deviceAt refuse the row even if it becomes the current one.
        item->setFlags(Qt::NoItemFlags);
        item->setData(Qt::UserRole, -1);
    }
}

} // namespace

QString helpFilePath() { return programDirectory() + QStringLiteral("/BRANTEL.HLP"); }

// The order of the steps matters: the dialog has to exist before fonts, filters and buddies can be
// set on its controls and before fillLists looks the lists up. The window's size is taken from the
// dialog, and the first focus is given last.
DevInfoWindow::DevInfoWindow() {
    setObjectName(QStringLiteral("DevInfoClass"));
    setWindowTitle(QString::fromLatin1(kTitle));
    setWindowIcon(listIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setLightGreyBackground(this);
    dialog_ = new TemplateDialog(brantelTemplate(), this,
                                 [this](TemplateDialog &d, uint32_t msg, WParam w, LParam l) { return dialogProc(d, msg, w, l); });
    dialog_->setObjectName(QStringLiteral("BRANTEL"));
    // Makes the dialog an embedded child instead of a window of its own. Changing window flags
    // leaves a Qt widget hidden, so the show() call further down is needed.
    dialog_->setWindowFlags(Qt::Widget);
    setLightGreyBackground(dialog_);
    dialog_->move(0, 0);
    QFont font = dialog_->font();
    font.setPixelSize(12);
    for (int id : {IDC_WAVELABEL, IDC_MIDILABEL, IDC_AUXLABEL, IDC_WAVELIST, IDC_MIDILIST, IDC_AUXLIST}) {
        if (QWidget *w = dialog_->item(id)) w->setFont(font);
    }
    // Has to come before the first setFocus, so that the filter sees that focus arrive and records
    // the wave list in lastList_. The three ids are all in brantelTemplate, and the items are used
    // here without a null test.
    for (int id : {IDC_WAVELIST, IDC_MIDILIST, IDC_AUXLIST}) dialog_->item(id)->installEventFilter(this);
    // The labels' mnemonics move to their lists.
    const std::pair<int, int> buddies[] = {{IDC_WAVELABEL, IDC_WAVELIST}, {IDC_MIDILABEL, IDC_MIDILIST}, {IDC_AUXLABEL, IDC_AUXLIST}};
    // A QLabel passes its mnemonic to its buddy, so Alt+W, for example, moves the focus to the
    // wave list.
    for (auto [label, list] : buddies)
        if (auto *l = dialogItem<QLabel>(dialog_, label)) l->setBuddy(dialog_->item(list));
    fillLists();
    setFixedSize(dialog_->size() + QSize(2, 1));
    dialog_->show();
    dialog_->item(IDC_WAVELIST)->setFocus();
}

DevInfoWindow::~DevInfoWindow() = default;

// Adds one name for every index, whatever the capability query returns, because deviceAt derives
// the device from the row number. Skipping, sorting or inserting rows here would make the details
// belong to another device.
void DevInfoWindow::fillLists() {
    std::vector<QString> names;
    // Kept in a member, since it marks the row where the inputs begin. The number of inputs is
    // needed only for the loop below and stays local.
    waveOutCount_ = mm::waveOutGetNumDevs();
    for (unsigned i = 0; i < waveOutCount_; ++i) {
        WAVEOUTCAPS c{};
        mm::waveOutGetDevCaps(i, &c, sizeof c);
        names.push_back(deviceName(c.szPname));
    }
    const unsigned waveIn = mm::waveInGetNumDevs();
    for (unsigned i = 0; i < waveIn; ++i) {
        WAVEINCAPS c{};
        mm::waveInGetDevCaps(i, &c, sizeof c);
        names.push_back(deviceName(c.szPname));
    }
    fill(dialogItem<QListWidget>(dialog_, IDC_WAVELIST), names, QStringLiteral("(No wave devices found)"));

    names.clear();
    // Plays the same part for the MIDI list as waveOutCount_ does for the wave list.
    midiOutCount_ = mm::midiOutGetNumDevs();
    for (unsigned i = 0; i < midiOutCount_; ++i) {
        MIDIOUTCAPS c{};
        mm::midiOutGetDevCaps(i, &c, sizeof c);
        names.push_back(deviceName(c.szPname));
    }
    const unsigned midiIn = mm::midiInGetNumDevs();
    for (unsigned i = 0; i < midiIn; ++i) {
        MIDIINCAPS c{};
        mm::midiInGetDevCaps(i, &c, sizeof c);
        names.push_back(deviceName(c.szPname));
    }
    fill(dialogItem<QListWidget>(dialog_, IDC_MIDILIST), names, QStringLiteral("(No MIDI devices found)"));

    names.clear();
    const unsigned aux = mm::auxGetNumDevs();
    for (unsigned i = 0; i < aux; ++i) {
        AUXCAPS c{};
        mm::auxGetDevCaps(i, &c, sizeof c);
        names.push_back(deviceName(c.szPname));
    }
    fill(dialogItem<QListWidget>(dialog_, IDC_AUXLIST), names, QStringLiteral("(No auxiliary devices found)"));
}

// Maps a row back to a device kind and an index within that kind. With two wave outputs, row 1 is
// output 1 and row 3 is input 3 - 2 = 1.
std::optional<DeviceRef> DevInfoWindow::deviceAt(int listId, int row) const {
    auto *list = dialogItem<QListWidget>(dialog_, listId);
    // A device row has no user data, which toInt() reads as 0, so only the placeholder's -1 is
    // refused here.
    if (!list || row < 0 || row >= list->count() || list->item(row)->data(Qt::UserRole).toInt() < 0)
        return std::nullopt;
    const unsigned pos = static_cast<unsigned>(row);
    switch (listId) {
    case IDC_WAVELIST:
        return pos < waveOutCount_ ? DeviceRef{DeviceKind::WaveOut, pos} : DeviceRef{DeviceKind::WaveIn, pos - waveOutCount_};
    case IDC_MIDILIST:
        return pos < midiOutCount_ ? DeviceRef{DeviceKind::MidiOut, pos} : DeviceRef{DeviceKind::MidiIn, pos - midiOutCount_};
    case IDC_AUXLIST: return DeviceRef{DeviceKind::Aux, pos};
    default: return std::nullopt;
    }
}

// Builds the dialog without running it; the caller owns the result and has to test it for null.
// The record is queried again instead of being kept from fillLists, so the values shown are
// current.
std::unique_ptr<TemplateDialog> DevInfoWindow::detailDialog(const DeviceRef &device) {
    DeviceDetails details;
    const char *name = "";
    bool ok = false;
    switch (device.kind) {
    case DeviceKind::WaveOut: {
        WAVEOUTCAPS c{};
        ok = mm::waveOutGetDevCaps(device.index, &c, sizeof c) == MMSYSERR_NOERROR;
        details = waveOutDetails(c);
        name = "WAVEDIALOG";
        break;
    }
    case DeviceKind::WaveIn: {
        WAVEINCAPS c{};
        ok = mm::waveInGetDevCaps(device.index, &c, sizeof c) == MMSYSERR_NOERROR;
        details = waveInDetails(c);
        name = "WAVEINDIALOG";
        break;
    }
    case DeviceKind::MidiOut: {
        MIDIOUTCAPS c{};
        ok = mm::midiOutGetDevCaps(device.index, &c, sizeof c) == MMSYSERR_NOERROR;
        details = midiOutDetails(c);
        name = "MIDIDIALOG";
        break;
    }
    case DeviceKind::MidiIn: {
        MIDIINCAPS c{};
        ok = mm::midiInGetDevCaps(device.index, &c, sizeof c) == MMSYSERR_NOERROR;
        details = midiInDetails(c);
        name = "MIDIINDIALOG";
        break;
    }
    case DeviceKind::Aux: {
        AUXCAPS c{};
        ok = mm::auxGetDevCaps(device.index, &c, sizeof c) == MMSYSERR_NOERROR;
        details = auxDetails(c);
        name = "AUXDIALOG";
        break;
    }
    }
    // The texts made from a failed query are dropped here, so no dialog appears for a device that
    // no longer answers.
    if (!ok) return nullptr;

    DialogTemplate t;
    t.caption = details.caption;
    const int rows = static_cast<int>(details.lines.size());
    // Each line takes 12 units, with 14 above the button and 24 for the button and its margin. A
    // wave output has six lines, so the height is 14 + 72 + 24 = 110, and the OK button starts at
    // 86.
    t.rect = QRect(0, 0, 250, 14 + rows * 12 + 24);
    int labelId = 113;
    for (int i = 0; i < rows; ++i) {
        const auto &line = details.lines[static_cast<std::size_t>(i)];
        t.items.push_back(control(8, 8 + i * 12, 70, 10, labelId++, "static", line.label, 0));
        // The value control takes its id from the line, so the IDC_ constants in device_text.h
        // find the values in the finished dialog.
        t.items.push_back(control(80, 8 + i * 12, 164, 10, line.id, "static", line.value, 0));
    }
    t.items.push_back(control(101, 14 + rows * 12, 48, 14, IDOK, "button", QStringLiteral("OK"), 1));
    // OK and Cancel both end this dialog, with the command id as its result, whereas the main
    // dialog ignores Cancel.
    auto dialog = std::make_unique<TemplateDialog>(t, this, [](TemplateDialog &d, uint32_t msg, WParam w, LParam) {
        if (msg == WM_COMMAND && (commandId(w) == IDOK || commandId(w) == IDCANCEL)) {
            d.endDialog(commandId(w));
            return true;
        }
        return msg == WM_INITDIALOG;
    });
    dialog->setObjectName(QString::fromLatin1(name));
    setLightGreyBackground(dialog.get());
    return dialog;
}

// Does nothing when there is no selected row, when the row is the placeholder or when the device
// query fails.
void DevInfoWindow::showSelected(int listId) {
    auto *list = dialogItem<QListWidget>(dialog_, listId);
    // A Qt list can have a current item that is not selected, so both are tested.
    if (!list || !list->currentItem() || !list->currentItem()->isSelected()) return;
    auto device = deviceAt(listId, list->currentRow());
    if (!device) return;
    // exec() blocks until the dialog is closed, and the unique_ptr then destroys it.
    if (auto dialog = detailDialog(*device)) dialog->exec();
}

void DevInfoWindow::showHelp() { help::showHelp(helpFilePath(), 0, this); }

// Returning true marks a message as handled. The child dialog forwards its messages here through
// the lambda set up in the constructor.
bool DevInfoWindow::dialogProc(TemplateDialog &, uint32_t msg, WParam wParam, LParam) {
    if (msg == WM_INITDIALOG) return true;
    if (msg != WM_COMMAND) return false;
    const uint16_t id = commandId(wParam);
    switch (id) {
    case IDC_WAVELIST:
    case IDC_MIDILIST:
    case IDC_AUXLIST:
        // Other notifications from the lists are accepted without any action; a mere change of
        // selection opens nothing.
        if (commandNotify(wParam) == LBN_DBLCLK) showSelected(id);
        return true;
    case IDOK:
        // Enter, or Details: the list that has (or last had) the focus. A click on Details takes
        // the focus to the button, so the list is the one remembered.
        showSelected(lastList_);
        return true;
    case CMD_HELPINDEX: showHelp(); return true;
    case CMD_MINIMIZE:
    case CMD_MINIMIZE2: showMinimized(); return true;
    case CMD_ABOUT:
        QMessageBox::about(this, QStringLiteral("About"), QStringLiteral("%1\nVersion 1.11").arg(QString::fromLatin1(kTitle)));
        return true;
    case IDCANCEL: return true; // Escape does not close the device dialog
    default: return false;
    }
}

// Installed on the three lists only. It reads a list's control id from its object name, so those
// names have to remain the decimal ids.
bool DevInfoWindow::eventFilter(QObject *watched, QEvent *event) {
    // The focus event is only noted and still goes on to the list.
    if (event->type() == QEvent::FocusIn) lastList_ = watched->objectName().toInt();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Covers the main Enter key and the one on the keypad. Returning true ends the key press
        // here; otherwise it could travel on to the dialog and trigger the default button as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            showSelected(watched->objectName().toInt());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The window has nothing of its own to focus, so it hands the focus to the embedded dialog. The
// pointer is tested in case the event arrives before the dialog exists.
void DevInfoWindow::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    if (dialog_) dialog_->setFocus();
}

} // namespace orvel::devinfo
