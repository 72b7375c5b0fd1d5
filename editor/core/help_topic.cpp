/*
 * Resolves the help file and passes it with a context number to the shared help window, either at
 * once or through a button wired to it.
 */
#include "help_topic.h"

#include "editor/core/editor_state.h"
#include "help/orvel_help.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QPushButton>

namespace orvel::editor {

namespace {

// The help file as the start names it, else beside the program.
QString helpFile() {
    const QString &path = editor().helpPath;
    return path.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvel.hlp")) : path;
}

} // namespace

void openHelpTopic(QWidget *owner, int context) { help::showHelp(helpFile(), context, owner); }

void connectHelpTopic(QAbstractButton *button, int context) { help::connectHelpButton(button, helpFile(), context); }

QPushButton *addHelpButton(QDialogButtonBox *buttons, int context) {
    QPushButton *help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("413"));
    // QDialog makes push buttons auto-default, so without this Enter could press Help while it has
    // the focus.
    help->setAutoDefault(false);
    connectHelpTopic(help, context);
    return help;
}

} // namespace orvel::editor
