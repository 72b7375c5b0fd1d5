/*
 * Changes the rate, sample size and channel count of the active document and offers the dialog,
 * pop-up menus and commands that lead there. These routes end in changeFormat, which settles what
 * really differs, records an undo step, writes the new values and, for a channel change, has the
 * support library convert the words. The undo step has two halves, the journalled words and a
 * follow-up holding the old format, so it must be recorded before the first field is written.
 * showNewFormat then brings the window and status fields up to date, after a change as well as
 * after its undo.
 */
#include "data_format.h"

#include "editor/core/commands.h"
#include "editor/core/data_window.h"
#include "editor/core/document_window.h"
#include "editor/core/edit_dialogs.h"
#include "editor/core/editor_state.h"
#include "editor/core/frame_window.h"
#include "editor/core/help_topic.h"
#include "frame_panels.h"
#include "platform/gui/menu_helpers.h"
#include "numfmt/numfmt.h"
#include "orvellib.h"
#include "editor/core/progress_run.h"
#include "editor/settings/settings.h"
#include "editor/core/undo_commands.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <string>

namespace orvel::editor {

namespace {

constexpr int kRadio8 = 329, kRadio16 = 330, kRadioMono = 313, kRadioStereo = 314, kRateCombo = 351;
constexpr int kOkButton = 309, kHelpButton = 413;
constexpr int kDataFormatHelp = 101;

const char *const kUndoFormat = "&Undo Format Change\tCtrl+Z";
const char *const kUndoToMono = "&Undo Stereo To Mono\tCtrl+Z";
const char *const kUndoToStereo = "&Undo Mono To Stereo\tCtrl+Z";

// Both file numbers are -1 while nothing runs. Either one set makes changeFormat leave the
// channels alone, since a conversion would rewrite words that are in use.
bool busy() { return editor().playFile != -1 || editor().recordFile != -1; }

// Null when the handle does not lead to a DataWindow, so the result has to be tested.
DataWindow *dataOf(SampleDocument *doc) { return qobject_cast<DataWindow *>(widgetFromHandle(doc->dataWindow)); }

void markModified(SampleDocument *doc) {
    doc->modified = 1;
    if (FrameWindow *frame = editor().frame) {
        enableMenuItem(frame->documentMenu(), CmdSave, true);
        enableMenuItem(frame->documentMenu(), CmdSaveAs, true);
    }
}

// The window, ruler and fields after the format changed.
void showNewFormat(SampleDocument *doc, bool channelsChanged) {
    if (DataWindow *data = dataOf(doc)) {
        // The window must know the channel count before documentChanged makes it follow the new
        // layout.
        if (channelsChanged)
            sendMessage(data, DWM_SETCHANNELS, doc->channels, 1);
        data->documentChanged(false);
    }
    if (doc == editor().activeDocument)
        refreshStatusFields();
}

// Frames and words are kept along with the rate because a channel conversion changes the word
// count, and the numbers must go back together.
struct Format {
    uint32_t rate;
    uint16_t bits, channels;
    uint32_t frames, sampleWords;
};

Format formatOf(const SampleDocument *doc) {
    return {doc->rate, doc->bitsPerSample, doc->channels, doc->frames, doc->sampleWords};
}

// Records what puts the format back: the journal holds the words when a channel conversion
// rewrites them, and the follow-up restores rate, size and channels after it was replayed.
// False when the user cancelled.
bool recordFormatUndo(SampleDocument *doc, const char *undoText, bool words) {
    // A copy by value, taken before changeFormat writes anything; the follow-up below keeps it for
    // as long as the undo step lives.
    const Format before = formatOf(doc);
    UndoChange change{{}, 0, undoText};
    // Rate and size leave the words untouched, so their step journals none. A channel change
    // journals the whole sound as one overwritten range from 0, for example 2000 words for 1000
    // stereo frames; an empty sound gets no entry.
    if (words) {
        change.words = doc->sampleWords;
        if (doc->sampleWords > 0)
            change.entries.push_back({ORVEL_UNDO_OVERWRITTEN, 0, doc->sampleWords});
    }
    const UndoRecording recorded = recordEditorUndo(doc, change);
    // Refused returns false and stops the change. Any other result except Recorded returns true,
    // so the change goes ahead without a follow-up.
    if (recorded != UndoRecording::Recorded)
        return recorded != UndoRecording::Refused;
    setUndoFollowUp(doc, undoText, [before](SampleDocument *d) {
        // Compared before the channel count is overwritten below; afterwards the two would be
        // equal and the window would not be told.
        const bool channelsChanged = d->channels != before.channels;
        d->rate = before.rate;
        d->bitsPerSample = before.bits;
        d->channels = before.channels;
        d->sampleWords = before.sampleWords;
        d->frames = before.frames;
        // A cursor beyond the restored end moves back to it: 1200 in a sound of 1000 frames
        // becomes 1000, which is still a valid place.
        if (d->cursorPos > static_cast<int32_t>(d->frames))
            d->cursorPos = static_cast<int32_t>(d->frames);
        // The cache was filled under the changed layout.
        ReadSampleWord(d, 0, 0, 1);
        showNewFormat(d, channelsChanged);
    });
    return true;
}

} // namespace

int checkRateText(const QString &text, uint32_t &rate) {
    int32_t value = 0;
    const std::string s = text.toStdString();
    // A minus sign counts as not a number even where parseLong accepts it, so "-5" gives 5043 and
    // not 5041. The rate is written on success alone, so after an error the caller keeps its
    // earlier value.
    if (!numfmt::parseLong(s, value) || s.find('-') != std::string::npos)
        return 5043;
    if (value > static_cast<int32_t>(kMaxSampleRate))
        return 5042;
    if (value < static_cast<int32_t>(kMinSampleRate))
        return 5041;
    rate = static_cast<uint32_t>(value);
    return 0;
}

// One change of the active document's format, recorded as one undoable step. A channel change
// asks its dialog first (unless choice >= 0) and is left out while the sound plays or records or
// when the dialog is cancelled; rate and size change anyway.
void changeFormat(uint32_t rate, int bits, int channels, int choice) {
    EditorState &ed = editor();
    SampleDocument *doc = ed.activeDocument;
    DataWindow *data = ed.activeDataWindow;
    if (!doc || !data)
        return;
    // An unusable rate or size falls back to the document's own value, so it cancels that part of
    // the change and not the rest.
    if (rate < kMinSampleRate || rate > kMaxSampleRate)
        rate = doc->rate;
    if (bits != 8 && bits != 16)
        bits = doc->bitsPerSample;
    // Any count other than 1 or 2 means no channel change, as does the count the document already
    // has.
    bool convert = (channels == 1 || channels == 2) && channels != doc->channels && !busy();
    const bool toMono = channels == 1;
    if (convert && choice < 0) {
        // A negative answer is a cancelled dialog. Otherwise the answer becomes the converter's
        // number, 1 for left, 2 for right and 0 for the remaining choice.
        const int asked = askChannelChoice(frameWidget(), toMono);
        if (asked < 0)
            convert = false;
        else
            choice = asked == ChoiceLeft ? 1 : asked == ChoiceRight ? 2 : 0;
    }
    // Tested after the dialog, so a cancelled channel change with nothing else to do leaves
    // neither an undo step nor a modified mark.
    if (!convert && rate == doc->rate && bits == doc->bitsPerSample)
        return;
    if (convert)
        sendMessage(data, DWM_SETSELECTION, 0, 0);
    // When channels change together with rate or size, the single step carries the channel label.
    // Nothing in the document's format has been written yet, so returning here leaves it as it
    // was.
    if (!recordFormatUndo(doc, !convert ? kUndoFormat : toMono ? kUndoToMono : kUndoToStereo, convert))
        return;
    doc->rate = rate;
    doc->bitsPerSample = static_cast<uint16_t>(bits);
    markModified(doc);
    if (convert) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const int16_t r = toMono ? STEREOTOMONOCONVERT(doc, static_cast<int16_t>(choice))
                                 : MONOTOSTEREOCONVERT(doc, static_cast<int16_t>(choice));
        QApplication::restoreOverrideCursor();
        if (r != 0) {
            // The converter leaves the channel count as it was when it fails; the words may be
            // half converted, and Undo puts them back.
            showCatalogueMessage(ORVEL_MSG_DATA_WRITE, ORVEL_MB_ICONSTOP);
        }
        // Derived from what the converter left, after a failure too: 2000 words in 2 channels are
        // 1000 frames, and so are 1000 words in 1 channel. The read that follows renews the cache
        // for the new layout, as in the undo follow-up.
        doc->frames = doc->sampleWords / doc->channels;
        ReadSampleWord(doc, 0, 0, 1);
    }
    // Time, frames, code and beats depend on the rate: the fields and the ruler follow.
    showNewFormat(doc, convert);
}

void setSampleSize(int bits) {
    if (const SampleDocument *doc = editor().activeDocument)
        changeFormat(doc->rate, bits, doc->channels, -1);
}

void setSampleRate(uint32_t rate) {
    if (const SampleDocument *doc = editor().activeDocument)
        changeFormat(rate, doc->bitsPerSample, doc->channels, -1);
}

void setChannelCount(int channels, int choice) {
    if (const SampleDocument *doc = editor().activeDocument)
        changeFormat(doc->rate, doc->bitsPerSample, channels, choice);
}

QMenu *buildFormatPopup(int field, QWidget *parent) {
    const SampleDocument *doc = editor().activeDocument;
    if (!doc)
        return nullptr;
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("formatPopup%1").arg(field));
    auto add = [menu](const QString &text, int id, bool checked) {
        QAction *a = addMenuCommand(menu, text, id);
        a->setCheckable(true);
        a->setChecked(checked);
    };
    switch (field) {
    case FieldChannels:
        add(QStringLiteral("Mono"), CmdMono, doc->channels == 1);
        add(QStringLiteral("Stereo"), CmdStereo, doc->channels == 2);
        break;
    case FieldBits:
        add(QStringLiteral("8"), Cmd8Bit, doc->bitsPerSample == 8);
        add(QStringLiteral("16"), Cmd16Bit, doc->bitsPerSample == 16);
        break;
    case FieldRate: {
        // The place in the list gives the command: the third rate gets CmdRateFirst + 2, which the
        // handler turns back into index 2. Rates that would pass CmdRateLast get no item. The
        // check mark compares text, so a document rate missing from the list leaves none checked.
        const std::vector<std::string> rates = rateList(editor().settings);
        for (size_t i = 0; i < rates.size() && CmdRateFirst + static_cast<int>(i) <= CmdRateLast; ++i)
            add(QString::fromStdString(rates[i]), CmdRateFirst + static_cast<int>(i),
                rates[i] == std::to_string(doc->rate));
        menu->addSeparator();
        addMenuCommand(menu, QStringLiteral("Custom..."), CmdDataFormat);
        break;
    }
    default:
        // An unknown field gives no menu, and openFormatPopup takes the null as nothing to open.
        delete menu;
        return nullptr;
    }
    return menu;
}

void openFormatPopup(int field, const QPoint &globalPos) {
    FrameWindow *frame = editor().frame;
    QMenu *menu = frame ? buildFormatPopup(field, frame) : nullptr;
    if (!menu)
        return;
    // exec returns when the menu closes, with null if it was dismissed, which becomes id 0 and
    // routes nothing. The id is read before the menu is released.
    QAction *chosen = menu->exec(globalPos);
    const int id = chosen ? chosen->data().toInt() : 0;
    menu->deleteLater();
    if (id)
        frame->routeCommand(id);
}

namespace {

void runDataFormatDialog(QWidget *owner) {
    SampleDocument *doc = editor().activeDocument;
    if (!doc)
        return;
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("DATAFORMAT"));
    dialog.setWindowTitle(QStringLiteral("Data Format"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *groups = new QHBoxLayout;
    // Builds a box with two radio buttons, one of them checked, and returns the first. The second
    // needs no pointer because buttons in one box exclude each other, so "not the first" means the
    // second.
    auto radioGroup = [&](const char *title, int firstId, const char *first, int secondId, const char *second,
                          bool firstChecked) {
        auto *box = new QGroupBox(QString::fromLatin1(title), &dialog);
        auto *v = new QVBoxLayout(box);
        auto *a = new QRadioButton(QString::fromLatin1(first), box);
        auto *b = new QRadioButton(QString::fromLatin1(second), box);
        a->setObjectName(QString::number(firstId));
        b->setObjectName(QString::number(secondId));
        (firstChecked ? a : b)->setChecked(true);
        v->addWidget(a);
        v->addWidget(b);
        groups->addWidget(box);
        return a;
    };
    QRadioButton *eight = radioGroup("Sample Size", kRadio8, "8 Bit", kRadio16, "16 Bit", doc->bitsPerSample == 8);
    QRadioButton *mono = radioGroup("Channels", kRadioMono, "Mono", kRadioStereo, "Stereo", doc->channels == 1);
    layout->addLayout(groups);
    auto *rateRow = new QHBoxLayout;
    auto *rateLabel = new QLabel(QStringLiteral("&Rate (Hz)"), &dialog);
    auto *rate = new QComboBox(&dialog);
    rate->setObjectName(QString::number(kRateCombo));
    rate->setEditable(true);
    rate->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string &r : rateList(editor().settings))
        rate->addItem(QString::fromStdString(r));
    // Set after the list is filled, since the first item added to an empty combo box becomes its
    // current text. The document's rate need not be in the list.
    rate->setEditText(QString::number(doc->rate));
    rateLabel->setBuddy(rate);
    rateRow->addWidget(rateLabel);
    rateRow->addWidget(rate, 1);
    layout->addLayout(rateRow);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QString::number(kOkButton));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    QPushButton *help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QString::number(kHelpButton));
    layout->addWidget(buttons);

    uint32_t chosenRate = doc->rate;
    // Stores a good rate in chosenRate and returns true. A bad one brings up the message and is
    // then selected, ready to be typed over.
    auto checkRate = [&]() {
        const int message = checkRateText(rate->currentText().trimmed(), chosenRate);
        if (message != 0) {
            ORVELMESSAGEBOX(0, orvel::windowHandle(&dialog), static_cast<uint16_t>(message), ORVEL_MB_ICONSTOP);
            rate->setFocus();
            rate->lineEdit()->selectAll();
        }
        return message == 0;
    };
    // A rate picked from the list is checked at once, a typed one when OK is pressed, and OK
    // closes the dialog only if the check passes.
    QObject::connect(rate, &QComboBox::activated, &dialog, [&](int) { checkRate(); });
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        if (checkRate())
            dialog.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connectHelpTopic(help, kDataFormatHelp);
    // exec does not return before the dialog closes, so the handlers above may hold references to
    // these local variables.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The three values go in together and make one undo step. The -1 lets changeFormat ask for the
    // channel if the count differs.
    changeFormat(chosenRate, eight->isChecked() ? 8 : 16, mono->isChecked() ? 1 : 2, -1);
}

} // namespace

void installDataFormatCommands(FrameWindow *frame) {
    frame->setCommandHandler(CmdDataFormat, [frame](int) { runDataFormatDialog(frame); });
    frame->setCommandHandler(Cmd8Bit, [](int) { setSampleSize(8); });
    frame->setCommandHandler(Cmd16Bit, [](int) { setSampleSize(16); });
    frame->setCommandHandler(CmdMono, [](int) { setChannelCount(1); });
    frame->setCommandHandler(CmdStereo, [](int) { setChannelCount(2); });
    for (int id = CmdRateFirst; id <= CmdRateLast; ++id)
        frame->setCommandHandler(id, [](int id) {
            // The list is read again at each command, so the id is matched to the present
            // settings; an id beyond its end does nothing.
            const std::vector<std::string> rates = rateList(editor().settings);
            const size_t index = static_cast<size_t>(id - CmdRateFirst);
            if (index < rates.size())
                setSampleRate(static_cast<uint32_t>(std::stoul(rates[index])));
        });
}

} // namespace orvel::editor
