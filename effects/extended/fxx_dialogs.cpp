// The dialogs of the extended effects, built from templates so that the envelope is made by its
// class name, as the envelope control library registered it. Each starts from the module's
// settings; OK validates what was typed with the module's messages (the dialog stays open) and
// stores what was accepted.
#include "effects/common/effect_services.h"
#include "fxx_module.h"

#include "numfmt/numfmt.h"
#include "platform/gui/dialog_builder.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <string>

namespace orvel::fxx {
namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kTab = kChild | WS_TABSTOP;
constexpr uint32_t kStaticLeft = 0, kStaticCentre = 1, kStaticRight = 2;
constexpr uint32_t kDefaultButton = 1, kCheckBox = 3;
constexpr uint32_t kEditBorder = 0x00800000u; // WS_BORDER

DialogItem text(int x, int y, int w, const char *s, uint32_t align = kStaticLeft, int id = -1) {
    return {QRect(x, y, w, 8), id, kChild | align, QStringLiteral("static"), QString::fromLatin1(s)};
}

// OK, Cancel and Help along the bottom of a dialog w units wide.
void addButtons(DialogTemplate &t, int y) {
    const int w = t.rect.width(), gap = (w - 3 * 44) / 4;
    t.items.push_back({QRect(gap, y, 44, 14), IDOK, kTab | kDefaultButton, QStringLiteral("button"), QStringLiteral("OK")});
    t.items.push_back({QRect(2 * gap + 44, y, 44, 14), IDCANCEL, kTab, QStringLiteral("button"), QStringLiteral("Cancel")});
    t.items.push_back({QRect(3 * gap + 88, y, 44, 14), kHelpButton, kTab, QStringLiteral("button"), QStringLiteral("&Help")});
}

// The graph with three labels at its left, top to bottom, and its length scale below.
DialogTemplate envelopeTemplate(const char *caption, const char *top, const char *middle, const char *bottom) {
    DialogTemplate t;
    t.caption = QString::fromLatin1(caption);
    t.rect = QRect(0, 0, 250, 160);
    t.items = {
        text(4, 8, 24, top, kStaticRight),
        text(4, 53, 24, middle, kStaticRight),
        text(4, 98, 24, bottom, kStaticRight),
        {QRect(32, 10, 200, 94), kEnvelope, kTab, QStringLiteral("OrvelEnvelope"), QString()},
        text(26, 106, 20, "0%", kStaticLeft),
        text(122, 106, 20, "50%", kStaticCentre),
        text(212, 106, 26, "100%", kStaticRight),
        text(82, 116, 100, "Selection Length", kStaticCentre),
    };
    return t;
}

void paintGray(QWidget *d) {
    QPalette p = d->palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    p.setColor(QPalette::Button, QColor(192, 192, 192));
    d->setPalette(p);
    d->setAutoFillBackground(true);
}

// Runs a dialog made from the template: onOk decides whether OK ends it (with 0). -1 for Cancel,
// and when the dialog lacks its envelope (the class is not registered: the dialog cannot be made).
template <typename Init, typename Ok>
int runDialog(const SampleDocument *doc, const DialogTemplate &t, int helpContext, bool needsEnvelope, Init init, Ok onOk) {
    auto proc = [&](TemplateDialog &d, uint32_t msg, WParam w, LParam) {
        if (msg != WM_COMMAND || commandNotify(w) != BN_CLICKED)
            return false;
        switch (commandId(w)) {
        case IDOK:
            if (onOk(d))
                d.endDialog(0);
            return true;
        case IDCANCEL: d.endDialog(-1); return true;
        case kHelpButton: fx::openHelp(helpContext); return true;
        default: return false;
        }
    };
    TemplateDialog d(t, reinterpret_cast<QWidget *>(doc->frameWindow), proc);
    if (needsEnvelope && !d.item(kEnvelope))
        return -1;
    fx::setDialogHelp(&d, helpContext);
    paintGray(&d);
    init(d);
    QWidget *focus = QApplication::focusWidget();
    const int r = d.exec();
    if (focus)
        focus->setFocus();
    return r;
}

// The envelope as the control holds it now.
void copyEnvelope(const TemplateDialog &d) {
    auto &record = extended().envelope;
    record.fill(0);
    sendMessage(d.item(kEnvelope), ENVELOPE_GETRECORD, record.size(), reinterpret_cast<LParam>(record.data()));
}

std::string timeText(double ms) { return numfmt::formatPicture(ms, "####.##", fx::module().separators); }

// A time in milliseconds from an edit: the messages name the field.
bool readTime(const TemplateDialog &d, int id, const char *what, const char *What, double &out) {
    double v = 0;
    if (!numfmt::parseReal(dialogItemText(&d, id).toStdString(), v, fx::module().separators)) {
        fx::fxMessage((std::string("Illegal character in ") + what + ".").c_str(), fx::kInfo);
        return false;
    }
    if (v < 0) {
        fx::fxMessage((std::string("Positive ") + what + " times only please!").c_str(), fx::kInfo);
        return false;
    }
    if (v > 1000.0) {
        fx::fxMessage((std::string(What) + " can't be greater than 1000.0 milliseconds.").c_str(), fx::kInfo);
        return false;
    }
    out = v;
    return true;
}

} // namespace

int customFadeDialog(const SampleDocument *doc) {
    DialogTemplate t = envelopeTemplate("Graphic Fade", "100%", "50%", "0%");
    addButtons(t, 138);
    return runDialog(doc, t, kHelpFade, true, [](TemplateDialog &) {}, [](TemplateDialog &d) {
        copyEnvelope(d);
        return true;
    });
}

int customPanDialog(const SampleDocument *doc) {
    DialogTemplate t = envelopeTemplate("Graphic Pan", "Left", "Center", "Right");
    t.rect.setHeight(176);
    t.items.push_back({QRect(32, 128, 80, 10), kHalfVolume, kTab | kCheckBox, QStringLiteral("button"),
                       QStringLiteral("Half Volume")});
    addButtons(t, 154);
    return runDialog(
        doc, t, kHelpPan, true, [](TemplateDialog &d) { checkDialogButton(&d, kHalfVolume, extended().halfVolume); },
        [](TemplateDialog &d) {
            extended().halfVolume = isDialogButtonChecked(&d, kHalfVolume);
            copyEnvelope(d);
            return true;
        });
}

int noiseGateDialog(const SampleDocument *doc) {
    ExtendedState &s = extended();
    DialogTemplate t;
    t.caption = QStringLiteral("Noise Gate");
    t.rect = QRect(0, 0, 200, 96);
    t.items = {
        text(8, 10, 60, "&Attack (ms)", kStaticLeft, kAttackLabel),
        {QRect(72, 8, 50, 12), kAttackEdit, kTab | kEditBorder, QStringLiteral("edit"), QString::fromStdString(timeText(s.attack))},
        text(8, 28, 60, "Release (ms)"),
        {QRect(72, 26, 50, 12), kReleaseEdit, kTab | kEditBorder, QStringLiteral("edit"), QString::fromStdString(timeText(s.release))},
        text(8, 48, 60, "Threshold"),
        {QRect(8, 58, 140, 10), kThresholdBar, kTab, QStringLiteral("scrollbar"), QString()},
        text(152, 59, 40, "", kStaticLeft, kThresholdText),
    };
    addButtons(t, 76);
    return runDialog(
        doc, t, kHelpNoiseGate, false,
        [&s](TemplateDialog &d) {
            auto *bar = qobject_cast<QScrollBar *>(d.item(kThresholdBar));
            QObject::connect(bar, &QScrollBar::valueChanged, &d,
                             [&d](int v) { setDialogItemText(&d, kThresholdText, QString::number(v)); });
            // The leftmost key gives the highest threshold, the rightmost the lowest.
            fx::keyboardValueBar(bar);
            bar->setRange(1, 32767);
            bar->setSingleStep(1);
            bar->setPageStep(10);
            bar->setValue(std::clamp(s.threshold, 1, 32767));
            setDialogItemText(&d, kThresholdText, QString::number(bar->value()));
            // Alt+A reaches the attack as the label's mnemonic says.
            if (auto *label = qobject_cast<QLabel *>(d.item(kAttackLabel)))
                label->setBuddy(d.item(kAttackEdit));
            d.item(kAttackEdit)->setFocus();
        },
        [&s](TemplateDialog &d) {
            // An accepted attack is kept even when the release is then refused.
            if (!readTime(d, kAttackEdit, "attack", "Attack", s.attack) ||
                !readTime(d, kReleaseEdit, "release", "Release", s.release))
                return false;
            s.threshold = qobject_cast<QScrollBar *>(d.item(kThresholdBar))->value();
            return true;
        });
}

} // namespace orvel::fxx
