/*
 * Asks for the name, type and data format under which a document is to be saved, and returns the
 * answer in a SaveTarget without writing the file. The rows of types and their conversions are
 * read once from the conversion library, and small lookups translate between a type and its
 * 1-based row index. In the dialog, the selected row drives the format list, the extension of the
 * proposed name and the Details button. The name is completed just before the chooser accepts it,
 * and the target is filled only after that.
 */
#include "save_dialog.h"

#include "details_dialog.h"
#include "editor/core/document_window.h"
#include "editor/core/editor_state.h"
#include "editor/settings/settings.h"
#include "editor/core/help_topic.h"
#include "save_file.h"
#include "smpconv.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace orvel::editor {

namespace {

// A 1-based row index, like the other indexes here; it stands in for a type that has no row.
constexpr int kDefaultIndex = 8;
constexpr int kFileDialogHelpButton = 1038;
constexpr int kSaveAsHelp = 107;

// The chooser, with the name completed before it accepts.
class SaveChooser : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    // Runs ahead of QFileDialog::accept(), which asks about overwriting an existing file. The name
    // must be complete by then, or the question would concern a different file.
    std::function<void()> beforeAccept;

    void accept() override {
        if (beforeAccept)
            beforeAccept();
        QFileDialog::accept();
    }
};

void colourLikeDialogs(QWidget *w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The chooser's pattern list: blanks between patterns, and "*.*" also for names without a dot.
QString chooserFilter(const SaveTypeRow &row) {
    QString patterns = row.patterns;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (patterns == QLatin1String("*.*"))
        patterns = QStringLiteral("*");
    return QStringLiteral("%1 (%2)").arg(row.description, patterns);
}

} // namespace

const std::vector<SaveTypeRow> &saveTypeRows() {
    static const std::vector<SaveTypeRow> rows = [] {
        std::vector<SaveTypeRow> list;
        uint16_t types[SMP_TYPE_COUNT];
        const int16_t n = QSGETTYPELIST(SMP_LIST_SAVE_AS, types, SMP_TYPE_COUNT);
        // Bounded by the array as well as by the returned count; a negative count leaves the list
        // empty.
        for (int16_t i = 0; i < n && i < SMP_TYPE_COUNT; ++i) {
            SMPTYPEINFO info{};
            if (QSGETSAMPLETYPEINFO(types[i], &info) != 0 || !info.saveText)
                continue;
            SaveTypeRow row;
            row.description = QString::fromLatin1(info.saveText);
            // Patterns and extension may be null in the table and then become empty strings; only
            // the save text is required for a row.
            row.patterns = QString::fromLatin1(info.savePatterns ? info.savePatterns : "");
            row.extension = QString::fromLatin1(info.extension ? info.extension : "");
            row.fileType = info.wFileType;
            // Bit c of the mask offers conversion c, and bit 0 is not read. A mask of 0x0A has
            // bits 1 and 3 set and gives the list 1, 3; the lowest one is the fallback when the
            // wanted one is not offered.
            for (int c = 1; c < SMP_SAVE_CONVERSION_COUNT; ++c)
                if (info.wSaveConversions & (1u << c))
                    row.conversions.append(c);
            list.push_back(row);
        }
        return list;
    }();
    return rows;
}

// The sign is tested before the cast, which would otherwise turn -1 into type 65535.
bool typeHasWriter(int fileType) {
    SMPTYPEINFO info{};
    return fileType >= 0 && QSGETSAMPLETYPEINFO(static_cast<uint16_t>(fileType), &info) == 0 &&
           (info.wFlags & SMPTYPE_HAS_WRITER);
}

int saveTypeIndexOf(int fileType) {
    const auto &rows = saveTypeRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].fileType == fileType)
            return static_cast<int>(i) + 1;
    return kDefaultIndex;
}

// Takes the 1-based index back to a type; an index outside the rows gives WAVE.
int fileTypeOfSaveIndex(int index) {
    const auto &rows = saveTypeRows();
    if (index >= 1 && index <= static_cast<int>(rows.size()))
        return rows[static_cast<size_t>(index) - 1].fileType;
    return SMP_TYPE_WAVE;
}

// Keeps the wanted conversion if the type offers it, and also if the type lists none or has no
// row. Otherwise the first offered one is taken: with 1 and 3 offered, 3 stays 3 and 2 becomes 1.
int offeredConversion(int fileType, int wanted) {
    for (const SaveTypeRow &row : saveTypeRows())
        if (row.fileType == fileType)
            return row.conversions.contains(wanted) || row.conversions.isEmpty() ? wanted : row.conversions.first();
    return wanted;
}

// Cuts at the first dot, so "take.one.wav" with ".aif" gives "take.aif". The extension is appended
// as it is and must bring its own dot.
QString replaceExtension(const QString &name, const QString &extension) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.left(dot)) + extension;
}

bool runSaveAsDialog(QWidget *owner, DocumentWindow *window, SaveTarget &target) {
    SampleDocument *doc = window->document();
    const auto &rows = saveTypeRows();
    // Everything below indexes the rows, so an empty table ends here like a Cancel.
    if (rows.empty())
        return false;

    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("1545"));
    dialog.setWindowTitle(QStringLiteral("File Save As"));
    auto *layout = new QVBoxLayout(&dialog);

    const QString ownFile = QFile::decodeName(doc->sourceFileRef.pathName);
    const Settings &s = editor().settings;
    // The document's own folder is preferred, then the last one used; a folder that no longer
    // exists is replaced by the current directory.
    QString folder = ownFile.isEmpty() ? QString::fromStdString(s.lastDir) : QFileInfo(ownFile).absolutePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::currentPath();
    auto *chooser = new SaveChooser(&dialog, QString(), folder);
    chooser->setObjectName(QStringLiteral("filechooser"));
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setFileMode(QFileDialog::AnyFile);
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    // Built in row order: the position of a filter text is the position of its row, which the
    // filterSelected handler relies on.
    QStringList filters;
    for (const SaveTypeRow &row : rows)
        filters.append(chooserFilter(row));
    chooser->setNameFilters(filters);
    layout->addWidget(chooser, 1);
    if (auto *typeBox = chooser->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
        typeBox->setObjectName(QStringLiteral("1136"));
    QLineEdit *nameEdit = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));

    // The data-format list and the Details button below the chooser.
    auto *panel = new QGroupBox(&dialog);
    colourLikeDialogs(panel);
    auto *row = new QHBoxLayout(panel);
    auto *formatLabel = new QLabel(QStringLiteral("Data For&mat"), panel);
    formatLabel->setObjectName(QStringLiteral("331"));
    auto *formats = new QComboBox(panel);
    formats->setObjectName(QStringLiteral("304"));
    formatLabel->setBuddy(formats);
    auto *details = new QPushButton(QStringLiteral("&Details..."), panel);
    details->setObjectName(QStringLiteral("1556"));
    row->addWidget(formatLabel);
    row->addWidget(formats, 1);
    row->addStretch(1);
    row->addWidget(details);
    auto *help = new QPushButton(QStringLiteral("&Help"), panel);
    help->setObjectName(QString::number(kFileDialogHelpButton));
    row->addWidget(help);
    connectHelpTopic(help, kSaveAsHelp);
    layout->addWidget(panel);

    // The lambdas below share index and conversion by reference; index is 1-based and must change
    // before anything calls currentRow(). The shape is the conversion matching the document's own
    // bits and channels, preselected where the row offers it.
    int index = saveTypeIndexOf(doc->fileType);
    int conversion = Conv8BitMono;
    const int shape = QSSAVECONVERSIONOF(doc->bitsPerSample, doc->channels);
    auto currentRow = [&]() -> const SaveTypeRow & { return rows[static_cast<size_t>(index) - 1]; };
    auto fillFormats = [&] {
        const SaveTypeRow &r = currentRow();
        // Clearing and refilling move the current item and would run the change handler on
        // half-built lists. Signals are therefore held back and conversion is set directly
        // afterwards; an empty list gives ConvNone, with which the dialog returns false.
        formats->blockSignals(true);
        formats->clear();
        for (int c : r.conversions)
            formats->addItem(QString::fromLatin1(conversionName(c)), c);
        const qsizetype at = r.conversions.indexOf(shape);
        formats->setCurrentIndex(at < 0 ? 0 : static_cast<int>(at));
        formats->blockSignals(false);
        conversion = formats->currentData().isValid() ? formats->currentData().toInt() : ConvNone;
        details->setEnabled(r.fileType == SMP_TYPE_WAVE);
    };
    auto extension = [&] { return currentRow().extension; };
    auto setName = [&](const QString &name) {
        if (nameEdit)
            nameEdit->setText(name);
        else
            chooser->selectFile(name);
    };
    auto nameNow = [&] { return nameEdit ? nameEdit->text() : QString(); };

    chooser->selectNameFilter(filters.at(index - 1));
    // The handler for a changed filter is not connected yet, so the first fill is done by hand.
    fillFormats();
    // A document without a file proposes the first 13 characters of its window title.
    QString proposed = ownFile.isEmpty() ? window->windowTitle().left(13) : QFileInfo(ownFile).fileName();
    setName(replaceExtension(proposed, extension()));

    QObject::connect(chooser, &QFileDialog::filterSelected, &dialog, [&](const QString &filter) {
        const qsizetype at = filters.indexOf(filter);
        if (at < 0)
            return;
        // The index goes first, because both the format list and the extension are read from the
        // row it names.
        index = static_cast<int>(at) + 1;
        fillFormats();
        setName(replaceExtension(nameNow(), extension()));
    });
    QObject::connect(formats, &QComboBox::currentIndexChanged, &dialog, [&](int) {
        conversion = formats->currentData().toInt();
    });
    QObject::connect(details, &QPushButton::clicked, &dialog, [&] { runDetailsDialog(&dialog, doc); });
    chooser->beforeAccept = [&] {
        const QString name = nameNow();
        // Only a name without any dot gets the row's extension; one typed with a dot is left as
        // the user wrote it.
        if (!name.isEmpty() && !name.contains(QLatin1Char('.')))
            setName(name + extension());
    };
    QObject::connect(chooser, &QFileDialog::finished, &dialog, [&](int result) { dialog.done(result); });

    if (dialog.exec() != QDialog::Accepted || chooser->selectedFiles().isEmpty() || conversion == ConvNone)
        return false;
    // The target is written only here, so it is untouched whenever false is returned.
    target.path = chooser->selectedFiles().first();
    target.fileType = currentRow().fileType;
    target.conversion = conversion;
    return true;
}

} // namespace orvel::editor
