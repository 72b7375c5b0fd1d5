// Menus as the system addresses them: items by command id (kept as the QAction's data) and
// pop-ups by their text without the "&" mnemonic marks.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include "orvel_export.h"

namespace orvel {

// "&File" -> "File", "Save &As...\tF12" -> "Save As...", "A && B" -> "A & B".
ORVEL_EXPORT QString menuTextWithoutMnemonic(const QString &text);

// Adds an item that carries its command id.
ORVEL_EXPORT QAction *addMenuCommand(QMenu *menu, const QString &text, int commandId);

// The item with the command id anywhere in the menu bar or menu and its pop-ups; null if none.
ORVEL_EXPORT QAction *findMenuItem(const QWidget *menuOrBar, int commandId);
// The item (command or pop-up) whose text without "&" and accelerator text matches, ignoring
// case, searched through nested pop-ups; null if none.
ORVEL_EXPORT QAction *findMenuItemByText(const QWidget *menuOrBar, const QString &text);
// The pop-up whose text without "&" (and case) matches, searched through nested pop-ups too.
ORVEL_EXPORT QMenu *findPopupMenu(const QWidget *menuOrBar, const QString &text);

// These return the item's previous state (1 enabled / checked, 0 not), or -1 when there is no
// item with the id. Graying and disabling are the same thing here.
ORVEL_EXPORT int enableMenuItem(const QWidget *menuOrBar, int commandId, bool enabled);
inline int grayMenuItem(const QWidget *menuOrBar, int commandId) { return enableMenuItem(menuOrBar, commandId, false); }
ORVEL_EXPORT int checkMenuItem(const QWidget *menuOrBar, int commandId, bool checked);

} // namespace orvel
