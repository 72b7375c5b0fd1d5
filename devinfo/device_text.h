// The lines of DEVINFO's detail dialogs, made from the capability records: the caption, the
// manufacturer, product and driver version, and the lines of each kind of device.
#pragma once

#include <QString>

#include <utility>
#include <vector>

#include "mmsystem_types.h"

namespace orvel::devinfo {

// Value controls of the detail dialogs.
enum {
    IDC_PRODUCT = 116,
    IDC_MANUFACTURER = 117,
    IDC_DRIVERVERSION = 118,
    IDC_TECHNOLOGY = 120,
    IDC_SUPPORT = 122,
    IDC_VOICES = 126,
    IDC_NOTES = 127,
    IDC_CHANNELMASK = 128,
    IDC_CHANNELS = 130,
    IDC_FORMATS = 132,
};

enum class DeviceKind { WaveOut, WaveIn, MidiOut, MidiIn, Aux };

struct DetailLine {
    int id;        // the value control
    QString label; // the text beside it
    QString value;
};

struct DeviceDetails {
    QString caption;
    std::vector<DetailLine> lines;
};

// "%u (%s)" with the registered manufacturer's name, "%u (Unknown)" without one.
QString manufacturerText(unsigned id);
// "%02u.%02u" of the high and low byte.
QString driverVersionText(unsigned version);

DeviceDetails waveOutDetails(const WAVEOUTCAPS &caps);
DeviceDetails waveInDetails(const WAVEINCAPS &caps);
DeviceDetails midiOutDetails(const MIDIOUTCAPS &caps);
DeviceDetails midiInDetails(const MIDIINCAPS &caps);
DeviceDetails auxDetails(const AUXCAPS &caps);

// A device name from the record's fixed field (not necessarily terminated).
QString deviceName(const char (&name)[MAXPNAMELEN]);

} // namespace orvel::devinfo
