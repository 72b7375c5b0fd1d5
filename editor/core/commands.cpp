#include "commands.h"

#include "platform/gui/menu_helpers.h"

#include <QMenu>

#include <algorithm>
#include <vector>

namespace orvel::editor {

namespace {

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Alt = Qt::AltModifier;

QKeyCombination key(Qt::KeyboardModifiers mods, Qt::Key k) { return QKeyCombination(mods, k); }
QKeyCombination key(Qt::Key k) { return QKeyCombination(k); }

const std::vector<CommandInfo> &table() {
    static const std::vector<CommandInfo> commands = {
        {CmdNew, "&New...\bCtrl+N", {key(Ctrl, Qt::Key_N)}},
        {CmdOpen, "&Open...\bCtrl+O", {key(Ctrl, Qt::Key_O), key(Ctrl, Qt::Key_F12), key(Ctrl | Alt, Qt::Key_F2)}},
        {CmdSave, "&Save\bCtrl+S", {key(Ctrl, Qt::Key_S), key(Shift, Qt::Key_F12), key(Alt | Shift, Qt::Key_F2)}},
        {CmdSaveAs, "Save &As...\bCtrl+A", {key(Ctrl, Qt::Key_A), key(Qt::Key_F12), key(Alt, Qt::Key_F2)}},
        // Alt+F4 is the window manager's close; the item only names it.
        {CmdExit, "E&xit\bAlt+F4", {}},
        {CmdAbout, "A&bout...", {}},
        {CmdHelpContents, "&Contents", {key(Qt::Key_F1)}},
        {CmdDeleteFile, "Delete...", {}},
        {CmdCut, "Cu&t\tCtrl+X", {key(Ctrl, Qt::Key_X), key(Ctrl, Qt::Key_Delete)}},
        {CmdCopy, "&Copy\tCtrl+C", {key(Ctrl, Qt::Key_C), key(Ctrl, Qt::Key_Insert)}},
        {CmdPaste, "&Paste\tCtrl+V", {key(Ctrl, Qt::Key_V), key(Shift, Qt::Key_Insert)}},
        {CmdMix, "&Mix\tCtrl+M", {key(Ctrl, Qt::Key_M)}},
        {CmdDelete, "&Delete\tDel", {key(Qt::Key_Delete), key(Qt::Key_Backspace)}},
        {CmdCrop, "&Crop\tCtrl+Y", {key(Ctrl, Qt::Key_Y)}},
        {CmdUndo, "Can't &Undo\tCtrl+Z", {key(Ctrl, Qt::Key_Z), key(Alt, Qt::Key_Backspace)}},
        {CmdCrossfade, "Cross&fade\tCtrl+F", {key(Ctrl, Qt::Key_F)}},
        {CmdPlayClipboard, "&Play", {}},
        {CmdClipboardInfo, "&Info...", {}},
        {CmdApplyEnvelope, nullptr, {}},
        {CmdReplicate, "Re&plicate", {}},
        {CmdReplace, "&Replace", {}},
        {CmdZoomSelection, "&Zoom Selection\tCtrl+Q", {key(Ctrl, Qt::Key_Q)}},
        {CmdZoomOut, "Zoom &Out\tCtrl+W", {key(Ctrl, Qt::Key_W)}},
        {CmdSelectAll, "Select &All\tAlt+A",
         {key(Alt, Qt::Key_A), key(Ctrl | Qt::KeypadModifier, Qt::Key_5), key(Ctrl, Qt::Key_Clear),
          key(Ctrl | Qt::KeypadModifier, Qt::Key_Clear)}},
        {CmdLoop, "&Loop Sample", {}},
        {CmdDisplayPrefs, "&Display...", {}},
        {CmdTempStorage, "&Temporary Storage...", {}},
        {CmdStatusSamples, "&Samples", {}},
        {CmdStatusTime, "&Time", {}},
        {CmdStatusFrames, "&Frames", {}},
        {CmdStatusSmpte, "SM&PTE", {}},
        {CmdStatusBeats, "&Beats", {}},
        {CmdStatusOptions, "&Status...", {}},
        {CmdWaveDevices, "&Wave Devices...", {}},
        {CmdCreateClipWindow, "Create Clip &Window\tCtrl+E", {key(Ctrl, Qt::Key_E)}},
        {CmdToolBar, "&Tool Bar", {}},
        {CmdRuler, "&Ruler", {}},
        {CmdClose, "&Close", {}},
        {CmdDataFormat, "Data &Format...", {}},
        {CmdDetails, "Detai&ls...", {}},
        {CmdPlay, nullptr, {key(Ctrl, Qt::Key_P), key(Qt::Key_Space)}},
        {CmdRecord, nullptr, {key(Ctrl, Qt::Key_R)}},
        {CmdTileVertically, "&Tile Vertically\tShift+F4", {key(Shift, Qt::Key_F4)}},
        {CmdCascade, "&Cascade\tShift+F5", {key(Shift, Qt::Key_F5)}},
        {CmdCloseAll, "Close &All", {}},
        {CmdArrangeIcons, "Arrange &Icons", {}},
        {CmdTileHorizontally, "&Tile Horizontally", {}},
        {CmdMinimizeAll, "&Minimize All", {}},
    };
    return commands;
}

void add(QMenu *menu, int id) {
    const CommandInfo *info = findCommand(id);
    QAction *action = addMenuCommand(menu, menuItemText(info->menuText), id);
    if (id == CmdToolBar || id == CmdRuler || id == CmdLoop || (id >= CmdStatusSamples && id <= CmdStatusBeats))
        action->setCheckable(true);
}

void add(QMenu *menu, std::initializer_list<int> ids) {
    for (int id : ids) {
        if (id == 0)
            menu->addSeparator();
        else
            add(menu, id);
    }
}

QMenu *popup(QWidget *owner, const char *title) {
    auto *menu = new QMenu(QString::fromLatin1(title), owner);
    menu->setObjectName(menuTextWithoutMnemonic(menu->title()));
    return menu;
}

QMenu *clipboardPopup(QWidget *owner) {
    QMenu *menu = popup(owner, "Clip&board");
    add(menu, {CmdPlayClipboard, CmdClipboardInfo});
    return menu;
}

QMenu *helpPopup(QWidget *owner) {
    QMenu *help = popup(owner, "&Help");
    add(help, {CmdHelpContents, 0, CmdAbout});
    return help;
}

} // namespace

std::span<const CommandInfo> commandTable() { return table(); }

const CommandInfo *findCommand(int id) {
    const auto &commands = table();
    auto it = std::find_if(commands.begin(), commands.end(), [id](const CommandInfo &c) { return c.id == id; });
    return it == commands.end() ? nullptr : &*it;
}

QString menuItemText(const char *tableText) {
    QString text = QString::fromLatin1(tableText);
    text.replace(QLatin1Char('\b'), QLatin1Char('\t'));
    return text;
}

QList<QMenu *> buildPlainMenu(QWidget *owner) {
    QMenu *file = popup(owner, "&File");
    add(file, {CmdNew, CmdOpen, 0, CmdDeleteFile, 0});
    QMenu *prefs = popup(owner, "&Preferences");
    add(prefs, {CmdTempStorage, CmdWaveDevices});
    file->addMenu(prefs);
    add(file, {0, CmdExit});

    QMenu *edit = popup(owner, "&Edit");
    edit->addMenu(clipboardPopup(owner));
    add(edit, CmdCreateClipWindow);

    QMenu *view = popup(owner, "&View");
    add(view, CmdToolBar);

    return {file, edit, view, helpPopup(owner)};
}

QList<QMenu *> buildDocumentMenu(QWidget *owner) {
    QMenu *file = popup(owner, "&File");
    add(file, {CmdNew, CmdOpen, CmdSave, CmdSaveAs, CmdClose, 0, CmdDeleteFile, 0});
    QMenu *prefs = popup(owner, "&Preferences");
    add(prefs, {CmdDisplayPrefs, CmdTempStorage, CmdWaveDevices});
    file->addMenu(prefs);
    add(file, {0, CmdExit});

    QMenu *edit = popup(owner, "&Edit");
    add(edit, {CmdUndo, 0, CmdCut, CmdCopy, CmdPaste, CmdMix, CmdDelete, CmdCrop, CmdCrossfade, CmdReplicate,
               CmdReplace, 0, CmdSelectAll, 0});
    edit->addMenu(clipboardPopup(owner));
    add(edit, {CmdCreateClipWindow, 0, CmdDataFormat, CmdDetails});

    QMenu *view = popup(owner, "&View");
    add(view, {CmdToolBar, CmdRuler, 0, CmdZoomSelection, CmdZoomOut, 0});
    QMenu *format = popup(owner, "Status &Format");
    add(format, {CmdStatusSamples, CmdStatusTime, CmdStatusFrames, CmdStatusSmpte, CmdStatusBeats});
    view->addMenu(format);
    add(view, CmdStatusOptions);

    // Effect modules add their items in front of the separator and Loop Sample.
    QMenu *effects = popup(owner, "Effe&cts");
    add(effects, {0, CmdLoop});

    QMenu *window = popup(owner, "&Window");
    add(window, {CmdTileVertically, CmdTileHorizontally, CmdCascade, CmdArrangeIcons, CmdMinimizeAll, CmdCloseAll});

    return {file, edit, view, effects, window, helpPopup(owner)};
}

bool needsDocument(int id) {
    switch (id) {
    case CmdSave:
    case CmdSaveAs:
    case CmdClose:
    case CmdCut:
    case CmdCopy:
    case CmdPaste:
    case CmdMix:
    case CmdDelete:
    case CmdCrop:
    case CmdUndo:
    case CmdCrossfade:
    case CmdApplyEnvelope:
    case CmdReplicate:
    case CmdReplace:
    case CmdZoomSelection:
    case CmdZoomOut:
    case CmdSelectAll:
    case CmdDisplayPrefs:
    case CmdDataFormat:
    case CmdDetails:
    case CmdRewind:
    case CmdForward:
        return true;
    default:
        return (id >= CmdStatusSamples && id <= CmdStatusBeats) || (id >= Cmd8Bit && id <= CmdRateLast);
    }
}

} // namespace orvel::editor
