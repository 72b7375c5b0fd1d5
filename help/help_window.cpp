/*
 * Builds the help window's widgets and keeps its tree, index, search list and browser on the same
 * page. Pages asked for by row, button or caller go through showPage, which points the browser at
 * a file; links and Back or Forward change the browser directly, and its sourceChanged signal
 * brings both routes to followPage. The lists are filled from the library, so setFolder must
 * succeed before they hold anything. highlight_ carries the searched words from a search to the
 * next page followed, where they are used once.
 */
#include "help/help_window.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <utility>

namespace orvel::help {

namespace {

// Tree items and list rows keep their page's file name under this role; a row without it, such as
// a book, leads nowhere.
constexpr int kPageRole = Qt::UserRole;

QToolButton *toolButton(const QString &text, const char *name, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("OrvelHelp"));
    setWindowTitle(QStringLiteral("Orvel Help"));

    auto *bar = new QHBoxLayout;
    // The object names given here and below are how findChild reaches the widgets from outside, so
    // renaming one breaks such lookups.
    back_ = toolButton(QStringLiteral("< &Back"), "helpBack", this);
    forward_ = toolButton(QStringLiteral("&Forward >"), "helpForward", this);
    QToolButton *home = toolButton(QStringLiteral("&Contents"), "helpHome", this);
    bar->addWidget(back_);
    bar->addWidget(forward_);
    bar->addWidget(home);
    bar->addStretch();

    tabs_ = new QTabWidget(this);
    contents_ = new QTreeWidget(tabs_);
    contents_->setObjectName(QStringLiteral("helpContents"));
    contents_->setHeaderHidden(true);
    tabs_->addTab(contents_, QStringLiteral("C&ontents"));

    auto *indexTab = new QWidget(tabs_);
    auto *indexLayout = new QVBoxLayout(indexTab);
    indexFilter_ = new QLineEdit(indexTab);
    indexFilter_->setObjectName(QStringLiteral("helpIndexFilter"));
    indexFilter_->setPlaceholderText(QStringLiteral("Type the first letters"));
    index_ = new QListWidget(indexTab);
    index_->setObjectName(QStringLiteral("helpIndex"));
    indexLayout->addWidget(indexFilter_);
    indexLayout->addWidget(index_);
    tabs_->addTab(indexTab, QStringLiteral("&Index"));

    auto *searchTab = new QWidget(tabs_);
    auto *searchLayout = new QVBoxLayout(searchTab);
    auto *searchRow = new QHBoxLayout;
    searchText_ = new QLineEdit(searchTab);
    searchText_->setObjectName(QStringLiteral("helpSearchText"));
    searchText_->setPlaceholderText(QStringLiteral("Words to find"));
    auto *find = new QPushButton(QStringLiteral("&Find"), searchTab);
    find->setObjectName(QStringLiteral("helpFind"));
    searchRow->addWidget(searchText_);
    searchRow->addWidget(find);
    results_ = new QListWidget(searchTab);
    results_->setObjectName(QStringLiteral("helpSearchResults"));
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(results_);
    tabs_->addTab(searchTab, QStringLiteral("&Search"));

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    // Links between pages are followed inside the browser, while web links are handed to the
    // desktop.
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(true);

    auto *split = new QSplitter(this);
    split->addWidget(tabs_);
    split->addWidget(browser_);
    // Index 1 is the browser: it takes the extra width when the window grows, and the tabs keep
    // theirs.
    split->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split);
    resize(820, 560);
    split->setSizes({230, 590});

    // Both start disabled because there is no history yet; the browser's availability signals
    // switch them from then on.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(home, &QToolButton::clicked, this, [this] { showPage(QStringLiteral("orvel.html")); });
    new QShortcut(QKeySequence::Back, this, browser_, &QTextBrowser::backward);
    new QShortcut(QKeySequence::Forward, this, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
    // Links and Back or Forward bypass showPage, so this signal is what keeps title and tree in
    // step with them.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] { followPage(); });

    // The null check matters for Return in the index filter, where an index with no rows gives
    // item(0) as null.
    auto open = [this](QListWidgetItem *item) {
        if (item)
            showPage(item->data(kPageRole).toString());
    };
    // A book row carries no page, so choosing it changes nothing in the browser.
    connect(contents_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        const QString page = item->data(0, kPageRole).toString();
        if (!page.isEmpty())
            showPage(page);
    });
    // One signal feeds the other, so a single click runs the handler above too.
    connect(contents_, &QTreeWidget::itemClicked, contents_, &QTreeWidget::itemActivated);
    // A tab chosen takes the typing at once: the index its first letters, the search its words.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        // The numbers are the order of the addTab calls: 0 contents, 1 index, 2 search. Moving a
        // tab means changing them here and in search().
        if (tab == 1)
            indexFilter_->setFocus();
        else if (tab == 2)
            searchText_->setFocus();
    });
    connect(indexFilter_, &QLineEdit::textChanged, this, &HelpWindow::fillIndex);
    connect(indexFilter_, &QLineEdit::returnPressed, this, [this, open] {
        // Return opens the selected row, or the first one when none is selected.
        open(index_->currentItem() ? index_->currentItem() : index_->item(0));
    });
    connect(index_, &QListWidget::itemActivated, this, open);
    connect(index_, &QListWidget::itemClicked, this, open);
    connect(searchText_, &QLineEdit::returnPressed, this, [this] { search(searchText_->text()); });
    connect(find, &QPushButton::clicked, this, [this] { search(searchText_->text()); });
    // The words must be stored before the page opens, since followPage picks them up while it is
    // being shown.
    auto openResult = [this, open](QListWidgetItem *item) {
        highlight_ = searchText_->text().simplified();
        open(item);
    };
    connect(results_, &QListWidget::itemActivated, this, openResult);
    connect(results_, &QListWidget::itemClicked, this, openResult);
}

// The lists are filled only after a successful load, as they read the library's topics. The text
// already typed in the filter is applied to the new index.
bool HelpWindow::setFolder(const QString &folder) {
    if (!library_.load(folder))
        return false;
    browser_->setSearchPaths({folder});
    fillContents();
    fillIndex(indexFilter_->text());
    return true;
}

void HelpWindow::fillContents() {
    contents_->clear();
    QTreeWidgetItem *book = nullptr;
    for (const Topic &t : library_.topics()) {
        // A new book starts whenever the name differs from the previous topic's, so a book's
        // topics must stand together: books A, A, B give two branches, but A, B, A gives three.
        if (!book || book->text(0) != t.book) {
            // Made with the tree as parent because expanding works only on an item that is already
            // in a tree.
            book = new QTreeWidgetItem(contents_, {t.book});
            book->setExpanded(true);
        }
        auto *item = new QTreeWidgetItem(book, {t.title});
        item->setData(0, kPageRole, t.page);
    }
}

void HelpWindow::fillIndex(const QString &filter) {
    // Every index word and every title, sorted without regard to case; a word several pages
    // share is listed once per page with the page's title after it.
    std::multimap<QString, std::pair<QString, QString>> entries; // key -> (text, page)
    // The title is entered as one more word of its page. Keys are in lower case, so words
    // differing only in case sort together and count as shared.
    for (const Topic &t : library_.topics()) {
        QStringList words = t.keywords;
        words.prepend(t.title);
        for (const QString &w : words)
            entries.insert({w.toLower(), {w, t.page}});
    }
    index_->clear();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // A prefix match: "ga" keeps "gate" but not "noise gate". An empty filter keeps
        // everything.
        if (!filter.isEmpty() && !it->first.startsWith(filter.toLower()))
            continue;
        QString text = it->second.first;
        // If "gate" belongs to pages titled "Delay" and "Volume", the rows read "gate (Delay)" and
        // "gate (Volume)". A row whose text already is the page's title stays bare.
        if (entries.count(it->first) > 1)
            if (const Topic *t = library_.topic(it->second.second); t && t->title != text)
                text += QStringLiteral(" (%1)").arg(t->title);
        auto *item = new QListWidgetItem(text, index_);
        item->setData(kPageRole, it->second.second);
    }
    // Selecting the first row does not open it; it only gives Return a row to act on.
    if (index_->count() > 0)
        index_->setCurrentRow(0);
}

void HelpWindow::showPage(const QString &page) {
    if (page.isEmpty())
        return;
    // The anchor is split off first, because a "#" left in a local path would count as part of the
    // file name. For "a.html#x" the path gets "a.html" and the fragment "x".
    const int hash = page.indexOf(QLatin1Char('#'));
    QUrl url = QUrl::fromLocalFile(QDir(library_.folder()).filePath(hash < 0 ? page : page.left(hash)));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    browser_->setSource(url);
    // The browser may tell of the new page later than it shows it.
    followPage();
}

// The local path leaves out the fragment, so "a.html#x" gives "a.html", which is the form topics
// are looked up by. Empty before any page is shown.
QString HelpWindow::currentPage() const { return QFileInfo(browser_->source().toLocalFile()).fileName(); }

void HelpWindow::followPage() {
    const QString page = currentPage();
    if (page.isEmpty())
        return;
    // A page that is not among the topics leaves the former title standing.
    if (const Topic *t = library_.topic(page))
        setWindowTitle(QStringLiteral("Orvel Help - %1").arg(t->title));
    for (QTreeWidgetItemIterator it(contents_); *it; ++it)
        if ((*it)->data(0, kPageRole).toString() == page) {
            // The page is already on show, so moving the tree's row to match must not go out as a
            // choice made by the user.
            const QSignalBlocker quiet(contents_);
            contents_->setCurrentItem(*it);
            contents_->scrollToItem(*it);
            break;
        }
    // A page reached from the search shows where the words are.
    const QString words = std::exchange(highlight_, QString());
    // This method can run twice for one page, from sourceChanged and from showPage. The first run
    // takes the words, so the second finds none and leaves the selection alone.
    if (!words.isEmpty()) {
        // The phrase, then with hyphens ("drop-frame"), then its first word on its own.
        browser_->moveCursor(QTextCursor::Start);
        // For "noise gate" it tries "noise gate", then "noise-gate", then the whole word "noise".
        // A find that fails leaves the cursor at the start, so each try covers the full page.
        if (!browser_->find(words) && !browser_->find(QString(words).replace(QLatin1Char(' '), QLatin1Char('-'))))
            browser_->find(words.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty), QTextDocument::FindWholeWords);
    }
}

void HelpWindow::search(const QString &text) {
    tabs_->setCurrentIndex(2);
    if (searchText_->text() != text)
        searchText_->setText(text);
    results_->clear();
    const QStringList pages = library_.search(text);
    for (const QString &page : pages) {
        const Topic *t = library_.topic(page);
        auto *item = new QListWidgetItem(t ? t->title : page, results_);
        // The page name goes into the row even when the library has no topic for it, in which case
        // the name also serves as the text.
        item->setData(kPageRole, page);
    }
    if (pages.isEmpty()) {
        // This row carries no page, and showPage ignores an empty name.
        new QListWidgetItem(QStringLiteral("No page holds these words."), results_);
        return;
    }
    results_->setCurrentRow(0);
    // Set before showPage, which uses it up. Single blanks between the words let followPage turn
    // them into hyphens or split off the first word.
    highlight_ = text.simplified();
    showPage(pages.first());
}

} // namespace orvel::help
