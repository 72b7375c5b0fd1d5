// The help window as a user meets it: a topic opened from a dialog's Help button and from F1,
// a link followed and back again, a search, and help from a modal dialog staying usable.
#include "help/help_window.h"
#include "help/orvel_help.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace orvel::help;

namespace {

// The programs name help files beside themselves; the test's pages lie in the build's help folder.
QString beside(const char *file) { return QStringLiteral(ORVEL_HELP_DIR "/../") + QString::fromLatin1(file); }

// Needs the help window to exist, so a test opens help before calling this.
QTextBrowser *browser() { return helpWindow()->findChild<QTextBrowser *>(QStringLiteral("helpBrowser")); }

// Goes through the button first and then F1, with the page changed in between, so that each has to
// bring the topic up by itself.
TEST(HelpWindow, HelpButtonAndF1OpenTheDialogsTopic) {
    QDialog dialog;
    auto *help = new QPushButton(QStringLiteral("&Help"), &dialog);
    auto *edit = new QLineEdit(&dialog);
    // The button already has the dialog as parent, so the topic for F1 lands on the dialog.
    connectHelpButton(help, beside("ORVELFX.HLP"), 108);
    dialog.show();
    // click() runs the connected handler before it returns, so the results can be checked straight
    // away.
    help->click();
    ASSERT_NE(helpWindow(), nullptr);
    EXPECT_EQ(helpWindow()->currentPage(), QStringLiteral("fx_volume.html"));
    EXPECT_TRUE(helpWindow()->isVisible());
    auto *tree = helpWindow()->findChild<QTreeWidget *>(QStringLiteral("helpContents"));
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->data(0, Qt::UserRole).toString(), QStringLiteral("fx_volume.html"))
        << "the contents show where the page stands";

    // Moves away from the topic; otherwise the check after F1 would pass even if the key did
    // nothing.
    helpWindow()->showPage(QStringLiteral("orvel.html"));
    edit->setFocus();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The line edit has no topic, so the filter has to climb to the dialog to find one.
    QApplication::sendEvent(edit, &f1);
    EXPECT_EQ(helpWindow()->currentPage(), QStringLiteral("fx_volume.html")) << "F1 in the dialog";

    // A window without a topic leaves F1 to the program.
    helpWindow()->showPage(QStringLiteral("orvel.html"));
    QDialog other;
    auto *plain = new QLineEdit(&other);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // Key events are created accepted. Clearing the flag first means that a set flag afterwards
    // would show that somebody took the key.
    again.ignore();
    QApplication::sendEvent(plain, &again);
    // The page set just before must still be there, so F1 in a window without a topic opened
    // nothing.
    EXPECT_EQ(helpWindow()->currentPage(), QStringLiteral("orvel.html"));
    EXPECT_FALSE(again.isAccepted());
}

TEST(HelpWindow, ALinkFollowedGoesBackAndForward) {
    ASSERT_TRUE(showHelp(beside("orvel.hlp"), 101));
    EXPECT_EQ(helpWindow()->currentPage(), QStringLiteral("data_format.html"));
    auto *back = helpWindow()->findChild<QToolButton *>(QStringLiteral("helpBack"));
    auto *forward = helpWindow()->findChild<QToolButton *>(QStringLiteral("helpForward"));
    // Follow the link from the keyboard as a user would: Tab to it, then Enter.
    browser()->setFocus();
    browser()->moveCursor(QTextCursor::Start);
    // Tab moves to the next link and selects its text, which is how the wanted link is recognised.
    // The limit of 40 ends the loop if the page has no such link, and the page check below then
    // fails.
    for (int tabs = 0; tabs < 40 && browser()->textCursor().selectedText() != QStringLiteral("Stereo To Mono"); ++tabs) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(browser(), &tab);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(browser(), &enter);
    // The link was followed inside the browser without showPage, so this and the tree check at the
    // end depend on the browser's own signal.
    EXPECT_EQ(helpWindow()->currentPage(), QStringLiteral("stereo_mono.html"));
    // The button starts disabled, so this shows that the browser reported a page to go back to.
    ASSERT_TRUE(back->isEnabled());
    back->click();
    EXPECT_EQ(helpWindow()->currentPage(), QStringLiteral("data_format.html"));
    ASSERT_TRUE(forward->isEnabled());
    forward->click();
    EXPECT_EQ(helpWindow()->currentPage(), QStringLiteral("stereo_mono.html"));
    // The contents tree follows the page shown.
    auto *tree = helpWindow()->findChild<QTreeWidget *>(QStringLiteral("helpContents"));
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->data(0, Qt::UserRole).toString(), QStringLiteral("stereo_mono.html"));
}

TEST(HelpWindow, SearchAndIndexLeadToTheirPages) {
    ASSERT_TRUE(showHelp(beside("orvel.hlp"), 0));
    helpWindow()->search(QStringLiteral("noise gate"));
    auto *results = helpWindow()->findChild<QListWidget *>(QStringLiteral("helpSearchResults"));
    ASSERT_GT(results->count(), 0);
    // The search shows its first result without a click.
    EXPECT_EQ(helpWindow()->currentPage(), results->item(0)->data(Qt::UserRole).toString());
    // followPage leaves the found words selected. An exact match here means the phrase itself was
    // found, not the hyphenated form or the first word alone.
    EXPECT_TRUE(browser()->textCursor().selectedText().compare(QLatin1String("noise gate"), Qt::CaseInsensitive) == 0)
        << "the words are shown on the page";

    auto *filter = helpWindow()->findChild<QLineEdit *>(QStringLiteral("helpIndexFilter"));
    auto *index = helpWindow()->findChild<QListWidget *>(QStringLiteral("helpIndex"));
    // Setting the text refills the index at once through textChanged, so the rows can be read on
    // the next line.
    filter->setText(QStringLiteral("adpcm"));
    ASSERT_GT(index->count(), 0);
    for (int i = 0; i < index->count(); ++i)
        EXPECT_TRUE(index->item(i)->text().startsWith(QLatin1String("ADPCM"), Qt::CaseInsensitive));
    // Sent by hand in place of a key or double click; the handler reads the page from the row.
    emit index->itemActivated(index->item(0));
    EXPECT_EQ(helpWindow()->currentPage(), index->item(0)->data(Qt::UserRole).toString());
}

TEST(HelpWindow, HelpFromAModalDialogIsUsableAndOutlivesIt) {
    // Made on the heap so that the test can delete it and then look at what is left of the help
    // window.
    auto *dialog = new QDialog;
    auto *help = new QPushButton(QStringLiteral("&Help"), dialog);
    connectHelpButton(help, beside("EFFECTS.HLP"), 111);
    bool reachable = false;
    // A zero timer fires inside the loop that exec() runs, when the dialog is already modal.
    QTimer::singleShot(0, dialog, [&] {
        help->click();
        // Not blocked by the modal dialog: its own window.
        reachable = !QApplication::activeModalWidget() || helpWindow()->window()->parentWidget() == dialog;
        // Hides the dialog, which is the moment the help window is let go, and ends exec().
        dialog->reject();
    });
    dialog->exec();
    EXPECT_TRUE(reachable);
    // Had the help window still been a child, it would be deleted here and helpWindow() would be
    // null.
    delete dialog;
    ASSERT_NE(helpWindow(), nullptr) << "the help stays when the dialog goes";
    EXPECT_EQ(helpWindow()->parentWidget(), nullptr);
    // Going back to a window of its own keeps the page that was open.
    EXPECT_EQ(helpWindow()->currentPage(), QStringLiteral("fxx_noise_gate.html"));
}

// The two cases are a help file with no folder of its own and a known file with a number that has
// no topic. Either message contains the help file's name, which is what gets checked.
TEST(HelpWindow, AMissingHelpFolderOrTopicIsSaid) {
    const struct {
        QString file;
        int context;
    } cases[] = {{QStringLiteral("/nonexistent/NOSUCH.HLP"), 0}, {beside("orvel.hlp"), 9999}};
    for (const auto &c : cases) {
        QString said;
        // Queued before showHelp because the message box blocks until it is closed; the timer runs
        // in the box's own loop.
        QTimer::singleShot(0, [&] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                // This is the object name Qt gives the label that holds a message box's text.
                said = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
                // Without this showHelp would not return.
                box->close();
            }
        });
        EXPECT_FALSE(showHelp(c.file, c.context));
        EXPECT_TRUE(said.contains(QFileInfo(c.file).fileName())) << said.toStdString();
    }
}

} // namespace
