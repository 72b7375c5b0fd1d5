/*
 * These tests check how settings text becomes a Settings value and how changed settings get back
 * to disk. The fixture makes a directory per test and points ORVEL_WINDIR at it, so the reader
 * finds the file the test wrote there, or none. Most tests write INI lines, call read() and
 * compare fields; the ones for recent files and typed rates also store values and read them back.
 * The last test does the same for number separators, which come from WIN.INI in that directory.
 * The variable has to be set before the first read, which SetUp ensures.
 */
#include "editor/settings/settings.h"

#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace orvel::editor;

namespace {

// Each test gets its own settings directory, so nothing reads the user's QSSOUND.INI.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart, and the test name keeps tests within one
        // process apart.
        dir = fs::temp_directory_path() / ("orvel-settings-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a killed run may have left a directory of this name. A
        // missing path is no error here.
        fs::remove_all(dir);
        // This creates dir and its child in one call. "prog" plays the program's folder, apart
        // from dir, which holds the INI file.
        fs::create_directories(dir / "prog");
        ::setenv("ORVEL_WINDIR", dir.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ORVEL_WINDIR");
        fs::remove_all(dir);
    }
    // Opening the stream truncates the file, so each call replaces all earlier lines. The
    // temporary stream closes at the end of the statement, which puts the text on disk before a
    // following read(). The body has to bring its own line ends.
    void writeIni(const std::string &body) {
        std::ofstream(dir / kSettingsFile) << "[Orvel 2.0]\n" << body;
    }
    Settings read() { return readSettings((dir / "prog").string()); }

    fs::path dir;
};

TEST_F(SettingsTest, MissingFileGivesEveryDefault) {
    Settings s = read();
    Settings defaults;
    EXPECT_EQ(s.drawResolution, DrawResolution::High);
    EXPECT_FALSE(s.drawDots);
    EXPECT_EQ(s.status, 0);
    EXPECT_TRUE(s.gridLines);
    EXPECT_EQ(s.lastDir, "");
    EXPECT_FLOAT_EQ(s.fps, 15.0f);
    EXPECT_EQ(s.maxUndoKb, 300000u);
    EXPECT_EQ(s.lastFileType, 5);
    EXPECT_EQ(s.warnLevel, 2);
    // The default depends on the environment, so it is compared with the resolver's answer for an
    // empty setting, not with a fixed path.
    EXPECT_EQ(s.tmpDir, resolveTemporaryDirectory(""));
    // The slash matters: tmpDir ends in one, and without it here the two strings would differ even
    // for the same folder.
    EXPECT_NE(s.tmpDir, (dir / "prog").string() + "/") << "never the program's folder";
    EXPECT_TRUE(s.toolbar);
    EXPECT_TRUE(s.ruler);
    EXPECT_EQ(s.newBits, 8);
    EXPECT_EQ(s.newChannels, 1);
    EXPECT_EQ(s.windowWidth, 600);
    EXPECT_EQ(s.windowHeight, 400);
    EXPECT_EQ(s.weirdRate1, "");
    EXPECT_EQ(s.weirdRate2, "");
    EXPECT_EQ(s.newRate, 22050u);
    EXPECT_EQ(s.waveOut, "");
    EXPECT_EQ(s.waveIn, "");
    EXPECT_EQ(s.assocFile, "");
    EXPECT_EQ(s.smpteFormat, 3);
    EXPECT_TRUE(s.playCounter);
    EXPECT_EQ(s.maxZoom, 10);
    EXPECT_EQ(s.waveBufferSizeKb, 32);
    EXPECT_EQ(s.waveBuffers, 4);
    EXPECT_TRUE(s.recordCounter);
    EXPECT_FALSE(s.preloadAllBuffers);
    EXPECT_EQ(s.beatsPerMinute, 120);
    EXPECT_EQ(s.beatsPerMeasure, 4);
    EXPECT_FALSE(s.colorWaveBackground);
    EXPECT_FALSE(s.colorWaveData);
    EXPECT_FALSE(s.showDraw);
    EXPECT_TRUE(s.recentFiles.empty());
    EXPECT_FALSE(fs::exists(dir / kSettingsFile)) << "reading must not create the file";
}

// One INI line and a predicate on the result. The file holds nothing but that line, so a check
// sees the effect of a single key.
struct DamagedCase {
    const char *line;
    std::function<bool(const Settings &)> check;
};

TEST_F(SettingsTest, DamagedValuesTakeTheirLimits) {
    // What a bad value becomes depends on the key: WindowWidth=10 is raised to its minimum 50,
    // while FPS=0.5 goes back to the default 15. The huge numbers are chosen to expose wrapping:
    // 4294967296 is 2^32 and would turn into a valid Status of 0 in 32 bits, yet 9 is expected.
    // Likewise 18446744073709551617 is 2^64 + 1 and would wrap to 1, giving WaveBuffers 2 and not
    // 512.
    const DamagedCase cases[] = {
        {"Toolbar=off", [](const Settings &s) { return !s.toolbar; }},
        {"Toolbar=OFF", [](const Settings &s) { return !s.toolbar; }},
        {"Toolbar=0", [](const Settings &s) { return s.toolbar; }},   // second character is not F
        {"Ruler=nF", [](const Settings &s) { return !s.ruler; }},
        {"LastFileType=14", [](const Settings &s) { return s.lastFileType == 5; }},
        {"LastFileType=13", [](const Settings &s) { return s.lastFileType == 13; }},
        {"LastFileType=-1", [](const Settings &s) { return s.lastFileType == 5; }},
        {"WaveBufferSize=100", [](const Settings &s) { return s.waveBufferSizeKb == 32; }},
        {"WaveBufferSize=0", [](const Settings &s) { return s.waveBufferSizeKb == 1; }},
        {"WaveBuffers=1", [](const Settings &s) { return s.waveBuffers == 2; }},
        {"WaveBuffers=9999", [](const Settings &s) { return s.waveBuffers == 512; }},
        {"FPS=0.5", [](const Settings &s) { return s.fps == 15.0f; }},
        {"FPS=29.97", [](const Settings &s) { return s.fps == 29.97f; }},
        {"FPS=fast", [](const Settings &s) { return s.fps == 15.0f; }},
        {"MaxUndo=0", [](const Settings &s) { return s.maxUndoKb == 300000; }},
        {"MaxUndo=512", [](const Settings &s) { return s.maxUndoKb == 512; }},
        {"WindowWidth=10", [](const Settings &s) { return s.windowWidth == 50; }},
        {"WindowHeight=0", [](const Settings &s) { return s.windowHeight == 400; }},
        {"MaxZoom=20", [](const Settings &s) { return s.maxZoom == 14; }},
        {"BeatsPerMinute=-3", [](const Settings &s) { return s.beatsPerMinute == 120; }},
        {"BeatsPerMinute=1,000", [](const Settings &s) { return s.beatsPerMinute == 1000; }},
        {"BeatsPerMeasure=129", [](const Settings &s) { return s.beatsPerMeasure == 4; }},
        {"DrawResolution=low", [](const Settings &s) { return s.drawResolution == DrawResolution::Low; }},
        {"DrawResolution=Medium", [](const Settings &s) { return s.drawResolution == DrawResolution::Medium; }},
        {"DrawType=Dots", [](const Settings &s) { return s.drawDots; }},
        {"NewBits=12", [](const Settings &s) { return s.newBits == 8; }},
        {"NewChannels=2", [](const Settings &s) { return s.newChannels == 2; }},
        {"NewRate=1", [](const Settings &s) { return s.newRate == 22050; }},
        {"SMPTEFormat=9", [](const Settings &s) { return s.smpteFormat == 3; }},
        {"ColorWaveData=0,128,255", [](const Settings &s) { return s.colorWaveData == RgbColor{0, 128, 255}; }},
        {"ColorWaveData=0,128", [](const Settings &s) { return !s.colorWaveData; }},
        {"ColorWaveBackground=1,2,300", [](const Settings &s) { return !s.colorWaveBackground; }},
        {"WeirdRate1=a", [](const Settings &s) { return s.weirdRate1.empty(); }},
        {"WeirdRate2=12345", [](const Settings &s) { return s.weirdRate2 == "12345"; }},
        // Numbers beyond any integer the file reader holds end at the key's limits.
        {"WindowWidth=99999999999999999999", [](const Settings &s) { return s.windowWidth == 32767; }},
        {"WindowWidth=4294967296", [](const Settings &s) { return s.windowWidth == 32767; }},
        {"WindowHeight=-99999999999999999999", [](const Settings &s) { return s.windowHeight == 50; }},
        {"Status=99999999999999999999", [](const Settings &s) { return s.status == 9; }},
        {"Status=4294967296", [](const Settings &s) { return s.status == 9; }},
        {"Status=-1", [](const Settings &s) { return s.status == 9; }},
        {"Status=8", [](const Settings &s) { return s.status == 8; }},
        {"WarnLevel=99999999999999999999", [](const Settings &s) { return s.warnLevel == 65535; }},
        {"MaxZoom=-99999999999999999999", [](const Settings &s) { return s.maxZoom == 0; }},
        {"WaveBuffers=18446744073709551617", [](const Settings &s) { return s.waveBuffers == 512; }},
        {"NewRate=18446744073709551617", [](const Settings &s) { return s.newRate == 22050; }},
        {"LastFileType=18446744073709551621", [](const Settings &s) { return s.lastFileType == 5; }},
    };
    for (const auto &c : cases) {
        writeIni(std::string(c.line) + "\n");
        // EXPECT lets the remaining cases run after a failure, and the printed line tells which
        // one failed.
        EXPECT_TRUE(c.check(read())) << c.line;
    }
}

TEST_F(SettingsTest, UnusableTmpDirFallsBackToTmpdirNeverTheProgramDirectory) {
    // The folder exists before TMPDIR names it, so the fallback has a usable target.
    fs::create_directories(dir / "scratch");
    ::setenv("TMPDIR", (dir / "scratch").c_str(), 1);
    writeIni("TmpDir=/nonexistent-orvel-drive/tmp\n");
    // Neither TMPDIR nor the INI line ends in a slash; the reader adds it, so callers can append a
    // file name directly.
    EXPECT_EQ(read().tmpDir, (dir / "scratch").string() + "/");

    // TMPDIR is still set here, so this half also shows that a usable TmpDir wins over it.
    fs::create_directories(dir / "mine");
    writeIni("TmpDir=" + (dir / "mine").string() + "\n");
    EXPECT_EQ(read().tmpDir, (dir / "mine").string() + "/");
    EXPECT_TRUE(fs::is_empty(dir / "mine")) << "nothing is left behind by the check";
    ::unsetenv("TMPDIR");
}

TEST_F(SettingsTest, RecentFilesKeepCommasInPaths) {
    // The last two fields are type and format, and all before them is the path: "/snd/a,b.wav,5,0"
    // gives "/snd/a,b.wav", 5 and 0. QuickFile3 is absent, so the list ends there and QuickFile4
    // is not taken.
    writeIni("QuickFile1=/snd/a,b.wav,5,0\nQuickFile2=/snd/c.voc,3,2\nQuickFile4=/skipped.wav,1,1\n");
    Settings s = read();
    ASSERT_EQ(s.recentFiles.size(), 2u);
    EXPECT_EQ(s.recentFiles[0].path, "/snd/a,b.wav");
    EXPECT_EQ(s.recentFiles[0].fileType, 5);
    EXPECT_EQ(s.recentFiles[1].path, "/snd/c.voc");
    EXPECT_EQ(s.recentFiles[1].dataFormat, 2);

    writeRecentFiles({{"/x/y.wav", 5, 1}});
    EXPECT_EQ(readRawSetting("QuickFile1"), "/x/y.wav,5,1");
}

TEST_F(SettingsTest, TypedRatesFillTheTwoUserSlots) {
    Settings s = read();
    rememberUserRate(s, 22050); // a preset: nothing to remember
    EXPECT_EQ(s.weirdRate1, "");
    rememberUserRate(s, 12345);
    rememberUserRate(s, 12345); // already listed
    // With 12345 already remembered, 23456 and then 34567 leave no room for it: the oldest rate
    // drops out and the newest ends in the second slot.
    rememberUserRate(s, 23456);
    rememberUserRate(s, 34567);
    EXPECT_EQ(s.weirdRate1, "23456");
    EXPECT_EQ(s.weirdRate2, "34567");
    // Nothing here saves s explicitly, so finding the rates in a fresh read shows that
    // rememberUserRate writes them itself.
    Settings again = read();
    EXPECT_EQ(again.weirdRate1, "23456");
    EXPECT_EQ(again.weirdRate2, "34567");
    auto rates = rateList(again);
    // Index 17 is still a preset and index 19 is the newer typed rate, so the user's slots follow
    // the presets.
    ASSERT_EQ(rates.size(), 20u);
    EXPECT_EQ(rates.front(), "5510");
    EXPECT_EQ(rates[13], "48000");
    EXPECT_EQ(rates[17], "192000");
    EXPECT_EQ(rates.back(), "34567");
}

TEST_F(SettingsTest, SeparatorsComeFromTheIntlSection) {
    // Both characters differ from the fallback values checked below, so they can only have come
    // from the file.
    std::ofstream(dir / "WIN.INI") << "[intl]\nsDecimal=,\nsThousand=.\n";
    auto sep = readNumberSeparators();
    EXPECT_EQ(sep.decimal, ',');
    EXPECT_EQ(sep.thousands, '.');
    fs::remove(dir / "WIN.INI");
    // The second call has to look at the disk again; a result kept from the first would still hold
    // the comma as decimal sign.
    sep = readNumberSeparators(); // the tests run in the C locale
    EXPECT_EQ(sep.decimal, '.');
    EXPECT_EQ(sep.thousands, ',');
}

} // namespace
