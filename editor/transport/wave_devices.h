// The wave devices by name and the "Wave Devices" dialog: output and input device, the size and
// number of the shared device's buffers, preloading. The dialog only chooses; the transport puts
// the choice to use.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "waveio.h"

class QWidget;

namespace orvel::editor {

inline constexpr uint16_t kNoDevice = WAVEDEVICE_NONE;
inline constexpr uint16_t kWaveMapper = 0xFFFF;

struct WaveDeviceDeleter {
    void operator()(WAVEDEVICE *d) const { FREEWAVEDEVICE(d); }
};
using WaveDevicePtr = std::unique_ptr<WAVEDEVICE, WaveDeviceDeleter>;

// Device choice from a "WaveOut"/"WaveIn" value: "-- None --": none; "Wave Mapper", empty or an
// unknown name: the mapper (also when no other device is listed); else the last device of that name.
uint16_t deviceFromSetting(bool output, const QString &value);
// The entries of a device list: "-- None --", the mapper's name, then every device's name.
QStringList deviceListEntries(bool output);

// What OK chose. device is the new shared device when the buffering changed (null otherwise).
struct WaveDeviceChoice {
    uint16_t out = kNoDevice, in = kNoDevice;
    WaveDevicePtr device;
};
// Starts from the devices in use. 0 (OK: the settings are written and choice filled in) or -1.
int runWaveDevicesDialog(QWidget *owner, uint16_t out, uint16_t in, WaveDeviceChoice &choice);

} // namespace orvel::editor
