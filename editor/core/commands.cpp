/*
 * Keeps one table of the editor's commands and builds the drop-down menus from it. A row ties an
 * id to its menu text, keys, group, needs bits and flags, and findCommand is the lookup through
 * which both menu building and enabling reach it. The two builders put ids in order, and add turns
 * each id into an action worded and flagged by its row. The needs bits are not read here:
 * enableCommand takes the outcome from its caller and adds only the row's built flag. Two further
 * functions translate between status format commands and format numbers.
 */
#include "commands.h"
#include "frame_window.h"
#include "status_format.h"

#include "orvellib.h"
#include "platform/gui/menu_helpers.h"

#include <QMenu>

#include <algorithm>
#include <vector>

namespace orvel::editor {

using namespace frame_commands;

namespace {

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Alt = Qt::AltModifier;

QKeyCombination key(Qt::KeyboardModifiers mods, Qt::Key k) { return QKeyCombination(mods, k); }
QKeyCombination key(Qt::Key k) { return QKeyCombination(k); }

// Both vectors are function statics, filled on the first call and not changed afterwards. Pointers
// and spans into the result therefore stay valid while the program runs; adding rows later could
// move the storage and leave them dangling.
const std::vector<CommandInfo> &table() {
    // The key label in a menu text and the key list are written separately, so a changed shortcut
    // needs both edited. Save's text names Ctrl+S alone, while its list also holds Shift+F12 and
    // Alt+Shift+F2. Rows with a null text are not placed in any menu built here. Select All lists
    // keypad 5 both as Key_5 and as Key_Clear, because the key reports Clear when Num Lock is off.
    static const std::vector<CommandInfo> commands = {
        {CmdNew, "&New...\bCtrl+N", {key(Ctrl, Qt::Key_N)}, CommandGroup::File, 0, false, true, newSound},
        {CmdOpen, "&Open...\bCtrl+O", {key(Ctrl, Qt::Key_O), key(Ctrl, Qt::Key_F12), key(Ctrl | Alt, Qt::Key_F2)}, CommandGroup::File, 0},
        {CmdSave, "&Save\bCtrl+S", {key(Ctrl, Qt::Key_S), key(Shift, Qt::Key_F12), key(Alt | Shift, Qt::Key_F2)}, CommandGroup::File, NeedsDocument, false},
        {CmdSaveAs, "Save &As...\bCtrl+A", {key(Ctrl, Qt::Key_A), key(Qt::Key_F12), key(Alt, Qt::Key_F2)}, CommandGroup::File, NeedsDocument, false},
        // Alt+F4 is the window manager's close; the item only names it.
        {CmdExit, "E&xit\bAlt+F4", {}, CommandGroup::File, 0, false, true, exitEditor},
        {CmdAbout, "A&bout...", {}, CommandGroup::File, 0, false, true, about},
        {CmdHelpContents, "&Contents", {key(Qt::Key_F1)}, CommandGroup::File, 0, false, true, helpContents},
        {CmdDeleteFile, "&Delete...", {}, CommandGroup::File, 0, false},
        {CmdCut, "Cu&t\tCtrl+X", {key(Ctrl, Qt::Key_X), key(Ctrl, Qt::Key_Delete)}, CommandGroup::Edit, NeedsDocument | NeedsSelection},
        {CmdCopy, "&Copy\tCtrl+C", {key(Ctrl, Qt::Key_C), key(Ctrl, Qt::Key_Insert)}, CommandGroup::Edit, NeedsDocument | NeedsSelection},
        {CmdPaste, "&Paste\tCtrl+V", {key(Ctrl, Qt::Key_V), key(Shift, Qt::Key_Insert)}, CommandGroup::Edit, NeedsDocument | NeedsClipboard},
        {CmdMix, "&Mix\tCtrl+M", {key(Ctrl, Qt::Key_M)}, CommandGroup::Edit, NeedsDocument | NeedsClipboard},
        {CmdDelete, "&Delete\tDel", {key(Qt::Key_Delete), key(Qt::Key_Backspace)}, CommandGroup::Edit, NeedsDocument | NeedsSelection},
        {CmdCrop, "Cr&op\tCtrl+Y", {key(Ctrl, Qt::Key_Y)}, CommandGroup::Edit, NeedsDocument | NeedsSelection},
        {CmdUndo, ORVEL_CANT_UNDO_TEXT "\tCtrl+Z", {key(Ctrl, Qt::Key_Z), key(Alt, Qt::Key_Backspace)}, CommandGroup::Edit, NeedsDocument},
        {CmdCrossfade, "Cro&ssfade\tCtrl+F", {key(Ctrl, Qt::Key_F)}, CommandGroup::Edit, NeedsDocument | NeedsClipboard},
        {CmdPlayClipboard, "&Play", {}, CommandGroup::Edit, NeedsClipboard, false},
        {CmdClipboardInfo, "&Info...", {}, CommandGroup::Edit, NeedsClipboard},
        {CmdApplyEnvelope, nullptr, {}, CommandGroup::Edit, NeedsDocument},
        {CmdReplicate, "Repl&icate", {}, CommandGroup::Edit, NeedsDocument | NeedsSelection | NeedsClipboard},
        {CmdReplace, "&Replace", {}, CommandGroup::Edit, NeedsDocument | NeedsSelection | NeedsClipboard},
        {CmdZoomSelection, "&Zoom Selection\tCtrl+Q", {key(Ctrl, Qt::Key_Q)}, CommandGroup::ZoomLoop, NeedsDocument | NeedsSelection},
        {CmdZoomOut, "Zoom &Out\tCtrl+W", {key(Ctrl, Qt::Key_W)}, CommandGroup::ZoomLoop, NeedsDocument},
        {CmdSelectAll, "Select &All\tAlt+A",
         {key(Alt, Qt::Key_A), key(Ctrl | Qt::KeypadModifier, Qt::Key_5), key(Ctrl, Qt::Key_Clear),
          key(Ctrl | Qt::KeypadModifier, Qt::Key_Clear)},
         CommandGroup::Edit, NeedsDocument, false, true, selectAll},
        {CmdLoop, "&Loop Sample", {}, CommandGroup::ZoomLoop, 0, Checkable, true, loopSample},
        {CmdDisplayPrefs, "&Display...", {}, CommandGroup::View, NeedsDocument},
        {CmdTempStorage, "&Temporary Storage...", {}, CommandGroup::File, 0},
        {CmdStatusSamples, "&Samples", {}, CommandGroup::View, NeedsDocument, Checkable, true, statusFormat},
        {CmdStatusTime, "&Time", {}, CommandGroup::View, NeedsDocument, Checkable, true, statusFormat},
        {CmdStatusFrames, "&Frames", {}, CommandGroup::View, NeedsDocument, Checkable, true, statusFormat},
        {CmdStatusSmpte, "SM&PTE", {}, CommandGroup::View, NeedsDocument, Checkable, true, statusFormat},
        {CmdStatusBeats, "&Beats", {}, CommandGroup::View, NeedsDocument, Checkable, true, statusFormat},
        {CmdStatusOptions, "&Status...", {}, CommandGroup::View, 0, false},
        {CmdWaveDevices, "&Wave Devices...", {}, CommandGroup::File, 0, false},
        {CmdCreateClipWindow, "Create Clip &Window\tCtrl+E", {key(Ctrl, Qt::Key_E)}, CommandGroup::Edit, NeedsClipboard},
        {CmdToolBar, "&Tool Bar", {}, CommandGroup::View, 0, Checkable, true, toolBar},
        {CmdRuler, "&Ruler", {}, CommandGroup::View, 0, Checkable, true, ruler},
        {CmdClose, "&Close", {}, CommandGroup::File, NeedsDocument, false, true, closeDocument},
        {CmdDataFormat, "Data &Format...", {}, CommandGroup::Edit, NeedsDocument, false},
        {CmdDetails, "Detai&ls...", {}, CommandGroup::File, NeedsDocument, false},
        {CmdPlay, nullptr, {key(Ctrl, Qt::Key_P), key(Qt::Key_Space)}, CommandGroup::Other, 0},
        {CmdRecord, nullptr, {key(Ctrl, Qt::Key_R)}, CommandGroup::Other, 0},
        {CmdTileVertically, "&Tile Vertically\tShift+F4", {key(Shift, Qt::Key_F4)}, CommandGroup::Other, 0, false, true, tile},
        {CmdCascade, "&Cascade\tShift+F5", {key(Shift, Qt::Key_F5)}, CommandGroup::Other, 0, false, true, cascade},
        {CmdCloseAll, "Close &All", {}, CommandGroup::Other, 0, false, true, closeAll},
        {CmdArrangeIcons, "Arrange &Icons", {}, CommandGroup::Other, 0, false, true, arrangeIcons},
        {CmdTileHorizontally, "Tile &Horizontally", {}, CommandGroup::Other, 0, false, true, tile},
        {CmdMinimizeAll, "&Minimize All", {}, CommandGroup::Other, 0, false, true, minimizeAll},
        // The transport row's buttons; Play and Record are routed as CmdPlay and CmdRecord.
        {CmdTransportPlay, nullptr, {}, CommandGroup::Other, 0},
        {CmdTransportRecord, nullptr, {}, CommandGroup::Other, 0},
        {CmdTransportStop, nullptr, {}, CommandGroup::Other, 0},
        {CmdRewind, nullptr, {}, CommandGroup::Other, NeedsDocument, false, true, rewindOrForward},
        {CmdForward, nullptr, {}, CommandGroup::Other, NeedsDocument, false, true, rewindOrForward},
    };
    // The recent files' items, and the widths, channel counts and rates of the Data Format dialog.
    static const std::vector<CommandInfo> all = [] {
        // Works on a copy of the fixed rows and appends the numbered ranges after them. As
        // findCommand takes the first match, a fixed row would win over a range row with the same
        // id.
        std::vector<CommandInfo> rows = commands;
        // Both ends are included, so the ids of the range must be consecutive: every number in
        // between gets a row.
        for (int id = CmdRecentFirst; id <= CmdRecentLast; ++id)
            rows.push_back({id, nullptr, {}, CommandGroup::File, 0});
        // One loop covers widths, channel counts and rates, so any id numbered between Cmd8Bit and
        // CmdRateLast becomes an Edit command that needs a document.
        for (int id = Cmd8Bit; id <= CmdRateLast; ++id)
            rows.push_back({id, nullptr, {}, CommandGroup::Edit, NeedsDocument});
        return rows;
    }();
    return all;
}

// Appends one command to the menu. The id must have a row, since the result of the lookup is used
// without a check, and the row should have a text, or the item would be blank.
void add(QMenu *menu, int id) {
    const CommandInfo *info = findCommand(id);
    QAction *action = addMenuCommand(menu, menuItemText(info->menuText), id);
    action->setCheckable(info->checkable);
    // The starting state follows the built flag alone; whether a document, selection or clip is
    // present is not considered until enableCommand is called for the item.
    action->setEnabled(info->built);
}

// Appends a whole run in list order. An id of 0 stands for a separator, so no command in these
// lists can have that number.
void add(QMenu *menu, std::initializer_list<int> ids) {
    for (int id : ids) {
        if (id == 0)
            menu->addSeparator();
        else
            add(menu, id);
    }
}

// The owner becomes the Qt parent and deletes the menu. Submenus need this too, because
// QMenu::addMenu does not take ownership of a menu handed to it. The object name is derived from
// the title, so rewording a title also changes the name by which the menu can be found.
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

// Searches from the front and returns null for an id without a row. The pointer refers to the
// table itself and must not be deleted.
const CommandInfo *findCommand(int id) {
    const auto &commands = table();
    auto it = std::find_if(commands.begin(), commands.end(), [id](const CommandInfo &c) { return c.id == id; });
    return it == commands.end() ? nullptr : &*it;
}

// A command whose row is not marked built stays disabled even when the caller passes true. An id
// without a row has no such flag, so the caller's value is used as it is.
void enableCommand(const QWidget *menuOrBar, int id, bool enabled) {
    const CommandInfo *c = findCommand(id);
    enableMenuItem(menuOrBar, id, enabled && (!c || c->built));
}

// Any id other than the four listed gives FormatSamples, CmdStatusSamples included. The SMPTE
// command gives FormatSmpte30, whichever SMPTE format was in use before.
int statusFormatOfCommand(int id) {
    switch (id) {
    case CmdStatusTime: return FormatTime;
    case CmdStatusFrames: return FormatFrames;
    case CmdStatusSmpte: return FormatSmpte30;
    case CmdStatusBeats: return FormatBeats;
    default: return FormatSamples;
    }
}

// Not an exact inverse of statusFormatOfCommand, since several formats share the SMPTE item:
// FormatSmpte24 gives CmdStatusSmpte, which translates back to FormatSmpte30. Storing a format by
// way of its command would therefore lose the SMPTE variant.
int statusCommandOfFormat(int format) {
    switch (format) {
    case FormatTime: return CmdStatusTime;
    case FormatFrames: return CmdStatusFrames;
    case FormatBeats: return CmdStatusBeats;
    // Relies on the SMPTE formats being numbered consecutively, from FormatSmpte30 as the lowest
    // to FormatSmpte24 as the highest. A number outside that range and not handled above falls
    // back to the Samples item.
    default: return format >= FormatSmpte30 && format <= FormatSmpte24 ? CmdStatusSmpte : CmdStatusSamples;
    }
}

// Some table texts separate the key label with a backspace character and others with a tab. Qt
// sets the part after a tab in the shortcut column, so both forms are brought to a tab:
// "&Save\bCtrl+S" becomes "&Save\tCtrl+S". This only shows the label and binds no key.
QString menuItemText(const char *tableText) {
    QString text = QString::fromLatin1(tableText);
    text.replace(QLatin1Char('\b'), QLatin1Char('\t'));
    return text;
}

QList<QMenu *> buildPlainMenu(QWidget *owner) {
    QMenu *file = popup(owner, "&File");
    // Items appear in the order of the calls, so the run is split where a submenu goes in. The
    // closing 0 here and the leading 0 before Exit put a separator on either side of Preferences.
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

    // Only the top-level menus are returned; Preferences and Clipboard are reached through File
    // and Edit.
    return {file, edit, view, helpPopup(owner)};
}

// Creates its own menus on each call and shares none with buildPlainMenu, so a command offered in
// both sets has to be added in both functions.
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
    // Falls between the separator that ends the run above and Create Clip Window, so moving this
    // call moves the submenu.
    edit->addMenu(clipboardPopup(owner));
    add(edit, {CmdCreateClipWindow, 0, CmdDataFormat, CmdDetails});

    QMenu *view = popup(owner, "&View");
    add(view, {CmdToolBar, CmdRuler, 0, CmdZoomSelection, CmdZoomOut, 0});
    // The submenu is filled first and attached afterwards; its place in View is set by the addMenu
    // call, after the separator and before the status options.
    QMenu *format = popup(owner, "Status &Format");
    add(format, {CmdStatusSamples, CmdStatusTime, CmdStatusFrames, CmdStatusSmpte, CmdStatusBeats});
    view->addMenu(format);
    add(view, CmdStatusOptions);

    // Effect modules add their items in front of the separator and Loop Sample.
    QMenu *effects = popup(owner, "Effe&cts");
    // QMenu collapses separators by default, so this leading one is not drawn until an item stands
    // in front of it.
    add(effects, {0, CmdLoop});

    QMenu *window = popup(owner, "&Window");
    add(window, {CmdTileVertically, CmdTileHorizontally, CmdCascade, CmdArrangeIcons, CmdMinimizeAll, CmdCloseAll});

    // Preferences, Clipboard and Status Format are left out because they already hang in File,
    // Edit and View.
    return {file, edit, view, effects, window, helpPopup(owner)};
}

} // namespace orvel::editor
