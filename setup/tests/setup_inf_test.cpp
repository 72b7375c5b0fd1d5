/*
 * Checks how the installer's script and its log are read and written, using text held in memory
 * and no files. Raw bytes are first split into trimmed lines, which are then looked up by section
 * and key, and the script reader builds its disks, folders, files and modules on top of that. The
 * tests follow the same order, from line rules to whole scripts. Two helpers that turn script
 * names into paths are covered as well, and last the log, which uses the same line rules and
 * writes its text back.
 */
#include "setup/setup_inf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orvel::setup;
using namespace std::string_literals;

namespace {

struct LineCase {
    const char *what;
    // A std::string and not a C string, so that a case can hold a NUL in the middle; such a
    // literal needs the s suffix, or it would be cut at the NUL.
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(InfText, LineRules) {
    // Control characters that follow a line end are skipped as a group, so "a\r\n\r\n" yields only
    // "a" and empty lines vanish. A line of blanks does survive, as an empty string, because a
    // blank is not a control character.
    const LineCase cases[] = {
        {"every line end", "a\r\nb\nc\rd\n", {"a", "b", "c", "d"}},
        {"end-of-file character ends a line", "a\x1a"s "b\n", {"a", "b"}},
        {"NUL ends a line", "a\0b\n"s, {"a", "b"}},
        {"blanks and tabs trimmed, inner ones kept", "  \tkey = v 1 \t\r\n", {"key = v 1"}},
        {"control characters after a line are skipped", "a\r\n\r\n\x01\x1a\tb\n", {"a", "b"}},
        {"a last line without a line end is still read", "a\nlast", {"a", "last"}},
        {"a line of blanks is an empty line", "a\n   \nb\n", {"a", "", "b"}},
        {"nothing", "", {}},
    };
    // The description is printed on failure, since the bytes themselves are hard to read.
    for (const auto &c : cases) EXPECT_EQ(InfText(c.bytes).lines(), c.lines) << c.what;
}

TEST(InfText, SectionsInAnyCaseRunToTheNextHeader) {
    InfText inf("[APPLICATION]\nDefDir=orvel\n[files]\nA,a,\n B,b,\n[Modules]\nm1\n"s);
    EXPECT_EQ(inf.section("[Files]"), (std::vector<std::string>{"A,a,", "B,b,"}));
    EXPECT_EQ(inf.section("[Application]"), (std::vector<std::string>{"DefDir=orvel"}));
    EXPECT_TRUE(inf.section("[Dirs]").empty());
    // section() gives an empty list for a missing section, and hasSection() is what tells that
    // apart from a section without lines.
    EXPECT_FALSE(inf.hasSection("[Dirs]"));
    // The key compares without regard to case but is not trimmed.
    EXPECT_EQ(inf.value("[application]", "defdir"), "orvel");
    // The key here is "DefDir " with its blank, which does not match, so the line counts as
    // absent.
    EXPECT_FALSE(InfText("[A]\nDefDir =x\n").value("[A]", "DefDir"));
}

TEST(InfText, ListLinesEndEachFieldWithAComma) {
    // A field counts only when a comma closes it, so the c is dropped, and each field is trimmed.
    EXPECT_EQ(splitList(" a , b\t,c"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(splitList("a,,b,"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(splitList("no comma").empty());
}

TEST(SetupScript, ReadsEverySectionAndKeepsLongValuesOut) {
    // The longest label that is kept has 79 characters, so the pair tests both sides of the limit.
    const std::string label79(79, 'L'), label80(80, 'M');
    const std::string script = "[Disks]\n1=Disk One\n1=" + label80 + "\n2=" + label79 +
                               "\n0=none\n[Application]\nDefDir=orvel\nPMGroup=ORVEL.GRP\nPMName=Orvel 2.0\n"
                               "[Application]\nPMGroup=SIXTEEN_CHARS.GR\n"
                               "[Dirs]\n1=help\n2=ten_chars_\n3=eleven_char\n"
                               "[Files]\nEditor,orveled,0,1,,,\nHelp,orvel.html,1,2,Y,N,\nBad numbers,x,12,0,y,n,\n"
                               "no file,,\n"
                               "[Modules]\nliborvelfx.so\n[PM Info]\norveled,Orvel 2.0,\n"
                               "[DocFiles]\norvel.hlp, Orvel Help, with comma\n";
    // One script holds every section along with values that are too long, out of range or
    // repeated, so the checks below also show that a bad line does not disturb its neighbours.
    auto s = readSetupScript(InfText(script));
    EXPECT_EQ(s.diskLabels[1], "Disk One");   // the 80-character label does not fit
    EXPECT_EQ(s.diskLabels[2], label79);
    EXPECT_EQ(s.defDir, "orvel");
    // The second [Application] offers a name of 16 characters, which must not replace this one.
    EXPECT_EQ(s.groupFile, "ORVEL.GRP");      // only the first [Application] is read
    EXPECT_EQ(s.groupName, "Orvel 2.0");
    EXPECT_EQ(s.dirs[1], "help");
    EXPECT_EQ(s.dirs[2], "ten_chars_");
    // Ten characters fit a folder name and eleven do not; the entry stays empty and is not
    // shortened.
    EXPECT_EQ(s.dirs[3], "");
    // The script has four lines under [Files]. "no file,," has an empty name field and is left
    // out.
    ASSERT_EQ(s.files.size(), 3u);
    EXPECT_EQ(s.files[0].name, "orveled");
    EXPECT_FALSE(s.files[0].compressed);
    EXPECT_TRUE(s.files[0].required);
    EXPECT_EQ(s.files[1].directory, 1);
    EXPECT_EQ(s.files[1].disk, 2);
    EXPECT_TRUE(s.files[1].compressed);
    EXPECT_FALSE(s.files[1].required);
    // Numbers out of range fall back: directory 12 becomes 0, the target itself, and disk 0
    // becomes 1. The small y and n of the same line count like capitals.
    EXPECT_EQ(s.files[2].directory, 0);
    EXPECT_EQ(s.files[2].disk, 1);
    EXPECT_TRUE(s.files[2].compressed);
    EXPECT_FALSE(s.files[2].required);
    EXPECT_EQ(s.modules, std::vector<std::string>{"liborvelfx.so"});
    ASSERT_EQ(s.programItems.size(), 1u);
    EXPECT_EQ(s.programItems[0].title, "Orvel 2.0");
    ASSERT_EQ(s.docFiles.size(), 1u);
    EXPECT_EQ(s.docFiles[0].program, "orvel.hlp");
    // For a help file the title is all that follows the first comma, trimmed, so later commas
    // belong to it.
    EXPECT_EQ(s.docFiles[0].title, "Orvel Help, with comma");
}

TEST(SetupScript, NamesThatWouldLeaveTheTargetAreRefused) {
    // A null second value means the name must be refused. Backslashes become slashes before the
    // parts are judged, and only a part that is exactly two dots climbs, so "a/b..c" is allowed.
    const std::pair<const char *, const char *> cases[] = {
        {"orveled", "orveled"},    {"help\\orvel.html", "help/orvel.html"}, {"a/b..c", "a/b..c"},
        {"..", nullptr},           {"../x", nullptr},                       {"help/../../x", nullptr},
        {"/etc/passwd", nullptr},  {"\\etc", nullptr},                      {"C:\\x", nullptr},
        {"", nullptr},
    };
    for (const auto &[name, expected] : cases) {
        auto got = relativeInsideTarget(name);
        if (expected) EXPECT_EQ(got, std::string(expected)) << name;
        else EXPECT_FALSE(got) << name;
    }
}

// The last character is replaced, whatever the length of the extension; it is the one that the
// packed file's header keeps.
TEST(SetupScript, CompressedFilesEndInAnUnderscore) {
    EXPECT_EQ(compressedSourceName("ORVELED.EXE"), "ORVELED.EX_");
    EXPECT_EQ(compressedSourceName("liborvelfx.so"), "liborvelfx.s_");
}

TEST(SetupLog, AddsUnderItsSectionAfterTheLastLine) {
    SetupLog fresh;
    fresh.addFile("/t/a");
    EXPECT_EQ(fresh.text(), "[Added Files]\nFile=/t/a\n");

    // The existing header is matched in any case and keeps its spelling. Rewriting turns line ends
    // into \n and drops the empty line and the end-of-file character.
    SetupLog log("; kept\r\n[added files]\r\nFile=/t/old\r\n\r\n[Other]\r\nx=1\x1a"s);
    log.addFile("/t/new");
    log.addFile("/t/with space");
    // New files go after the last line of their section and before [Other], in the order they were
    // added.
    EXPECT_EQ(log.text(), "; kept\n[added files]\nFile=/t/old\nFile=/t/new\nFile=/t/with space\n[Other]\nx=1\n");
    EXPECT_EQ(log.addedFiles(), (std::vector<std::string>{"/t/old", "/t/new", "/t/with space"}));
}

} // namespace
