/*
 * Checks how a file's content is swapped for new content in one step. A replacement is begun for a
 * path, filled through its descriptor, and then committed, abandoned or simply dropped; until the
 * commit the target must read as before. Counting the folder's entries shows whether a temporary
 * file was left behind. Symbolic links, file modes and targets that must be refused are covered as
 * well.
 */
#include "platform/file_io.h"
#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/orvel-replace-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    static void put(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string get(const fs::path &p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Fills the replacement only; the caller still has to commit it. A short write counts as a
    // failure, because the returned count must equal the size of the text.
    static bool write(orvel::ReplacementFile &r, const std::string &text) {
        return orvel::fileWrite(r.fd(), text.data(), text.size()) == static_cast<long>(text.size());
    }
    // Only the named files are in the folder: no temporary is left behind.
    size_t entries() const { return std::distance(fs::directory_iterator(dir), fs::directory_iterator()); }

    fs::path dir;
};

TEST_F(ReplaceFile, OldContentStaysUntilCommitThenTheNewOneKeepsItsPermissions) {
    fs::path target = dir / "sound.wav";
    put(target, "old");
    ::chmod(target.c_str(), 0640);
    // The target is 0640 here, while a new file under a umask of 022 would be 0644, so finding
    // 0640 after the commit shows that the old mode was carried over.
    auto r = orvel::ReplacementFile::begin(target.string());
    ASSERT_TRUE(r.valid()) << r.error();
    ASSERT_TRUE(write(r, "new content"));
    EXPECT_EQ(get(target), "old");
    EXPECT_EQ(entries(), 1u); // nothing named yet that a kill could leave behind
    ASSERT_TRUE(r.commit());
    EXPECT_EQ(get(target), "new content");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplaceFile, AbandonedOrDroppedReplacementLeavesTheTargetAndNoStrayFile) {
    fs::path target = dir / "keep.wav";
    put(target, "precious");
    {
        // The end of this block tests the destructor alone; the second replacement, further down,
        // tests abandon().
        auto r = orvel::ReplacementFile::begin(target.string());
        ASSERT_TRUE(write(r, "half"));
    } // dropped without commit, as after an exception or a cancel
    auto r = orvel::ReplacementFile::begin(target.string());
    ASSERT_TRUE(write(r, "half"));
    r.abandon();
    EXPECT_EQ(get(target), "precious");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplaceFile, NewFileGetsTheUsualModeAndALinkKeepsPointingAtTheReplacedFile) {
    // The umask belongs to the whole process, so it is fixed for this check and put back
    // afterwards. 0666 without the bits of 022 gives the 0644 expected below.
    mode_t mask = ::umask(022);
    fs::path fresh = dir / "fresh.aif";
    auto r = orvel::ReplacementFile::begin(fresh.string());
    ASSERT_TRUE(write(r, "x"));
    ASSERT_TRUE(r.commit());
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ::umask(mask);

    fs::create_directory(dir / "real");
    put(dir / "real" / "take.wav", "old");
    // The link text is relative to the folder that holds the link, so following it must not depend
    // on the current directory of the test run.
    fs::create_symlink("real/take.wav", dir / "link.wav");
    auto viaLink = orvel::ReplacementFile::begin((dir / "link.wav").string());
    ASSERT_TRUE(write(viaLink, "new"));
    ASSERT_TRUE(viaLink.commit());
    EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
    EXPECT_EQ(get(dir / "real" / "take.wav"), "new");

    // Replacing the link itself: what it names, existing or not, is never written.
    fs::create_symlink("real/absent.wav", dir / "dangling.wav");
    for (const char *link : {"link.wav", "dangling.wav"}) {
        auto own = orvel::ReplacementFile::begin((dir / link).string(), orvel::ReplacementFile::Links::Replace);
        // The content is the link's own name, so each result can be told apart from the "new" that
        // take.wav must still hold.
        ASSERT_TRUE(write(own, link));
        ASSERT_TRUE(own.commit());
        EXPECT_FALSE(fs::is_symlink(dir / link));
        EXPECT_EQ(get(dir / link), link);
    }
    EXPECT_EQ(get(dir / "real" / "take.wav"), "new");
    EXPECT_FALSE(fs::exists(dir / "real" / "absent.wav"));
}

TEST_F(ReplaceFile, WhatIsNotARegularFileIsRefusedBeforeAnythingIsWritten) {
    struct Case { fs::path target; int error; } cases[] = {
        {"/dev/null", ENODEV},
        {dir, EISDIR},
        {dir / "no-such-folder" / "x.wav", ENOENT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.string());
        auto r = orvel::ReplacementFile::begin(c.target.string());
        EXPECT_FALSE(r.valid());
        EXPECT_EQ(r.error(), c.error);
        // Committing a replacement that never became valid has to fail too, so a caller that
        // checks only commit() still learns of the error.
        EXPECT_FALSE(r.commit());
    }
    EXPECT_EQ(orvel::checkReplaceableTarget("/dev/null"), ENODEV);
    // An absent name can be replaced: 0 means that nothing stands in the way, not that a file
    // exists.
    EXPECT_EQ(orvel::checkReplaceableTarget((dir / "absent").string()), 0);
    EXPECT_TRUE(fs::exists("/dev/null"));
}

} // namespace
