// PUSHCTL's exports: the class registration done when the library is loaded, and the
// dialog-editor interface.
#include "pushctl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QRadioButton>

#include "push_button.h"

namespace {

QWidget *createPushButton(QWidget *parent, uint32_t style, int id, const QString &text) {
    return new orvel::PushButton(parent, style, id, text);
}

// One static object ties the class name to the library's lifetime: its constructor runs when the
// library is loaded and its destructor when it is unloaded. Unregistering matters because the
// registration refers to createPushButton, whose code goes away with the library.
struct ClassRegistration {
    ClassRegistration() { orvel::registerWindowClass("PushCtl", createPushButton); }
    ~ClassRegistration() { orvel::unregisterWindowClass("PushCtl"); }
} registration;

struct TypeChoice {
    int id;
    const char *text;
};
// Radio button ids are 256 + the type they choose.
constexpr TypeChoice typeChoices[] = {
    {256, "&Push Text"}, {257, "&Default"}, {258, "&Check"}, {259, "&Radio"},
    {261, "&3 State"},   {265, "&Text and Bitmap"}, {266, "Push &Bitmap"},
};

struct FlagChoice {
    int id;
    const char *text;
    uint32_t bit;
};
constexpr FlagChoice flagChoices[] = {
    {306, "&Left Text", PUSH_STYLE_LEFT_TEXT},
    {101, "Disabled", CTL_WS_DISABLED},
    {102, "Tab Stop", CTL_WS_TABSTOP},
};

} // namespace

CTLINFO *QSBTNINFO(void) {
    return orvel::newCtlInfo("PushCtl", "Qs Button Control", 33, 20, CTL_WS_CHILD | CTL_WS_TABSTOP, "QsBtn");
}

// The dialog edits its widgets only; the caller's style is written once, after OK. A null style or
// any other way of closing the dialog returns 0 and leaves the style as it was.
int16_t QSBTNSTYLE(void *owner, CTLSTYLE *style, LPFNIDTOSTR, LPFNSTRTOID) {
    if (!style)
        return 0;
    QDialog dialog(static_cast<QWidget *>(owner));
    dialog.setWindowTitle("QsButton Control Style...");
    auto *grid = new QGridLayout(&dialog);
    QButtonGroup types(&dialog);
    int row = 0;
    for (const auto &choice : typeChoices) {
        auto *radio = new QRadioButton(choice.text, &dialog);
        radio->setObjectName(QString::number(choice.id));
        // Style 0x4001000A masked with 0xF gives 10, which checks button 266. A type without an
        // entry, such as 4, checks none.
        radio->setChecked((style->dwStyle & PUSH_STYLE_TYPE_MASK) == uint32_t(choice.id - 256));
        types.addButton(radio, choice.id);
        grid->addWidget(radio, row++, 0);
    }
    row = 0;
    for (const auto &flag : flagChoices) {
        auto *box = new QCheckBox(flag.text, &dialog);
        box->setObjectName(QString::number(flag.id));
        box->setChecked(style->dwStyle & flag.bit);
        grid->addWidget(box, row++, 1);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The seven types fill rows 0 to 6 of the first column, so the buttons go in row 7 across both
    // columns.
    grid->addWidget(buttons, int(std::size(typeChoices)), 0, 1, 2);
    if (dialog.exec() != QDialog::Accepted)
        return 0;

    uint32_t result = style->dwStyle;
    // checkedId() is -1 when no radio button is checked, and the type bits then stay as they came.
    if (types.checkedId() >= 256)
        result = (result & ~PUSH_STYLE_TYPE_MASK) | uint32_t(types.checkedId() - 256);
    for (const auto &flag : flagChoices) {
        const bool on = dialog.findChild<QCheckBox *>(QString::number(flag.id))->isChecked();
        // Only the listed bits change; others, such as CTL_WS_CHILD, pass through.
        result = on ? (result | flag.bit) : (result & ~flag.bit);
    }
    style->dwStyle = result;
    return 1;
}

uint16_t QSBTNFLAGS(uint32_t style, char *buffer, uint16_t size) { return orvel::formatCtlFlags(style, buffer, size); }
