/*
 * Lets the user pick a sound file and settles the type and data format it is to be read as. The
 * filter list is built once from the conversion library's tables and addressed by a 1-based index,
 * which two helpers translate from and to file types. The open dialog embeds a QFileDialog;
 * selections and typed names pass through one lambda that probes the file and fills the
 * information panel. After OK the file is probed again, and a detected type outranks the chosen
 * filter. The information dialog probes its path itself, and the raw type dialog edits a
 * RawFileChoice that changes only once OK brings a valid rate.
 */
#include "open_dialog.h"

#include "editor/core/editor_state.h"
#include "editor/core/help_topic.h"
#include "loader.h"
#include "numfmt/numfmt.h"
#include "orvellib.h"
#include "editor/settings/settings.h"
#include "smpconv.h"
#include "platform/gui/window_message.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace orvel::editor {

namespace {

constexpr int kPanelFirst = 1100; // the seven lines of the information panel
constexpr int kFileDialogHelpButton = 1038;
constexpr int kFileOpenHelp = 106, kRawFileTypeHelp = 105;

// A name filter the file chooser understands: its patterns separated by blanks; "*.*" means every
// file, as it does in the system's own lists, also those without a dot.
QString nameFilter(const OpenFilter &f) {
    // The library separates patterns with semicolons, the name filter with blanks: "*.abc;*.abd"
    // with the description "Name" becomes "Name (*.abc *.abd)".
    QString patterns = QString::fromLatin1(f.patterns).replace(QLatin1Char(';'), QLatin1Char(' '));
    if (patterns == QLatin1String("*.*"))
        patterns = QStringLiteral("*");
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(f.description), patterns);
}

// The format must take exactly one long long; 32 bytes hold a 64-bit number with its sign. A width
// such as "%5lld" pads with blanks before the thousands are grouped.
QString grouped(long long value, const char *format = "%lld") {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    std::string s = text;
    numfmt::groupThousands(s);
    return QString::fromStdString(s);
}

QString seconds(double value) { return QString::fromStdString(numfmt::formatPicture(value, "####.###")); }

// Type names stand in the catalogue at 100 plus the type, so type 14 reads text 114. A type
// without a text still gets a visible word.
QString typeName(int type) {
    QString name = conversionText(100 + type);
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

void colourLikeDialogs(QWidget *w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    // The style's grey for disabled text is nearly this light grey: disabled labels are drawn in
    // the darker grey of dialogs of this colour, so that they stay readable.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(128, 128, 128));
    w->setPalette(p);
    // Child widgets do not paint their Window colour by themselves; without this the grey set
    // above would not show on the group box.
    w->setAutoFillBackground(true);
}

} // namespace

// The list is filled on the first call and then kept, so the returned reference stays valid.
// Entries hold the library's own text pointers, not copies.
const std::vector<OpenFilter> &openFilters() {
    // The conversion library's type table is the one list of types.
    static const std::vector<OpenFilter> filters = [] {
        std::vector<OpenFilter> list;
        // One place more than there are types, since the list can also carry the SMP_TYPE_DETECT
        // entry. The count is capped to the array, whatever the call returns.
        uint16_t types[SMP_TYPE_COUNT + 1];
        const int n = std::min<int>(QSGETTYPELIST(SMP_LIST_OPEN, types, SMP_TYPE_COUNT + 1), SMP_TYPE_COUNT + 1);
        for (int i = 0; i < n; ++i) {
            SMPTYPEINFO info{};
            // A type without an open text is left out, so filter indexes count the entries kept
            // here, not those of the library's list. Detection is stored as -1, which the other
            // functions test as "less than zero".
            if (QSGETSAMPLETYPEINFO(types[i], &info) == SMPCONV_OK && info.openText)
                list.push_back({info.openText, info.openPatterns, types[i] == SMP_TYPE_DETECT ? -1 : types[i]});
        }
        return list;
    }();
    return filters;
}

QStringList openNameFilters() {
    QStringList filters;
    for (const OpenFilter &f : openFilters())
        filters.append(nameFilter(f));
    return filters;
}

// Finds the type and remembers the WAVE entry in the same pass as the fallback. Positions are
// returned plus one: an entry at position 8 gives 9. The detecting entry is passed over, so it is
// never the result of a match.
int openFilterIndexOf(int fileType) {
    // A type without an entry (such as the editor's own) opens on the WAVE entry.
    const auto &filters = openFilters();
    int wave = 1;
    for (std::size_t i = 0; i < filters.size(); ++i) {
        if (filters[i].fileType < 0)
            continue;
        if (filters[i].fileType == fileType)
            return static_cast<int>(i) + 1;
        if (filters[i].fileType == SMP_TYPE_WAVE)
            wave = static_cast<int>(i) + 1;
    }
    return wave;
}

// The reverse of openFilterIndexOf, except that the detecting entry gives -1. Index 0, which
// results when a filter text is not found in the list, falls through to WAVE.
int fileTypeOfFilterIndex(int index) {
    const auto &filters = openFilters();
    if (index >= 1 && index <= static_cast<int>(filters.size()))
        return filters[static_cast<std::size_t>(index) - 1].fileType;
    return SMP_TYPE_WAVE;
}

// The list has seven strings on every return, so the panel can index it without a check. Result 1
// of the probe fills only the first line; other failures leave all seven blank.
QStringList sampleInfoLines(const QString &path) {
    QStringList lines(7);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return lines;
    SAMPLEFILEINFO info{};
    const int16_t r = QSGETSAMPLETYPE(QFile::encodeName(path).constData(), &info);
    if (r == 1) {
        lines[0] = QStringLiteral("Unsupported File Type");
        return lines;
    }
    if (r != 0)
        return lines;
    // A frame is one sample of every channel. 16-bit stereo gives 2 * 16 / 8 = 4 bytes, so 176400
    // data bytes are 44100 samples per channel and, at 44100 Hz, 1.0 second. Zero channels or bits
    // make the frame 0, and the tests below then avoid the division.
    const long long frameBytes = static_cast<long long>(info.wChannels) * info.wBitsPerSample / 8;
    const long long perChannel = frameBytes > 0 ? info.dwDataLength / frameBytes : 0;
    const double duration = frameBytes > 0 && info.dwSampleRate > 0
                                ? static_cast<double>(info.dwDataLength) / (static_cast<double>(info.dwSampleRate) * frameBytes)
                                : 0.0;
    lines[0] = typeName(info.wFileType);
    lines[1] = conversionText(200 + info.wDataFormat);
    lines[2] = QStringLiteral("%1 Bit %2").arg(info.wBitsPerSample).arg(info.wChannels == 2 ? "Stereo" : "Mono");
    lines[3] = grouped(info.dwSampleRate, "%5lld") + QStringLiteral(" Hz");
    lines[4] = grouped(perChannel) + QStringLiteral(" Samples");
    lines[5] = seconds(duration) + QStringLiteral(" Seconds");
    lines[6] = grouped(info.dwStoredLength) + QStringLiteral(" Stored Bytes");
    return lines;
}

bool runOpenDialog(QWidget *owner, OpenChoice &choice) {
    const Settings &s = editor().settings;
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("1536"));
    dialog.setWindowTitle(QStringLiteral("File Open"));
    auto *layout = new QHBoxLayout(&dialog);

    // The chooser starts in the folder kept in the settings, or in the current directory when none
    // has been stored.
    const QString start = s.lastDir.empty() ? QDir::currentPath() : QString::fromStdString(s.lastDir);
    auto *chooser = new QFileDialog(&dialog, QString(), start);
    chooser->setObjectName(QStringLiteral("filechooser"));
    // As a plain widget the chooser sits in the layout instead of opening a window of its own. It
    // also has to be Qt's own dialog, not the system's, because its child widgets are looked up by
    // name below.
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setOption(QFileDialog::ReadOnly);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = openNameFilters();
    chooser->setNameFilters(filters);
    chooser->selectNameFilter(filters.at(openFilterIndexOf(s.lastFileType) - 1));
    layout->addWidget(chooser, 1);
    // Size, type and date are read whole or not at all: they take the room their texts need and
    // the name the rest.
    if (auto *list = chooser->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        // The call without a section number sets all columns, so the exception for the name column
        // has to follow it.
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }

    // The information panel beside the chooser.
    auto *panel = new QGroupBox(QStringLiteral("File Information"), &dialog);
    colourLikeDialogs(panel);
    auto *panelLayout = new QVBoxLayout(panel);
    QList<QLabel *> lines;
    for (int i = 0; i < 7; ++i) {
        auto *line = new QLabel(panel);
        // The labels are named 1100 to 1106, in the order of the lines from sampleInfoLines().
        line->setObjectName(QString::number(kPanelFirst + i));
        line->setMinimumWidth(180);
        panelLayout->addWidget(line);
        lines.append(line);
    }
    auto *info = new QPushButton(QStringLiteral("&Info..."), panel);
    info->setObjectName(QStringLiteral("info"));
    info->setEnabled(false);
    panelLayout->addWidget(info);
    auto *help = new QPushButton(QStringLiteral("&Help"), panel);
    help->setObjectName(QString::number(kFileDialogHelpButton));
    panelLayout->addWidget(help);
    connectHelpTopic(help, kFileOpenHelp);
    panelLayout->addStretch(1);
    layout->addWidget(panel);

    // These two locals are the state shared by the handlers below, which capture them by
    // reference; they outlive the dialog's event loop. The flag lets the first call through even
    // if it brings no file and so equals the still empty selection.
    QString selected;
    bool shownOnce = false;
    auto show = [&](const QString &path) {
        // A folder, or a name typed only in part, counts as no file: the panel is cleared and the
        // Info button disabled.
        const QString file = QFileInfo(path).isFile() ? path : QString();
        // A click in the list also fills the name field: identify the file once.
        if (shownOnce && file == selected)
            return;
        shownOnce = true;
        selected = file;
        const QStringList text = sampleInfoLines(selected);
        for (int i = 0; i < 7; ++i)
            lines[i]->setText(text[i]);
        info->setEnabled(!selected.isEmpty());
    };
    QObject::connect(chooser, &QFileDialog::currentChanged, &dialog, show);
    // Entering a folder drops the previous selection, so the panel does not go on describing a
    // file from the folder just left.
    QObject::connect(chooser, &QFileDialog::directoryEntered, &dialog, [&](const QString &) { show(QString()); });
    // A typed name is identified as a chosen one is.
    if (auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        QObject::connect(name, &QLineEdit::textChanged, &dialog, [&, chooser](const QString &text) {
            // A bare name is taken relative to the folder shown; a full path typed in stays as it
            // is.
            show(text.isEmpty() ? QString() : chooser->directory().absoluteFilePath(text));
        });
    QObject::connect(info, &QPushButton::clicked, &dialog, [&] { runSampleInfoDialog(&dialog, selected); });
    // The chooser closes only itself on Open or Cancel. Passing its result on ends the outer
    // dialog with the same code, which exec() then returns.
    QObject::connect(chooser, &QFileDialog::finished, &dialog, [&](int result) { dialog.done(result); });

    // Room for the columns, within the screen.
    QSize size = dialog.sizeHint().expandedTo(QSize(980, 480));
    if (const QScreen *screen = (owner ? owner : &dialog)->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    dialog.resize(size);
    if (dialog.exec() != QDialog::Accepted || chooser->selectedFiles().isEmpty())
        return false;
    // The path is stored before the type is settled, so it has changed even when one of the later
    // checks returns false; the type and format have not.
    choice.path = chooser->selectedFiles().first();
    // The filter texts are in the order of openFilters(), so the position of the selected text
    // plus one is the filter index. An unknown text gives -1 + 1 = 0.
    const int index = static_cast<int>(filters.indexOf(chooser->selectedNameFilter())) + 1;
    const int type = fileTypeOfFilterIndex(index);
    // The file's own type comes first, as for a dropped file: the list only narrows what is shown.
    // The chosen type serves the files no detector knows (raw, Sounder, Dialogic VOX).
    SAMPLEFILEINFO probe{};
    const int16_t found = QSGETSAMPLETYPE(QFile::encodeName(choice.path).constData(), &probe);
    if (found == 0) {
        choice.fileType = probe.wFileType;
        choice.dataFormat = probe.wDataFormat;
        return true;
    }
    // With the detecting entry there is no chosen type to fall back on, so any failed probe ends
    // here. This test comes first: an unsupported file gets this message under that entry and
    // message 5019 under a named type.
    if (type < 0) {
        showMessageText(QStringLiteral("Unknown File Type. Can't Auto open."), ORVEL_MB_ICONSTOP);
        return false;
    }
    if (found == 1) {
        showCatalogueMessage(5019, ORVEL_MB_ICONSTOP);
        return false;
    }
    choice.fileType = type;
    // No detector supplied a format on this path, so it is 0 together with the chosen type.
    choice.dataFormat = 0;
    return true;
}

void runSampleInfoDialog(QWidget *owner, const QString &path) {
    // The file is identified before anything is built: result 1 and the other failures each show
    // their message and return without opening the dialog.
    SAMPLEFILEINFO info{};
    switch (QSGETSAMPLETYPE(QFile::encodeName(path).constData(), &info)) {
    case 0: break;
    case 1: ORVELMESSAGEBOX(0, orvel::windowHandle(owner), 5019, ORVEL_MB_ICONSTOP); return;
    default: ORVELMESSAGEBOX(0, orvel::windowHandle(owner), 5020, ORVEL_MB_ICONSTOP); return;
    }
    // Samples are counted over all channels first: 176400 bytes of 16-bit stereo are 88200
    // samples, 44100 per channel. Fewer than 8 bits give 0 bytes per sample, and the counts and
    // the duration are then 0.
    const long long sampleBytes = info.wBitsPerSample / 8;
    const long long samples = sampleBytes > 0 ? info.dwDataLength / sampleBytes : 0;
    const long long perChannel = info.wChannels > 0 ? samples / info.wChannels : 0;
    const double duration = info.dwSampleRate > 0 ? static_cast<double>(perChannel) / info.dwSampleRate : 0.0;
    // The long long parameter widens the fields before they reach asprintf, whose "%lld" needs
    // exactly that type.
    auto printed = [](const char *format, long long v) { return QString::asprintf(format, v); };

    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("INFODLG"));
    dialog.setWindowTitle(QStringLiteral("Sample Information"));
    colourLikeDialogs(&dialog);
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    const std::pair<const char *, QString> rows[] = {
        {"File Name:", QFileInfo(path).fileName()},
        {"Samples:", printed("%8lld", samples)},
        {"Samples per Channel:", printed("%8lld", perChannel)},
        {"Seconds:", seconds(duration)},
        {"Stored Bytes:", printed("%9lld", info.dwStoredLength)},
        {"Rate:", printed("%5lld", info.dwSampleRate)},
        {"Channels:", QString::number(info.wChannels)},
        {"Bits per Sample:", QString::number(info.wBitsPerSample)},
        {"File Type:", typeName(info.wFileType)},
        {"Data Format:", conversionText(200 + info.wDataFormat)},
        {"Data Interleave:", info.wChannels == 2 ? QStringLiteral("1:1") : QStringLiteral("None")},
    };
    // The value labels are named by row order, 400 for the file name to 410 for the interleave. A
    // row put in between would shift the names of all rows after it.
    int id = 400;
    for (const auto &[label, value] : rows) {
        auto *field = new QLabel(value, &dialog);
        field->setObjectName(QString::number(id++));
        form->addRow(QString::fromLatin1(label), field);
    }
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}

// ---- Raw File Type ----------------------------------------------------------------------------------

bool runRawFileTypeDialog(QWidget *owner, RawFileChoice &choice) {
    // Not const, because an accepted rate is also recorded in the settings.
    Settings &s = editor().settings;
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("DLGRAWFILETYPE"));
    dialog.setWindowTitle(QStringLiteral("Raw File Type"));
    colourLikeDialogs(&dialog);
    auto *layout = new QVBoxLayout(&dialog);
    auto pair = [&](int idA, const char *a, int idB, const char *b, bool second) {
        // Radio buttons exclude each other within one parent, so each pair needs its own box; in a
        // shared one, checking a button would clear the other pairs.
        auto *box = new QGroupBox(&dialog);
        auto *row = new QHBoxLayout(box);
        auto *ra = new QRadioButton(QString::fromLatin1(a), box);
        auto *rb = new QRadioButton(QString::fromLatin1(b), box);
        ra->setObjectName(QString::number(idA));
        rb->setObjectName(QString::number(idB));
        row->addWidget(ra);
        row->addWidget(rb);
        (second ? rb : ra)->setChecked(true);
        layout->addWidget(box);
        return std::pair{ra, rb};
    };
    // Only the value 16 selects the second button here, and only 2 channels select stereo below;
    // other values show 8 bit and mono.
    [[maybe_unused]] auto [bit8, bit16] = pair(341, "8 &Bit", 342, "16 B&it", choice.bits == 16);
    [[maybe_unused]] auto [mono, stereo] = pair(343, "&Mono", 344, "S&tereo", choice.channels == 2);
    [[maybe_unused]] auto [unsignedButton, signedButton] = pair(345, "&Unsigned", 346, "&Signed", choice.isSigned);
    auto [little, big] = pair(411, "Little Endian (Intel)", 412, "Big Endian (Motorola)", choice.bigEndian);
    auto *odd = new QCheckBox(QStringLiteral("&Odd Byte Offset"), &dialog);
    odd->setObjectName(QStringLiteral("349"));
    odd->setChecked(choice.oddByteOffset);
    layout->addWidget(odd);
    auto *rate = new QComboBox(&dialog);
    rate->setObjectName(QStringLiteral("351"));
    rate->setEditable(true);
    for (const std::string &r : rateList(s))
        rate->addItem(QString::fromStdString(r));
    // Set after the list is filled, since the first item added to an empty combo box becomes its
    // current text.
    rate->setEditText(QString::number(choice.rate));
    auto *rateRow = new QFormLayout;
    rateRow->addRow(QStringLiteral("&Rate:"), rate);
    layout->addLayout(rateRow);

    // Byte order and the odd offset mean nothing for 8-bit data.
    auto follow = [&, little = little, big = big, bit16 = bit16] {
        // Disabling leaves the check marks alone, so byte order and offset return as they were
        // when 16 bit is chosen again, and OK stores them for 8-bit data too.
        for (QWidget *w : {static_cast<QWidget *>(little), static_cast<QWidget *>(big), static_cast<QWidget *>(odd)})
            w->setEnabled(bit16->isChecked());
    };
    QObject::connect(bit16, &QRadioButton::toggled, &dialog, follow);
    // The buttons were checked before the signal was connected, so the starting state has to be
    // applied by hand.
    follow();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    addHelpButton(buttons, kRawFileTypeHelp);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // The text is parsed before its range is tested, so value is compared only when it holds a
        // number. Both limits are themselves accepted.
        uint32_t value = 0;
        uint16_t message = 0;
        if (!numfmt::parseULong(rate->currentText().toStdString(), value))
            message = 5043;
        else if (value > kMaxSampleRate)
            message = 5042;
        else if (value < kMinSampleRate)
            message = 5041;
        if (message) {
            ORVELMESSAGEBOX(0, orvel::windowHandle(&dialog), message, ORVEL_MB_ICONSTOP);
            rate->setFocus();
            // Leaving without accept() keeps the dialog open, with the focus on the field to
            // correct.
            return;
        }
        // The rate is stored here because it has just been parsed. accept() follows at once, so a
        // cancelled dialog leaves the whole choice as it was.
        choice.rate = value;
        rememberUserRate(s, value);
        dialog.accept();
    });
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The remaining fields are read from the buttons only after acceptance; the unchecked case
    // stands for 8 bits and one channel.
    choice.bits = bit16->isChecked() ? 16 : 8;
    choice.channels = stereo->isChecked() ? 2 : 1;
    choice.isSigned = signedButton->isChecked();
    choice.bigEndian = big->isChecked();
    choice.oddByteOffset = odd->isChecked();
    return true;
}

} // namespace orvel::editor
