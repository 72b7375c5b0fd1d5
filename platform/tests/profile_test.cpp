/*
 * Runs the profile functions against real INI files and compares values read, or the file's exact
 * bytes after a write. The fixture points ORVEL_WINDIR at a folder of its own, so bare file names
 * such as "QSSOUND.INI" resolve there and not in the user's settings. Tests seed the file with
 * writeFile() and look at the result with readFile(), which go around the functions under test.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace fs = std::filesystem;
using orvel::getPrivateProfileInt;
using orvel::getPrivateProfileString;
using orvel::writePrivateProfileString;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run in parallel out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("orvel_profile_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ::setenv("ORVEL_WINDIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ORVEL_WINDIR");
        // Also covers the nested folder of the test that moves ORVEL_WINDIR, since that lies below
        // dir_.
        fs::remove_all(dir_);
    }
    // The unnamed stream is closed at the end of the statement, so the text is on file before the
    // next call reads it.
    void writeFile(const std::string &text) { std::ofstream(dir_ / "QSSOUND.INI", std::ios::binary) << text; }
    std::string readFile() {
        std::ifstream in(dir_ / "QSSOUND.INI", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

TEST_F(ProfileTest, ReadsWithoutRegardToCaseAndFallsBackToDefaults) {
    // The CRLF line ends and the blanks around the TmpDir line are deliberate input: neither may
    // show up in the values.
    writeFile("; settings\r\n[Orvel 2.0]\r\n  TmpDir = /scratch/ \r\nToolbar=Off\r\nMaxZoom=12abc\r\n"
              "Quoted=\"a b\"\r\n[Other]\r\nTmpDir=/elsewhere\r\n");
    EXPECT_EQ(getPrivateProfileString("orvel 2.0", "TMPDIR", "", "QSSOUND.INI"), "/scratch/");
    EXPECT_EQ(getPrivateProfileString("Orvel 2.0", "Quoted", "", "QSSOUND.INI"), "a b");
    EXPECT_EQ(getPrivateProfileString("Orvel 2.0", "Missing", "dflt", "QSSOUND.INI"), "dflt");
    EXPECT_EQ(getPrivateProfileString("Nowhere", "TmpDir", "dflt", "QSSOUND.INI"), "dflt");
    // Four characters of "/scratch/" are kept.
    EXPECT_EQ(getPrivateProfileString("Orvel 2.0", "TmpDir", "", "QSSOUND.INI", 4), "/scr");
    EXPECT_EQ(getPrivateProfileInt("Orvel 2.0", "MaxZoom", 10, "QSSOUND.INI"), 12);
    // "Off" has no leading digits and gives 0; the default of 10 is for a missing key, as two
    // lines below in the Missing case.
    EXPECT_EQ(getPrivateProfileInt("Orvel 2.0", "Toolbar", 10, "QSSOUND.INI"), 0);
    EXPECT_EQ(getPrivateProfileInt("Orvel 2.0", "Missing", 10, "QSSOUND.INI"), 10);
    EXPECT_EQ(getPrivateProfileString("Orvel 2.0", "TmpDir", "none", "MISSING.INI"), "none");
    EXPECT_EQ(orvel::getPrivateProfileKeys("ORVEL 2.0", "QSSOUND.INI"),
              (std::vector<std::string>{"TmpDir", "Toolbar", "MaxZoom", "Quoted"}));
}

TEST_F(ProfileTest, WritesKeepEveryOtherLine) {
    writeFile("; keep me\n[Orvel 2.0]\nRuler=On\n\n[Extender]\nExtender01=a.so\n");
    // The line is replaced where it stands but takes the caller's spelling, so "Ruler=On" becomes
    // "ruler=Off".
    ASSERT_TRUE(writePrivateProfileString("ORVEL 2.0", "ruler", "Off", "QSSOUND.INI"));
    // A new key goes after the section's last key, ahead of the blank line that parts it from the
    // next section.
    ASSERT_TRUE(writePrivateProfileString("Orvel 2.0", "TmpDir", "/t/", "QSSOUND.INI"));
    // A new section goes to the end of the file, with a blank line before it.
    ASSERT_TRUE(writePrivateProfileString("New", "Key", "v", "QSSOUND.INI"));
    EXPECT_EQ(readFile(), "; keep me\n[Orvel 2.0]\nruler=Off\nTmpDir=/t/\n\n[Extender]\nExtender01=a.so\n"
                          "\n[New]\nKey=v\n");

    ASSERT_TRUE(writePrivateProfileString("Orvel 2.0", "TmpDir", std::nullopt, "QSSOUND.INI"));
    // Header, keys and the blank line after them go together, so a single blank line is left
    // before [New].
    ASSERT_TRUE(writePrivateProfileString("Extender", std::nullopt, std::nullopt, "QSSOUND.INI"));
    EXPECT_EQ(readFile(), "; keep me\n[Orvel 2.0]\nruler=Off\n\n[New]\nKey=v\n");
}

TEST_F(ProfileTest, WriteCreatesTheDirectoryAndFile) {
    // Neither "a" nor "b" exists yet, so the write has to create both levels.
    fs::path nested = dir_ / "a" / "b";
    ::setenv("ORVEL_WINDIR", nested.c_str(), 1);
    ASSERT_TRUE(writePrivateProfileString("Orvel 2.0", "TmpDir", "/x/", "QSSOUND.INI"));
    EXPECT_EQ(getPrivateProfileString("Orvel 2.0", "TmpDir", "", "QSSOUND.INI"), "/x/");
    EXPECT_TRUE(fs::exists(nested / "QSSOUND.INI"));
}

TEST_F(ProfileTest, IntegersBeyondALongStopAtItsLimits) {
    // Max and Min are the exact ends of a 64-bit long, which the test takes for granted. OnePast
    // is one above Max and must stop there instead of wrapping to a negative number; Small also
    // has a trailing letter that must not matter.
    writeFile("[S]\nBig=99999999999999999999\nSmall=-99999999999999999999x\nMax=9223372036854775807\n"
              "Min=-9223372036854775808\nOnePast=9223372036854775808\n");
    constexpr long kMax = std::numeric_limits<long>::max(), kMin = std::numeric_limits<long>::min();
    const std::pair<const char *, long> cases[] = {
        {"Big", kMax}, {"Small", kMin}, {"Max", kMax}, {"Min", kMin}, {"OnePast", kMax}};
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(getPrivateProfileInt("S", key, 0, "QSSOUND.INI"), expected) << key;
}

// Names that differ in case only are one settings file: an older build kept the effect module's
// section in "qssound.ini" beside the editor's "QSSOUND.INI".
TEST_F(ProfileTest, AFileOfTheOtherCaseIsReadAndItsSectionsAreCarriedOver) {
    std::ofstream(dir_ / "qssound.ini") << "[orvelfx.dll]\nVolume=150\nSilence=1.5\n[Orvel 2.0]\nRuler=Off\n";
    EXPECT_EQ(getPrivateProfileString("orvelfx.dll", "Volume", "", "QSSOUND.INI"), "150") << "only the other file exists";

    // From here both spellings exist. The fallback works by section, not by key: Ruler is in the
    // other file's [Orvel 2.0], yet the default is expected because the named file has that
    // section.
    writeFile("[Orvel 2.0]\nToolbar=Off\n");
    EXPECT_EQ(getPrivateProfileString("orvelfx.dll", "Silence", "", "QSSOUND.INI"), "1.5") << "a section only it has";
    EXPECT_EQ(getPrivateProfileString("Orvel 2.0", "Ruler", "dflt", "QSSOUND.INI"), "dflt")
        << "a section the named file has is read from it alone";
    EXPECT_EQ(orvel::getPrivateProfileKeys("orvelfx.dll", "QSSOUND.INI"), (std::vector<std::string>{"Volume", "Silence"}));

    // Silence is not named in this call; it must come along, or the named file's new section would
    // hide it from later reads. The other file's [Orvel 2.0] is not merged.
    ASSERT_TRUE(writePrivateProfileString("orvelfx.dll", "Volume", std::string("80"), "QSSOUND.INI"));
    EXPECT_EQ(readFile(), "[Orvel 2.0]\nToolbar=Off\n\n[orvelfx.dll]\nVolume=80\nSilence=1.5\n")
        << "the whole section comes over with the written key";
    EXPECT_EQ(getPrivateProfileString("orvelfx.dll", "Volume", "", "QSSOUND.INI"), "80");

    // qssound.ini was seeded with this section, so removing it from the named file alone would let
    // the next read find it again.
    ASSERT_TRUE(writePrivateProfileString("orvelfx.dll", std::nullopt, std::nullopt, "QSSOUND.INI"));
    EXPECT_EQ(getPrivateProfileString("orvelfx.dll", "Silence", "gone", "QSSOUND.INI"), "gone")
        << "a deleted section does not come back from the other file";
}

TEST_F(ProfileTest, WindowsDirectoryFollowsTheEnvironment) {
    EXPECT_EQ(orvel::windowsDirectory(), dir_.string());
    const char *saved = std::getenv("XDG_CONFIG_HOME");
    // Copied because the pointer from getenv() may no longer hold the old value once setenv() has
    // run.
    std::string savedValue = saved ? saved : "";
    ::unsetenv("ORVEL_WINDIR");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(orvel::windowsDirectory(), "/cfg/orvel");
    EXPECT_EQ(orvel::profilePath("QSSOUND.INI"), "/cfg/orvel/QSSOUND.INI");
    EXPECT_EQ(orvel::profilePath("/abs/X.INI"), "/abs/X.INI");
    // Puts the variable back for later tests in the process. The checks above are EXPECTs, which
    // go on after a failure, so this is reached even then.
    if (saved) ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
