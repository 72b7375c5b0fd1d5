// Dialogs built from templates: a table of controls (or the platform's byte-packed 16-bit dialog
// template) becomes a QDialog whose controls carry their decimal id as objectName. Controls of
// the predefined classes (button, edit, static, listbox, scrollbar, combobox) become Qt widgets
// that send WM_COMMAND with the usual notification codes to the dialog; any other class name is
// created through the window-class registry. The dialog's procedure sees WM_INITDIALOG, every
// WM_COMMAND, WM_CLOSE and the private messages sent or posted to the dialog.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QRect>
#include <QScrollBar>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "window_message.h"

namespace orvel {

// Window styles and dialog styles.
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CHILD = 0x40000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t WS_DISABLED = 0x08000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_SYSMENU = 0x00080000u;
constexpr uint32_t WS_GROUP = 0x00020000u;
constexpr uint32_t WS_TABSTOP = 0x00010000u;
constexpr uint32_t DS_SETFONT = 0x40u;
constexpr uint32_t DS_MODALFRAME = 0x80u;

// Dialog messages, command ids and notification codes.
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_SETFONT = 0x0030;
constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;
constexpr uint16_t BN_CLICKED = 0;
constexpr uint16_t EN_CHANGE = 0x0300;
constexpr uint16_t LBN_SELCHANGE = 1, LBN_DBLCLK = 2;
constexpr uint16_t CBN_SELCHANGE = 1;

struct DialogItem {
    QRect rect; // dialog units
    int id = 0;
    uint32_t style = WS_CHILD | WS_VISIBLE;
    QString className; // "button", "edit", "static", ... or a registered window class
    QString text;
};

struct DialogTemplate {
    uint32_t style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    QRect rect; // dialog units; only the size is used, the dialog opens centred
    QString caption;
    QString fontFace; // with DS_SETFONT; informative, the desktop's font is used
    int pointSize = 0;
    std::vector<DialogItem> items;
};

// Reads the byte-packed template (header, then items); nullopt when the bytes end early.
ORVEL_EXPORT std::optional<DialogTemplate> parseDialogTemplate(const uint8_t *data, size_t size);

// The dialog base units of a font: average character width and height in pixels. A dialog unit
// is a quarter of the width and an eighth of the height.
ORVEL_EXPORT QSize dialogBaseUnits(const QFont &font);
ORVEL_EXPORT QRect dialogUnitsToPixels(const QRect &units, QSize baseUnits);
ORVEL_EXPORT int pixelsToDialogUnitsX(int pixels, QSize baseUnits);
ORVEL_EXPORT int pixelsToDialogUnitsY(int pixels, QSize baseUnits);

class TemplateDialog;
// Returns true when it handled the message.
using DialogProc = std::function<bool(TemplateDialog &dialog, uint32_t msg, WParam wParam, LParam lParam)>;
// Icons of static icon controls, by the control's text.
using IconLookup = std::function<QPixmap(const QString &name)>;

class ORVEL_EXPORT TemplateDialog : public QDialog, public MessageWindow {
    Q_OBJECT
public:
    // Creates every control, then sends WM_INITDIALOG to proc with initParam as lParam.
    TemplateDialog(const DialogTemplate &tmpl, QWidget *parent, DialogProc proc = {}, IconLookup icons = {},
                   LParam initParam = 0);

    LResult message(uint32_t msg, WParam wParam, LParam lParam) override;
    QWidget *item(int id) const;
    void endDialog(int code) { done(code); }
    QSize baseUnits() const { return baseUnits_; }

protected:
    void closeEvent(QCloseEvent *event) override; // WM_CLOSE; unhandled it means Cancel
    void reject() override;                       // Escape: WM_COMMAND IDCANCEL

private:
    QWidget *createItem(const DialogItem &item, const IconLookup &icons);
    DialogProc proc_;
    QSize baseUnits_;
};

// A control of a dialog by its id; null when there is none (or it is not a T).
ORVEL_EXPORT QWidget *dialogItem(const QWidget *dialog, int id);
template <typename T> T *dialogItem(const QWidget *dialog, int id) { return qobject_cast<T *>(dialogItem(dialog, id)); }

// Text of labels, edits, buttons and group boxes; false when the control has no text.
ORVEL_EXPORT bool setDialogItemText(const QWidget *dialog, int id, const QString &text);
ORVEL_EXPORT QString dialogItemText(const QWidget *dialog, int id);
// Numbers in edits and labels: the text as a decimal integer; ok (when given) tells whether the
// whole text was one (0 is returned when it was not).
ORVEL_EXPORT bool setDialogItemInt(const QWidget *dialog, int id, long value);
ORVEL_EXPORT long dialogItemInt(const QWidget *dialog, int id, bool *ok = nullptr);
// Enables or grays a control; false when there is none.
ORVEL_EXPORT bool enableDialogItem(const QWidget *dialog, int id, bool enabled);
// Check boxes and radio buttons.
ORVEL_EXPORT void checkDialogButton(const QWidget *dialog, int id, bool checked);
ORVEL_EXPORT bool isDialogButtonChecked(const QWidget *dialog, int id);
// A scroll bar that holds a dialog's value: Tab reaches it and the arrows move it the way they
// point (a horizontal scroll bar turns them round; the page keys keep Page Up to the left).
ORVEL_EXPORT void keyboardScrollBar(QScrollBar *bar);

} // namespace orvel
