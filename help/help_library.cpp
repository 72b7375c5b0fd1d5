/*
 * Loads a folder of HTML help pages listed in topics.tsv, then finds pages by help file and
 * context number or by words. load() fills two parallel lists, the topics and their normalized
 * page texts, and the lookups read those, so it has to run first. Queries, titles and pages go
 * through the same normalization, which makes plain substring counting match whole words.
 * findHelpFolder() locates a folder that load() can read.
 */
#include "help/help_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <dlfcn.h>

namespace orvel::help {

namespace {

// A file that can't be opened and an empty one both give an empty string, so load() treats them
// alike.
QString readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString pagePlainText(const QString &html) {
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// Reduces a path in either slash style to its lower-case file name: "C:\Docs\Main.HLP" becomes
// "main.hlp". The file names in the index must be lower case to match.
QString baseName(const QString &helpFile) {
    QString name = helpFile;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(name).fileName().toLower();
}

} // namespace

bool HelpLibrary::load(const QString &folder) {
    const QString index = readFile(QDir(folder).filePath(QStringLiteral("topics.tsv")));
    // Fails before anything is cleared, so a missing index leaves the topics loaded earlier in
    // place.
    if (index.isEmpty())
        return false;
    folder_ = folder;
    topics_.clear();
    texts_.clear();
    for (const QString &line : index.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 5)
            continue;
        Topic t{f[0], f[1], f[2], {}, f[4].split(QLatin1Char(';'), Qt::SkipEmptyParts)};
        for (const QString &c : f[3].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // A context reads "main.hlp:12", split at the last colon. Entries with no colon or no
            // file name are skipped.
            const int colon = c.lastIndexOf(QLatin1Char(':'));
            if (colon > 0)
                t.contexts.append({c.left(colon), c.mid(colon + 1).toInt()});
        }
        // Appended together with the topic, so texts_[i] always belongs to topics_[i]. A page that
        // can't be read keeps its topic but holds no words, so search() never returns it.
        texts_.append(searchText(pagePlainText(readFile(QDir(folder).filePath(t.page)))));
        topics_.append(std::move(t));
    }
    return !topics_.isEmpty();
}

// The pointer leads into topics_ and is good only until the next load().
const Topic *HelpLibrary::topic(const QString &page) const {
    for (const Topic &t : topics_)
        if (t.page == page)
            return &t;
    return nullptr;
}

QString HelpLibrary::pageFor(const QString &helpFile, int context) const {
    const QString file = baseName(helpFile);
    // Context 0 asks for the contents page, named after the help file: "main.hlp" gives
    // "main.html", if the index lists it.
    if (context == 0) {
        const QString contents = QFileInfo(file).completeBaseName() + QStringLiteral(".html");
        return topic(contents) ? contents : QString();
    }
    for (const Topic &t : topics_)
        if (t.contexts.contains(qMakePair(file, context)))
            return t.page;
    return {};
}

// Turns "Delay/Echo..." into " delay echo ". The space at each end lets a search for " echo "
// match the first and last words too, but not "echoes".
QString HelpLibrary::searchText(const QString &text) {
    static const QRegularExpression nonWord(QStringLiteral("[^\\w]+"));
    return QLatin1Char(' ') + text.toLower().replace(nonWord, QStringLiteral(" ")).trimmed() + QLatin1Char(' ');
}

QStringList HelpLibrary::search(const QString &text) const {
    const QString phrase = searchText(text);
    const QStringList words = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    // Score: occurrences of the phrase weigh most, then a title holding it; pages that lack
    // any word are left out.
    QList<QPair<int, int>> scored; // (score, topic index)
    for (int i = 0; i < topics_.size(); ++i) {
        const QString &body = texts_[i];
        int score = 0;
        bool all = true;
        for (const QString &w : words) {
            const int n = body.count(QLatin1Char(' ') + w + QLatin1Char(' '));
            if (n == 0) {
                all = false;
                break;
            }
            score += n;
        }
        if (!all)
            continue;
        // With "delay" three times, "echo" twice and the phrase once, a page scores 3 + 2 + 100 =
        // 105, or 1105 if its title holds the phrase too.
        score += 100 * body.count(phrase);
        if (searchText(topics_[i].title).contains(phrase))
            score += 1000;
        scored.append({score, i});
    }
    // Stable, so pages with equal scores stay in index order.
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList pages;
    for (const auto &s : scored)
        pages.append(topics_[s.second].page);
    return pages;
}

QString findHelpFolder(const QString &helpFile) {
    QString path = helpFile;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString dir = QFileInfo(path).path();
    // A bare file name has no folder of its own, so the program's folder is used.
    if (!path.contains(QLatin1Char('/')))
        dir = QCoreApplication::applicationDirPath();
    QStringList candidates = {dir + QStringLiteral("/help"), dir + QStringLiteral("/../share/orvel/help"),
                              dir + QStringLiteral("/disk2/help")};
    Dl_info info{};
    // Asks the loader which binary holds this very function, so help installed beside a shared
    // library is found even when the program lives elsewhere.
    if (dladdr(reinterpret_cast<void *>(&findHelpFolder), &info) && info.dli_fname) {
        const QString lib = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        candidates << lib + QStringLiteral("/help") << lib + QStringLiteral("/../share/orvel/help");
    }
    // The first candidate with an index wins, so the help file's own folder goes before the
    // library's.
    for (const QString &c : candidates)
        if (QFileInfo::exists(c + QStringLiteral("/topics.tsv")))
            return QDir(c).absolutePath();
    return {};
}

} // namespace orvel::help
