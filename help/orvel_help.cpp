/*
 * Opens help for a file and context number in one window shared by the process, and answers F1 for
 * windows that were given a topic. A topic is stored as a property on the window; an
 * application-wide event filter finds it by walking up from the widget that got the key and calls
 * showHelp, as a connected button does. showHelp finds the folder, loads it if it differs from the
 * window's, resolves the page and only then shows the window. While a modal dialog is up, the help
 * window is made its child and is released when the dialog hides.
 */
#include "help/orvel_help.h"

#include "help/help_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>

namespace orvel::help {

namespace {

// The value is "helpFile|context", written by setHelpTopic and taken apart in F1Filter.
constexpr const char *kTopicProperty = "orvelHelpTopic";

// A QPointer becomes null if the window is deleted, for instance along with a parent, and showHelp
// then makes a new one.
QPointer<HelpWindow> g_window;

// F1 in a window with a topic: the topic's page instead of the program's own F1.
class F1Filter : public QObject {
public:
    // F1 first arrives as ShortcutOverride. Accepting that keeps a shortcut on F1 from taking the
    // key, which then comes as the KeyPress that opens the help.
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !watched->isWidgetType())
            return false;
        QWidget *w = static_cast<QWidget *>(watched);
        // The walk goes past window borders, so a dialog without a topic uses that of the window
        // it belongs to.
        for (; w; w = w->parentWidget()) {
            const QVariant topic = w->property(kTopicProperty);
            if (!topic.isValid())
                continue;
            e->accept();
            if (e->type() == QEvent::KeyPress) {
                const QString t = topic.toString();
                // Split at the last bar, so a bar in the path survives: "a|b.hlp|108" gives
                // "a|b.hlp" and 108.
                const int bar = t.lastIndexOf(QLatin1Char('|'));
                showHelp(t.left(bar), t.mid(bar + 1).toInt(), w->window());
            }
            return true;
        }
        return false;
    }
};

// Called from each entry point that needs F1. It installs one filter, and does nothing until an
// application object exists.
void watchF1() {
    static F1Filter *filter = nullptr;
    if (!filter && qApp) {
        filter = new F1Filter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

// A modal dialog blocks every window but its own: while one is up the help window becomes its
// child window, and returns to standing alone when the dialog goes.
class ModalOwner : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *e) override {
        // Released at the Hide, before the dialog can be deleted, because a parent deletes its
        // children. The parent check leaves the window alone if it has since moved to another
        // owner.
        if (e->type() == QEvent::Hide && g_window && g_window->parentWidget() == watched) {
            const QRect where = g_window->geometry();
            // Read before setParent, which hides the window; a help window the user had closed
            // stays closed.
            const bool shown = g_window->isVisible();
            g_window->setParent(nullptr, Qt::Window);
            g_window->setGeometry(where);
            if (shown)
                g_window->show();
            watched->removeEventFilter(this);
            // Deferred, since the object is still running its own event filter.
            deleteLater();
        }
        return false;
    }
};

void placeFor(QWidget *owner) {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal && owner && owner->window()->isModal())
        modal = owner->window();
    // Returning when the parent is already right also avoids a second ModalOwner on the same
    // dialog.
    if (!modal || g_window->parentWidget() == modal)
        return;
    const QRect where = g_window->geometry();
    g_window->setParent(modal, Qt::Window);
    if (!where.isEmpty())
        g_window->setGeometry(where);
    // Owned by the dialog, so it goes with it at the latest.
    modal->installEventFilter(new ModalOwner(modal));
}

void say(QWidget *owner, const QString &text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Help"), text, QMessageBox::Ok, owner);
    box.exec();
}

} // namespace

bool showHelp(const QString &helpFile, int context, QWidget *owner) {
    watchF1();
    const QString folder = findHelpFolder(helpFile);
    if (folder.isEmpty()) {
        say(owner, QStringLiteral("Cannot find the help file %1.").arg(helpFile));
        return false;
    }
    if (!g_window)
        g_window = new HelpWindow;
    // A new window has an empty folder, so it loads here.
    if (g_window->library().folder() != folder && !g_window->setFolder(folder)) {
        say(owner, QStringLiteral("Cannot find the help file %1.").arg(helpFile));
        return false;
    }
    // Resolved before the window is moved or shown, so an unknown topic leaves it as it was.
    const QString page = g_window->library().pageFor(helpFile, context);
    if (page.isEmpty()) {
        say(owner, QStringLiteral("The help has no topic %1 for %2.").arg(context).arg(helpFile));
        return false;
    }
    // Must come before show(), because changing the parent hides the window.
    placeFor(owner);
    // Shown first: a tree shown for the first time picks its own current item.
    g_window->show();
    g_window->showPage(page);
    g_window->raise();
    g_window->activateWindow();
    return true;
}

void setHelpTopic(QWidget *window, const QString &helpFile, int context) {
    watchF1();
    window->setProperty(kTopicProperty, QStringLiteral("%1|%2").arg(helpFile).arg(context));
}

void connectHelpButton(QAbstractButton *button, const QString &helpFile, int context) {
    // The button must already sit in its dialog, as window() is taken now for F1. With two buttons
    // in one dialog the later call sets the F1 topic, while each button still opens its own.
    setHelpTopic(button->window(), helpFile, context);
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button, helpFile, context] { showHelp(helpFile, context, button->window()); });
}

HelpWindow *helpWindow() { return g_window; }

} // namespace orvel::help
