// Sounds of an editor that died (kill -9) are offered at the next start: recovered word for word
// into a new window, or discarded with every file of that editor and none of a running one.
#include "edit_test_support.h"

#include "editor/core/recovery.h"
#include "editor/files/save_file.h"
#include "smpconv.h"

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
    return otherProcess(
        [&] {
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
                return false;
            ORVELWRITEWORDS(&doc, 0, static_cast<int32_t>(words.size()), words.data());
            doc.sampleWords = static_cast<uint32_t>(words.size());
            doc.frames = doc.sampleWords / doc.channels;
            std::snprintf(doc.sourceFileRef.pathName, sizeof doc.sourceFileRef.pathName, "/music/lost take.wav");
            doc.modified = 1; // changed since it was opened
            ORVELNOTEDOCUMENT(&doc);
            return true;
        },
        killed, release);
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

// What the next start would offer if this editor died now: its working files are copied into a
// folder of their own, where no running editor holds their lock, and the offer is read there.
QStringList offeredAfterDeath(const fs::path &tmp, const fs::path &grave) {
    fs::create_directories(grave);
    for (const auto &e : fs::directory_iterator(tmp)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("ORVEL0", 0) == 0 || name.rfind("OUNDO", 0) == 0)
            fs::copy_file(e.path(), grave / name);
    }
    EditorState &ed = editor();
    const std::string live = ed.settings.tmpDirSetting;
    ed.settings.tmpDirSetting = grave.string();
    ModalScript answers({press("Orvel 2.0", ORVEL_IDCANCEL), press("Orvel 2.0", ORVEL_IDCANCEL),
                         press("Orvel 2.0", ORVEL_IDCANCEL)});
    offerLeftoverSounds();
    ed.settings.tmpDirSetting = live;
    return answers.texts();
}

TEST_F(RecoveryTest, OnlyUnsavedSoundsAreOfferedAndEachAsItsWindowHasIt) {
    start();
    const fs::path tmp = dir / "tmp";
    newDocument(); // an empty window: nothing to recover
    EXPECT_EQ(offeredAfterDeath(tmp, dir / "grave1"), QStringList());

    DocumentWindow *w = soundDocument(2, ramp(44100, 2));
    run(CmdRateFirst + 12); // the tool bar's 44100
    ASSERT_EQ(w->document()->rate, 44100u);
    QStringList offered = offeredAfterDeath(tmp, dir / "grave2");
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].contains(QStringLiteral("(44100 Hz, 16-bit stereo, 1.0 s)"))) << offered[0].toStdString();

    SaveTarget target;
    target.path = QString::fromStdString((dir / "kept.wav").string());
    target.fileType = SMP_TYPE_WAVE;
    target.conversion = Conv16BitStereo;
    ASSERT_TRUE(saveDocument(w, target));
    EXPECT_EQ(offeredAfterDeath(tmp, dir / "grave3"), QStringList()) << "the file holds the sound";

    select(w->document(), 0, 22049);
    run(CmdDelete);
    offered = offeredAfterDeath(tmp, dir / "grave4");
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].contains(QStringLiteral("kept.wav (44100 Hz, 16-bit stereo, 0.5 s)"))) << offered[0].toStdString();
}

} // namespace
} // namespace orvel::editor::test
