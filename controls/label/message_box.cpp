// QSMESSAGEBOX: a light-grey message box laid out from its text, built as an in-memory dialog
// template and run modally.
#include "message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "platform/gui/dialog_builder.h"
#include "platform/gui/gdi_helpers.h"
#include "labelctl.h"

namespace orvel {

namespace {

constexpr int kButtonWidth = 28, kButtonHeight = 14, kButtonPitch = 33;
constexpr int kIconPixels = 32;

std::vector<MessageBoxButton> buttonsFor(uint16_t style) {
    switch (style & 0x0F) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
    }
}

QString iconFor(uint16_t style) {
    switch (style & 0xF0) {
    case MB_ICONHAND: return "ICONHAND";
    case MB_ICONQUESTION: return "ICONQUESTION";
    case MB_ICONEXCLAMATION: return "ICONEXCLAMATION";
    case MB_ICONASTERISK: return "ICONASTERISK";
    case MB_ICONBOMB: return "ICONBOMB";
    default: return {};
    }
}

// Pixels to dialog units, rounded up so that measured text still fits when converted back.
int unitsX(int px, QSize base) { return (px * 4 + base.width() - 1) / base.width(); }
int unitsY(int px, QSize base) { return (px * 8 + base.height() - 1) / base.height(); }

QPalette greyPalette(QPalette p) {
    p.setColor(QPalette::Window, lightGrey());
    p.setColor(QPalette::Button, lightGrey());
    return p;
}

} // namespace

MessageBoxLayout layoutMessageBox(const QString &text, const QString &caption, uint16_t style, const QFont &font,
                                  QSize screen) {
    MessageBoxLayout m;
    const QSize base = dialogBaseUnits(font);
    const QFontMetrics fm(font);
    m.iconName = iconFor(style);
    const bool hasIcon = !m.iconName.isEmpty();
    const int iconW = hasIcon ? unitsX(kIconPixels, base) : 0;
    const int iconH = hasIcon ? unitsY(kIconPixels, base) : 0;

    const int screenW = pixelsToDialogUnitsX(screen.width(), base);
    const int maxWidth = std::max(1, screenW * 3 / 5 - (hasIcon ? iconW + 24 : 16));
    // Measured as the label draws it: wrapped at word boundaries, at the width the dialog units
    // give back in pixels. One unit more than the widest line keeps the rounding between pixels
    // and units from pushing a last word onto a line the box has no room for.
    const int flags = Qt::TextWordWrap | Qt::TextExpandTabs;
    const int tall = 1 << 20;
    const int widest = fm.boundingRect(QRect(0, 0, maxWidth * base.width() / 4, tall), flags, text).width();
    int textW = std::min(unitsX(widest, base) + 1, maxWidth);
    textW = std::max(textW, unitsX(fm.horizontalAdvance(caption), base) + 20);
    const int drawnHeight = fm.boundingRect(QRect(0, 0, textW * base.width() / 4, tall), flags, text).height();
    m.lines = std::max(1, (drawnHeight + fm.height() - 1) / fm.height());
    // A line without a place to break is as many lines tall as its width asks for.
    int unbroken = 0;
    for (const QString &line : text.split('\n')) {
        const int w = unitsX(fm.horizontalAdvance(line), base);
        unbroken += w > maxWidth ? (w + maxWidth - 1) / maxWidth : 1;
    }
    m.lines = std::max(m.lines, unbroken);
    const int textH = unitsY(m.lines * fm.height(), base);

    m.buttons = buttonsFor(style);
    const int n = static_cast<int>(m.buttons.size());
    const int boxW = std::max(textW + (hasIcon ? iconW + 24 : 16), n * kButtonPitch + 11);
    const int content = std::max(textH, iconH);
    const int boxH = content + 38;
    const int screenH = pixelsToDialogUnitsY(screen.height(), base);
    m.box = QRect((screenW - boxW) / 2, (screenH - boxH) / 2, boxW, boxH);

    // The shorter of icon and text is centred against the taller.
    if (hasIcon)
        m.icon = QRect(8, 8 + (content - iconH) / 2, iconW, iconH);
    m.text = QRect(hasIcon ? iconW + 16 : 8, 8 + (content - textH) / 2, textW, textH);

    const int x0 = (boxW - (n * kButtonPitch - (kButtonPitch - kButtonWidth))) / 2;
    for (int i = 0; i < n; ++i)
        m.buttonRects.push_back(QRect(x0 + i * kButtonPitch, boxH - 22, kButtonWidth, kButtonHeight));
    const int wanted = (style & 0xF00) == MB_DEFBUTTON2 ? 1 : (style & 0xF00) == MB_DEFBUTTON3 ? 2 : 0;
    m.defaultButton = wanted < n ? wanted : 0;
    return m;
}

} // namespace orvel

using namespace orvel;

namespace {

DLGTEMPLATEHANDLE buildTemplate(const MessageBoxLayout &m, const QByteArray &text, const QByteArray &caption) {
    DLGTEMPLATEHANDLE t = CREATEDIALOGHEADER(0x90C80080u, 0, int16_t(m.box.x()), int16_t(m.box.y()),
                                             int16_t(m.box.width()), int16_t(m.box.height()), "", "",
                                             caption.constData());
    if (!t)
        return 0;
    auto item = [&](uint16_t id, uint32_t kind, const QRect &r, const char *itemText) {
        return CREATEDIALOGITEM(t, id, kind, 0, int16_t(r.x()), int16_t(r.y()), int16_t(r.width()),
                                int16_t(r.height()), itemText, 0) != 0;
    };
    if (!m.iconName.isEmpty() && !item(kMessageIconId, 1, m.icon, m.iconName.toLatin1().constData()))
        return 0;
    for (size_t i = 0; i < m.buttons.size(); ++i)
        if (!item(uint16_t(m.buttons[i].id), int(i) == m.defaultButton ? 12 : 10, m.buttonRects[i], m.buttons[i].text))
            return 0;
    if (!item(kMessageTextId, 21, m.text, text.constData()))
        return 0;
    if (!ENDDIALOGHEADER(t))
        return 0;
    return t;
}

// The box's dialog procedure: a button ends it with its id; the close command does nothing, so
// only a button (or Escape) ends the box.
bool messageBoxProc(TemplateDialog &d, uint32_t msg, WParam w, LParam) {
    switch (msg) {
    case WM_INITDIALOG:
        for (auto *b : d.findChildren<QPushButton *>())
            if (b->isDefault())
                b->setFocus();
        return true;
    case WM_COMMAND: {
        int id = commandId(w);
        // Escape asks for Cancel. A box with a single button has nothing else to answer, so
        // Escape is that button; a box with several answers and no Cancel waits for one of them.
        if (id == IDCANCEL && !d.item(IDCANCEL)) {
            const QList<QPushButton *> buttons = d.findChildren<QPushButton *>();
            if (buttons.size() == 1)
                id = buttons.front()->objectName().toInt();
        }
        if (id >= IDOK && id <= IDNO && d.item(id))
            d.endDialog(id);
        return true;
    }
    case WM_CLOSE:
        return true;
    default:
        return false;
    }
}

} // namespace

intptr_t QSMESSAGEBOXWINDOWPROC(uintptr_t window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    auto *dialog = dynamic_cast<TemplateDialog *>(widgetFromHandle(window));
    return dialog ? messageBoxProc(*dialog, msg, wParam, lParam) : 0;
}

int16_t QSMESSAGEBOX(uintptr_t owner, const char *text, const char *caption, uint16_t style) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 0; // no window system in this program: the box cannot be built
    QWidget *parent = widgetFromHandle(owner);
    const QString boxCaption = caption ? QString::fromUtf8(caption) : QStringLiteral("Error");
    const QString boxText = QString::fromUtf8(text ? text : "");
    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->availableGeometry().size() : QSize(640, 480);

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const MessageBoxLayout layout = layoutMessageBox(boxText, boxCaption, style, QApplication::font(), screenSize);
    const DLGTEMPLATEHANDLE handle = buildTemplate(layout, boxText.toUtf8(), boxCaption.toUtf8());
    uint32_t size = 0;
    const uint8_t *bytes = LOCKDIALOGTEMPLATE(handle, &size);
    auto tmpl = bytes ? parseDialogTemplate(bytes, size) : std::nullopt;
    FREEDIALOGTEMPLATE(handle);
    QGuiApplication::restoreOverrideCursor();
    if (!tmpl)
        return 0;

    TemplateDialog dialog(*tmpl, parent, messageBoxProc, messageBoxIcon);
    dialog.setPalette(greyPalette(dialog.palette()));
    dialog.setAutoFillBackground(true);
    if (screen)
        dialog.move(screen->availableGeometry().center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    return static_cast<int16_t>(dialog.exec());
}
