/*
 * Shows the modal dialogs that ask for an effect's parameters and writes the answers into the
 * settings shared by the whole module. EffectDialog supplies the window, the grid for the controls
 * and the button row; a dialog function fills the grid through the small control helpers and then
 * calls run(), whose 0 or -1 goes back to the caller. OK passes through the validate hook where
 * one is set, so a refused number leaves the dialog open. The moment a value reaches the settings
 * differs: some are written as a control moves or is clicked, some during validation, and some
 * only after run() has returned 0.
 */
#include "fx_dialogs.h"

#include "effects/common/effect_services.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>
#include <string>

namespace orvel::fx {

namespace {

// Controls are named by their decimal number, so findChild("416") finds Help. Numbers repeat
// between dialogs (200 is the edit of both the silence and the delay dialog), but within one
// dialog a repeated number would make the lookup ambiguous.
QString id(int number) { return QString::number(number); }

// A dialog of the module: light gray, owned by the frame, with OK, Cancel and Help below.
class EffectDialog : public QDialog {
public:
    // doc must not be null, since its frameWindow is read at once. That integer has to hold the
    // address of a living QWidget, which becomes the parent of the dialog.
    EffectDialog(const SampleDocument *doc, const char *name, const char *caption, int helpContext)
        : QDialog(reinterpret_cast<QWidget *>(doc->frameWindow)) {
        setObjectName(QString::fromLatin1(name));
        setWindowTitle(QString::fromLatin1(caption));
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(192, 192, 192));
        setPalette(p);
        setAutoFillBackground(true);
        layout_ = new QVBoxLayout(this);
        body = new QGridLayout;
        // The grid enters the outer layout before the button row does, so controls added to body
        // later still appear above the buttons.
        layout_->addLayout(body);
        auto *buttons = new QHBoxLayout;
        ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(id(1));
        ok->setDefault(true);
        auto *cancel = cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(id(2));
        auto *help = help_ = new QPushButton(QStringLiteral("&Help"), this);
        help->setObjectName(id(kHelpButton));
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        buttons->addWidget(help);
        layout_->addLayout(buttons);
        // validate is looked up at the click, so a dialog function can set it after construction;
        // an empty one accepts. The result codes are not Qt's own: QDialog::Rejected is 0, the
        // value used here for OK, so the accepted() and rejected() signals tell nothing useful
        // about the outcome.
        connect(ok, &QPushButton::clicked, this, [this] {
            if (!validate || validate())
                done(0);
        });
        connect(cancel, &QPushButton::clicked, this, [this] { done(-1); });
        // Help does not call done(), so the dialog stays open with its values while the help is
        // shown. The context is captured by value because the constructor's parameter is gone by
        // the time of the click.
        connect(help, &QPushButton::clicked, this, [helpContext] { showHelp(helpContext); });
        setDialogHelp(this, helpContext);
    }
    // Escape and the close box are Cancel.
    void reject() override { done(-1); }
    // Blocks until the dialog closes and returns the code given to done(). Call it after the last
    // control has been made, because the tab chain is worked out from the children present at this
    // moment.
    int run() {
        // Tab goes through the controls in the order they were made, then OK, Cancel and Help,
        // though the buttons are made first.
        QWidget *first = nullptr, *last = nullptr;
        // Direct children are enough, since the layouts make their widgets children of the dialog
        // itself; the inner parts of a compound control are left out. Labels drop out because they
        // take no focus from Tab.
        for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->focusPolicy() & Qt::TabFocus && w != ok && w != cancel_ && w != help_) {
                first = first ? first : w;
                last = w;
            }
        // In the delay dialog last is the check box, so the chain becomes edit, bar, check box,
        // OK, Cancel, Help. A dialog without controls of its own keeps the order in which the
        // buttons were made.
        if (last) {
            setTabOrder(last, ok);
            setTabOrder(ok, cancel_);
            setTabOrder(cancel_, help_);
        }
        // The dialog opens on its first control (a dialog left to itself would give OK the focus).
        if (first && !focusWidget())
            first->setFocus();
        // The dialog is not shown yet, so this is still the widget that has the keyboard outside
        // it. It gets the focus back after exec(); when no widget of the application had it, there
        // is nothing to restore.
        QWidget *focus = QApplication::focusWidget();
        const int r = exec();
        if (focus)
            focus->setFocus();
        return r;
    }

    QGridLayout *body;
    QPushButton *ok;
    // Returning false keeps the dialog open. The lambdas stored here hold references to locals of
    // the dialog function, which works because run() does not return before the dialog has closed.
    std::function<bool()> validate;

private:
    QVBoxLayout *layout_;
    QPushButton *cancel_;
    QPushButton *help_;
};

// A bar holding a value from 0 to max, moved one unit by the arrow keys and five by the page keys.
QScrollBar *valueBar(QWidget *parent, Qt::Orientation orientation, int controlId, int max, int position) {
    auto *bar = new QScrollBar(orientation, parent);
    bar->setObjectName(id(controlId));
    bar->setRange(0, max);
    bar->setSingleStep(1);
    bar->setPageStep(5);
    // A stored setting outside the range is brought to the nearer end, so 250 on a bar of 200
    // starts at 200. The dialogs connect their valueChanged handlers after this, so placing the
    // bar does not write to the settings.
    bar->setValue(std::clamp(position, 0, max));
    keyboardValueBar(bar);
    return bar;
}

// A vertical bar from max at the top to 0 at the bottom: its position is max - value.
QScrollBar *levelBar(QWidget *parent, int controlId, int max, int value) {
    // Qt puts the minimum of a vertical bar at the top, hence the inversion: a volume of 150 on a
    // scale of 200 sits at position 50, and a handler must compute 200 - 50 to get it back.
    QScrollBar *bar = valueBar(parent, Qt::Vertical, controlId, max, max - value);
    bar->setMinimumHeight(120);
    return bar;
}

// A label whose "&" letter takes the focus to the control it names (and is shown underlined,
// not as an "&").
QLabel *label(QWidget *parent, const QString &text, int controlId = -1, QWidget *buddy = nullptr) {
    auto *l = new QLabel(text, parent);
    // The default of -1 means a caption that nobody looks up, which then gets no object name.
    if (controlId >= 0)
        l->setObjectName(id(controlId));
    // The buddy must already exist, which is why the dialogs make a control before its caption.
    // Captions take no part in the tab order, so this costs nothing there.
    l->setBuddy(buddy);
    return l;
}

QLineEdit *edit(QWidget *parent, int controlId, const std::string &text) {
    auto *e = new QLineEdit(QString::fromStdString(text), parent);
    e->setObjectName(id(controlId));
    // The limit also cuts the initial text. The largest time a dialog accepts, 600.0000, takes
    // eight characters and still fits.
    e->setMaxLength(9);
    return e;
}

std::string editText(const QLineEdit *e) { return e->text().left(9).toStdString(); }

// A time in seconds from an edit: a number, not negative and at most max; else the message that
// says which, and false.
bool readSeconds(const QLineEdit *e, double max, const char *negative, const char *tooLarge, double &value) {
    // The tests run in the order number, sign, limit, and the first failure shows its message.
    // value is assigned only after the last one, so a refused time leaves the caller's setting
    // untouched. The limit itself is allowed: with max 5.0, 5.0 passes and 5.00001 does not.
    double v = 0;
    if (!numfmt::parseReal(editText(e), v, module().separators)) {
        fxMessage("Illegal character in number.", kInfo);
        return false;
    }
    if (v < 0) {
        fxMessage(negative, kInfo);
        return false;
    }
    if (v > max) {
        fxMessage(tooLarge, kInfo);
        return false;
    }
    value = v;
    return true;
}

} // namespace

// The bar changes only the local value; the setting follows after OK. Cancel therefore leaves the
// old volume, unlike the custom fade, whose levels are stored as the bars move.
int volumeDialog(const SampleDocument *doc) {
    EffectSettings &s = module().settings;
    EffectDialog d(doc, "VOLUME", "Volume", kHelpVolume);
    int value = s.volume;
    QScrollBar *bar = levelBar(&d, kVolumeBar, 200, value);
    QLabel *text = label(&d, QString::number(value), kVolumeText);
    d.body->addWidget(label(&d, QStringLiteral("&Volume (%)"), -1, bar), 0, 0);
    d.body->addWidget(bar, 1, 0);
    d.body->addWidget(text, 1, 1);
    QObject::connect(bar, &QScrollBar::valueChanged, &d, [&](int position) {
        value = std::clamp(200 - position, 0, 200);
        text->setText(QString::number(value));
    });
    const int r = d.run();
    if (r == 0)
        s.volume = value;
    return r;
}

// No validate hook is needed, because the bars cannot leave 0 to 100. The start bar is made first,
// so it comes first with Tab and has the focus when the dialog opens.
int customFadeDialog(const SampleDocument *doc) {
    EffectSettings &s = module().settings;
    EffectDialog d(doc, "CustomFade", "Custom Fade", kHelpCustomFade);
    QScrollBar *start = levelBar(&d, kFadeStartBar, 100, s.fadeStart);
    QScrollBar *end = levelBar(&d, kFadeEndBar, 100, s.fadeEnd);
    QLabel *startText = label(&d, QStringLiteral("%1 %").arg(s.fadeStart), kFadeStartText);
    QLabel *endText = label(&d, QStringLiteral("%1 %").arg(s.fadeEnd), kFadeEndText);
    d.body->addWidget(label(&d, QStringLiteral("&Start"), -1, start), 0, 0);
    d.body->addWidget(label(&d, QStringLiteral("&End"), -1, end), 0, 1);
    d.body->addWidget(start, 1, 0);
    d.body->addWidget(end, 1, 1);
    d.body->addWidget(startText, 2, 0);
    d.body->addWidget(endText, 2, 1);
    // Each movement is kept at once, so the levels stay even when the dialog is cancelled.
    QObject::connect(start, &QScrollBar::valueChanged, &d, [&](int position) {
        // The position is the distance from the top: 30 means a level of 70 percent.
        s.fadeStart = std::clamp(100 - position, 0, 100);
        startText->setText(QStringLiteral("%1 %").arg(s.fadeStart));
    });
    QObject::connect(end, &QScrollBar::valueChanged, &d, [&](int position) {
        s.fadeEnd = std::clamp(100 - position, 0, 100);
        endText->setText(QStringLiteral("%1 %").arg(s.fadeEnd));
    });
    return d.run();
}

int dcOffsetDialog(const SampleDocument *doc) {
    EffectSettings &s = module().settings;
    const bool eightBit = doc->storedBits == 8;
    EffectDialog d(doc, "DCOffset", "DC Offset", kHelpDcOffset);
    QLineEdit *e = edit(&d, kOffsetEdit, std::to_string(s.dcOffset));
    d.body->addWidget(label(&d, eightBit ? QStringLiteral("&Offset Value (-128 to 127)")
                                         : QStringLiteral("&Offset Value (-32768 to 32767)"),
                            kOffsetLabel, e),
                      0, 0);
    d.body->addWidget(e, 1, 0);
    d.validate = [&] {
        int32_t v = 0;
        const bool parsed = numfmt::parseLong(editText(e), v, module().separators);
        s.dcOffset = v; // kept even when it is refused
        if (!parsed) {
            fxMessage("Illegal character in number.", kInfo);
            return false;
        }
        // Both ends are allowed. In a document stored with 8 bits 127 passes and 128 is refused;
        // any other width gets the 16-bit limits.
        const int32_t lo = eightBit ? -128 : -32768, hi = eightBit ? 127 : 32767;
        if (v < lo || v > hi) {
            fxMessage(eightBit ? "Value must be between -128 and 127." : "Value must be between -32768 and 32767.", kInfo);
            return false;
        }
        return true;
    };
    // Setting the focus here makes focusWidget() non-null, so run() leaves it alone. With the text
    // selected, the first key typed replaces the old offset.
    e->setFocus();
    e->selectAll();
    return d.run();
}

int distortionDialog(const SampleDocument *doc) {
    EffectSettings &s = module().settings;
    EffectDialog d(doc, "DISTORTION", "Distortion", kHelpDistortion);
    QLineEdit *threshold = edit(&d, kThresholdEdit, std::to_string(s.threshold));
    QLineEdit *output = edit(&d, kOutputEdit, std::to_string(s.outputLevel));
    d.body->addWidget(label(&d, QStringLiteral("&Threshold"), -1, threshold), 0, 0);
    d.body->addWidget(threshold, 0, 1);
    d.body->addWidget(label(&d, QStringLiteral("&Output Level"), -1, output), 1, 0);
    d.body->addWidget(output, 1, 1);
    // The fields are checked from top to bottom and stored one by one. A bad threshold returns
    // before the output level is read, so one message appears at a time; a bad output level comes
    // after the new threshold has already been stored.
    d.validate = [&] {
        int32_t v = 0;
        const bool tOk = numfmt::parseLong(editText(threshold), v, module().separators);
        s.threshold = v;
        if (!tOk) {
            fxMessage("Illegal character in threshold.", kInfo);
            return false;
        }
        if (v < 0 || v > 32767) {
            fxMessage("Threshold must be between 0 and 32767.", kInfo);
            return false;
        }
        const bool oOk = numfmt::parseLong(editText(output), v, module().separators);
        s.outputLevel = v;
        if (!oOk) {
            fxMessage("Illegal character in output level.", kInfo);
            return false;
        }
        if (v < 0 || v > 32767) {
            fxMessage("Output level must be between 0 and 32767.", kInfo);
            return false;
        }
        return true;
    };
    threshold->setFocus();
    return d.run();
}

int silenceDialog(const SampleDocument *doc) {
    EffectSettings &s = module().settings;
    EffectDialog d(doc, "SILENCE", "Insert Silence", kHelpSilence);
    // The text is formatted with the same separators that readSeconds parses with, so a length
    // left as it stands reads back as a number.
    std::string length = numfmt::formatPicture(s.silence, "0.0000", module().separators);
    numfmt::addLeadingZero(length, module().separators);
    QLineEdit *e = edit(&d, kSilenceEdit, length);
    d.body->addWidget(label(&d, QStringLiteral("&Length (seconds)"), -1, e), 0, 0);
    d.body->addWidget(e, 0, 1);
    QRadioButton *choices[3];
    const char *texts[3] = {"&Start of File", "&End of File", "&Insertion Point"};
    // The loop index serves three purposes: it picks the caption, it is added to kSilenceStart to
    // give the ids 412 to 414, which must stay consecutive, and it is the number stored as
    // silencePosition. The buttons share one parent, so Qt allows only one of them to be checked.
    for (int i = 0; i < 3; ++i) {
        choices[i] = new QRadioButton(QString::fromLatin1(texts[i]), &d);
        choices[i]->setObjectName(id(kSilenceStart + i));
        d.body->addWidget(choices[i], 1 + i, 0, 1, 2);
    }
    // The setting is used as an array index, so it is clamped first; a stored 3 would otherwise
    // reach past the last button.
    choices[std::clamp(s.silencePosition, 0, 2)]->setChecked(true);
    // A refused length returns before the position is read, so both settings change together or
    // not at all.
    d.validate = [&] {
        if (!readSeconds(e, 600.0, "Positive Lengths only please!", "Maximum Silence length is 600 Seconds", s.silence))
            return false;
        for (int i = 0; i < 3; ++i)
            if (choices[i]->isChecked())
                s.silencePosition = i;
        return true;
    };
    e->setFocus();
    return d.run();
}

int delayDialog(const SampleDocument *doc, bool before) {
    // The two effects remember their time, feedback and check box separately. The reference goes
    // straight to the chosen set, so the handlers below write to the module's settings and not to
    // a copy.
    EffectSettings::Echo &s = before ? module().settings.preDelay : module().settings.delay;
    EffectDialog d(doc, "Delay", before ? "PreDelay/PreEcho" : "Delay/Echo", before ? kHelpPreDelay : kHelpDelay);
    std::string time = numfmt::formatPicture(s.seconds, "0.0000", module().separators);
    numfmt::addLeadingZero(time, module().separators);
    QLineEdit *e = edit(&d, kDelayEdit, time);
    QScrollBar *bar = valueBar(&d, Qt::Horizontal, kFeedbackBar, 200, s.feedback);
    bar->setMinimumWidth(160);
    // The text is taken from the bar, not from the setting, because the bar has already clamped
    // it.
    QLabel *text = label(&d, QString::number(bar->value()), kFeedbackText);
    auto *multiple = new QCheckBox(QStringLiteral("&Multiple Echo"), &d);
    multiple->setObjectName(id(kMultipleCheck));
    multiple->setChecked(s.multiple);
    d.body->addWidget(label(&d, QStringLiteral("&Delay (seconds)"), -1, e), 0, 0);
    d.body->addWidget(e, 0, 1);
    d.body->addWidget(label(&d, QStringLiteral("&Feedback (%)"), -1, bar), 1, 0);
    d.body->addWidget(bar, 1, 1);
    d.body->addWidget(text, 1, 2);
    d.body->addWidget(multiple, 2, 0, 1, 3);
    QObject::connect(bar, &QScrollBar::valueChanged, &d,
                     [text](int value) { text->setText(QString::number(std::clamp(value, 0, 200))); });
    // Each click is kept at once, even when the dialog is then cancelled.
    QObject::connect(multiple, &QCheckBox::clicked, &d, [&s](bool on) { s.multiple = on; });
    d.validate = [&] {
        if (!readSeconds(e, 5.0, "Positive delay times only please!", "Delay can't be greater than 5.0 Seconds.", s.seconds))
            return false;
        // Reached only with an accepted time, so time and feedback are stored by the same OK. This
        // bar is horizontal and not inverted: its position is the feedback itself.
        s.feedback = std::clamp(bar->value(), 0, 200);
        return true;
    };
    e->setFocus();
    return d.run();
}

int flangeDialog(const SampleDocument *doc) {
    EffectSettings &s = module().settings;
    EffectDialog d(doc, "Flange", "Flange", kHelpFlange);
    // Heavy's letter is its second one: H belongs to Help, as in every dialog of the module.
    const char *texts[3] = {"&Light", "&Medium", "H&eavy"};
    // The index is the flange type and, added to kFlangeLight, the control id. The button of the
    // stored type gets the focus, so the dialog opens on the current choice.
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(QString::fromLatin1(texts[i]), &d);
        b->setObjectName(id(kFlangeLight + i));
        b->setChecked(i == std::clamp(s.flangeType, 0, 2));
        if (b->isChecked())
            b->setFocus();
        // The type is kept at the click, the feedback only with OK.
        QObject::connect(b, &QRadioButton::clicked, &d, [&s, i] { s.flangeType = i; });
        d.body->addWidget(b, i, 0);
    }
    const int r = d.run();
    // OK gives 70, 80 or 90 percent for types 0, 1 and 2. After a click followed by Cancel the new
    // type stands beside the old feedback until the next OK.
    if (r == 0)
        s.flangeFeedback = 70 + 10 * std::clamp(s.flangeType, 0, 2);
    return r;
}

void showHelp(int context) { openHelp(context); }

} // namespace orvel::fx
