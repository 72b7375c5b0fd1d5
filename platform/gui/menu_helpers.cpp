#include "menu_helpers.h"

#include <QMenuBar>

namespace orvel {

namespace {

QList<QAction *> actionsOf(const QWidget *w) { return w ? w->actions() : QList<QAction *>{}; }

QAction *findIn(const QWidget *menu, int commandId) {
    for (QAction *a : actionsOf(menu)) {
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

int enableMenuItem(const QWidget *menuOrBar, int commandId, bool enabled) {
    QAction *a = findMenuItem(menuOrBar, commandId);
    if (!a)
        return -1;
    const int previous = a->isEnabled() ? 1 : 0;
    a->setEnabled(enabled);
    return previous;
}

int checkMenuItem(const QWidget *menuOrBar, int commandId, bool checked) {
    QAction *a = findMenuItem(menuOrBar, commandId);
    if (!a)
        return -1;
    const int previous = a->isChecked() ? 1 : 0;
    a->setCheckable(true);
    a->setChecked(checked);
    return previous;
}

} // namespace orvel
