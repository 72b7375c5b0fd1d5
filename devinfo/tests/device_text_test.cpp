/*
 * Checks how device capabilities turn into the text of the detail dialogs, without asking a sound
 * device. Each test fills a capability structure by hand, passes it to the details function of its
 * kind and compares the caption and the lines, which valueOf picks out by control id. The
 * structures start zeroed, so a test sets just the fields it compares.
 */
#include "devinfo/device_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace orvel::devinfo;

namespace {

// Returns the first line with this id. The marker for a missing line differs from an empty value,
// so a test can also prove that a line is absent.
QString valueOf(const DeviceDetails &d, int id) {
    for (const auto &l : d.lines)
        if (l.id == id) return l.value;
    return QStringLiteral("<none>");
}

// Copies at most MAXPNAMELEN characters and adds no terminator: a shorter name is ended by the
// zeroed structure, a longer one fills the field to its last character.
template <typename Caps> Caps named(const char *name) {
    Caps c{};
    std::memcpy(c.szPname, name, std::min<std::size_t>(std::strlen(name), MAXPNAMELEN));
    return c;
}

TEST(DeviceText, CommonLines) {
    EXPECT_EQ(manufacturerText(2), "2 (Creative Labs Inc.)");
    EXPECT_EQ(manufacturerText(38), "38 (Everex Systems, Inc.)");
    EXPECT_EQ(manufacturerText(5), "5 (Unknown)");
    EXPECT_EQ(manufacturerText(65535), "65535 (Unknown)");
    EXPECT_EQ(driverVersionText(0x0305), "03.05");
    // High byte, then low byte, each in decimal: 0x0A is 10 and 0x1F is 31.
    EXPECT_EQ(driverVersionText(0x0A1F), "10.31");
    // A name that fills the whole field has no terminator.
    auto c = named<WAVEINCAPS>("0123456789012345678901234567890123456789");
    EXPECT_EQ(deviceName(c.szPname), QString("01234567890123456789012345678901"));
}

TEST(DeviceText, WaveOutSupportLine) {
    // Stereo wins when both volume bits are set (0x000C), and the other bits add words on their
    // own: 0x0012 is 0x0010 (SYNC) plus 0x0002 (RATE).
    const std::pair<uint32_t, const char *> cases[] = {
        {0x0000, "0000 (No Volume Control)"},
        {0x0004, "0004 (Supports Mono Volume)"},
        {0x000C, "000c (Supports Stereo Volume)"},
        {0x001F, "001f (Supports Stereo Volume) PITCH RATE SYNC"},
        {0x0012, "0012 (No Volume Control) RATE SYNC"},
    };
    for (auto [support, text] : cases) {
        auto c = named<WAVEOUTCAPS>("Speakers");
        c.dwSupport = support;
        c.dwFormats = 0xFFF;
        c.wChannels = 2;
        c.wMid = 1;
        c.wPid = 7;
        c.vDriverVersion = 0x0100;
        auto d = waveOutDetails(c);
        EXPECT_EQ(d.caption, "Wave Out Device - Speakers");
        EXPECT_EQ(valueOf(d, IDC_SUPPORT), text);
        EXPECT_EQ(valueOf(d, IDC_FORMATS), "00000fff");
        EXPECT_EQ(valueOf(d, IDC_CHANNELS), "2");
        EXPECT_EQ(valueOf(d, IDC_MANUFACTURER), "1 (Microsoft)");
        EXPECT_EQ(valueOf(d, IDC_PRODUCT), "7");
        EXPECT_EQ(valueOf(d, IDC_DRIVERVERSION), "01.00");
    }
    auto in = waveInDetails(named<WAVEINCAPS>("Mic"));
    EXPECT_EQ(in.caption, "Wave In Device - Mic");
    EXPECT_EQ(valueOf(in, IDC_SUPPORT), "<none>");
}

TEST(DeviceText, MidiAndAuxiliaryLines) {
    auto m = named<MIDIOUTCAPS>("Synth");
    // A number without a name, here 2 and 9, is shown alone.
    const std::pair<uint16_t, const char *> technologies[] = {
        {1, "0001 MIDIPORT"}, {2, "0002"}, {3, "0003 SQSYNTH"}, {4, "0004 FMSYNTH"}, {5, "0005 MAPPER"}, {9, "0009"}};
    for (auto [tech, text] : technologies) {
        m.wTechnology = tech;
        EXPECT_EQ(valueOf(midiOutDetails(m), IDC_TECHNOLOGY), text);
    }
    m.dwSupport = 0x07;
    m.wVoices = 32;
    m.wNotes = 128;
    m.wChannelMask = 0xFFFF;
    auto d = midiOutDetails(m);
    EXPECT_EQ(d.caption, "Midi Out Device - Synth");
    EXPECT_EQ(valueOf(d, IDC_SUPPORT), "00000007 (Supports Stereo Volume) Cacheing");
    EXPECT_EQ(valueOf(d, IDC_VOICES), "32");
    EXPECT_EQ(valueOf(d, IDC_NOTES), "128");
    EXPECT_EQ(valueOf(d, IDC_CHANNELMASK), "ffff");
    m.dwSupport = 0x01;
    EXPECT_EQ(valueOf(midiOutDetails(m), IDC_SUPPORT), "00000001 (Supports Mono Volume)");
    EXPECT_EQ(midiInDetails(named<MIDIINCAPS>("Keys")).lines.size(), 3u);

    auto a = named<AUXCAPS>("CD");
    // Read as bits here, unlike the MIDI technology: 0x07 gives three names, while a MIDI 5 is the
    // single value MAPPER.
    a.wTechnology = 0x07;
    a.dwSupport = AUXCAPS_VOLUME;
    auto ad = auxDetails(a);
    EXPECT_EQ(ad.caption, "Auxiliary Device - CD");
    EXPECT_EQ(valueOf(ad, IDC_TECHNOLOGY), "0007 CDAUDIO AUXIN MIC");
    EXPECT_EQ(valueOf(ad, IDC_SUPPORT), "00000001 (Supports Mono Volume)");
}

} // namespace
