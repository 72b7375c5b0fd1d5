// GAUGECTL's exports: the class registration done when the library is loaded, and the
// dialog-editor interface.
#include "gaugectl.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "level_meter.h"

namespace {

// The factory createWindow reaches through the registered class name. The window text is ignored,
// because the meter shows none.
QWidget *createLevelMeter(QWidget *parent, uint32_t style, int id, const QString &) {
    return new orvel::LevelMeter(parent, style, id);
}

// The one static object ties the registration to the library's lifetime. Unregistering in the
// destructor matters on unload: the class table would otherwise keep a pointer to a function that
// is no longer in memory.
struct ClassRegistration {
    ClassRegistration() { orvel::registerWindowClass("GaugeCtl", createLevelMeter); }
    ~ClassRegistration() { orvel::unregisterWindowClass("GaugeCtl"); }
} registration;

// The id becomes the object name in decimal, which is how a field is found from outside, for
// example "102" for the element count. The dialog owns the edit, and an ampersand in the label
// makes a shortcut that focuses it.
QLineEdit *addEdit(QDialog &dialog, QFormLayout *form, int id, const char *label, const QString &text) {
    auto *edit = new QLineEdit(text, &dialog);
    edit->setObjectName(QString::number(id));
    form->addRow(label, edit);
    return edit;
}

QCheckBox *addCheck(QDialog &dialog, QFormLayout *form, int id, const char *label, bool checked) {
    auto *box = new QCheckBox(label, &dialog);
    box->setObjectName(QString::number(id));
    box->setChecked(checked);
    form->addRow(box);
    return box;
}

// A 5-bit style field from its edit: only a whole number that fits, so that a bad entry cannot
// spill into the neighbouring bits.
bool readField(const QLineEdit *edit, uint32_t &value) {
    bool ok = false;
    const uint32_t v = edit->text().trimmed().toUInt(&ok);
    // 31 is the largest value accepted. "40", "-1", "x" and an empty edit all return false and
    // leave value untouched.
    if (!ok || v > GAUGE_STYLE_COUNT_MASK)
        return false;
    value = v;
    return true;
}

} // namespace

CTLINFO *QSMETERINFO(void) {
    // The low word 0xAA of the default style is 10 elements with the switch point at 5, since 5 *
    // 32 + 10 = 170.
    return orvel::newCtlInfo("GaugeCtl", "Qs Meter Control", 33, 20, 0x400000AAu, "QsMeter");
}

// Fills the dialog from style, runs it, and writes style back only after OK. A null style returns
// 0 without showing anything.
int16_t QSMETERSTYLE(void *owner, CTLSTYLE *style, LPFNIDTOSTR idToStr, LPFNSTRTOID strToId) {
    if (!style)
        return 0;
    QDialog dialog(static_cast<QWidget *>(owner));
    dialog.setObjectName("QSMETERSTYLE");
    dialog.setWindowTitle("QsMeter Control Style...");
    auto *form = new QFormLayout(&dialog);

    QString idText = QString::number(style->wId);
    if (idToStr) {
        // The buffer starts zeroed, so it reads as an empty string if the callback writes nothing.
        char buffer[CTLTITLE] = {};
        idToStr(style->wId, buffer, sizeof buffer);
        idText = QString::fromLocal8Bit(buffer);
    }
    const uint32_t s = style->dwStyle;
    QLineEdit *id = addEdit(dialog, form, 257, "&ID Value", idText);
    QLineEdit *elements = addEdit(dialog, form, 102, "Elements", QString::number(s & GAUGE_STYLE_COUNT_MASK));
    QLineEdit *colourSwitch = addEdit(dialog, form, 104, "Color Switch",
                                      QString::number((s & GAUGE_STYLE_SWITCH_MASK) >> GAUGE_STYLE_SWITCH_SHIFT));
    QCheckBox *vertical = addCheck(dialog, form, 105, "Vertical", s & GAUGE_STYLE_VERTICAL);
    QCheckBox *indented = addCheck(dialog, form, 106, "Indented", s & GAUGE_STYLE_INDENTED);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Cancel returns before the first write to style, so the caller's values stay as they were.
    if (dialog.exec() != QDialog::Accepted)
        return 0;

    // The square bit has no control here, so it is cleared with the rest of the low word.
    uint32_t result = style->dwStyle & 0xFFFF0000u, field = 0;
    // A refused field leaves its bits at zero rather than at their old value, because the low word
    // has just been cleared.
    if (readField(elements, field))
        result |= field;
    // readField lets through at most 5 bits, so the shifted value stays within bits 5 to 9.
    if (readField(colourSwitch, field))
        result |= field << GAUGE_STYLE_SWITCH_SHIFT;
    if (vertical->isChecked())
        result |= GAUGE_STYLE_VERTICAL;
    if (indented->isChecked())
        result |= GAUGE_STYLE_INDENTED;
    style->dwStyle = result;
    if (strToId) {
        style->wId = strToId(id->text().toLocal8Bit().constData());
    } else {
        // Without a callback the id must be a number from 0 to 65535; for other text the old id is
        // kept.
        bool ok = false;
        const uint16_t v = id->text().toUShort(&ok);
        if (ok)
            style->wId = v;
    }
    return 1;
}

uint16_t QSMETERFLAGS(uint32_t style, char *buffer, uint16_t size) { return orvel::formatCtlFlags(style, buffer, size); }
