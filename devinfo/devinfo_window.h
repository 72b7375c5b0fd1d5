// DEVINFO's windows: the main window (class DevInfoClass) holding the device dialog (BRANTEL) with
// the wave, MIDI and auxiliary lists, and the detail dialog of each kind of device.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>

#include "device_text.h"
#include "platform/gui/dialog_builder.h"

namespace orvel::devinfo {

enum {
    IDC_WAVELIST = 103,
    IDC_MIDILIST = 105,
    IDC_AUXLIST = 106,
    IDC_WAVELABEL = 107,
    IDC_AUXLABEL = 108,
    IDC_MIDILABEL = 109,
    CMD_HELPINDEX = 210,
    CMD_MINIMIZE = 212,
    CMD_MINIMIZE2 = 214,
    CMD_ABOUT = 301,
};

// What a list entry stands for: the kind and the device number of that kind.
struct DeviceRef {
    DeviceKind kind;
    unsigned index;
};

// The program's help file, BRANTEL.HLP beside the program (its pages are found from there).
QString helpFilePath();

class DevInfoWindow : public QWidget {
    Q_OBJECT
public:
    DevInfoWindow();
    ~DevInfoWindow() override;

    TemplateDialog *deviceDialog() const { return dialog_; }
    // Empties and fills the three lists from the wave audio service.
    void fillLists();
    // The device of a list entry; nullopt for no entry or the line saying there is none.
    std::optional<DeviceRef> deviceAt(int listId, int row) const;
    // The detail dialog of a device, filled; null when the service no longer knows it.
    std::unique_ptr<TemplateDialog> detailDialog(const DeviceRef &device);
    // Opens the detail dialog of the list's selected entry; nothing without one.
    void showSelected(int listId);
    void showHelp();

protected:
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool dialogProc(TemplateDialog &dialog, uint32_t msg, WParam wParam, LParam lParam);
    TemplateDialog *dialog_ = nullptr;
    unsigned waveOutCount_ = 0, midiOutCount_ = 0;
    int lastList_ = IDC_WAVELIST; // the list Details opens an entry of
};

} // namespace orvel::devinfo
