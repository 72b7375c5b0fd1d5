// Sounds of an editor that died (kill -9) are offered at the next start: recovered word for word
// into a new window, or discarded with every file of that editor and none of a running one.
#include "edit_test_support.h"

#include "recovery.h"

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvel::editor::test {
namespace {

using RecoveryTest = EditFixture;

// Another editor in a child process opens a sound in the same temporary folder; it is then
// killed with SIGKILL, or kept running until the returned pipe is closed.
pid_t otherEditor(const Words &words, int channels, bool killed, int *release) {
    int ready[2], hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        std::vector<uint8_t> cache(ORVEL_CACHE_SIZE);
        SampleDocument doc{};
        doc.cacheBuffer = cache.data();
        doc.cacheSize = ORVEL_CACHE_SIZE;
        doc.cacheEnd = -1;
        doc.rate = 8000;
        doc.channels = static_cast<uint16_t>(channels);
        doc.bitsPerSample = 16;
        doc.storedBits = 16;
        if (MAKETMPNAMES(0, &doc, "Orvel 2.0") != 0)
            ::_exit(1);
        ORVELWRITEWORDS(&doc, 0, static_cast<int32_t>(words.size()), words.data());
        doc.sampleWords = static_cast<uint32_t>(words.size());
        doc.frames = doc.sampleWords / doc.channels;
        std::snprintf(doc.sourceFileRef.pathName, sizeof doc.sourceFileRef.pathName, "/music/lost take.wav");
        ORVELNOTEDOCUMENT(&doc);
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        if (killed)
            ::kill(::getpid(), SIGKILL);
        (void)!::read(hold[0], &c, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    *release = hold[1];
    if (killed)
        ::waitpid(pid, nullptr, 0);
    return pid;
}

std::set<std::string> workingFiles(const fs::path &dir) {
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST_F(RecoveryTest, TheNextStartOffersTheSoundBackAndRecoversItWordForWord) {
    const Words sound = ramp(20000, 2, -10000);
    int release;
    otherEditor(sound, 2, true, &release);
    ::close(release);
    start();
    ModalScript answers({press("Orvel 2.0", ORVEL_IDYES)});
    EXPECT_EQ(offerLeftoverSounds(), 1);
    ASSERT_EQ(answers.done(), 1);
    EXPECT_TRUE(answers.texts()[0].contains(QStringLiteral("lost take.wav"))) << answers.texts()[0].toStdString();
    SampleDocument *doc = editor().activeDocument;
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->channels, 2);
    EXPECT_EQ(doc->rate, 8000u);
    EXPECT_EQ(soundWords(doc), sound);
    EXPECT_EQ(doc->modified, 1) << "a recovered sound still has to be saved";
    EXPECT_EQ(editor().activeDocumentWindow->windowTitle(), QStringLiteral("lost take.wav (recovered)"));

    ModalScript none({press("Orvel 2.0", ORVEL_IDOK)});
    EXPECT_EQ(offerLeftoverSounds(), 0);
    EXPECT_EQ(none.done(), 0) << "offered once";
}

TEST_F(RecoveryTest, DiscardingRemovesEveryFileOfTheDeadEditorAndNoneOfALiveOne) {
    int deadRelease, liveRelease;
    otherEditor(ramp(500, 1), 1, true, &deadRelease);
    const pid_t live = otherEditor(ramp(700, 1), 1, false, &liveRelease);
    const fs::path tmp = dir / "tmp";
    ASSERT_TRUE(workingFiles(tmp).count("ORVEL000.TMP"));
    start();
    {
        ModalScript answers({press("Orvel 2.0", ORVEL_IDNO)});
        EXPECT_EQ(offerLeftoverSounds(), 0);
        EXPECT_EQ(answers.done(), 1) << "only the dead editor's sound is offered";
    }
    const std::set<std::string> after = workingFiles(tmp);
    for (const char *name : {"ORVEL000.TMP", "OUNDO000.TMP", "ORVEL000.INF"})
        EXPECT_FALSE(after.count(name)) << name;
    for (const char *name : {"ORVEL001.TMP", "OUNDO001.TMP", "ORVEL001.INF"})
        EXPECT_TRUE(after.count(name)) << name;
    int locks = 0;
    for (const auto &name : after)
        locks += name.rfind("ORVEL-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(locks, 2) << "the live editor's lock and ours; the dead one's is gone";
    ::close(deadRelease);
    ::close(liveRelease);
    ::waitpid(live, nullptr, 0);
}

} // namespace
} // namespace orvel::editor::test
