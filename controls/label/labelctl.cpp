// The exports both builds share: the class registration done when the library is loaded, the
// window procedure and the dialog-editor interface.
#include "labelctl.h"

#include <QLineEdit>

#include "platform/gui/dialog_builder.h"
#include "label_control.h"

#ifdef ORVEL_SETUPCTL
// The two builds register under different names, so both libraries can be loaded in one process
// without claiming the same class.
#define LABEL_CLASS_NAME "QsStatic"
#else
#define LABEL_CLASS_NAME "LabelCtl"
#endif

namespace {

using namespace orvel;

QWidget *createLabel(QWidget *parent, uint32_t style, int id, const QString &text) {
    return new LabelControl(parent, style, id, text);
}

// The static object below ties registration to the library's lifetime: its constructor runs at
// load and its destructor at unload, so the class does not keep a pointer to createLabel after
// that code is gone.
struct ClassRegistration {
    ClassRegistration() { registerWindowClass(LABEL_CLASS_NAME, createLabel); }
    ~ClassRegistration() { unregisterWindowClass(LABEL_CLASS_NAME); }
} registration;

// The four kind buttons have consecutive ids, so kind k is button kFirstKind + k: 101 for a frame
// up to 104 for the bar. Their order must follow the LABEL_KIND values.
constexpr int kIdEdit = 257, kFirstKind = 101, kFramed = 105, kIndented = 106;

// Items that the handler in QSSTATICSTYLE reads or sets carry the ids above; the caption and the
// group box are not looked up and use -1.
DialogTemplate styleDialogTemplate() {
    DialogTemplate t;
    t.caption = "QsStatic Control Style...";
    t.rect = QRect(0, 0, 160, 104);
    const uint32_t child = WS_CHILD | WS_VISIBLE;
    t.items = {
        {QRect(8, 10, 40, 8), -1, child, "static", "&ID Value"},
        {QRect(52, 8, 60, 12), kIdEdit, child | WS_TABSTOP, "edit", ""},
        {QRect(8, 26, 70, 62), -1, child | 7, "button", "Kind"},
        {QRect(14, 36, 60, 10), kFirstKind, child | 9, "button", "&Frame"},
        {QRect(14, 48, 60, 10), kFirstKind + 1, child | 9, "button", "&Text"},
        {QRect(14, 60, 60, 10), kFirstKind + 2, child | 9, "button", "&Bitmap"},
        {QRect(14, 72, 60, 10), kFirstKind + 3, child | 9, "button", "&Meter"},
        {QRect(86, 36, 66, 10), kFramed, child | 3, "button", "F&ramed"},
        {QRect(86, 48, 66, 10), kIndented, child | 3, "button", "&Indented"},
        {QRect(86, 68, 32, 14), IDOK, child | 1, "button", "OK"},
        {QRect(122, 68, 32, 14), IDCANCEL, child, "button", "Cancel"},
    };
    return t;
}

} // namespace

intptr_t QSSTATICWNDPROC(uintptr_t window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    return sendMessage(widgetFromHandle(window), msg, wParam, lParam);
}

CTLINFO *QSSTATICINFO(void) { return newCtlInfo(LABEL_CLASS_NAME, "Qs Static Control", 33, 20, 0x40000000u, "QsStatic"); }

// Edits the caller's record in place, but writes to it only on OK, so Cancel leaves it as it was.
// A null style returns 0 without opening a dialog. The handler may hold the raw style pointer
// because exec() returns only after the dialog has ended.
int16_t QSSTATICSTYLE(void *owner, CTLSTYLE *style, LPFNIDTOSTR idToStr, LPFNSTRTOID strToId) {
    if (!style)
        return 0;
    TemplateDialog dialog(styleDialogTemplate(), static_cast<QWidget *>(owner),
                          [style, idToStr, strToId](TemplateDialog &d, uint32_t msg, WParam w, LParam) {
                              if (msg == WM_INITDIALOG) {
                                  char idText[40] = {};
                                  // The editor may supply its own names for ids; without that
                                  // callback the id is shown in decimal.
                                  if (idToStr)
                                      idToStr(style->wId, idText, sizeof idText);
                                  else
                                      std::snprintf(idText, sizeof idText, "%u", style->wId);
                                  setDialogItemText(&d, kIdEdit, QString::fromUtf8(idText));
                                  // A style of 0x50000401 selects button 101 + 1 = 102 and ticks
                                  // kIndented, while kFramed stays clear.
                                  checkDialogButton(&d, kFirstKind + int(style->dwStyle & LABEL_STYLE_KIND_MASK), true);
                                  checkDialogButton(&d, kFramed, style->dwStyle & LABEL_STYLE_FRAMED);
                                  checkDialogButton(&d, kIndented, style->dwStyle & LABEL_STYLE_INDENTED);
                                  return true;
                              }
                              if (msg != WM_COMMAND)
                                  return false;
                              if (commandId(w) == IDOK) {
                                  const QByteArray idText = dialogItemText(&d, kIdEdit).toUtf8();
                                  // Without strToId the text is read as a decimal number; text
                                  // that is not a number gives id 0.
                                  style->wId = strToId ? strToId(idText.constData()) : uint16_t(idText.toUInt());
                                  // Only the bits this dialog edits are cleared, so the window
                                  // style bits survive. Starting from 0x50000401, choosing Meter,
                                  // ticking Framed and unticking Indented gives 0x50000803.
                                  uint32_t s = style->dwStyle & ~(LABEL_STYLE_KIND_MASK | LABEL_STYLE_FRAMED | LABEL_STYLE_INDENTED);
                                  // The kinds are combined with OR, which relies on a single radio
                                  // button being checked; with none checked the kind stays 0, a
                                  // frame.
                                  for (int kind = 0; kind < 4; ++kind)
                                      if (isDialogButtonChecked(&d, kFirstKind + kind))
                                          s |= uint32_t(kind);
                                  if (isDialogButtonChecked(&d, kFramed))
                                      s |= LABEL_STYLE_FRAMED;
                                  if (isDialogButtonChecked(&d, kIndented))
                                      s |= LABEL_STYLE_INDENTED;
                                  style->dwStyle = s;
                                  // This value comes back from exec() and becomes the function's
                                  // result, so the record has to be complete before this call.
                                  d.endDialog(1);
                              } else if (commandId(w) == IDCANCEL) {
                                  d.endDialog(0);
                              }
                              return true;
                          });
    return static_cast<int16_t>(dialog.exec());
}

uint16_t QSSTATICFLAGS(uint32_t style, char *buffer, uint16_t size) { return formatCtlFlags(style, buffer, size); }
