/*
 * Changes how positions are shown, either by picking a status format directly or through the
 * options dialog. Both ways write the choice to the active document, if there is one, to the
 * settings in memory and to the stored settings, and then redraw the positions on screen. The
 * redraw comes last because the fields and the ruler read their format back from the document and
 * the settings. installStatusCommands ties both ways to the frame's command ids.
 */
#include "status_commands.h"

#include "editor/core/commands.h"
#include "editor/core/data_window.h"
#include "editor/core/document_window.h"
#include "editor/core/editor_state.h"
#include "editor/core/frame_window.h"
#include "editor/core/help_topic.h"
#include "frame_panels.h"
#include "numfmt/numfmt.h"
#include "orvellib.h"
#include "position_format.h"
#include "editor/core/ruler_messages.h"
#include "editor/settings/settings.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvel::editor {

namespace {

// Control ids: the widgets carry them in decimal as object names, so a control can be looked up by
// its number.
constexpr int kFpsEdit = 401, kRecordCounter = 402, kPlayCounter = 408, kSmpteGroup = 412;
constexpr int kBeatsPerMeasureEdit = 415, kBeatsPerMinuteEdit = 418, kHelpButton = 413;
constexpr int kStatusHelp = 111;

// The order is that of the SMPTE format codes: entry i stands for FormatSmpte30 + i, both when the
// buttons are checked and when the choice is read back. Moving an entry would store a different
// variant from the one named.
const char *const kVariantNames[5] = {"S&MPTE 30 FPS", "&Drop 29.97 FPS", "&Nondrop 29.97 FPS", "&EBU 25 FPS",
                                      "Film S&ync 24 FPS"};

// Every position on screen again: the fields, and the active window with its ruler.
void showPositionsAgain() {
    refreshStatusFields();
    if (DocumentWindow *w = editor().activeDocumentWindow) {
        w->dataWindow()->update();
        // The ruler paints its own labels, so updating the data window alone would leave the old
        // format above it.
        if (QWidget *ruler = w->ruler())
            sendMessage(ruler, RWM_VIEWMOVED);
    }
}

} // namespace

// Sets the format of the active document and the default in the settings; other open documents
// keep their own. With no document open, the default alone changes.
void chooseStatusFormat(int format) {
    EditorState &ed = editor();
    if (ed.activeDocument)
        ed.activeDocument->statusFormat = static_cast<uint16_t>(format);
    ed.settings.status = format;
    writeIntSetting("Status", format);
    if (ed.frame)
        ed.frame->setStatusFormat(format);
    showPositionsAgain();
}

// Returns true after an accepted OK and false after Cancel. The lambdas hold references to local
// variables, which works because exec() does not return until the dialog has closed.
bool runStatusOptionsDialog(QWidget *owner) {
    EditorState &ed = editor();
    SampleDocument *doc = ed.activeDocument;
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("STATUSPREFS"));
    dialog.setWindowTitle(QStringLiteral("Status Options"));
    auto *layout = new QVBoxLayout(&dialog);

    auto *group = new QGroupBox(QStringLiteral("&SMPTE Format"), &dialog);
    group->setObjectName(QString::number(kSmpteGroup));
    auto *groupLayout = new QVBoxLayout(group);
    QRadioButton *variants[5];
    for (int i = 0; i < 5; ++i) {
        variants[i] = new QRadioButton(QString::fromLatin1(kVariantNames[i]), group);
        // The SMPTE codes run from 3 to 7, so the names are 403 to 407 and fall between the ids
        // 402 and 408 used below.
        variants[i]->setObjectName(QString::number(FormatSmpte30 + i + 400));
        variants[i]->setChecked(FormatSmpte30 + i == ed.settings.smpteFormat);
        groupLayout->addWidget(variants[i]);
    }
    layout->addWidget(group);

    auto *form = new QFormLayout;
    auto edit = [&](int id, const QString &text) {
        auto *e = new QLineEdit(text, &dialog);
        e->setObjectName(QString::number(id));
        return e;
    };
    // The active document's own values come first; the settings fill in when none is open.
    const float fps = doc ? doc->framesPerSecond : ed.settings.fps;
    const int bpm = doc ? doc->beatsPerMinute : ed.settings.beatsPerMinute;
    const int perMeasure = doc ? doc->beatsPerMeasure : ed.settings.beatsPerMeasure;
    QLineEdit *fpsEdit = edit(kFpsEdit, QString::fromStdString(numfmt::formatPicture(fps, "00.00")).trimmed());
    QLineEdit *measureEdit = edit(kBeatsPerMeasureEdit, QString::number(perMeasure));
    QLineEdit *bpmEdit = edit(kBeatsPerMinuteEdit, QString::number(bpm));
    form->addRow(QStringLiteral("&Frames Per Second"), fpsEdit);
    form->addRow(QStringLiteral("&Beats Per Measure"), measureEdit);
    form->addRow(QStringLiteral("Bea&ts Per Minute"), bpmEdit);
    layout->addLayout(form);
    auto *play = new QCheckBox(QStringLiteral("Enable &Play Counter"), &dialog);
    play->setObjectName(QString::number(kPlayCounter));
    play->setChecked(ed.settings.playCounter);
    auto *record = new QCheckBox(QStringLiteral("Enable &Record Counter"), &dialog);
    record->setObjectName(QString::number(kRecordCounter));
    record->setChecked(ed.settings.recordCounter);
    layout->addWidget(play);
    layout->addWidget(record);

    auto *buttons = new QDialogButtonBox(&dialog);
    // OK is handled through its own clicked signal, not the box's accepted signal, so the dialog
    // closes only where the handler calls accept().
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    QPushButton *help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QString::number(kHelpButton));
    layout->addWidget(buttons);

    // Reports a rejected frame rate and selects its text for retyping. The handler returns right
    // after it, so the dialog stays open.
    auto tell = [&](uint16_t id) {
        ORVELMESSAGEBOX(0, orvel::windowHandle(&dialog), id, ORVEL_MB_ICONINFORMATION);
        fpsEdit->setFocus();
        fpsEdit->selectAll();
    };
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        int16_t value = 0;
        // The beat fields are taken one by one, ahead of the rate checks. Text that does not parse
        // or is out of range is passed over without a message and the old value stays: 128 beats
        // per measure is stored, 129 is not.
        if (numfmt::parseInt(measureEdit->text().toStdString(), value) && value >= 1 && value <= 128) {
            if (doc)
                doc->beatsPerMeasure = static_cast<uint16_t>(value);
            ed.settings.beatsPerMeasure = value;
            writeIntSetting("BeatsPerMeasure", value);
        }
        if (numfmt::parseInt(bpmEdit->text().toStdString(), value) && value >= 1 && value <= 1000) {
            if (doc)
                doc->beatsPerMinute = static_cast<uint16_t>(value);
            ed.settings.beatsPerMinute = value;
            writeIntSetting("BeatsPerMinute", value);
        }
        double rate = 0;
        // The order of the tests decides the message: -2 gives 5003, while 0.5 gets past the first
        // two limits and gives 5005. Both 1 and 1000 are accepted.
        if (!numfmt::parseReal(fpsEdit->text().toStdString(), rate))
            return tell(5002);
        if (rate < 0)
            return tell(5003);
        if (rate > 1000.0)
            return tell(5004);
        if (rate < 1.0)
            return tell(5005);
        int variant = ed.settings.smpteFormat;
        for (int i = 0; i < 5; ++i)
            if (variants[i]->isChecked())
                variant = FormatSmpte30 + i;
        if (doc) {
            doc->framesPerSecond = static_cast<float>(rate);
            if (doc->statusFormat >= FormatSmpteDrop && doc->statusFormat <= FormatSmpte24)
                doc->statusFormat = static_cast<uint16_t>(variant);
        }
        ed.settings.fps = static_cast<float>(rate);
        // positionParams puts this variant in place of any document's SMPTE code, so the setting
        // reaches every ruler that shows time code, not just the active document's.
        ed.settings.smpteFormat = variant;
        writeIntSetting("SMPTEFormat", variant);
        // "Status" is written at every OK, with the variant while time code is the format shown;
        // choosing a variant must not turn a user's Samples or Time into time code at the next
        // start, so another format is written as it stands.
        if (ed.settings.status >= FormatSmpte30 && ed.settings.status <= FormatSmpte24)
            ed.settings.status = variant;
        writeIntSetting("Status", ed.settings.status);
        ed.settings.playCounter = play->isChecked();
        ed.settings.recordCounter = record->isChecked();
        writeSwitch("PlayCounter", ed.settings.playCounter);
        writeSwitch("RecordCounter", ed.settings.recordCounter);
        dialog.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connectHelpTopic(help, kStatusHelp);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    showPositionsAgain();
    // The four places before the point match the largest rate the dialog accepts, 1000.
    writeSetting("FPS", QString::fromStdString(numfmt::formatPicture(ed.settings.fps, "0000.00")).trimmed().toStdString());
    return true;
}

void installStatusCommands(FrameWindow *frame) {
    // One handler serves the whole run of ids, so the format commands must stay consecutive from
    // CmdStatusSamples to CmdStatusBeats; statusFormatOfCommand turns the id into the format code.
    for (int id = CmdStatusSamples; id <= CmdStatusBeats; ++id)
        frame->setCommandHandler(id, [](int id) { chooseStatusFormat(statusFormatOfCommand(id)); });
    // The frame pointer is captured by value because the handler runs long after this function has
    // returned.
    frame->setCommandHandler(CmdStatusOptions, [frame](int) { runStatusOptionsDialog(frame); });
}

} // namespace orvel::editor
