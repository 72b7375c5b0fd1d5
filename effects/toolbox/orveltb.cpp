// ORVELTB: the module that adds View > Tool Box and shows the effects palette beside the frame.
// It has no effects of its own: each button stands for another module's menu item.
#include "menu_path.h"
#include "orvel_module.h"
#include "orvellib.h"
#include "tb_palette.h"

#include "platform/gui/menu_helpers.h"
#include "platform/gui/window_message.h"
#include "platform/profile.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace orvel::tb {
namespace {

SModEntry g_entries[] = {
    {"ShowTB", "View", "Tool Box", nullptr, 5000, 0, 0, {}},
};

SModDescriptor g_descriptor = {
    {'O', 'R', 'V', 'X'}, "Brantel Tool Box Library -- Version 1.00", 1, 1, g_entries, 0, 0,
};

const char *helpString(uint16_t id) { return id == 5000 ? "Shows/Hides the effects toolbox." : nullptr; }

// The menu paths of the buttons 300..311, in button order.
const char *const kButtonPaths[12][3] = {
    {"Effects", "Volume", "Mute"},       {"Effects", "Volume", "Normalize"},
    {"Effects", "Volume", "Set..."},     {"Effects", "Fade", "Out"},
    {"Effects", "Fade", "In"},           {"Effects", "Pan", "Left to Right"},
    {"Effects", "Pan", "Right to Left"}, {"Effects", "Reverse", nullptr},
    {"Effects", "Insert Silence...", nullptr}, {"Effects", "Delay/Echo...", nullptr},
    {"Effects", "Resample", "Up"},       {"Effects", "Resample", "Down"},
};

// The editor's settings file and our section in it.
constexpr const char *kSettingsFile = "QSSOUND.INI";
constexpr const char *kSection = "orveltb.dll";

struct State {
    uintptr_t instance = 0;
    QPointer<TbPalette> palette;
    bool shown = false;
    bool busy = false;
    QPointer<QWidget> frame;
    QPointer<QWidget> menuBar; // the frame's menu bar when the palette was shown
    uintptr_t initMenuBar = 0; // the document menu bar the host named at start
};
State g;

QWidget *palette_factory(QWidget *parent, uint32_t, int, const QString &) { return new TbPalette(parent); }

// LibMain: the instance handle, the flags, and the palette's window class.
__attribute__((constructor)) void libMain() {
    g.instance = reinterpret_cast<uintptr_t>(&g_descriptor);
    g.shown = g.busy = false;
    registerWindowClass(QStringLiteral("OrvelTBClass"), palette_factory);
}

__attribute__((destructor)) void libExit() { unregisterWindowClass(QStringLiteral("OrvelTBClass")); }

void writeToolboxSetting(bool on) { writePrivateProfileString(kSection, "Toolbox", std::string(on ? "On" : "Off"), kSettingsFile); }

void destroyPalette() {
    if (g.menuBar)
        checkMenuItem(g.menuBar, g_entries[0].commandId, false);
    g.shown = false;
    if (TbPalette *p = g.palette.data()) {
        g.palette.clear();
        p->hide();
        p->deleteLater(); // it may be in the middle of its own event
    }
}

void showPalette(QWidget *frame, QWidget *menuBar) {
    g.frame = frame;
    g.menuBar = menuBar;
    auto *palette = new TbPalette(frame);
    g.palette = palette;
    palette->setBusy(g.busy);
    // Its own close box hides it without touching the setting.
    palette->setCloseHandler([] { destroyPalette(); });
    palette->placeBesideFrame();

    // The buttons follow the numbers the items have now; a path no loaded module offers leaves
    // its button disabled.
    uint16_t commands[12] = {};
    QString tips[12];
    for (int k = 0; k < 12; ++k) {
        QStringList names;
        for (const char *n : kButtonPaths[k])
            if (n)
                names << QString::fromLatin1(n);
        commands[k] = resolveMenuPath(menuBar, names);
        // Named as the menu names it, without the Effects menu every button lives in.
        tips[k] = names.mid(1).join(QStringLiteral(" > "));
    }
    const std::vector<TbItem> layout = toolboxLayout(commands);
    sendMessage(palette, 1029, 0, reinterpret_cast<LParam>(layout.data()));
    for (int k = 0; k < 12; ++k) {
        palette->setButtonTip(kFirstButton + k, tips[k]);
        if (commands[k] == 0)
            sendMessage(palette, 1036, static_cast<WParam>(kFirstButton + k), 1);
    }
    palette->show();
    g.shown = true;
}

} // namespace
} // namespace orvel::tb

using namespace orvel::tb;

extern "C" {

ORVEL_EXPORT SModDescriptor *SModEnumFunctions(void) {
    g_descriptor.hInstance = g.instance;
    // The status-line help of the item is looked up through the support library by our instance.
    ORVELREGISTERSTRINGS(g.instance, helpString);
    return &g_descriptor;
}

ORVEL_EXPORT int16_t EventHandler(int16_t event, SampleDocument *, uintptr_t wParam, int32_t) {
    switch (event) {
    case EVT_INIT: g.initMenuBar = wParam; break;
    case EVT_PLAYSTART:
    case EVT_RECSTART: g.busy = true; break;
    case EVT_PLAYSTOP:
    case EVT_RECSTOP: g.busy = false; break;
    case EVT_APPEXIT:
        g.shown = false;
        ORVELREGISTERSTRINGS(g.instance, nullptr);
        break;
    default: break;
    }
    if (g.palette)
        g.palette->setBusy(g.busy);
    return 0;
}

ORVEL_EXPORT int16_t ShowTB(SampleDocument *doc) {
    QWidget *frame = doc ? orvel::widgetFromHandle(doc->frameWindow) : nullptr;
    if (!frame) {
        QApplication::beep();
        return -1;
    }
    if (g.shown && g.palette) {
        destroyPalette();
        writeToolboxSetting(false);
        return 0;
    }
    uintptr_t bar = doc->documentMenu ? doc->documentMenu : g.initMenuBar;
    QWidget *menuBar = orvel::widgetFromHandle(bar);
    showPalette(frame, menuBar);
    if (menuBar)
        orvel::checkMenuItem(menuBar, g_entries[0].commandId, true);
    writeToolboxSetting(true);
    return 0;
}

} // extern "C"
