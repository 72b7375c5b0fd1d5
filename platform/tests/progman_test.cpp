/*
 * Runs the program manager against a throwaway folder tree and checks what its command strings
 * leave on disk. Commands such as CreateGroup and AddItem go in through execute(), and the tests
 * read back the desktop entries, the menu and the directory file that come out. The command parser
 * and the help path mapping are also called directly. An item needs a group, so CreateGroup has to
 * succeed before AddItem on the same manager.
 */
#include "platform/help_file.h"
#include "platform/progman.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using orvel::ProgramManager;

namespace {

std::string readAll(const fs::path &p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Matches only at the start of a line, so asking for Name cannot pick up GenericName=. The first
// match wins, and an absent key gives an empty string, just as an empty value does.
std::string keyOf(const std::string &entry, const std::string &key) {
    std::istringstream in(entry);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

class ProgmanTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/progman_test_XXXXXX";
        // mkdtemp() writes the final name over the X characters, so the template has to be a
        // writable array.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(ProgmanTest, GroupAndItemsBecomeDesktopEntriesAndAMenu) {
    ProgramManager pm((root_ / "data").string(), (root_ / "config").string());
    const std::string target = "/opt/My Orvel $HOME `q`/";
    ASSERT_TRUE(pm.execute("[CreateGroup(Orvel 2.0,ORVEL.GRP)]")) << pm.error();
    EXPECT_FALSE(pm.execute("[DeleteItem(Orvel 2.0)]")); // nothing to delete yet: a negative answer
    ASSERT_TRUE(pm.execute("[AddItem(" + target + "orveled,Orvel 2.0)]")) << pm.error();
    ASSERT_TRUE(pm.execute("[AddItem(winhelp.exe " + target + "orvel.hlp,Orvel Help)]")) << pm.error();
    ASSERT_TRUE(pm.execute("[AddItem(write.exe /opt/orvel/readme.txt,Release Notes)]")) << pm.error();

    const fs::path group = root_ / "data/applications/orvel";
    EXPECT_EQ(pm.groupFolder(), group.string());
    // Four backslashes in the literals below are two in the file: the quoted argument needs one
    // before a dollar sign or backquote, and the string escaping of desktop entries doubles it.
    const std::string editor = readAll(group / "orvel-2-0.desktop");
    EXPECT_EQ(keyOf(editor, "Name"), "Orvel 2.0");
    // The quoted program path survives blanks, "$" and backquotes.
    EXPECT_EQ(keyOf(editor, "Exec"), "\"/opt/My Orvel \\\\$HOME \\\\`q\\\\`/orveled\" %f");
    EXPECT_EQ(keyOf(readAll(group / "orvel-help.desktop"), "Exec"),
              "xdg-open \"/opt/My Orvel \\\\$HOME \\\\`q\\\\`/help/orvel.html\"");
    EXPECT_EQ(keyOf(readAll(group / "release-notes.desktop"), "Exec"), "xdg-open \"/opt/orvel/readme.txt\"");
    EXPECT_NE(readAll(root_ / "config/menus/applications-merged/orvel.menu").find("X-ProgramGroup-orvel"),
              std::string::npos);
    EXPECT_EQ(keyOf(readAll(root_ / "data/desktop-directories/orvel.directory"), "Name"), "Orvel 2.0");
    // Three desktop entries, one directory file and one menu make five.
    EXPECT_EQ(pm.groupFiles().size(), 5u);

    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        for (const auto &f : pm.groupFiles()) {
            // The menu is XML rather than a desktop entry, so the validator cannot judge it.
            if (fs::path(f).extension() == ".menu") continue;
            const std::string cmd = "desktop-file-validate '" + f + "'";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << f << "\n" << readAll(f);
        }
    }

    EXPECT_TRUE(pm.execute("[DeleteItem(Orvel Help)]"));
    EXPECT_FALSE(fs::exists(group / "orvel-help.desktop"));
}

TEST_F(ProgmanTest, CommandStrings) {
    std::vector<orvel::ProgramManagerCommand> cmds;
    // The blank after a comma is dropped, giving B.GRP, while quotes keep a comma and parentheses
    // inside one argument.
    ASSERT_TRUE(orvel::parseProgramManagerCommands(" [CreateGroup(A, B.GRP)] [AddItem(\"/x,(y)\",T)][ShowGroup]", cmds));
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].args, (std::vector<std::string>{"A", "B.GRP"}));
    EXPECT_EQ(cmds[1].args, (std::vector<std::string>{"/x,(y)", "T"}));
    EXPECT_TRUE(cmds[2].args.empty());
    for (const char *bad : {"", "CreateGroup(A)", "[CreateGroup(A]", "[AddItem(a,b)", "[(a)]"})
        EXPECT_FALSE(orvel::parseProgramManagerCommands(bad, cmds)) << bad;

    // An item without a group, an unknown command: negative answers, nothing written.
    ProgramManager pm((root_ / "data").string(), (root_ / "config").string());
    EXPECT_FALSE(pm.execute("[AddItem(/x/y,Y)]"));
    EXPECT_FALSE(pm.execute("[Reload()]"));
    EXPECT_FALSE(fs::exists(root_ / "data"));
}

TEST(HelpFile, MapsToAPageInTheHelpFolder) {
    EXPECT_EQ(orvel::helpDocumentPath("/opt/orvel/BRANTEL.HLP"), "/opt/orvel/help/brantel.html");
    EXPECT_EQ(orvel::helpDocumentPath("orvel.hlp"), "help/orvel.html");
}

} // namespace
