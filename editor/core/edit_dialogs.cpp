/*
 * Builds the two modal dialogs of the edit commands. Each dialog lives on the stack and owns its
 * widgets through Qt's parent links, so everything goes when the function returns. Both get their
 * buttons from okCancel and name their widgets by number through id. The channel choice hands back
 * an index that the edit commands use directly in their conversion tables, while the clip
 * information only displays values.
 */
#include "edit_dialogs.h"

#include "help_topic.h"
#include "numfmt/numfmt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvel::editor {

namespace {

constexpr int kChannelGroup = 201;
constexpr int kFirstChoice = 202;
constexpr int kChannelChoiceHelp = 104;

QString id(int number) { return QString::number(number); }

// The box only emits accepted and rejected; connecting them to the dialog's slots is what ends
// exec() with the matching result. The dialog owns the box.
QDialogButtonBox *okCancel(QDialog *dialog, bool withCancel) {
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(id(1));
    ok->setDefault(true);
    if (withCancel)
        buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(id(2));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

int askChannelChoice(QWidget *owner, bool toMono) {
    // Kept for the whole run and shared by both directions: Left chosen for stereo to mono is
    // preselected the next time mono to stereo asks.
    static int lastChoice = ChoiceBoth;
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("STEREOTOMONO"));
    dialog.setWindowTitle(toMono ? QStringLiteral("Stereo To Mono") : QStringLiteral("Mono To Stereo"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *group = new QGroupBox(toMono ? QStringLiteral("Source") : QStringLiteral("Destination"), &dialog);
    group->setObjectName(id(kChannelGroup));
    auto *groupLayout = new QVBoxLayout(group);
    const QString texts[3] = {QStringLiteral("&Left Channel"), QStringLiteral("&Right Channel"),
                              toMono ? QStringLiteral("&Mix Channels") : QStringLiteral("&Both Channels")};
    QRadioButton *choices[3];
    // The loop index is also the returned ChannelChoice, so the texts must stay in that order. The
    // buttons are named 202, 203 and 204.
    for (int i = 0; i < 3; ++i) {
        choices[i] = new QRadioButton(texts[i], group);
        choices[i]->setObjectName(id(kFirstChoice + i));
        groupLayout->addWidget(choices[i]);
    }
    choices[lastChoice]->setChecked(true);
    layout->addWidget(group);
    QDialogButtonBox *buttons = okCancel(&dialog, true);
    addHelpButton(buttons, kChannelChoiceHelp);
    layout->addWidget(buttons);
    // Returns before lastChoice is touched, so a cancelled dialog does not alter what is offered
    // next time.
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    for (int i = 0; i < 3; ++i)
        if (choices[i]->isChecked())
            lastChoice = i;
    return lastChoice;
}

void showClipInformation(QWidget *owner, const SampleDocument &clip) {
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("CUTINFODLG"));
    dialog.setWindowTitle(QStringLiteral("Clipboard Information"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *grid = new QGridLayout;
    const long words = static_cast<long>(clip.sampleWords);
    // sampleWords counts the words of all channels, so the duration divides by rate times
    // channels: 88200 words at 44100 in stereo last 1 second. A header with a zero rate or channel
    // count shows 0 instead of dividing by zero.
    const double perSecond = static_cast<double>(clip.rate) * clip.channels;
    const std::string seconds = numfmt::formatPicture(perSecond > 0 ? words / perSecond : 0.0, "####.###");
    const struct {
        int id;
        const char *label;
        QString value;
    } rows[] = {
        {802, "Sample Words:", QString::asprintf("%8ld", words)},
        {302, "Samples/Channel:", QString::asprintf("%8ld", static_cast<long>(clip.frames))},
        {804, "Seconds:", QString::fromStdString(seconds)},
        {807, "Rate:", QString::asprintf("%5ld", static_cast<long>(clip.rate))},
        {810, "Channels:", QString::asprintf("%d", clip.channels)},
        {812, "Bits/Sample:", QString::asprintf("%d", clip.bitsPerSample)},
    };
    int row = 0;
    for (const auto &r : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.label), &dialog), row, 0);
        auto *value = new QLabel(r.value, &dialog);
        value->setObjectName(id(r.id));
        // row advances only after the value is placed, which keeps it on the same line as its
        // label.
        grid->addWidget(value, row++, 1);
    }
    layout->addLayout(grid);
    layout->addWidget(okCancel(&dialog, false));
    dialog.exec();
}

} // namespace orvel::editor
