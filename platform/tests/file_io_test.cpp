/*
 * Checks the descriptor-based file calls on a real temporary file, and the byte-order helpers on a
 * small buffer.
 */
#include "platform/endian.h"
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The process id in the folder name keeps test processes running at once apart. An empty name
// gives the folder with a trailing slash, whose parent_path() is the folder itself; the cleanup
// relies on that.
std::filesystem::path tempPath(const char *name) {
    auto dir = std::filesystem::temp_directory_path() / ("orvel-platform-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

TEST(FileIo, CreateWriteSeekReadAndSize) {
    auto path = tempPath("a.bin").string();
    orvel::FileHandle f = orvel::FileHandle::create(path);
    ASSERT_TRUE(f);
    EXPECT_EQ(orvel::fileWrite(f.get(), "abcdef", 6), 6);
    EXPECT_EQ(orvel::fileSize(f.get()), 6);
    EXPECT_EQ(orvel::fileSeek(f.get(), 2), 2);
    char buf[8] = {};
    EXPECT_EQ(orvel::fileRead(f.get(), buf, 8), 4); // short at end of file
    EXPECT_EQ(std::string(buf, 4), "cdef");
    // The read ended at position 6, so going back 3 lands on 3.
    EXPECT_EQ(orvel::fileSeekRelative(f.get(), -3), 3);
    EXPECT_EQ(orvel::fileTell(f.get()), 3);
    EXPECT_EQ(orvel::fileSeek(f.get(), -1), -1); // negative positions are refused
    EXPECT_TRUE(orvel::fileTruncate(f.get(), 2));
    EXPECT_EQ(orvel::fileSize(f.get()), 2);
    f.reset();
    EXPECT_FALSE(orvel::FileHandle::open(tempPath("missing.bin").string(), orvel::OpenMode::Read));
    std::filesystem::remove_all(tempPath("").parent_path());
}

TEST(Endian, FieldsRoundTripInBothOrders) {
    uint8_t b[4];
    orvel::putLE32(b, 0x11223344);
    EXPECT_EQ(b[0], 0x44);
    EXPECT_EQ(orvel::getLE32(b), 0x11223344u);
    EXPECT_EQ(orvel::getBE32(b), 0x44332211u);
    orvel::putBE16(b, 1336);
    EXPECT_EQ(orvel::getBE16(b), 1336);
    // 1336 is 0x0538, stored as 05 38; read in the other order it is 0x3805.
    EXPECT_EQ(orvel::getLE16(b), 0x3805);
    orvel::putLE24(b, 0xABCDEF);
    EXPECT_EQ(orvel::getLE24(b), 0xABCDEFu);
}

} // namespace
