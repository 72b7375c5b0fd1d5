/*
 * Turns a help context number into a local HTML address and hands it to the desktop's viewer, or
 * shows a message when the file is not there.
 */
#include "help_topic.h"

#include "editor/core/editor_state.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace orvel::editor {

void openHelpTopic(QWidget *owner, int context) {
    QString path = editor().helpPath;
    if (path.endsWith(QLatin1String(".hlp"), Qt::CaseInsensitive))
        path = path.left(path.size() - 4) + QStringLiteral(".html");
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        showMessageText(QStringLiteral("The help file %1 is missing.").arg(path.isEmpty() ? QStringLiteral("orvel.html") : path), 64);
        return;
    }
    QUrl url = QUrl::fromLocalFile(path);
    // Context 111 becomes the fragment context-111, the anchor the page has to carry.
    url.setFragment(QStringLiteral("context-%1").arg(context));
    QDesktopServices::openUrl(url);
    (void)owner;
}

} // namespace orvel::editor
