// The working files' safety: the folder choice, the private folder inside a shared one, links
// planted by someone else, the block transfers, and what a dead editor leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/store_internal.h"
#include "test_document.h"

namespace fs = std::filesystem;
using namespace orvel::test;
namespace s = orvel::support;

namespace {

// Gives each test a ScratchDir of its own. TMPDIR belongs to the whole process, so the destructor
// unsets it; otherwise the folder one test chose would steer the next test's choice.
class WorkFilesTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    // Ends in a slash because the tests append file and folder names to it directly.
    std::string dir() const { return scratch.path().string() + "/"; }
    ~WorkFilesTest() override { ::unsetenv("TMPDIR"); }
};

// Uses lstat, so a link reports its own mode and not that of its target. The mask drops the file
// type but keeps the sticky and set-id bits. A failed lstat is noted as a test failure and gives
// 0.
mode_t modeOf(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Built from the effective user id, so user 1000 gets "orvel-1000".
std::string privateName() { return "orvel-" + std::to_string(::geteuid()); }

// A file that cannot be opened reads as an empty string, which still differs from any non-empty
// text a test expects.
std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(WorkFilesTest, FolderIsTheSettingThenTmpdirThenVarTmpAndNeverTheProgramFolder) {
    fs::create_directory(scratch.path() / "mine");
    fs::create_directory(scratch.path() / "shared");
    // Mode 01777, as /tmp usually has: everyone may write, and the sticky bit stops users from
    // removing each other's entries.
    fs::permissions(scratch.path() / "shared", fs::perms::all | fs::perms::sticky_bit);
    const std::string mine = dir() + "mine/", shared = dir() + "shared/";
    struct Case {
        std::string setting, tmpdir, expected;
    } cases[] = {
        {mine, "", mine},
        {dir() + "mine", "", mine},                                  // a slash is added
        {"/no/such/dir", mine, mine},                                // unusable setting: TMPDIR
        {"", mine, mine},
        {"", shared, shared + privateName() + "/"},                  // a shared folder: our own in it
        {shared, mine, shared + privateName() + "/"},
        {"/proc", "/proc", "/var/tmp/" + privateName() + "/"},       // nothing usable: /var/tmp
    };
    // The cases run in order over the same folders: the fifth is the first to need the private
    // folder inside shared, and the sixth must accept the one that is already there.
    for (const auto &c : cases) {
        // An empty tmpdir in the table means that the variable is absent, not that it is set to an
        // empty string.
        if (c.tmpdir.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
        }
        EXPECT_EQ(s::chooseTmpDirFrom(c.setting), c.expected) << c.setting << " / " << c.tmpdir;
    }
    // The test never creates this folder itself, so both its existence and its mode are the work
    // of the choice above.
    EXPECT_EQ(modeOf(shared + privateName()), 0700u);

    char clip[ORVEL_FILE_NAME_SIZE];
    ::setenv("TMPDIR", shared.c_str(), 1);
    ASSERT_EQ(ORVELCLIPFILENAME("", clip, sizeof clip), 0);
    EXPECT_EQ(std::string(clip), shared + privateName() + "/ORVELCUT.TMP") << "the clip is per user";
    // The file name ORVELCUT.TMP alone has 12 characters, so 8 bytes cannot hold the path.
    EXPECT_EQ(ORVELCLIPFILENAME("", clip, 8), -1) << "too small a buffer";
}

TEST_F(WorkFilesTest, APrivateFolderThatIsALinkOrWidenedIsNotTrusted) {
    const std::string shared = dir() + "shared/";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory(scratch.path() / "elsewhere");
    // Someone made our folder's name a link to a folder they can read: it is not used.
    fs::create_directory_symlink(scratch.path() / "elsewhere", shared + privateName());
    // A usable TMPDIR gives the choice somewhere to go, so the result shows plainly that the
    // linked folder was passed over.
    fs::create_directory(scratch.path() / "mine");
    ::setenv("TMPDIR", (dir() + "mine").c_str(), 1);
    EXPECT_EQ(s::chooseTmpDirFrom(shared), dir() + "mine/");

    // Our own folder, opened up by a careless chmod, is made private again.
    fs::remove(shared + privateName());
    fs::create_directory(shared + privateName());
    // Mode 0777 on a real directory that this user owns. Unlike the link above, it is repaired and
    // used, not rejected.
    fs::permissions(shared + privateName(), fs::perms::all);
    EXPECT_EQ(s::chooseTmpDirFrom(shared), shared + privateName() + "/");
    EXPECT_EQ(modeOf(shared + privateName()), 0700u);
}

TEST_F(WorkFilesTest, PlantedLinksAreNeitherFollowedNorTruncated) {
    const std::string victim = dir() + "victim";
    { std::ofstream(victim) << "precious"; }
    const std::string work = dir() + "work/";
    fs::create_directory(work);
    // Each link blocks a different kind of name: a data file, an undo file, the clipboard and an
    // info file. Number 000 is lost to its data name and 001 to its undo name, so the document
    // below gets 002 although ORVEL002.INF is planted too.
    for (const char *name : {"ORVEL000.TMP", "OUNDO001.TMP", "ORVELCUT.TMP", "ORVEL002.INF"})
        fs::create_symlink(victim, work + name);
    {
        MessageRecorder messages;
        TestDocument doc(work, 1, ramp(100));
        EXPECT_EQ(std::string(doc->dataFileName), work + "ORVEL002.TMP") << "names taken by links are skipped";
        // A start entry makes ADDUNDOOPERATION empty the undo file and write a 10-byte entry to
        // it, so the journal's path is exercised before the modes are checked.
        UndoEntry start{ORVEL_UNDO_START, 0, 0};
        EXPECT_EQ(ADDUNDOOPERATION(doc.get(), &start, 0, nullptr), 0);
        // Both ends of the range are included, so this copies the ten words 0 to 9 to the
        // clipboard file.
        ASSERT_EQ(CUTFROMTMPFILE(doc.get(), 0, 9, ORVEL_COPY, nullptr), 0);
        EXPECT_FALSE(fs::is_symlink(work + "ORVELCUT.TMP")) << "the clip replaced the link, not its target";
        for (const std::string f : {doc->dataFileName, doc->undoFileName, doc->cutFileName})
            EXPECT_EQ(modeOf(f), 0600u) << f;
        // Since modeOf does not follow links, a planted link still standing under this name would
        // show the link's mode and not 0600.
        EXPECT_EQ(modeOf(s::infoFileName(doc->dataFileName)), 0600u);

        // The copy replaced the first link with a real file, so the link is planted again for the
        // calls that open an existing clipboard file.
        fs::remove(work + "ORVELCUT.TMP");
        fs::create_symlink(victim, work + "ORVELCUT.TMP");
        EXPECT_NE(ORVELEMPTYCLIPFILE(doc->cutFileName), 0);
        SampleDocument header{};
        EXPECT_EQ(ORVELREADCLIPFILE(doc->cutFileName, &header, nullptr, nullptr), ORVEL_ERR_CLIP_OPEN);
        // The victim is an ordinary file here, not a link, so it is its name that gets it refused.
        EXPECT_EQ(ORVELDELETECLIPFILE(victim.c_str()), ORVEL_ERR_CLIP_OPEN) << "only a clipboard file is deleted";
    }
    // Checked after the document is gone, so that its closing work is covered as well as the calls
    // above.
    EXPECT_EQ(readAll(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(work + "ORVEL000.TMP"));
}

TEST_F(WorkFilesTest, BlockTransfersKeepTheCacheTruthful) {
    Words words = ramp(40000, -20000);
    TestDocument doc(scratch.path(), 2, words);
    // Frame 3, channel 1 of a stereo sound is word 3 * 2 + 1 = 7, which is index 5 in a block that
    // starts at word 2.
    WriteSampleWord(doc.get(), 3, 1, 1234); // dirty cache at word 7
    Words block(10);
    ASSERT_EQ(ORVELREADWORDS(doc.get(), 2, 10, block.data()), 10);
    EXPECT_EQ(block[5], 1234) << "a dirty cache is written back before a block read";
    // Words 39995 to 39999 are the last five of 40000, so the return value is the count really
    // read and not an error.
    EXPECT_EQ(ORVELREADWORDS(doc.get(), 39995, 10, block.data()), 5) << "short at the end of the sound";

    Words fresh = {-1, -2, -3, -4};
    // Covers words 6 to 9, among them word 7, which the cache held a moment ago. Frame 3, channel
    // 0 is word 6 (-1) and frame 4, channel 1 is word 9 (-4).
    ASSERT_EQ(ORVELWRITEWORDS(doc.get(), 6, 4, fresh.data()), 0);
    EXPECT_EQ(ReadSampleWord(doc.get(), 3, 0, 0), -1) << "the cache sees the block written";
    EXPECT_EQ(ReadSampleWord(doc.get(), 4, 1, 0), -4);

    // A copy out to another file and back in at another place.
    const std::string other = dir() + "other";
    int fd = ::open(other.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ORVELCOPYTOFILE(doc.get(), 0, 40000, fd, nullptr), 0);
    ::close(fd);
    // 40000 words of two bytes each.
    EXPECT_EQ(fs::file_size(other), 80000u);
    // The source offset is in bytes but the target position and the count are in words: byte 200
    // is word 100. Words 100 to 199 were not touched by the writes above, so the original ramp
    // still tells what must arrive at 30000.
    ASSERT_EQ(ORVELCOPYFROMFILE(doc.get(), other.c_str(), 2 * 100, 30000, 100, nullptr), 0);
    Words back(100);
    ASSERT_EQ(ORVELREADWORDS(doc.get(), 30000, 100, back.data()), 100);
    EXPECT_EQ(back, Words(words.begin() + 100, words.begin() + 200));
    // A progress callback that returns 0 asks for cancellation.
    auto cancel = [](int16_t, int32_t) -> int16_t { return 0; };
    EXPECT_EQ(ORVELCOPYFROMFILE(doc.get(), other.c_str(), 0, 0, 100, cancel), ORVEL_CANCELLED);
    EXPECT_EQ(ORVELCOPYFROMFILE(doc.get(), (dir() + "none").c_str(), 0, 0, 100, nullptr), ORVEL_ERR_CLIP_OPEN);
}

// What the editor in the child does to its sound before it dies or waits: by default it has
// changed it and not saved it.
using SoundWork = std::function<void(TestDocument &)>;
// The flag is set before the document is noted, as savedNow does further down, so that the note is
// made with the new state in place.
void unsaved(TestDocument &doc) {
    doc->modified = 1;
    ORVELNOTEDOCUMENT(doc.get());
}

// An editor in a child process: it opens a sound in dir, then either dies at once (as after
// kill -9: no clean-up) or waits until the pipe closes.
pid_t runEditor(const std::string &dir, const Words &words, uint16_t channels, bool stayAlive, int *release,
                const SoundWork &setup = unsaved) {
    // The child reports on ready that its sound is set up, and blocks on hold until the parent
    // closes the write end handed out through release. The caller must close that end, and for a
    // child that stays alive must also call waitpid.
    int ready[2], hold[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(hold), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        {
            TestDocument doc(dir, channels, words);
            doc->rate = 11025;
            doc->bitsPerSample = 8;
            // The channel count goes into the name so that a test can tell which child's sound it
            // was offered: the stereo one is "take 2.wav".
            std::snprintf(doc->sourceFileRef.pathName, sizeof doc->sourceFileRef.pathName, "/home/u/take %d.wav", channels);
            setup(doc);
            // Sent only after setup has run, so the parent cannot look at the folder while the
            // files are half made.
            char c = 1;
            (void)!::write(ready[1], &c, 1);
            // Returns at end of file when the parent closes its end. The child closed its own copy
            // of that end first; with it open, the read would never finish.
            if (stayAlive) (void)!::read(hold[0], &c, 1);
            ::_exit(0); // no destructors: the files stay as a crash leaves them
        }
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char c;
    // Waits for the child's byte. The parent's copy of the write end is already closed, so a child
    // that dies early gives 0 here and a failed check, not a hang.
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    *release = hold[1];
    // Once this returns, the child is dead and reaped, so the caller may treat its files as left
    // behind at once.
    if (!stayAlive) ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(WorkFilesTest, ASoundOfADeadEditorIsRecoveredAndNothingOfALiveOneIsTouched) {
    const std::string work = dir() + "work/";
    fs::create_directory(work);
    Words stereo = ramp(30001 * 2, -30000);
    Words mono = ramp(5000, 7);
    int holdDead, holdLive;
    // The order matters: the dead editor takes number 000 and the live one 001, and the checks
    // below look for 001 by name.
    runEditor(work, stereo, 2, false, &holdDead);
    pid_t live = runEditor(work, mono, 1, true, &holdLive);
    auto filesNow = [&] {
        std::set<std::string> names;
        for (const auto &e : fs::directory_iterator(work)) names.insert(e.path().filename().string());
        return names;
    };
    auto before = filesNow();

    // Has more room than the one expected entry, so a wrongly offered second sound would show in
    // the count.
    OrvelLeftover list[4];
    ASSERT_EQ(ORVELFINDLEFTOVERS(work.c_str(), list, 4), 1) << "the live editor's sound is not offered";
    EXPECT_EQ(std::string(list[0].name), "/home/u/take 2.wav");
    EXPECT_EQ(list[0].rate, 11025u);
    EXPECT_EQ(list[0].channels, 2);
    EXPECT_EQ(list[0].bitsPerSample, 8);
    EXPECT_EQ(list[0].sampleWords, stereo.size());

    {
        // Starts as an empty mono document, so the two channels and 60002 / 2 = 30001 frames seen
        // below must come from the recovered sound.
        TestDocument doc(work, 1);
        ASSERT_EQ(ORVELRECOVERLEFTOVER(&list[0], doc.get()), 0);
        EXPECT_EQ(doc->channels, 2);
        EXPECT_EQ(doc->frames, 30001u);
        EXPECT_EQ(doc.words(), stereo) << "sample for sample";
        EXPECT_EQ(ORVELRECOVERLEFTOVER(&list[0], doc.get()), -1) << "only once";
    }
    EXPECT_EQ(ORVELFINDLEFTOVERS(work.c_str(), list, 4), 0);
    ::close(holdDead);

    // The live editor's files are all still there; once it dies its sound can be discarded,
    // which removes every file it had.
    auto after = filesNow();
    // Only names with number 001 belong to the live editor; those of the dead one may have gone
    // with the recovery.
    for (const auto &name : before) {
        if (name.find("ORVEL001") != std::string::npos || name.find("OUNDO001") != std::string::npos) {
            EXPECT_TRUE(after.count(name)) << name;
        }
    }
    // Filled in by hand, because the search does not offer a live editor's sound. The discard must
    // therefore check for itself that the owner is still running.
    OrvelLeftover item{};
    std::snprintf(item.dataFileName, sizeof item.dataFileName, "%sORVEL001.TMP", work.c_str());
    EXPECT_EQ(ORVELDISCARDLEFTOVER(&item), -1) << "a running editor's sound is never discarded";
    EXPECT_TRUE(fs::exists(item.dataFileName));

    ::close(holdLive);
    ::waitpid(live, nullptr, 0);
    ASSERT_EQ(ORVELFINDLEFTOVERS(work.c_str(), list, 4), 1);
    EXPECT_EQ(list[0].sampleWords, mono.size());
    ASSERT_EQ(ORVELDISCARDLEFTOVER(&list[0]), 0);
    // Only this process's own lock remains.
    auto left = filesNow();
    ASSERT_EQ(left.size(), 1u) << *left.begin();
    // rfind with position 0 matches only at the start, so this tests for the prefix "ORVEL-".
    EXPECT_EQ(left.begin()->rfind("ORVEL-", 0), 0u);
}

TEST_F(WorkFilesTest, OnlyWordsNoFileHoldsAreOfferedAndTheRestIsCleanedAway) {
    auto savedNow = [](TestDocument &d) {
        d->modified = 0;
        ORVELNOTEDOCUMENT(d.get());
    };
    struct Case {
        const char *name;
        Words words;
        SoundWork setup;
        long offeredWords; // -1: not offered
    } cases[] = {
        {"an empty window", {}, unsaved, -1},
        {"a sound saved and not changed since", ramp(3000), savedNow, -1},
        {"a sound changed and not saved", ramp(3000), unsaved, 3000},
        // The editor marks the sound modified only after the store's work: the change itself
        // must already withdraw the claim.
        {"words written after the save", ramp(3000),
         [&](TestDocument &d) {
             // The modified flag stays 0 from here until the child dies, so only the write itself
             // can tell that the saved file is out of date.
             savedNow(d);
             Words w = {1, 2, 3};
             ASSERT_EQ(ORVELWRITEWORDS(d.get(), 10, 3, w.data()), 0);
         },
         3000},
        {"a cut after the save", ramp(3000),
         [&](TestDocument &d) {
             savedNow(d);
             // Removes words 0 to 99, both included, which leaves 3000 - 100 = 2900 to offer.
             ASSERT_EQ(CUTFROMTMPFILE(d.get(), 0, 99, ORVEL_DELETE, nullptr), 0);
         },
         2900},
        {"saved again after the cut", ramp(3000),
         [&](TestDocument &d) {
             // The same two steps in the other order: the save comes after the cut, so it covers
             // the shortened sound and nothing is offered.
             ASSERT_EQ(CUTFROMTMPFILE(d.get(), 0, 99, ORVEL_DELETE, nullptr), 0);
             savedNow(d);
         },
         -1},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new folder, so leftovers and locks of one cannot change the count in
        // the next.
        const std::string work = dir() + "work" + std::to_string(n++) + "/";
        fs::create_directory(work);
        int release;
        runEditor(work, c.words, 1, false, &release, c.setup);
        ::close(release);
        OrvelLeftover list[2];
        const int16_t found = ORVELFINDLEFTOVERS(work.c_str(), list, 2);
        if (c.offeredWords < 0) {
            EXPECT_EQ(found, 0);
            // Listed after the search, which has to remove the files of a sound it does not offer.
            std::set<std::string> left;
            for (const auto &e : fs::directory_iterator(work)) left.insert(e.path().filename().string());
            ASSERT_EQ(left.size(), 1u) << "only this process's lock remains, not " << *left.rbegin();
            EXPECT_EQ(left.begin()->rfind("ORVEL-", 0), 0u);
        } else {
            ASSERT_EQ(found, 1);
            EXPECT_EQ(list[0].sampleWords, static_cast<uint32_t>(c.offeredWords));
            EXPECT_EQ(list[0].rate, 11025u);
        }
    }
}

// Two editors that use the same folder share its clipboard file: neither start nor end of one
// touches it while the other runs.
TEST_F(WorkFilesTest, TheClipboardFileOutlivesEveryEditorButTheLast) {
    const std::string work = dir() + "work/", clip = work + "ORVELCUT.TMP";
    fs::create_directory(work);
    int release;
    const pid_t other = runEditor(work, ramp(10), 1, true, &release);
    // Written while the other editor already runs, so these three words are what a start or an end
    // must leave alone.
    writeClip(clip, 1, {5, 6, 7});
    // The claim returns 0 when it leaves the file alone, 1 when it empties it, and a negative
    // value when it refuses the name.
    EXPECT_EQ(ORVELCLAIMCLIPFILE(clip.c_str()), 0) << "a start while another editor runs";
    EXPECT_EQ(readClip(clip).words, (Words{5, 6, 7}));
    {
        TestDocument doc(work, 1, ramp(10));
        // The clean-up works on a copy of the structure, so fields it may change there do not
        // reach doc, whose destructor still runs afterwards.
        SampleDocument copy = *doc.get();
        EXPECT_EQ(CLEANUPFILES(0, &copy, "OrvelFrame", 0), 0);
    }
    EXPECT_EQ(ORVELRELEASECLIPFILE(clip.c_str()), 0) << "an end while another editor runs";
    EXPECT_EQ(readClip(clip).words, (Words{5, 6, 7}));

    ::close(release);
    ::waitpid(other, nullptr, 0);
    // The other editor has been reaped by now, so the same call that returned 0 above removes the
    // file and returns 1.
    EXPECT_EQ(ORVELRELEASECLIPFILE(clip.c_str()), 1) << "the last editor ends";
    EXPECT_FALSE(fs::exists(clip));
    writeClip(clip, 1, {5, 6, 7});
    EXPECT_EQ(ORVELCLAIMCLIPFILE(clip.c_str()), 1) << "the only editor starts";
    // A claim by the only editor empties the file but keeps it, whereas the last release deletes
    // it.
    EXPECT_EQ(fs::file_size(clip), 0u);
    EXPECT_LT(ORVELCLAIMCLIPFILE((work + "other").c_str()), 0) << "only a clipboard file is claimed";
}

} // namespace
