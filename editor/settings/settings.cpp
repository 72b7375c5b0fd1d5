/*
 * Loads the editor's settings from one section of a profile file into a Settings record and writes
 * single keys back. readSettings takes each value as text or integer and replaces what it can't
 * use with a default or a limit, so bad entries don't stop the load. The write functions change
 * only the file, so code that also holds a record must update both, as rememberUserRate does. The
 * number separators come from the locale and WIN.INI instead.
 */
#include "settings.h"

#include "orvellib.h"
#include "platform/profile.h"
#include "sample_document.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

namespace orvel::editor {

namespace {

constexpr long kMaxWindowSize = 32767;

const char *const kPresetRates[] = {"5510",  "6620",  "8000",  "9600",  "11025", "16000", "18900",
                                    "22050", "27420", "32000", "33075", "37800", "44100", "48000",
                                    "88200", "96000", "176400", "192000"};

std::string text(const char *key, const char *defaultValue) {
    return getPrivateProfileString(kSettingsSection, key, defaultValue, kSettingsFile, 255);
}

long integer(const char *key, long defaultValue) {
    return getPrivateProfileInt(kSettingsSection, key, defaultValue, kSettingsFile);
}

bool switchSetting(const char *key, const char *defaultValue) { return switchValue(text(key, defaultValue)); }

// The cast matters because std::tolower is undefined for negative char values. Empty text gives a
// zero character, which falls to the default case in readSettings.
char firstLower(const std::string &s) {
    return s.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
}

// Despite the name, a value out of range becomes the fallback, not the nearest limit: with range 0
// to 13 and fallback 5, 14 gives 5.
long clampOr(long value, long low, long high, long fallback) {
    return value < low || value > high ? fallback : value;
}

// "r,g,b" with three integers 0..255; anything else means the built-in colour.
std::optional<RgbColor> colorSetting(const char *key) {
    std::string value = text(key, "");
    if (value.empty())
        return std::nullopt;
    int parts[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        size_t comma = value.find(',', start);
        // The first two parts must be followed by a comma and the third must not, so both "1,2"
        // and "1,2,3,4" are refused.
        if ((i < 2) != (comma != std::string::npos))
            return std::nullopt;
        std::string part = value.substr(start, i < 2 ? comma - start : std::string::npos);
        int16_t component;
        // Commas separate the components here, so no thousands separator inside them.
        if (!numfmt::parseInt(part, component, numfmt::Separators{'.', '\0'}) || component < 0 || component > 255)
            return std::nullopt;
        parts[i] = component;
        start = comma + 1;
    }
    return RgbColor{parts[0], parts[1], parts[2]};
}

std::vector<RecentFile> recentFiles() {
    std::vector<RecentFile> files;
    for (int n = 1; n <= 4; ++n) {
        std::string key = "QuickFile" + std::to_string(n);
        std::string value = text(key.c_str(), "");
        // The list ends at the first empty key, so entries after a gap are not read.
        if (value.empty())
            break;
        // The path may itself hold commas: the two codes are the last two fields.
        size_t second = value.rfind(',');
        // Searching from the right splits "/a,b.wav,5,2" into the path "/a,b.wav" and the codes 5
        // and 2. With fewer than two commas the whole value is the path. The test for 0 keeps
        // second - 1 from wrapping round to a search of the whole text.
        size_t first = second == std::string::npos || second == 0 ? std::string::npos : value.rfind(',', second - 1);
        RecentFile file;
        if (first == std::string::npos) {
            file.path = value;
        } else {
            file.path = value.substr(0, first);
            int16_t code;
            if (numfmt::parseInt(value.substr(first + 1, second - first - 1), code))
                file.fileType = code;
            if (numfmt::parseInt(value.substr(second + 1), code))
                file.dataFormat = code;
        }
        files.push_back(std::move(file));
    }
    return files;
}

} // namespace

bool switchValue(const std::string &value) {
    // Only the second letter decides: "Off" and "off" are off, while "On", an empty value and a
    // lone "0" all count as on.
    return !(value.size() >= 2 && (value[1] == 'F' || value[1] == 'f'));
}

std::string resolveTemporaryDirectory(const std::string &tmpDirSetting) {
    // The store owns the choice, so the clipboard file made at start is the one documents use.
    char dir[ORVEL_FILE_NAME_SIZE];
    // A nonzero result means failure, which callers see as an empty string.
    return ORVELTMPDIR(tmpDirSetting.c_str(), dir, sizeof dir) == 0 ? std::string(dir) : std::string();
}

Settings readSettings(const std::string &programDir) {
    Settings s;
    switch (firstLower(text("DrawResolution", "High"))) {
    case 'l': s.drawResolution = DrawResolution::Low; break;
    case 'm': s.drawResolution = DrawResolution::Medium; break;
    default: s.drawResolution = DrawResolution::High; break;
    }
    s.drawDots = firstLower(text("DrawType", "Lines")) == 'd';
    // 9 and above check no format; so does anything out of range.
    const long status = integer("Status", 0);
    s.status = static_cast<int>(status < 0 || status > 9 ? 9 : status);
    s.gridLines = switchSetting("GridLines", "On");
    s.lastDir = text("LastDir", "");

    double fps;
    // The order of the tests matters: fps has no value until parseReal succeeds. A rate outside 1
    // to 1000 goes back to 15 and is not clamped.
    if (!numfmt::parseReal(text("FPS", "15.0"), fps) || fps < 1.0 || fps > 1000.0)
        fps = 15.0;
    s.fps = static_cast<float>(fps);

    double maxUndo;
    if (!numfmt::parseReal(text("MaxUndo", ""), maxUndo) || maxUndo < 1.0 || maxUndo > 4194303.0)
        maxUndo = 300000;
    s.maxUndoKb = static_cast<uint32_t>(maxUndo);

    s.lastFileType = static_cast<int>(clampOr(integer("LastFileType", 5), 0, 13, 5));
    s.warnLevel = static_cast<int>(std::clamp(integer("WarnLevel", 2), 0L, 65535L)); // the record's 16 bits
    s.tmpDirSetting = text("TmpDir", "");
    s.tmpDir = resolveTemporaryDirectory(s.tmpDirSetting);
    s.toolbar = switchSetting("Toolbar", "On");
    s.ruler = switchSetting("Ruler", "On");
    // A new document can only be 8 or 16 bits, mono or stereo, at a rate the editor accepts.
    long bits = integer("NewBits", 8);
    s.newBits = bits == 16 ? 16 : 8;
    s.newChannels = integer("NewChannels", 1) == 2 ? 2 : 1;

    // Up to the largest window the window system can make.
    long width = integer("WindowWidth", 0);
    // Zero, which is also what a missing key gives, selects the default size before any clamping:
    // 0 becomes 600, 20 becomes 50 and 40000 becomes 32767.
    s.windowWidth = static_cast<int>(width == 0 ? 600 : std::clamp(width, 50L, kMaxWindowSize));
    long height = integer("WindowHeight", 0);
    s.windowHeight = static_cast<int>(height == 0 ? 400 : std::clamp(height, 50L, kMaxWindowSize));

    for (auto [key, slot] : {std::pair{"WeirdRate1", &s.weirdRate1}, std::pair{"WeirdRate2", &s.weirdRate2}}) {
        // A leading "a" marks an unused slot and is stored as an empty string, the form that
        // rateList skips and rememberUserRate fills. Other text is kept without checking that it
        // is a number.
        std::string value = text(key, "a");
        *slot = value.empty() || value[0] == 'a' ? std::string() : value;
    }
    s.newRate = static_cast<uint32_t>(clampOr(integer("NewRate", 22050), kMinSampleRate, kMaxSampleRate, 22050));
    s.waveOut = text("WaveOut", "");
    s.waveIn = text("WaveIn", "");
    s.assocFile = text("AssocFile", "");
    s.smpteFormat = static_cast<int>(clampOr(integer("SMPTEFormat", 3), 3, 7, 3));
    s.playCounter = switchSetting("PlayCounter", "On");
    // The zoom table has fifteen levels, 0 to 14.
    s.maxZoom = static_cast<int>(std::clamp(integer("MaxZoom", 10), 0L, 14L));
    s.waveBufferSizeKb = static_cast<int>(std::clamp(integer("WaveBufferSize", 32), 1L, 32L));
    s.waveBuffers = static_cast<int>(std::clamp(integer("WaveBuffers", 4), 2L, 512L));
    s.recordCounter = switchSetting("RecordCounter", "On");
    s.preloadAllBuffers = switchSetting("PreloadAllBuffers", "Off");

    int16_t bpm;
    if (!numfmt::parseInt(text("BeatsPerMinute", "120"), bpm) || bpm <= 0)
        bpm = 120;
    s.beatsPerMinute = bpm;
    int16_t measure;
    if (!numfmt::parseInt(text("BeatsPerMeasure", "4"), measure) || measure < 1 || measure > 128)
        measure = 4;
    s.beatsPerMeasure = measure;

    s.colorWaveBackground = colorSetting("ColorWaveBackground");
    s.colorWaveData = colorSetting("ColorWaveData");
    s.showDraw = switchSetting("ShowDraw", "Off");
    s.recentFiles = recentFiles();
    return s;
}

bool writeSetting(const char *key, const std::string &value) {
    return writePrivateProfileString(kSettingsSection, std::string(key), value, kSettingsFile);
}

bool writeSwitch(const char *key, bool on) { return writeSetting(key, on ? "On" : "Off"); }

bool writeIntSetting(const char *key, long value) { return writeSetting(key, std::to_string(value)); }

std::string readRawSetting(const char *key, const std::string &defaultValue) {
    return getPrivateProfileString(kSettingsSection, key, defaultValue, kSettingsFile, 255);
}

void writeRecentFiles(const std::vector<RecentFile> &files) {
    for (size_t i = 0; i < files.size() && i < 4; ++i) {
        char value[512];
        // The two codes must stay last, since recentFiles splits from the right to allow commas in
        // the path. Keys count from 1, the vector from 0.
        std::snprintf(value, sizeof value, "%s,%d,%d", files[i].path.c_str(), files[i].fileType, files[i].dataFormat);
        writeSetting(("QuickFile" + std::to_string(i + 1)).c_str(), value);
    }
}

std::vector<std::string> rateList(const Settings &s) {
    std::vector<std::string> rates(std::begin(kPresetRates), std::end(kPresetRates));
    for (const std::string *user : {&s.weirdRate1, &s.weirdRate2})
        if (!user->empty())
            rates.push_back(*user);
    return rates;
}

void rememberUserRate(Settings &s, uint32_t rate) {
    // Rates are compared as printed text, so a preset or a rate already remembered is not stored
    // twice.
    std::string printed = std::to_string(rate);
    std::vector<std::string> rates = rateList(s);
    if (std::find(rates.begin(), rates.end(), printed) != rates.end())
        return;
    if (s.weirdRate1.empty()) {
        s.weirdRate1 = printed;
        writeSetting("WeirdRate1", printed);
    } else if (s.weirdRate2.empty()) {
        s.weirdRate2 = printed;
        writeSetting("WeirdRate2", printed);
    } else {
        // With both slots full the older rate drops out: 7000 and 12000 followed by 13000 leave
        // 12000 and 13000. The second slot must be copied before it is overwritten.
        s.weirdRate1 = s.weirdRate2;
        s.weirdRate2 = printed;
        writeSetting("WeirdRate1", s.weirdRate1);
        writeSetting("WeirdRate2", s.weirdRate2);
    }
}

numfmt::Separators readNumberSeparators() {
    numfmt::Separators sep;
    // Reflects the locale the program has set. In the plain C locale the thousands text is empty,
    // so the default from Separators stays.
    const lconv *lc = std::localeconv();
    if (lc && lc->decimal_point && lc->decimal_point[0])
        sep.decimal = lc->decimal_point[0];
    if (lc && lc->thousands_sep && lc->thousands_sep[0])
        sep.thousands = lc->thousands_sep[0];
    // The separators found so far are passed as defaults, so a WIN.INI entry overrides the locale
    // and a missing one changes nothing. Only the first character of each entry is used.
    std::string decimal = getPrivateProfileString("intl", "sDecimal", std::string(1, sep.decimal), "WIN.INI", 7);
    std::string thousands = getPrivateProfileString("intl", "sThousand", std::string(1, sep.thousands), "WIN.INI", 7);
    if (!decimal.empty())
        sep.decimal = decimal[0];
    if (!thousands.empty())
        sep.thousands = thousands[0];
    return sep;
}

} // namespace orvel::editor
