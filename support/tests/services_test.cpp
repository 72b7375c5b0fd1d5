/*
 * Checks the small services around the editor's sound store: message texts and boxes, the progress
 * runner, the version number and the check for another running copy. Text ids are looked up in the
 * built-in catalogue or in a table registered for a program instance, and the box's answer comes
 * back to the caller. Progress runs an operation directly or through an installed window hook.
 * Hooks and registered tables are shared by the whole process, so the tests that change them put
 * them back.
 */
#include <gtest/gtest.h>

#include "test_document.h"

using namespace orvel::test;

namespace {

TEST(Services, CatalogueAndMessages) {
    EXPECT_STREQ(orvelCatalogueText(5007), "Couldn't allocate memory for the file cache.");
    EXPECT_STREQ(orvelCatalogueText(5049),
                 "There is a large amount of wave data in the Clipboard.\nDo you want this data available to other "
                 "applications after Orvel quits?");
    EXPECT_STREQ(orvelCatalogueText(5042),
                 "The rate can not be greater than 192000 hz.\nPlease change the rate before continuing.");
    EXPECT_STREQ(orvelCatalogueText(5010), "") << "an id without text is an empty message";

    MessageRecorder messages(ORVEL_IDCANCEL);
    EXPECT_EQ(ORVELMESSAGEBOX(0, 0, 5036, ORVEL_MB_ICONINFORMATION), ORVEL_IDCANCEL);
    // The low-memory sentence is added on a new line after the text of the given id; with id 0 it
    // stands alone.
    EXPECT_EQ(SHOWLOWMEMORY(0, 5037), ORVEL_IDCANCEL);
    EXPECT_EQ(SHOWLOWMEMORY(0, 0), ORVEL_IDCANCEL);
    const char *lowMemory = "The system is low on memory.  Reduce the number of running applications and try again.";
    ASSERT_EQ(messages.texts.size(), 3u);
    EXPECT_EQ(messages.texts[0], "Can't Mix/Paste, different number of bits per sample.");
    EXPECT_EQ(messages.texts[1], std::string("Error Allocating Memory for Mix/Paste.\n") + lowMemory);
    EXPECT_EQ(messages.texts[2], lowMemory);

    // Another program's texts, by its instance.
    ORVELREGISTERSTRINGS(42, [](uint16_t id) -> const char * { return id == 17 ? "Sample" : nullptr; });
    // For id 18 the registered function returns null, which has to come out as an empty text.
    ORVELMESSAGEBOX(42, 0, 17, 0);
    ORVELMESSAGEBOX(42, 0, 18, 0);
    EXPECT_EQ(messages.texts[3], "Sample");
    EXPECT_EQ(messages.texts[4], "");
    ORVELREGISTERSTRINGS(42, nullptr);
}

TEST(Services, DefaultMessageBoxWritesToStderrAndAnswersTheFirstButton) {
    ::testing::internal::CaptureStderr();
    // With no button flags the first button is OK, and with the yes/no flag it is Yes.
    EXPECT_EQ(ORVELMESSAGEBOX(0, 0, 5001, ORVEL_MB_ICONINFORMATION), ORVEL_IDOK);
    EXPECT_EQ(ORVELMESSAGEBOX(0, 0, 5049, ORVEL_MB_YESNO), ORVEL_IDYES);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("No Data in the Clipboard."), std::string::npos);
}

int g_runs = 0;
// Gets the progress record itself as its parameter, because the test points param back at the
// record.
void countRun(void *param) {
    ++g_runs;
    auto *record = static_cast<ProgressRecord *>(param);
    record->position = 5;
    PROGRESSUPDATE(record, ORVEL_PROGRESS_POSITION);
    EXPECT_EQ(PROGRESSYIELD(record), 1);
    PROGRESSEND(record);
}

TEST(Services, ProgressWithoutADialog) {
    ProgressRecord record{"Cut", "Working...", "", countRun, 100, 0, 0, 0, nullptr, 1};
    record.param = &record;
    g_runs = 0;
    EXPECT_EQ(PROGRESSINIT(0, &record), 0);
    EXPECT_EQ(g_runs, 1);

    // A dialog is asked for but no window system is there: the operation does not run.
    record.noDialog = 0;
    EXPECT_EQ(PROGRESSINIT(0, &record), -1);
    EXPECT_EQ(g_runs, 1);

    // With the window half installed, the dialog runs the operation and the library is busy.
    static bool sawBusy = false;
    auto &hooks = orvel::support::uiHooks();
    auto saved = hooks;
    // The lambda captures nothing, so what it sees goes into a static variable.
    hooks.progressRun = [](uintptr_t, ProgressRecord *r) -> int16_t {
        sawBusy = orvel::support::progressBusy();
        r->startProc(r->param);
        return 1;
    };
    EXPECT_EQ(PROGRESSINIT(0, &record), 1);
    hooks = saved;
    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(orvel::support::progressBusy());
    // One direct run and one through the hook; the refused call in between added none.
    EXPECT_EQ(g_runs, 2);
}

TEST(Services, VersionAndOnlyCopy) {
    EXPECT_EQ(QSOVSUPPDLLVERSION(), 512);
    EXPECT_EQ(CHECKONLYORVEL(0, "OrvelFrame"), 1);
}

} // namespace
