// Finding a command number by the texts of the menu items that lead to it, so that the toolbox's
// buttons follow whatever numbers the host gave the modules' items at start.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;

namespace orvel::tb {

// Menu texts are compared on this many characters.
inline constexpr int kMenuPathCompare = 19;

// A menu text as a path compares it: "&" marks removed ("&&" is a literal "&"), accelerator text
// after a tab dropped, cut to kMenuPathCompare characters.
QString menuPathText(const QString &text);

// The command number of the item at names[0] > ... > names[last] in the menu bar: a top-level
// pop-up, its submenus, then a command item, each found by its menuPathText equal to the name
// (plain text, cut the same way). 0 when any step is missing or the path is empty.
uint16_t resolveMenuPath(const QWidget *menuBar, const QStringList &names);

} // namespace orvel::tb
