/*
 * Turns a binary Windows-style dialog template into a Qt dialog and offers the matching calls to
 * read and change its controls. parseDialogTemplate decodes the bytes into a DialogTemplate, and
 * TemplateDialog creates one widget per item, scaled from dialog units to pixels. Qt signals are
 * passed to sendCommand as notification codes, while the dialog's own messages go to the
 * DialogProc. Each widget carries its item's number as object name, which is how the dialogItem
 * functions find it again.
 */
#include "dialog_builder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace orvel {

namespace {

// Reads fields in sequence and remembers failure: a read past the end returns zero or an empty
// string and clears ok_, which is never set again. The caller can therefore read a whole run of
// fields and check once.
class ByteReader {
public:
    ByteReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    uint8_t u8() {
        if (pos_ + 1 > size_) {
            ok_ = false;
            return 0;
        }
        return data_[pos_++];
    }
    uint16_t u16() {
        // The low byte is fetched in a statement of its own, because the operands of | have no
        // fixed order of evaluation.
        uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    uint32_t u32() {
        uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    int16_t s16() { return static_cast<int16_t>(u16()); }
    QString string() {
        size_t start = pos_;
        while (pos_ < size_ && data_[pos_] != 0)
            ++pos_;
        // The end was reached without a terminating zero, so the text is cut off and counts as a
        // failure.
        if (pos_ >= size_) {
            ok_ = false;
            return {};
        }
        QString s = QString::fromUtf8(reinterpret_cast<const char *>(data_ + start), static_cast<qsizetype>(pos_ - start));
        ++pos_;
        return s;
    }
    // A name or, after 0xFF, a resource number.
    QString nameOrOrdinal() {
        // 0xFF cannot occur in UTF-8, so it is no possible start of a name. FF 0C 00 gives "#12".
        if (pos_ < size_ && data_[pos_] == 0xFF) {
            ++pos_;
            return QStringLiteral("#%1").arg(u16());
        }
        return string();
    }
    void skip(size_t n) {
        if (pos_ + n > size_)
            ok_ = false;
        else
            pos_ += n;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

QString predefinedClass(uint8_t code) {
    switch (code) {
    case 0x80: return "button";
    case 0x81: return "edit";
    case 0x82: return "static";
    case 0x83: return "listbox";
    case 0x84: return "scrollbar";
    case 0x85: return "combobox";
    // An unknown code such as 0x86 becomes "#134", which createItem passes on to createWindow.
    default: return QStringLiteral("#%1").arg(code);
    }
}

QRect readRect(ByteReader &r) {
    // Declarators are evaluated from left to right. As arguments of QRect the four reads could
    // happen in another order and mix up the fields.
    int x = r.s16(), y = r.s16(), cx = r.s16(), cy = r.s16();
    return QRect(x, y, cx, cy);
}

} // namespace

// The fields have no offsets of their own, so each one must be read, even if unused, to reach the
// next. Returns nothing for a null pointer or when any field runs past the end.
std::optional<DialogTemplate> parseDialogTemplate(const uint8_t *data, size_t size) {
    if (!data)
        return std::nullopt;
    ByteReader r(data, size);
    DialogTemplate t;
    t.style = r.u32();
    const int count = r.u8();
    t.rect = readRect(r);
    r.nameOrOrdinal(); // menu: dialogs built here have none
    r.string();        // class: always the dialog class here
    t.caption = r.string();
    // Size and face are present only with this style bit; reading them without it would take bytes
    // from the first item.
    if (t.style & DS_SETFONT) {
        t.pointSize = r.u16();
        t.fontFace = r.string();
    }
    // Stopping at the first failed read keeps a cut-off template from adding empty items up to the
    // count.
    for (int i = 0; i < count && r.ok(); ++i) {
        DialogItem item;
        item.rect = readRect(r);
        item.id = r.u16();
        item.style = r.u32();
        const uint8_t code = r.u8();
        // A set high bit marks a one-byte class code. Otherwise the byte is already the first
        // character of a zero-terminated name and has to be put back in front of the rest.
        if (code & 0x80) {
            item.className = predefinedClass(code);
        } else {
            QByteArray name(1, static_cast<char>(code));
            // A zero byte is itself the terminator, so reading on would swallow the item's text.
            if (code != 0)
                name += r.string().toUtf8();
            item.className = QString::fromUtf8(name);
        }
        item.text = r.nameOrOrdinal();
        r.skip(r.u8()); // creation data the controls here do not use
        t.items.push_back(std::move(item));
    }
    if (!r.ok())
        return std::nullopt;
    return t;
}

QSize dialogBaseUnits(const QFont &font) {
    QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // width / 26 is twice the average letter width, and adding 1 before halving rounds it: 364
    // pixels give 14 and then 7, 390 give 15 and then 8.
    return QSize((width / 26 + 1) / 2, fm.height());
}

// A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
// height. With a base of 7 by 16, x = 10 becomes 70 / 4 = 17 and y = 10 becomes 20.
QRect dialogUnitsToPixels(const QRect &u, QSize base) {
    auto px = [&](int v) { return v * base.width() / 4; };
    auto py = [&](int v) { return v * base.height() / 8; };
    return QRect(px(u.x()), py(u.y()), px(u.width()), py(u.height()));
}

// Rounds down like the opposite conversion, so a round trip can lose a unit: with base width 7, 10
// units are 17 pixels, and those give 68 / 7 = 9.
int pixelsToDialogUnitsX(int pixels, QSize base) { return base.width() > 0 ? pixels * 4 / base.width() : 0; }
int pixelsToDialogUnitsY(int pixels, QSize base) { return base.height() > 0 ? pixels * 8 / base.height() : 0; }

TemplateDialog::TemplateDialog(const DialogTemplate &tmpl, QWidget *parent, DialogProc proc, IconLookup icons,
                               LParam initParam)
    : QDialog(parent), proc_(std::move(proc)), baseUnits_(dialogBaseUnits(font())) {
    setWindowTitle(tmpl.caption);
    setModal(tmpl.style & DS_MODALFRAME);
    // Fixed-size boxes with a caption and, at most, a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   ((tmpl.style & WS_SYSMENU) ? Qt::WindowCloseButtonHint : Qt::WindowType(0)));
    setFixedSize(dialogUnitsToPixels(tmpl.rect, baseUnits_).size());
    for (const DialogItem &item : tmpl.items)
        createItem(item, icons);
    // Comes after the items are created, so the procedure can already look up and fill the
    // controls. Its answer is not used.
    message(WM_INITDIALOG, 0, initParam);
}

// Picks a widget by class name and the low style bits, connects its signals, then applies the
// settings common to all classes. Initial texts are set before the signals are connected and so
// send no command.
QWidget *TemplateDialog::createItem(const DialogItem &item, const IconLookup &icons) {
    const QString cls = item.className.toLower();
    const uint32_t style = item.style;
    const uint16_t id = static_cast<uint16_t>(item.id);
    QWidget *w = nullptr;
    // Copied into each connection below, so it must not capture locals by reference; it holds just
    // the dialog and the id.
    auto notify = [this, id](QWidget *control, uint16_t code) { sendCommand(this, id, code, control); };

    if (cls == "button") {
        const uint32_t type = style & 0x0F;
        // The type is a number in the low four bits, not a set of flags, hence the comparisons.
        // Types not named here become push buttons.
        if (type == 2 || type == 3 || type == 5 || type == 6) {
            auto *b = new QCheckBox(item.text, this);
            b->setTristate(type == 5 || type == 6);
            w = b;
        } else if (type == 4 || type == 9) {
            w = new QRadioButton(item.text, this);
        } else if (type == 7) {
            w = new QGroupBox(item.text, this);
        } else {
            auto *b = new QPushButton(item.text, this);
            b->setDefault(type == 1);
            w = b;
        }
        if (style & 0x20)
            w->setLayoutDirection(Qt::RightToLeft);
        // A group box is no QAbstractButton, so it gets no click command.
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            connect(b, &QAbstractButton::clicked, this, [notify, b] { notify(b, BN_CLICKED); });
    } else if (cls == "edit") {
        if (style & 0x4) {
            auto *e = new QPlainTextEdit(item.text, this);
            e->setReadOnly(style & 0x800);
            connect(e, &QPlainTextEdit::textChanged, this, [notify, e] { notify(e, EN_CHANGE); });
            w = e;
        } else {
            auto *e = new QLineEdit(item.text, this);
            e->setReadOnly(style & 0x800);
            if (style & 0x20)
                e->setEchoMode(QLineEdit::Password);
            e->setAlignment((style & 3) == 1 ? Qt::AlignHCenter : (style & 3) == 2 ? Qt::AlignRight : Qt::AlignLeft);
            // textChanged also fires when the program changes the text, so setDialogItemText can
            // send EN_CHANGE as well.
            connect(e, &QLineEdit::textChanged, this, [notify, e] { notify(e, EN_CHANGE); });
            w = e;
        }
    } else if (cls == "static") {
        auto *l = new QLabel(this);
        const uint32_t type = style & 0x1F;
        // For this type the item's text names a picture, either by name or as "#" and a number.
        // Without a lookup the label stays empty.
        if (type == 3) {
            if (icons)
                l->setPixmap(icons(item.text));
        } else if (type >= 4 && type <= 9) {
            static const QColor colours[] = {Qt::black, Qt::gray, Qt::white};
            // Types 4 to 6 are filled areas and 7 to 9 frames in the same three colours: type 8
            // gives (8 - 4) % 3 = 1, a gray frame.
            const QColor c = colours[(type - 4) % 3];
            if (type <= 6) {
                l->setAutoFillBackground(true);
                QPalette p = l->palette();
                p.setColor(QPalette::Window, c);
                l->setPalette(p);
            } else {
                l->setStyleSheet(QStringLiteral("border: 1px solid %1;").arg(c.name()));
            }
        } else {
            l->setText(item.text);
            // Keeps Qt from treating a text that looks like markup as rich text.
            l->setTextFormat(Qt::PlainText);
            l->setWordWrap(type <= 2);
            l->setAlignment(Qt::AlignTop | (type == 1 ? Qt::AlignHCenter : type == 2 ? Qt::AlignRight : Qt::AlignLeft));
        }
        w = l;
    } else if (cls == "listbox") {
        auto *l = new QListWidget(this);
        // Fires for selections made by the program too, unlike the combo box's activated below,
        // which reports only the user's choice.
        connect(l, &QListWidget::currentRowChanged, this, [notify, l] { notify(l, LBN_SELCHANGE); });
        connect(l, &QListWidget::itemDoubleClicked, this, [notify, l] { notify(l, LBN_DBLCLK); });
        w = l;
    } else if (cls == "scrollbar") {
        w = new QScrollBar((style & 1) ? Qt::Vertical : Qt::Horizontal, this);
    } else if (cls == "combobox") {
        auto *c = new QComboBox(this);
        c->setEditable((style & 3) != 3);
        connect(c, &QComboBox::activated, this, [notify, c] { notify(c, CBN_SELCHANGE); });
        w = c;
    } else {
        // Any other class goes to createWindow. If that returns null, the item is left out and the
        // rest of the dialog is still built.
        w = createWindow(item.className, this, style, item.id, item.text);
        if (!w)
            return nullptr;
    }
    // dialogItem searches for this decimal name. Items with equal numbers share it, and a lookup
    // then returns just one of them.
    w->setObjectName(QString::number(item.id));
    w->setGeometry(dialogUnitsToPixels(item.rect, baseUnits_));
    w->setEnabled(!(style & WS_DISABLED));
    // Set explicitly either way: without WS_VISIBLE the control stays hidden when the dialog is
    // shown.
    w->setVisible(style & WS_VISIBLE);
    return w;
}

// Returns 1 when the procedure handled the message and 0 when it did not or there is none;
// closeEvent depends on the difference.
LResult TemplateDialog::message(uint32_t msg, WParam wParam, LParam lParam) {
    if (proc_ && proc_(*this, msg, wParam, lParam))
        return 1;
    return 0;
}

QWidget *TemplateDialog::item(int id) const { return dialogItem(this, id); }

void TemplateDialog::closeEvent(QCloseEvent *event) {
    // Ignoring the event keeps Qt from closing the window itself. The procedure sees WM_CLOSE
    // first, and if it declines, the request becomes a Cancel command.
    event->ignore();
    if (!message(WM_CLOSE, 0, 0))
        sendCommand(this, IDCANCEL, BN_CLICKED, item(IDCANCEL));
}

// Qt calls this for the Escape key. The override sends the Cancel command in place of QDialog's
// own closing; the control passed along is null if the dialog has no such item.
void TemplateDialog::reject() { sendCommand(this, IDCANCEL, BN_CLICKED, item(IDCANCEL)); }

QWidget *dialogItem(const QWidget *dialog, int id) {
    if (!dialog)
        return nullptr;
    return dialog->findChild<QWidget *>(QString::number(id));
}

// Tries the widget types that have a text in turn; check boxes, radio buttons and push buttons all
// match QAbstractButton. Returns false for a missing item and for other types, such as lists.
bool setDialogItemText(const QWidget *dialog, int id, const QString &text) {
    QWidget *w = dialogItem(dialog, id);
    if (auto *l = qobject_cast<QLabel *>(w))
        l->setText(text);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->setPlainText(text);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setText(text);
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        g->setTitle(text);
    else
        return false;
    return true;
}

// A missing item reads as an empty string, just like an empty field.
QString dialogItemText(const QWidget *dialog, int id) {
    QWidget *w = dialogItem(dialog, id);
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        return p->toPlainText();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return {};
}

bool setDialogItemInt(const QWidget *dialog, int id, long value) {
    return setDialogItemText(dialog, id, QString::number(value));
}

// The whole trimmed text must be a number: " 12 " gives 12, while "12a" gives 0. Only ok tells a
// failed parse from a real 0.
long dialogItemInt(const QWidget *dialog, int id, bool *ok) {
    bool parsed = false;
    const long value = dialogItemText(dialog, id).trimmed().toLong(&parsed);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0;
}

bool enableDialogItem(const QWidget *dialog, int id, bool enabled) {
    QWidget *w = dialogItem(dialog, id);
    if (w)
        w->setEnabled(enabled);
    return w != nullptr;
}

void checkDialogButton(const QWidget *dialog, int id, bool checked) {
    if (auto *b = dialogItem<QAbstractButton>(dialog, id)) {
        // setChecked has no effect on a button that is not checkable, which is a push button's
        // default. Neither call emits clicked, so no BN_CLICKED is sent.
        b->setCheckable(true);
        b->setChecked(checked);
    }
}

bool isDialogButtonChecked(const QWidget *dialog, int id) {
    auto *b = dialogItem<QAbstractButton>(dialog, id);
    return b && b->isChecked();
}

// Lets the bar take the keyboard focus and, on horizontal bars only, reverses the direction of
// single steps.
void keyboardScrollBar(QScrollBar *bar) {
    bar->setFocusPolicy(Qt::StrongFocus);
    if (bar->orientation() != Qt::Horizontal)
        return;
    // The action has moved the position already; value() is still the one before the key.
    QObject::connect(bar, &QScrollBar::actionTriggered, bar, [bar](int action) {
        // With value 10 and step 1, the action has put the slider at 11 and this moves it to 9,
        // which Qt then takes as the new value. Page steps and jumps to either end match neither
        // test and stay as they are.
        if (action == QAbstractSlider::SliderSingleStepAdd)
            bar->setSliderPosition(bar->value() - bar->singleStep());
        else if (action == QAbstractSlider::SliderSingleStepSub)
            bar->setSliderPosition(bar->value() + bar->singleStep());
    });
}

} // namespace orvel
