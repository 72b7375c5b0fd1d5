// The help window: the contents tree, the index, the full-text search, back and forward, and the
// page itself in a text browser.
#pragma once

#include <QWidget>

#include "help/help_library.h"
#include "orvel_export.h"

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QTreeWidget;

namespace orvel::help {

class ORVEL_EXPORT HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Loads the pages of folder (topics.tsv and the pages it lists); false when there are none.
    bool setFolder(const QString &folder);
    const HelpLibrary &library() const { return library_; }

    // Shows a page of the folder (a file name, optionally with "#anchor").
    void showPage(const QString &page);
    // The page shown, as a file name of the folder.
    QString currentPage() const;

    // Fills the search tab with the pages holding text and shows the best one.
    void search(const QString &text);

private:
    void fillContents();
    void fillIndex(const QString &filter);
    void followPage();

    HelpLibrary library_;
    QTabWidget *tabs_;
    QTreeWidget *contents_;
    QLineEdit *indexFilter_;
    QListWidget *index_;
    QLineEdit *searchText_;
    QListWidget *results_;
    QTextBrowser *browser_;
    QToolButton *back_;
    QToolButton *forward_;
    QString highlight_; // words to show on the next page shown
};

} // namespace orvel::help
