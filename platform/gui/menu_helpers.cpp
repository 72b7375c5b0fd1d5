/*
 * Finds menu items by command id or by visible text and changes their enabled or checked state.
 * Both searches walk the actions depth first through nested pop-ups, and the first match in menu
 * order wins. State changes go through the id search and report the state from before the change.
 * Nothing is cached, so a call sees the menu as it stands.
 */
#include "menu_helpers.h"

#include <QMenuBar>

namespace orvel {

namespace {

// A null menu gives an empty list, so a search on it ends as not found.
QList<QAction *> actionsOf(const QWidget *w) { return w ? w->actions() : QList<QAction *>{}; }

QAction *findIn(const QWidget *menu, int commandId) {
    for (QAction *a : actionsOf(menu)) {
        // An action that opens a pop-up is searched, not matched, so its own data is not compared.
        // The isValid test below keeps items without data from matching id 0, since an empty
        // QVariant converts to 0.
        if (QMenu *sub = a->menu()) {
            if (QAction *found = findIn(sub, commandId))
                return found;
        } else if (!a->isSeparator() && a->data().isValid() && a->data().toInt() == commandId) {
            return a;
        }
    }
    return nullptr;
}

} // namespace

QString menuTextWithoutMnemonic(const QString &text) {
    QString out;
    const qsizetype tab = text.indexOf('\t');
    const qsizetype end = tab < 0 ? text.size() : tab;
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] != '&') {
            out += text[i];
        } else if (i + 1 < end && text[i + 1] == '&') {
            // The pair's second & is skipped so that it is not read as a mark of its own:
            // "&&&File" gives "&File".
            out += '&';
            ++i;
        }
    }
    return out;
}

QAction *addMenuCommand(QMenu *menu, const QString &text, int commandId) {
    QAction *a = menu->addAction(text);
    a->setData(commandId);
    return a;
}

QAction *findMenuItem(const QWidget *menuOrBar, int commandId) { return findIn(menuOrBar, commandId); }

namespace {

// The caller may give the text with or without its "&" marks.
bool textMatches(const QAction *a, const QString &text, const QString &stripped) {
    const QString itemText = menuTextWithoutMnemonic(a->text());
    // The unstripped text is needed too: stripping "Recent & Old" drops its &, so only the text as
    // given matches an item labelled "Recent && Old".
    return itemText.compare(text, Qt::CaseInsensitive) == 0 || itemText.compare(stripped, Qt::CaseInsensitive) == 0;
}

QAction *findByText(const QWidget *menu, const QString &text, const QString &stripped, bool popupsOnly) {
    for (QAction *a : actionsOf(menu)) {
        if (a->isSeparator() || (popupsOnly && !a->menu()))
            continue;
        if (textMatches(a, text, stripped))
            return a;
        if (QMenu *sub = a->menu())
            if (QAction *nested = findByText(sub, text, stripped, popupsOnly))
                return nested;
    }
    return nullptr;
}

} // namespace

QAction *findMenuItemByText(const QWidget *menuOrBar, const QString &text) {
    return findByText(menuOrBar, text, menuTextWithoutMnemonic(text), false);
}

QMenu *findPopupMenu(const QWidget *menuOrBar, const QString &text) {
    QAction *a = findByText(menuOrBar, text, menuTextWithoutMnemonic(text), true);
    return a ? a->menu() : nullptr;
}

namespace {

// Applies change to the item with the id; returns its previous state from isSet, or -1.
template <typename Change>
int changeItem(const QWidget *menuOrBar, int commandId, bool (QAction::*isSet)() const, Change change) {
    QAction *a = findMenuItem(menuOrBar, commandId);
    if (!a)
        return -1;
    const int previous = (a->*isSet)() ? 1 : 0;
    change(a);
    return previous;
}

} // namespace

int enableMenuItem(const QWidget *menuOrBar, int commandId, bool enabled) {
    return changeItem(menuOrBar, commandId, &QAction::isEnabled, [enabled](QAction *a) { a->setEnabled(enabled); });
}

int checkMenuItem(const QWidget *menuOrBar, int commandId, bool checked) {
    return changeItem(menuOrBar, commandId, &QAction::isChecked, [checked](QAction *a) {
        // QAction ignores setChecked while it is not checkable, so this has to come first.
        a->setCheckable(true);
        a->setChecked(checked);
    });
}

} // namespace orvel
