// The built help: its folder, the topics listed in topics.tsv (the contents order, titles, the
// help contexts each page answers, index words), and the full-text search over the pages.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "orvel_export.h"

namespace orvel::help {

struct Topic {
    QString book;  // the contents' chapter
    QString page;  // file name in the help folder
    QString title;
    QList<QPair<QString, int>> contexts; // (help file name in lower case, context number)
    QStringList keywords;
};

class ORVEL_EXPORT HelpLibrary {
public:
    // Reads folder/topics.tsv and the text of every page; false when there is none.
    bool load(const QString &folder);

    const QString &folder() const { return folder_; }
    const QList<Topic> &topics() const { return topics_; }
    const Topic *topic(const QString &page) const;

    // The page of a help file's context: helpFile is a name or path ("orvel.hlp",
    // "/opt/orvel/ORVELFX.HLP"), compared by its file name without regard to case; context 0 is
    // the file's contents page (its name in lower case, as ".html"). Empty when none answers.
    QString pageFor(const QString &helpFile, int context) const;

    // Pages holding the words of text, best first: the exact phrase ranks above the words found
    // apart; case, punctuation and hyphens do not matter ("drop-frame" finds "drop frame").
    QStringList search(const QString &text) const;

    // The page's text as search sees it: lower case, words separated by single blanks.
    static QString searchText(const QString &text);

private:
    QString folder_;
    QList<Topic> topics_;
    QStringList texts_; // searchText of each topic's page, by index
};

// The help folder for a help file: "help" beside it, then the installed share/orvel/help beside
// its ../share, then disk2/help of a distribution folder, then beside this library. Empty when
// none holds topics.tsv. A help file given without a folder lies beside the program.
ORVEL_EXPORT QString findHelpFolder(const QString &helpFile);

} // namespace orvel::help
