/*
 * Turns the capability records of multimedia devices into a caption and an ordered list of
 * labelled text lines. Each kind of device starts from the same three lines, built by one template
 * that reads the fields the record types share, and then appends its own. Numeric fields are shown
 * raw, with words added for the values and bits the code knows, so an unfamiliar value still
 * appears as digits. The functions keep no state and query no device; the caller supplies a filled
 * record.
 */
#include "device_text.h"

namespace orvel::devinfo {
namespace {

// The manufacturer list of the multimedia registration, by id.
const char *manufacturerName(unsigned id) {
    // An id missing from this list gives null, which manufacturerText shows as "Unknown".
    switch (id) {
    case 1: return "Microsoft";
    case 2: return "Creative Labs Inc.";
    case 3: return "Media Vision Inc.";
    case 4: return "Fujitsu";
    case 20: return "Artisoft Inc.";
    case 21: return "Turtle Beach";
    case 22: return "IBM Corp.";
    case 23: return "Vocaltec LTD.";
    case 24: return "Roland";
    case 25: return "Digispeech Inc.";
    case 26: return "NEC";
    case 27: return "ATI";
    case 28: return "Wang Laboratories, Inc.";
    case 29: return "Tandy Corporation";
    case 30: return "Voyetra";
    case 31: return "Antex";
    case 32: return "ICL PS";
    case 33: return "Intel";
    case 34: return "Advanced Gravis";
    case 35: return "Video Associates Labs, Inc.";
    case 36: return "Interactive, Inc.";
    case 37: return "Yamaha Corporation of America";
    case 38: return "Everex Systems, Inc.";
    default: return nullptr;
    }
}

// The width is a minimum: shorter values are padded with zeros and longer ones are not cut.
// hex(0x1F, 4) gives "001f" and hex(0x12345, 4) gives "12345".
QString hex(unsigned long value, int width) { return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')); }

// Stereo, mono or no volume control, from the record's two volume bits.
QString volumeText(uint32_t support, uint32_t stereoBit, uint32_t monoBit) {
    // Stereo is tested first, since a record may have both bits set and would otherwise be
    // described as mono. The bits are parameters because the kinds of device place them
    // differently.
    if (support & stereoBit) return QStringLiteral(" (Supports Stereo Volume)");
    if (support & monoBit) return QStringLiteral(" (Supports Mono Volume)");
    return QStringLiteral(" (No Volume Control)");
}

// Works for any capability record that has szPname, wMid, wPid and vDriverVersion. Callers append
// to the lines, and the detail dialog shows them in that order.
template <typename Caps> DeviceDetails common(const char *captionFormat, const Caps &caps) {
    DeviceDetails d;
    d.caption = QString::fromLatin1(captionFormat).arg(deviceName(caps.szPname));
    d.lines = {{IDC_MANUFACTURER, QStringLiteral("Manufacturer:"), manufacturerText(caps.wMid)},
               {IDC_PRODUCT, QStringLiteral("Product:"), QString::number(caps.wPid)},
               {IDC_DRIVERVERSION, QStringLiteral("Driver Version:"), driverVersionText(caps.vDriverVersion)}};
    return d;
}

} // namespace

QString deviceName(const char (&name)[MAXPNAMELEN]) {
    // Stops at the first zero byte or at the end of the field, so a name that fills all
    // MAXPNAMELEN bytes is not read past its end.
    std::size_t n = 0;
    while (n < MAXPNAMELEN && name[n]) ++n;
    return QString::fromUtf8(name, static_cast<qsizetype>(n));
}

QString manufacturerText(unsigned id) {
    // Id 2 gives "2 (Creative Labs Inc.)" and id 5, which is not in the list, gives "5 (Unknown)".
    const char *name = manufacturerName(id);
    return QStringLiteral("%1 (%2)").arg(id).arg(name ? QString::fromLatin1(name) : QStringLiteral("Unknown"));
}

QString driverVersionText(unsigned version) {
    // Both bytes are printed in decimal: 0x040A becomes "04.10". Bits above the low 16 are
    // ignored.
    return QStringLiteral("%1.%2").arg((version >> 8) & 0xFF, 2, 10, QLatin1Char('0')).arg(version & 0xFF, 2, 10, QLatin1Char('0'));
}

DeviceDetails waveOutDetails(const WAVEOUTCAPS &caps) {
    auto d = common("Wave Out Device - %1", caps);
    QString support = hex(caps.dwSupport, 4) + volumeText(caps.dwSupport, WAVECAPS_LRVOLUME, WAVECAPS_VOLUME);
    // These words are independent of each other, so several can follow the volume text.
    if (caps.dwSupport & WAVECAPS_PITCH) support += QStringLiteral(" PITCH");
    if (caps.dwSupport & WAVECAPS_PLAYBACKRATE) support += QStringLiteral(" RATE");
    if (caps.dwSupport & WAVECAPS_SYNC) support += QStringLiteral(" SYNC");
    d.lines.push_back({IDC_FORMATS, QStringLiteral("Format Flags:"), hex(caps.dwFormats, 8)});
    d.lines.push_back({IDC_SUPPORT, QStringLiteral("Support:"), support});
    d.lines.push_back({IDC_CHANNELS, QStringLiteral("Channels:"), QString::number(caps.wChannels)});
    return d;
}

DeviceDetails waveInDetails(const WAVEINCAPS &caps) {
    auto d = common("Wave In Device - %1", caps);
    d.lines.push_back({IDC_FORMATS, QStringLiteral("Format Flags:"), hex(caps.dwFormats, 8)});
    d.lines.push_back({IDC_CHANNELS, QStringLiteral("Channels:"), QString::number(caps.wChannels)});
    return d;
}

DeviceDetails midiOutDetails(const MIDIOUTCAPS &caps) {
    auto d = common("Midi Out Device - %1", caps);
    QString technology = hex(caps.wTechnology, 4);
    // The technology is compared as a whole number here, not as bits as in auxDetails, so at most
    // one word is added. A value without a case shows only its digits.
    switch (caps.wTechnology) {
    case 1: technology += QStringLiteral(" MIDIPORT"); break;
    case 3: technology += QStringLiteral(" SQSYNTH"); break;
    case 4: technology += QStringLiteral(" FMSYNTH"); break;
    case 5: technology += QStringLiteral(" MAPPER"); break;
    default: break;
    }
    // MIDI output has stereo volume in bit 0x02 and mono in 0x01. A support value of 0x05
    // therefore reads "00000005 (Supports Mono Volume) Cacheing".
    QString support = hex(caps.dwSupport, 8) + volumeText(caps.dwSupport, 0x02, 0x01);
    if (caps.dwSupport & 0x04) support += QStringLiteral(" Cacheing");
    d.lines.push_back({IDC_TECHNOLOGY, QStringLiteral("Technology Flags:"), technology});
    d.lines.push_back({IDC_SUPPORT, QStringLiteral("Support:"), support});
    // Shown as signed 16-bit numbers, so a field holding 0xFFFF reads -1.
    d.lines.push_back({IDC_VOICES, QStringLiteral("Voices:"), QString::number(static_cast<int16_t>(caps.wVoices))});
    d.lines.push_back({IDC_NOTES, QStringLiteral("Notes:"), QString::number(static_cast<int16_t>(caps.wNotes))});
    d.lines.push_back({IDC_CHANNELMASK, QStringLiteral("Channel Mask:"), QString::number(caps.wChannelMask, 16)});
    return d;
}

DeviceDetails midiInDetails(const MIDIINCAPS &caps) { return common("Midi In Device - %1", caps); }

DeviceDetails auxDetails(const AUXCAPS &caps) {
    auto d = common("Auxiliary Device - %1", caps);
    QString technology = hex(caps.wTechnology, 4);
    // Tested bit by bit, so more than one word can appear: 3 gives "0003 CDAUDIO AUXIN".
    if (caps.wTechnology & 0x01) technology += QStringLiteral(" CDAUDIO");
    if (caps.wTechnology & 0x02) technology += QStringLiteral(" AUXIN");
    if (caps.wTechnology & 0x04) technology += QStringLiteral(" MIC");
    d.lines.push_back({IDC_TECHNOLOGY, QStringLiteral("Technology Flags:"), technology});
    d.lines.push_back({IDC_SUPPORT, QStringLiteral("Support:"), hex(caps.dwSupport, 8) +
                                                                 volumeText(caps.dwSupport, AUXCAPS_LRVOLUME, AUXCAPS_VOLUME)});
    return d;
}

} // namespace orvel::devinfo
