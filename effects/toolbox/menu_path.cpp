/*
 * Reduces menu texts to a plain form and follows a list of them down a Qt menu tree, one name per
 * level, to the command number stored in the last item's data.
 */
#include "menu_path.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace orvel::tb {

QString menuPathText(const QString &text) {
    QString out;
    for (qsizetype i = 0; i < text.size() && text[i] != QLatin1Char('\t'); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                ++i; // "&&" shows one "&"
            else
                continue;
        }
        out += text[i];
    }
    return out.left(kMenuPathCompare);
}

uint16_t resolveMenuPath(const QWidget *menuBar, const QStringList &names) {
    const QWidget *menu = menuBar;
    for (qsizetype level = 0; menu && level < names.size(); ++level) {
        const bool last = level + 1 == names.size();
        const QString wanted = names[level].left(kMenuPathCompare); // a path holds plain texts
        const QWidget *next = nullptr;
        for (const QAction *a : menu->actions()) {
            // An item with a submenu counts only before the last name, and one without only at the
            // last, so a pop-up never stands in for a command.
            if (a->isSeparator() || (a->menu() != nullptr) == last || menuPathText(a->text()) != wanted)
                continue;
            if (last) {
                bool ok = false;
                const int id = a->data().toInt(&ok);
                // A number outside 1..65535 gives 0, like a missing path.
                return ok && id > 0 && id <= 0xFFFF ? static_cast<uint16_t>(id) : 0;
            }
            next = a->menu();
            break;
        }
        menu = next;
    }
    return 0;
}

} // namespace orvel::tb
