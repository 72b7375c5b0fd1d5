/*
 * Lets the user choose the folder for temporary files and the undo limit, then stores both. The
 * dialog embeds Qt's file chooser above its own fields and changes nothing until it is accepted;
 * then the chooser's folder and the typed size go through one apply step. That step updates the
 * shared editor settings, writes them out and passes the undo size to the open documents. The
 * folder in use is read here but not changed: the choice goes into a separate setting.
 */
#include "temp_storage_dialog.h"

#include "editor/core/document_window.h"
#include "editor/core/editor_state.h"
#include "editor/core/help_topic.h"
#include "numfmt/numfmt.h"
#include "orvellib.h"
#include "editor/settings/settings.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace orvel::editor {

namespace {

constexpr int kUndoSizeField = 1550;
constexpr int kFreeSpaceField = 1601;
constexpr int kTempStorageHelp = 108;

// Strips every trailing slash but keeps a lone "/", so "/var/tmp//" becomes "/var/tmp" and the
// root stays valid.
QString withoutSlash(QString dir) {
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

} // namespace

QString freeSpaceText(const QString &directory) {
    QStorageInfo info(directory);
    // An invalid volume shows 0 kb, and the division rounds down, so 2047 bytes show as 1 kb.
    qint64 kb = info.isValid() ? info.bytesAvailable() / 1024 : 0;
    return QStringLiteral("%1 kb").arg(static_cast<qulonglong>(kb));
}

void applyTemporaryStorage(const QString &directory, const QString &undoSizeText) {
    EditorState &ed = editor();
    Settings &s = ed.settings;
    int32_t kb;
    // Text that does not parse, or a negative number, keeps the previous limit, which is still
    // written below. The cap keeps the byte count under 2^32: 4194303 * 1024 is 4294966272, and
    // one kilobyte more would reach 2^32.
    if (numfmt::parseLong(undoSizeText.toStdString(), kb) && kb >= 0)
        s.maxUndoKb = static_cast<uint32_t>(std::min<int64_t>(kb, 4194303));

    QString previous = withoutSlash(QString::fromStdString(s.tmpDir));
    QString chosen = withoutSlash(directory);
    // Compares with the folder in use, not the stored choice, so confirming a still pending folder
    // shows the message again.
    if (chosen.compare(previous, Qt::CaseInsensitive) != 0)
        showCatalogueMessage(5017, ORVEL_MB_ICONINFORMATION);
    s.tmpDirSetting = chosen.toStdString();
    writeSetting("TmpDir", s.tmpDirSetting);
    writeIntSetting("MaxUndo", static_cast<long>(s.maxUndoKb));
    // The setting counts kilobytes but documents take bytes: 512 becomes 524288.
    for (DocumentWindow *w : documentWindows())
        w->document()->undoBufferSize = s.maxUndoKb * 1024u;
}

void runTemporaryStorageDialog(QWidget *owner) {
    const Settings &s = editor().settings;
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("1546"));
    dialog.setWindowTitle(QStringLiteral("Temporary Storage"));
    auto *layout = new QVBoxLayout(&dialog);

    // The standard directory chooser, without its file name, file list and file type parts.
    auto *chooser = new QFileDialog(&dialog, QString(), QString::fromStdString(s.tmpDir));
    // A QFileDialog is a window by default even with a parent; this flag lets the layout hold it
    // as a plain child.
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    // These are object names inside Qt's own widget dialog, hence the non-native option above; a
    // name that is not found is skipped.
    for (const char *name : {"fileNameEdit", "fileNameLabel", "fileTypeCombo", "fileTypeLabel", "buttonBox"})
        if (QWidget *w = chooser->findChild<QWidget *>(QString::fromLatin1(name)))
            w->hide();
    layout->addWidget(chooser);
    // The chooser is a dialog of its own: Escape (or Enter) would close it alone and leave the
    // outer dialog empty. Its answer is the outer dialog's.
    QObject::connect(chooser, &QDialog::rejected, &dialog, &QDialog::reject);
    QObject::connect(chooser, &QDialog::accepted, &dialog, &QDialog::accept);

    auto *form = new QFormLayout;
    auto *undoSize = new QLineEdit(QString::number(s.maxUndoKb), &dialog);
    undoSize->setObjectName(QString::number(kUndoSizeField));
    form->addRow(QStringLiteral("&Undo Buffer Size (kb)"), undoSize);
    // The space of the folder the dialog opens in at once, then of each folder the user enters
    // (the chooser announces only the folders entered after it opened).
    auto *freeSpace = new QLabel(freeSpaceText(chooser->directory().absolutePath()), &dialog);
    freeSpace->setObjectName(QString::number(kFreeSpaceField));
    form->addRow(QStringLiteral("Free Space in directory:"), freeSpace);
    layout->addLayout(form);
    QObject::connect(chooser, &QFileDialog::directoryEntered, freeSpace,
                     [freeSpace](const QString &dir) { freeSpace->setText(freeSpaceText(dir)); });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connectHelpTopic(buttons->button(QDialogButtonBox::Help), kTempStorageHelp);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted)
        return;
    // The chooser reports the folder it is showing, so one merely highlighted in its list does not
    // count.
    applyTemporaryStorage(chooser->directory().absolutePath(), undoSize->text());
}

} // namespace orvel::editor
