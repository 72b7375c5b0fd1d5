#include "profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using orvel::getPrivateProfileInt;
using orvel::getPrivateProfileString;
using orvel::writePrivateProfileString;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("orvel_profile_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ::setenv("ORVEL_WINDIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ORVEL_WINDIR");
        fs::remove_all(dir_);
    }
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
    writeFile("; settings\r\n[Orvel 2.0]\r\n  TmpDir = /scratch/ \r\nToolbar=Off\r\nMaxZoom=12abc\r\n"
              "Quoted=\"a b\"\r\n[Other]\r\nTmpDir=/elsewhere\r\n");
    EXPECT_EQ(getPrivateProfileString("orvel 2.0", "TMPDIR", "", "QSSOUND.INI"), "/scratch/");
    EXPECT_EQ(getPrivateProfileString("Orvel 2.0", "Quoted", "", "QSSOUND.INI"), "a b");
    EXPECT_EQ(getPrivateProfileString("Orvel 2.0", "Missing", "dflt", "QSSOUND.INI"), "dflt");
    EXPECT_EQ(getPrivateProfileString("Nowhere", "TmpDir", "dflt", "QSSOUND.INI"), "dflt");
    EXPECT_EQ(getPrivateProfileString("Orvel 2.0", "TmpDir", "", "QSSOUND.INI", 4), "/scr");
    EXPECT_EQ(getPrivateProfileInt("Orvel 2.0", "MaxZoom", 10, "QSSOUND.INI"), 12);
    EXPECT_EQ(getPrivateProfileInt("Orvel 2.0", "Toolbar", 10, "QSSOUND.INI"), 0);
    EXPECT_EQ(getPrivateProfileInt("Orvel 2.0", "Missing", 10, "QSSOUND.INI"), 10);
    EXPECT_EQ(getPrivateProfileString("Orvel 2.0", "TmpDir", "none", "MISSING.INI"), "none");
    EXPECT_EQ(orvel::getPrivateProfileKeys("ORVEL 2.0", "QSSOUND.INI"),
              (std::vector<std::string>{"TmpDir", "Toolbar", "MaxZoom", "Quoted"}));
}

TEST_F(ProfileTest, WritesKeepEveryOtherLine) {
    writeFile("; keep me\n[Orvel 2.0]\nRuler=On\n\n[Extender]\nExtender01=a.so\n");
    ASSERT_TRUE(writePrivateProfileString("ORVEL 2.0", "ruler", "Off", "QSSOUND.INI"));
    ASSERT_TRUE(writePrivateProfileString("Orvel 2.0", "TmpDir", "/t/", "QSSOUND.INI"));
    ASSERT_TRUE(writePrivateProfileString("New", "Key", "v", "QSSOUND.INI"));
    EXPECT_EQ(readFile(), "; keep me\n[Orvel 2.0]\nruler=Off\nTmpDir=/t/\n\n[Extender]\nExtender01=a.so\n"
                          "\n[New]\nKey=v\n");

    ASSERT_TRUE(writePrivateProfileString("Orvel 2.0", "TmpDir", std::nullopt, "QSSOUND.INI"));
    ASSERT_TRUE(writePrivateProfileString("Extender", std::nullopt, std::nullopt, "QSSOUND.INI"));
    EXPECT_EQ(readFile(), "; keep me\n[Orvel 2.0]\nruler=Off\n\n[New]\nKey=v\n");
}

TEST_F(ProfileTest, WriteCreatesTheDirectoryAndFile) {
    fs::path nested = dir_ / "a" / "b";
    ::setenv("ORVEL_WINDIR", nested.c_str(), 1);
    ASSERT_TRUE(writePrivateProfileString("Orvel 2.0", "TmpDir", "/x/", "QSSOUND.INI"));
    EXPECT_EQ(getPrivateProfileString("Orvel 2.0", "TmpDir", "", "QSSOUND.INI"), "/x/");
    EXPECT_TRUE(fs::exists(nested / "QSSOUND.INI"));
}

TEST_F(ProfileTest, WindowsDirectoryFollowsTheEnvironment) {
    EXPECT_EQ(orvel::windowsDirectory(), dir_.string());
    const char *saved = std::getenv("XDG_CONFIG_HOME");
    std::string savedValue = saved ? saved : "";
    ::unsetenv("ORVEL_WINDIR");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(orvel::windowsDirectory(), "/cfg/orvel");
    EXPECT_EQ(orvel::profilePath("QSSOUND.INI"), "/cfg/orvel/QSSOUND.INI");
    EXPECT_EQ(orvel::profilePath("/abs/X.INI"), "/abs/X.INI");
    if (saved) ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
