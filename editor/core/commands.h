// The editor's commands: their numbers, menu texts and keys, the two menus built from them, and
// the accelerator table.
#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>

#include <span>

class QMenu;
class QMenuBar;
class QWidget;

namespace orvel::editor {

class FrameWindow;

enum Command : int {
    CmdNew = 100,
    CmdOpen = 101,
    CmdSave = 102,
    CmdSaveAs = 103,
    CmdExit = 104,
    CmdAbout = 105,
    CmdHelpContents = 106,
    CmdDeleteFile = 107,
    CmdCut = 108,
    CmdCopy = 109,
    CmdPaste = 110,
    CmdMix = 111,
    CmdDelete = 112,
    CmdCrop = 113,
    CmdUndo = 115,
    CmdCrossfade = 116,
    CmdPlayClipboard = 117,
    CmdClipboardInfo = 118,
    CmdApplyEnvelope = 119,
    CmdReplicate = 130,
    CmdReplace = 131,
    CmdZoomSelection = 132,
    CmdZoomOut = 133,
    CmdSelectAll = 134,
    CmdLoop = 135,
    CmdDisplayPrefs = 139,
    CmdTempStorage = 140,
    CmdStatusSamples = 141,
    CmdStatusTime = 142,
    CmdStatusFrames = 143,
    CmdStatusSmpte = 144,
    CmdStatusBeats = 145,
    CmdStatusOptions = 146,
    CmdWaveDevices = 147,
    CmdCreateClipWindow = 148,
    CmdToolBar = 149,
    CmdRuler = 150,
    CmdRecentFirst = 151,
    CmdRecentLast = 154,
    CmdClose = 155,
    CmdDataFormat = 158,
    Cmd8Bit = 159,
    Cmd16Bit = 160,
    CmdMono = 161,
    CmdStereo = 162,
    CmdRateFirst = 163,
    CmdRateLast = 182, // the preset rates and the two typed ones
    CmdDetails = 190,
    CmdTransportStop = 772,
    CmdRewind = 773,
    CmdForward = 774,
    CmdTransportPlay = 770,
    CmdTransportRecord = 771,
    CmdPlay = 2001,
    CmdRecord = 2002,
    CmdTileVertically = 3001,
    CmdCascade = 3002,
    CmdCloseAll = 3003,
    CmdArrangeIcons = 3004,
    CmdTileHorizontally = 3005,
    CmdMinimizeAll = 3006,
    CmdFirstMdiChild = 3100,
};

// The handler groups of the router, asked in this order (the effect modules between Zoom/Loop and
// Other).
enum class CommandGroup { File, Edit, View, ZoomLoop, Effects, Other };

// What a command needs. Without a document it is ignored; without a selection it does nothing;
// without something on the clipboard its item is grayed as the Edit menu opens.
enum CommandNeeds : unsigned {
    NeedsDocument = 1,
    NeedsSelection = 2,
    NeedsClipboard = 4,
};
inline constexpr bool Checkable = true;

// What the frame does itself for a command.
using CommandRun = void (*)(FrameWindow &frame, int id);

// One row of the command table, the single description of a command: the menu text as the system
// writes it ("\b" and "\t" both introduce the key shown at the right of the item), the keys of
// the accelerator table, the router's group, what it needs, whether its item carries a check
// mark and the frame's own handler. Menus, accelerators, enabling and routing read it; a command
// is one row and one handler (a handler installed at the frame replaces the row's).
struct CommandInfo {
    int id;
    const char *menuText; // null: no menu item of its own
    QList<QKeyCombination> keys;
    CommandGroup group = CommandGroup::Other;
    unsigned needs = 0;
    bool checkable = false;
    bool built = true; // false: its behaviour comes later; the item stays grayed and the command does nothing
    CommandRun run = nullptr;
};

std::span<const CommandInfo> commandTable();
const CommandInfo *findCommand(int id);

// The text a menu item shows: the table's text with "\b" turned into the tab that introduces
// the key text of a Qt menu item.
QString menuItemText(const char *tableText);

// Menu 4 (no document) and menu 3 (documents): their top-level pop-ups in menu-bar order. The
// pop-ups are children of owner.
QList<QMenu *> buildPlainMenu(QWidget *owner);
QList<QMenu *> buildDocumentMenu(QWidget *owner);

// Enables or grays a command's item; a command not built yet stays grayed.
void enableCommand(const QWidget *menuOrBar, int id, bool enabled);

// The format code a Status Format command stands for (141 to 145 give 0, 1, 2, 3, 8).
int statusFormatOfCommand(int id);
// The command checked for a format code.
int statusCommandOfFormat(int format);

inline bool needsDocument(int id) {
    const CommandInfo *c = findCommand(id);
    return c && (c->needs & NeedsDocument);
}

} // namespace orvel::editor
