// The editor's preferences in QSSOUND.INI, section "Orvel 2.0": every key read at start with its
// default and limits, and the writers the commands and dialogs call when they change a value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "numfmt/numfmt.h"
#include "smpconv.h"

namespace orvel::editor {

// The sample rates the editor takes from files, its dialogs and its settings: up to 192 kHz, so
// that a 96 or 192 kHz recording keeps how it plays and what a save writes.
inline constexpr uint32_t kMinSampleRate = 2000;
inline constexpr uint32_t kMaxSampleRate = 192000;

inline constexpr const char *kSettingsFile = "QSSOUND.INI";
inline constexpr const char *kSettingsSection = "Orvel 2.0";

enum class DrawResolution { High, Medium, Low };

struct RgbColor {
    int red = 0, green = 0, blue = 0;
    bool operator==(const RgbColor &) const = default;
};

// One recent file: "%s,%d,%d" (path, file type, data format).
struct RecentFile {
    std::string path;
    int fileType = 0;
    int dataFormat = 0;
};

struct Settings {
    DrawResolution drawResolution = DrawResolution::High;
    bool drawDots = false;
    int status = 0;
    bool gridLines = true;
    std::string lastDir;
    float fps = 15.0f;
    uint32_t maxUndoKb = 300000;
    int lastFileType = SMP_TYPE_WAVE;
    int warnLevel = 2;
    std::string tmpDirSetting;   // the key as written
    std::string tmpDir;          // the directory in use, ending with "/"
    bool toolbar = true;
    bool ruler = true;
    int newBits = 8;
    int newChannels = 1;
    int windowWidth = 600;
    int windowHeight = 400;
    std::string weirdRate1;      // empty: no user rate
    std::string weirdRate2;
    uint32_t newRate = 22050;
    std::string waveOut;
    std::string waveIn;
    std::string assocFile;
    int smpteFormat = 3;
    bool playCounter = true;
    int maxZoom = 10;
    int waveBufferSizeKb = 32;
    int waveBuffers = 4;
    bool recordCounter = true;
    bool preloadAllBuffers = false;
    int beatsPerMinute = 120;
    int beatsPerMeasure = 4;
    std::optional<RgbColor> colorWaveBackground;
    std::optional<RgbColor> colorWaveData;
    bool showDraw = false;
    std::vector<RecentFile> recentFiles; // QuickFile1.. up to 4, most recent first
};

// A switch is off exactly when the second character of its value is "F" or "f".
bool switchValue(const std::string &text);

// Reads every key; a missing or damaged file gives the defaults, values outside their limits are
// replaced as each key's rule says. programDir is the fallback of the temporary directory.
Settings readSettings(const std::string &programDir);

// The folder the working files go to, as the support library chooses it: TmpDir when usable, else
// $TMPDIR, else /var/tmp, never the program's folder; a private per-user folder inside a shared
// one. Ends with "/"; empty when none can hold files.
std::string resolveTemporaryDirectory(const std::string &tmpDirSetting);

// Writers, one per key that a command or dialog changes.
bool writeSetting(const char *key, const std::string &value);
bool writeSwitch(const char *key, bool on);
bool writeIntSetting(const char *key, long value);
std::string readRawSetting(const char *key, const std::string &defaultValue = "");

// The recent files are written back when the editor ends.
void writeRecentFiles(const std::vector<RecentFile> &files);

// The rates of the rate fields: the presets, then the user rates that are set.
std::vector<std::string> rateList(const Settings &s);
// Remembers a rate typed by the user that is not in the list: it fills the first free user slot,
// or, when both are taken, the older one drops out. Writes the keys it changes.
void rememberUserRate(Settings &s, uint32_t rate);

// The regional separators: section "intl" of WIN.INI in the settings directory, else the C
// library's locale, else "." and ",".
numfmt::Separators readNumberSeparators();

} // namespace orvel::editor
