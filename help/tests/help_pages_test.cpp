// The built pages: every help context the programs open has its page, every link lands, and the
// search finds what a user would look for.
#include "help/help_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using orvel::help::HelpLibrary;

namespace {

// The built folder is read once, on first use, and shared by the tests. The result of load is not
// looked at here; an empty topic list shows the failure instead.
const HelpLibrary &built() {
    static HelpLibrary library = [] {
        HelpLibrary l;
        l.load(QStringLiteral(ORVEL_HELP_DIR));
        return l;
    }();
    return library;
}

// A file that cannot be opened gives the same empty string as an empty one, which lets the link
// test treat both as a missing page.
QString readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One expected answer: this help file with this context number opens this page.
struct ContextCase {
    const char *file;
    int context;
    const char *page;
};

// The help files and context numbers the programs and modules open, each with its topic.
const ContextCase kContexts[] = {
    {"orvel.hlp", 0, "orvel.html"},
    {"orvel.hlp", 101, "data_format.html"},
    {"orvel.hlp", 102, "details.html"},
    {"orvel.hlp", 103, "display_preferences.html"},
    {"orvel.hlp", 104, "stereo_mono.html"},
    {"orvel.hlp", 105, "raw_file_type.html"},
    {"orvel.hlp", 106, "file_open.html"},
    {"orvel.hlp", 107, "save_as.html"},
    {"orvel.hlp", 108, "temporary_storage.html"},
    {"orvel.hlp", 109, "new_recording.html"},
    {"orvel.hlp", 110, "record_into.html"},
    {"orvel.hlp", 111, "status_options.html"},
    {"orvel.hlp", 113, "wave_devices.html"},
    {"ORVELFX.HLP", 0, "orvelfx.html"},
    {"ORVELFX.HLP", 103, "fx_dc_offset.html"},
    {"ORVELFX.HLP", 104, "fx_delay.html"},
    {"ORVELFX.HLP", 105, "fx_pre_delay.html"},
    {"ORVELFX.HLP", 106, "fx_flange.html"},
    {"ORVELFX.HLP", 107, "fx_insert_silence.html"},
    {"ORVELFX.HLP", 108, "fx_volume.html"},
    {"ORVELFX.HLP", 109, "fx_custom_fade.html"},
    {"ORVELFX.HLP", 110, "fx_distortion.html"},
    {"EFFECTS.HLP", 0, "effects.html"},
    {"EFFECTS.HLP", 101, "fxx_graphic_pan.html"},
    {"EFFECTS.HLP", 102, "fxx_graphic_fade.html"},
    {"EFFECTS.HLP", 111, "fxx_noise_gate.html"},
    {"BRANTEL.HLP", 0, "brantel.html"},
};

TEST(HelpPages, EveryContextTheProgramsOpenHasItsPage) {
    // Stops here when nothing was loaded, so that one clear message replaces a failure for every
    // row of the table.
    ASSERT_FALSE(built().topics().isEmpty()) << "no topics.tsv in " ORVEL_HELP_DIR;
    for (const ContextCase &c : kContexts) {
        // The programs name their help files with a folder, in either case.
        const QString path = QStringLiteral("/opt/orvel/") + QString::fromLatin1(c.file);
        // The folder in front and the upper-case names make the lookup go by file name alone:
        // "/opt/orvel/ORVELFX.HLP" with 104 must give "fx_delay.html".
        EXPECT_EQ(built().pageFor(path, c.context), QString::fromLatin1(c.page)) << c.file << " " << c.context;
        // pageFor yields just a name, so the file itself is checked as well.
        EXPECT_TRUE(QFile::exists(QDir(built().folder()).filePath(QString::fromLatin1(c.page)))) << c.page;
    }
}

TEST(HelpPages, EveryLinkLandsOnAPageAndAnchorThatExist) {
    const QDir dir(built().folder());
    // Captures what stands between the double quotes of href, so the pages must write their links
    // in that form to be checked.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    int links = 0;
    for (const QString &name : dir.entryList({QStringLiteral("*.html")})) {
        const QString text = readAll(dir.filePath(name));
        for (auto it = href.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            // Web links are neither followed nor counted.
            if (target.startsWith(QLatin1String("http:")) || target.startsWith(QLatin1String("https:")))
                continue;
            ++links;
            // "a.html#x" splits into file "a.html" and anchor "x"; "#x" has an empty file and
            // means the same page; "a.html" has an empty anchor and needs no id.
            const QString file = target.section(QLatin1Char('#'), 0, 0);
            const QString anchor = target.section(QLatin1Char('#'), 1);
            const QString landing = file.isEmpty() ? text : readAll(dir.filePath(file));
            // A missing page ends the test at once, while a missing anchor below is reported and
            // the loop goes on.
            ASSERT_FALSE(landing.isEmpty()) << name.toStdString() << " links to " << target.toStdString();
            if (!anchor.isEmpty()) {
                EXPECT_TRUE(landing.contains(QStringLiteral("id=\"%1\"").arg(anchor)))
                    << name.toStdString() << " links to " << target.toStdString();
            }
        }
    }
    // Without this the test would pass if the pattern matched nothing or the folder held no pages.
    EXPECT_GT(links, 0);
}

TEST(HelpPages, EveryPageIsInTheContentsAndHasABody) {
    const QDir dir(built().folder());
    for (const QString &name : dir.entryList({QStringLiteral("*.html")})) {
        // A page on disk without a topic would be reachable by links alone, not from the contents
        // tree.
        EXPECT_NE(built().topic(name), nullptr) << name.toStdString() << " is in no book";
        // Counts characters of the whole file, markup included, so the limit lies above what a
        // bare page frame needs.
        EXPECT_GT(readAll(dir.filePath(name)).size(), 1200) << name.toStdString() << " says next to nothing";
    }
}

TEST(HelpPages, SearchFindsWhatUsersAskFor) {
    // The first two rows ask for the same page with a blank and with a hyphen and different case,
    // which must make no difference.
    const struct {
        const char *words;
        const char *page; // expected among the first three
    } cases[] = {
        {"drop frame", "positions.html"},
        {"Drop-Frame", "positions.html"},
        {"ADPCM", "data_formats.html"},
        {"noise gate", "fxx_noise_gate.html"},
        {"orvelconv", "orvelconv.html"},
    };
    for (const auto &c : cases) {
        const QStringList found = built().search(QString::fromLatin1(c.words));
        // Being among the first three is enough, so small changes in ranking do not break the
        // test. With fewer results, mid() takes those there are.
        EXPECT_TRUE(found.mid(0, 3).contains(QString::fromLatin1(c.page))) << c.words << ": " << found.join(',').toStdString();
    }
    // Words that no page holds must give an empty list, not the nearest pages.
    EXPECT_TRUE(built().search(QStringLiteral("xylophone quaternion")).isEmpty());
}

// A small folder of its own shows the lookup rules the built pages cannot single out.
TEST(HelpLibrary, ResolvesByFileNameAndRanksThePhraseFirst) {
    QTemporaryDir dir;
    // The assertion leaves only this lambda, which therefore must return nothing. The file is
    // closed when the lambda ends, so its text is on disk before load reads it.
    auto write = [&](const char *name, const QByteArray &text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Five columns parted by tabs: book, page, title, contexts as "file:number" joined by commas,
    // and index words. Context 5 is used by three help files on two pages, so the number alone
    // cannot decide.
    write("topics.tsv", "Book\torvel.html\tContents\t\t\n"
                        "Book\ta.html\tApart\torvel.hlp:5,effects.hlp:5\tgate\n"
                        "Book\tb.html\tTogether\torvelfx.hlp:5\t\n");
    write("orvel.html", "<p>start</p>");
    write("a.html", "<p>the noise here, the gate there, noise and gate, noise and gate</p>");
    write("b.html", "<p>a noise gate</p>");
    HelpLibrary l;
    ASSERT_TRUE(l.load(dir.path()));
    // A path with backslashes and capitals still comes down to "orvel.hlp", and context 0 turns
    // that into "orvel.html".
    EXPECT_EQ(l.pageFor(QStringLiteral("c:\\orvel\\ORVEL.HLP"), 0), QStringLiteral("orvel.html"));
    // Found through the second of the two contexts listed for a.html.
    EXPECT_EQ(l.pageFor(QStringLiteral("EFFECTS.HLP"), 5), QStringLiteral("a.html"));
    // The same number 5 under another help file leads to another page.
    EXPECT_EQ(l.pageFor(QStringLiteral("orvelfx.hlp"), 5), QStringLiteral("b.html"));
    // Context 0 would be "orvelfx.html", which is not among the topics, so the answer is empty.
    EXPECT_EQ(l.pageFor(QStringLiteral("orvelfx.hlp"), 0), QString()) << "no contents page of its own";
    EXPECT_EQ(l.pageFor(QStringLiteral("orvel.hlp"), 6), QString());
    // a.html has both words three times, but never side by side; b.html has them once as a phrase
    // and must still come first.
    EXPECT_EQ(l.search(QStringLiteral("Noise-Gate")), QStringList({"b.html", "a.html"}));
    // "start" is only in orvel.html and "gate" only in the other two. A page must hold all the
    // words, so nothing is found.
    EXPECT_EQ(l.search(QStringLiteral("start gate")), QStringList());
    // A folder that does not exist makes load return false.
    EXPECT_FALSE(HelpLibrary().load(dir.filePath(QStringLiteral("none"))));
}

// Where the pages are found for a help file: installed beside the programs, installed under
// share/orvel, or on a distribution folder's second disk.
TEST(HelpLibrary, FindsThePagesOfEachLayout) {
    // Each layout gets a top folder of its own under the root, so pages made for one case cannot
    // answer for another.
    QTemporaryDir root;
    const struct {
        const char *helpFile, *pages;
    } cases[] = {
        {"target/ORVELFX.HLP", "target/help"},
        {"usr/bin/orvel.hlp", "usr/share/orvel/help"},
        {"dist/BRANTEL.HLP", "dist/disk2/help"},
    };
    for (const auto &c : cases) {
        const QString pages = root.filePath(QString::fromLatin1(c.pages));
        const QString helpFile = root.filePath(QString::fromLatin1(c.helpFile));
        // Only the folder of the help file is made, not the file: the search works from its path.
        ASSERT_TRUE(QDir().mkpath(pages) && QDir().mkpath(QFileInfo(helpFile).path()));
        QFile topics(pages + QStringLiteral("/topics.tsv"));
        ASSERT_TRUE(topics.open(QIODevice::WriteOnly));
        topics.write("Book\torvel.html\tContents\t\t\n");
        // Closed before the search so that the row is written out by then.
        topics.close();
        // Canonical paths are compared because the found folder may be spelled with "..", as in
        // "usr/bin/../share/orvel/help", or pass through a link to the temporary folder.
        EXPECT_EQ(QDir(orvel::help::findHelpFolder(helpFile)).canonicalPath(),
                  QDir(pages).canonicalPath())
            << c.helpFile;
    }
}

} // namespace
