/*
 * Builds the tool bar, status panel, bottom bar and transport buttons and keeps them showing the
 * active document. createInstruments stores the set in g_instruments, and the later functions
 * reach the widgets through that copy until forgetInstruments empties it. Field texts and graying
 * go to the panels as messages. In the other direction, instrumentsMessage takes notices about
 * selection, cursor, undo and mouse presses and turns them into field updates, hints or a format
 * pop-up. setTransportState sets g_busy, which grays tool buttons and holds back the length field
 * while sound runs.
 */
#include "frame_panels.h"

#include "editor/core/commands.h"
#include "data_format.h"
#include "editor/core/data_window.h"
#include "editor/core/document_window.h"
#include "editor/core/editor_state.h"
#include "editor/settings/settings.h"
#include "editor/core/frame_messages.h"
#include "panel_images.h"
#include "position_format.h"
#include "controls/button/pushctl.h"
#include "tool_panel.h"
#include "platform/gui/window_message.h"

#include <QPixmap>

#include <cstdio>
#include <map>

namespace orvel::editor {

namespace {

// These pointers are null before createInstruments and after forgetInstruments, so code that uses
// them directly has to test them.
Instruments g_instruments;
bool g_busy = false;
// Asked by commandHint for ids outside its own table; it may be empty.
std::function<QString(int id)> g_commandHintSource;

constexpr int kToolBarHeight = 27;
constexpr int kStatusPanelX = 180;
constexpr int kBottomBarHeight = 26;

// The tool bar's buttons in table order, with their design left edges.
struct ToolButton {
    int id;
    int left;
};
// A row's index also picks the button's column in the image sheet, so the rows and the pictures
// must keep the same order.
constexpr ToolButton kToolButtons[kToolBarImageCount] = {
    {CmdNew, 5},         {CmdOpen, 30},          {CmdSave, 55},          {CmdCut, 83},         {CmdCopy, 108},
    {CmdPaste, 133},     {CmdMix, 158},          {CmdCrop, 183},         {CmdUndo, 208},       {CmdLoop, 236},
    {CmdStatusSamples, 264}, {CmdStatusTime, 289}, {CmdStatusFrames, 314}, {CmdStatusSmpte, 339},
    {CmdStatusBeats, 364},   {CmdZoomSelection, 392}, {CmdZoomOut, 417},
};

// Buttons that are grayed while the editor plays, records or works.
constexpr int kBusyButtons[] = {CmdSave,          CmdZoomSelection, CmdZoomOut,      CmdStatusSamples, CmdStatusTime,
                                CmdStatusFrames,  CmdStatusSmpte,   CmdStatusBeats,  CmdCut,           CmdCopy,
                                CmdPaste,         CmdMix,           CmdCrop,         CmdLoop,          CmdUndo};

std::vector<PanelItem> toolBarItems() {
    std::vector<PanelItem> items;
    for (int i = 0; i < kToolBarImageCount; ++i) {
        PanelItem item;
        item.kind = ItemButton;
        item.id = static_cast<uint16_t>(kToolButtons[i].id);
        // The - 1 makes the edges inclusive: Open covers 30 to 54, and Save starts at 55.
        item.design = designRect(kToolButtons[i].left, 2, kToolButtons[i].left + 25 - 1, 24 - 1);
        // The three pictures of a button share one column of the sheet and are listed from y 0, 32
        // and 16. For i = 2 they start at x 32.
        item.images = {QRect(16 * i, 0, 16, 16), QRect(16 * i, 32, 16, 16), QRect(16 * i, 16, 16, 16)};
        items.push_back(item);
    }
    // PWM_SETITEMS gets a pointer without a count, so a default item has to end the list. The two
    // other lists end the same way.
    items.push_back(PanelItem{});
    return items;
}

// The parameters run left, right, top, bottom, while designRect takes left, top, right, bottom.
// With PlaceRight the callers here give the larger horizontal number as left, such as 75 and 5 for
// the zoom field.
PanelItem textField(int id, int left, int right, int top, int bottom, uint8_t placement = PlaceRight) {
    PanelItem item;
    item.kind = ItemText;
    item.id = static_cast<uint16_t>(id);
    item.placement = placement;
    item.design = designRect(left, top, right, bottom);
    return item;
}

std::vector<PanelItem> statusPanelItems() {
    // The format fields open their pop-up menus at their corner.
    return {textField(FieldZoom, 75, 5, 3, 21),
            textField(FieldChannels, 140, 80, 3, 21, PlaceRight | PlacePopupCorner),
            textField(FieldBits, 168, 143, 3, 21, PlaceRight | PlacePopupCorner),
            textField(FieldRate, 231, 171, 3, 21, PlaceRight | PlacePopupCorner),
            textField(FieldLength, 306, 236, 3, 21),
            PanelItem{}};
}

std::vector<PanelItem> bottomBarItems() {
    PanelItem bar;
    bar.kind = ItemBar;
    bar.id = FieldDiskBar;
    // Hidden until showDiskBar, which also replaces the range and value given here.
    bar.visibility = VisibilityHidden;
    bar.range = 100;
    bar.value = 50;
    bar.design = designRect(5, 4, 105, 23);
    return {bar,
            textField(FieldSelLength, 80, 5, 4, 22),
            textField(FieldSelEnd, 158, 83, 4, 22),
            textField(FieldSelStart, 236, 161, 4, 22),
            textField(FieldPosition, 314, 239, 4, 22),
            PanelItem{}};
}

// Does nothing without a panel and sends empty text as a null pointer. The pointer leads into the
// caller's string, often a temporary, so it is good only until sendMessage returns.
void setField(ToolPanel *panel, int id, const std::string &text) {
    if (panel)
        sendMessage(reinterpret_cast<QWidget *>(panel), PWM_SETTEXT, static_cast<WParam>(id),
                    text.empty() ? 0 : reinterpret_cast<LParam>(text.c_str()));
}

QWidget *w(ToolPanel *panel) { return reinterpret_cast<QWidget *>(panel); }

SampleDocument *activeDoc() { return editor().activeDocument; }

// Combines the document's own parameters with the SMPTE format from the settings, so a change to
// either shows when the field is next written.
std::string positionText(const SampleDocument *doc, uint32_t frame) {
    return formatPosition(frame, positionParams(*doc, editor().settings.smpteFormat), false);
}

// Divisor shared by showDiskBar and setDiskBarPosition; 0 means the numbers go out as they are.
uint32_t g_diskScale = 0;

// The flags are in the order of the slots: play, record, stop, rewind, fast forward.
void setTransportButtons(const std::array<bool, 5> &enabled) {
    for (size_t i = 0; i < g_instruments.transport.size(); ++i)
        if (QWidget *b = g_instruments.transport[i])
            b->setEnabled(enabled[i]);
}

// Works out the graying of the whole tool bar afresh from the active document, g_busy and the
// document's undo state, so it has to run after any of these changes.
void updateToolButtons() {
    ToolPanel *bar = g_instruments.toolBar;
    if (!bar)
        return;
    const SampleDocument *doc = activeDoc();
    for (const ToolButton &b : kToolButtons) {
        bool disabled = !doc && needsDocument(b.id);
        // New and Open are not in kBusyButtons, so g_busy leaves them as they are.
        if (g_busy)
            for (int id : kBusyButtons)
                disabled = disabled || id == b.id;
        // Undo needs a document whose undoMenuFlags are 0; any flag set grays the button.
        if (b.id == CmdUndo)
            disabled = disabled || !doc || doc->undoMenuFlags != 0;
        sendMessage(w(bar), PWM_DISABLEITEM, static_cast<WParam>(b.id), disabled ? 1 : 0);
    }
}

} // namespace

Instruments createInstruments(QWidget *parent, QWidget *notify) {
    Instruments in;
    // items is a copy that ends with this call, so the pointer sent with PWM_SETITEMS must not be
    // used after the message returns.
    auto make = [&](const char *name, int border, int height, std::vector<PanelItem> items) {
        auto *panel = new ToolPanel(parent, notify);
        panel->setObjectName(QString::fromLatin1(name));
        sendMessage(panel, PWM_SETBORDER, static_cast<WParam>(border), 0);
        sendMessage(panel, PWM_SETHEIGHT, static_cast<WParam>(height));
        sendMessage(panel, PWM_SETITEMS, 0, reinterpret_cast<LParam>(items.data()));
        return panel;
    };
    in.toolBar = make("toolbar", 4, kToolBarHeight, toolBarItems());
    in.toolBar->setImageSheet(&toolBarImages);
    in.statusPanel = make("statuspanel", 4, kToolBarHeight, statusPanelItems());
    in.bottomBar = make("statusbar", 2, kBottomBarHeight, bottomBarItems());
    // The bottom bar is placed once, here. The other two panels get their places in
    // placeInstruments, since they depend on whether the tool bar is shown.
    sendMessage(in.bottomBar, PWM_PLACE, 1, 0);

    static const char *const texts[5] = {"Play", "Record", "Stop", "Rewind", "Fast Forward"};
    // Normal, disabled, pressed: the order the button control takes its rectangles in.
    static const PUSHIMAGERECT images[3] = {{0, 0, 13, 13}, {26, 0, 39, 13}, {13, 0, 26, 13}};
    // The index ties together the command id, the picture, the text and the slot: i = 2 is Stop
    // and sends CmdTransportPlay + 2. A change of order has to be made in all of them.
    for (int i = 0; i < 5; ++i) {
        QWidget *b = createWindow(QStringLiteral("PushCtl"), parent, 0, CmdTransportPlay + i, QString());
        // The slot stays null, and setTransportButtons and placeInstruments skip it.
        if (!b)
            continue;
        sendMessage(b, PUSH_SETTYPE, PUSH_TYPE_BITMAP, 0);
        sendMessage(b, PUSH_SETNOFOCUS, 0);
        auto *pixmap = new QPixmap(transportImages(i, parent->devicePixelRatioF()));
        // images is static because the button receives a pointer to the rectangles, which then
        // stays valid after this function ends.
        sendMessage(b, PUSH_SETBITMAP, reinterpret_cast<WParam>(pixmap), reinterpret_cast<LParam>(images));
        b->setWindowTitle(QString::fromLatin1(texts[i]));
        b->setToolTip(QString::fromLatin1(texts[i]));
        b->show();
        in.transport[static_cast<size_t>(i)] = b;
    }
    // Stored before updateToolButtons, which finds the tool bar through g_instruments.
    g_instruments = in;
    updateToolButtons();
    return in;
}

const Instruments &instruments() { return g_instruments; }
// Drops the pointers without deleting a widget. Until a new set is created, setField,
// updateToolButtons and placeInstruments return without doing anything.
void forgetInstruments() { g_instruments = Instruments{}; }

void placeInstruments(bool shown) {
    Instruments &in = g_instruments;
    if (!in.toolBar)
        return;
    // With the tool bar hidden, the transport buttons and the status panel move up into its place.
    const int row = shown ? kToolBarHeight : 0;
    // The buttons stand side by side from x 3. The fifth starts at 3 + 32 * 4 = 131 and ends at
    // 163, short of the status panel at 180.
    for (size_t i = 0; i < in.transport.size(); ++i)
        if (in.transport[i])
            in.transport[i]->setGeometry(3 + 32 * static_cast<int>(i), row + 1, 32, 24);
    // The position travels in one value, x in the upper 16 bits and y in the lower, so row must
    // stay below 65536.
    sendMessage(w(in.statusPanel), PWM_PLACE, 0, (static_cast<LParam>(kStatusPanelX) << 16) | row);
    sendMessage(w(in.toolBar), PWM_PLACE, 0, 0);
    // Placement is applied by a posted layout; apply it now too so the frame is right at once.
    for (ToolPanel *p : {in.toolBar, in.statusPanel, in.bottomBar})
        sendMessage(w(p), PWM_LAYOUT);
    in.toolBar->setVisible(shown);
}

namespace {
// The length, position and selection fields as wide as the longest text of the format ("" for
// their design widths).
void sizePositionFields(const QString &widest) {
    if (g_instruments.statusPanel)
        g_instruments.statusPanel->setFieldWidest(FieldLength, widest);
    if (ToolPanel *bar = g_instruments.bottomBar)
        for (int id : {FieldPosition, FieldSelStart, FieldSelEnd, FieldSelLength})
            bar->setFieldWidest(id, widest);
}
} // namespace

void showFormatFields(const SampleDocument *doc) {
    ToolPanel *panel = g_instruments.statusPanel;
    if (!doc) {
        clearStatusFields();
        return;
    }
    // The widths depend on the position format and are set first, so the texts that follow go into
    // fields already sized for them.
    sizePositionFields(QString::fromStdString(widestPosition(positionParams(*doc, editor().settings.smpteFormat))));
    showLengthField(doc);
    setField(panel, FieldChannels, doc->channels == 2 ? "Stereo" : "Mono");
    char text[32];
    // Padded to two places, so 8 becomes " 8"; the rate below is padded to five, which makes "
    // 8000 Hz".
    std::snprintf(text, sizeof text, "%2u", static_cast<unsigned>(doc->bitsPerSample));
    setField(panel, FieldBits, text);
    std::snprintf(text, sizeof text, "%5u Hz", static_cast<unsigned>(doc->rate));
    setField(panel, FieldRate, text);
}

void showLengthField(const SampleDocument *doc) {
    setField(g_instruments.statusPanel, FieldLength, doc ? positionText(doc, doc->frames) : std::string());
}

// Formats the given count in place of doc->frames, so the field can show a length that the
// document does not hold yet.
void showRecordedLength(uint32_t frames) {
    const SampleDocument *doc = activeDoc();
    if (doc)
        setField(g_instruments.statusPanel, FieldLength, positionText(doc, frames));
}

void showPositionField(int64_t frame) {
    const SampleDocument *doc = activeDoc();
    // Without a document or with an empty sound the field keeps its present text.
    if (!doc || doc->frames == 0)
        return;
    // A negative frame blanks the field. A frame above UINT32_MAX is capped, because the cast
    // alone would wrap it round to a small position.
    setField(g_instruments.bottomBar, FieldPosition,
             frame < 0 ? std::string() : positionText(doc, static_cast<uint32_t>(std::min<int64_t>(frame, UINT32_MAX))));
}

// a and b are the first and last selected frame, and a negative number means there is none. A
// negative a blanks the three fields, while a negative b alone leaves the start showing.
void showSelectionFields(int32_t a, int32_t b) {
    ToolPanel *bar = g_instruments.bottomBar;
    const SampleDocument *doc = activeDoc();
    const bool data = doc && doc->frames > 0;
    setField(bar, FieldSelStart, a < 0 || !data ? std::string() : positionText(doc, static_cast<uint32_t>(a)));
    if (b < 0 || !data || a < 0) {
        setField(bar, FieldSelEnd, {});
        setField(bar, FieldSelLength, {});
        return;
    }
    // The selection holds frames a..b. Samples name the last frame; the other formats give the
    // time where it ends. Either way the length is b - a + 1 frames, so end - start = length.
    const bool samples = positionParams(*doc, editor().settings.smpteFormat).format == FormatSamples ||
                         doc->statusFormat > FormatBeats;
    // For a = 100 and b = 199 the end shows 199 in samples and the position of frame 200 in the
    // other formats, and the length is 99 + 1 = 100 frames. A statusFormat beyond FormatBeats is
    // treated as samples.
    setField(bar, FieldSelEnd, positionText(doc, static_cast<uint32_t>(b) + (samples ? 0u : 1u)));
    setField(bar, FieldSelLength, positionText(doc, static_cast<uint32_t>(b - a) + 1u));
}

void showZoomField(int32_t samplesPerPixel) {
    char text[24];
    std::snprintf(text, sizeof text, "1:%d", static_cast<int>(samplesPerPixel));
    // A value of 64 shows as "1:64"; without an active document the field is blank.
    setField(g_instruments.statusPanel, FieldZoom, activeDoc() ? text : "");
}

// The state with no document: blank fields, design widths and no hint. The buttons are updated
// too, since commands that need a document are now grayed.
void clearStatusFields() {
    for (int id : {FieldZoom, FieldRate, FieldBits, FieldChannels, FieldLength})
        setField(g_instruments.statusPanel, id, {});
    for (int id : {FieldPosition, FieldSelStart, FieldSelEnd, FieldSelLength})
        setField(g_instruments.bottomBar, id, {});
    sizePositionFields(QString());
    // A hint about the window that was closed would stay until the next press.
    showHint(QString());
    updateToolButtons();
}

void refreshStatusFields() {
    const SampleDocument *doc = activeDoc();
    if (!doc) {
        clearStatusFields();
        return;
    }
    showFormatFields(doc);
    // Without a data window the format fields are still refreshed, while selection, position and
    // zoom keep their texts.
    if (DataWindow *data = editor().activeDataWindow) {
        const DataView &v = data->view();
        // -1 makes showSelectionFields blank its fields.
        showSelectionFields(v.hasSelection ? v.selStart : -1, v.hasSelection ? v.selEnd : -1);
        showPositionField(v.cursorPos);
        showZoomField(v.samplesPerPixel);
    }
    updateToolButtons();
}

void showDiskBar(uint32_t n) {
    ToolPanel *bar = g_instruments.bottomBar;
    // Keeps the bar's numbers within 65535. For n = 100000 the divisor is 100000 / 65535 + 1 = 2
    // and the range 50000; a small n is sent unscaled.
    g_diskScale = n <= 65535 ? 0 : n / 65535 + 1;
    sendMessage(w(bar), PWM_SETRANGE, FieldDiskBar, static_cast<LParam>(g_diskScale ? n / g_diskScale : n));
    // The value goes back to 0 before the bar appears, so the position of an earlier run does not
    // show.
    sendMessage(w(bar), PWM_SETVALUE, FieldDiskBar, 0);
    sendMessage(w(bar), PWM_SHOWITEM, FieldDiskBar, 1);
}

void setDiskBarPosition(uint32_t v) {
    // Divides as the last showDiskBar did, so 60000 of 100000 is sent as 30000 of 50000. The
    // position must be in the units of the n given there.
    sendMessage(w(g_instruments.bottomBar), PWM_SETVALUE, FieldDiskBar, static_cast<LParam>(g_diskScale ? v / g_diskScale : v));
}

void hideDiskBar() { sendMessage(w(g_instruments.bottomBar), PWM_SHOWITEM, FieldDiskBar, 0); }

void showHint(const QString &text) {
    // The cut counts 79 UTF-16 units before the conversion, so the UTF-8 text can be longer in
    // bytes. bytes must be a named variable, as the message carries a pointer into it.
    const QByteArray bytes = text.left(79).toUtf8();
    sendMessage(w(g_instruments.bottomBar), PWM_SETHINT, 0, bytes.isEmpty() ? 0 : reinterpret_cast<LParam>(bytes.constData()));
}

QString commandHint(int id) {
    // Commands and panel fields share one set of keys, so their ids must not collide: the map
    // keeps the first of two equal keys and silently drops the other text.
    static const std::map<int, const char *> hints = {
        {CmdNew, "Creates a new sound"},
        {CmdOpen, "Opens a sound file"},
        {CmdSave, "Saves the sound under its name"},
        {CmdSaveAs, "Saves the sound under another name, type or format"},
        {CmdClose, "Closes the sound's window"},
        {CmdDeleteFile, "Deletes a file from the disk"},
        {CmdExit, "Ends Orvel"},
        {CmdRecentFirst, "Opens this recent file"},
        {CmdRecentFirst + 1, "Opens this recent file"},
        {CmdRecentFirst + 2, "Opens this recent file"},
        {CmdRecentLast, "Opens this recent file"},
        {CmdDisplayPrefs, "Sets grid lines, drawing resolution and the zoom on loading"},
        {CmdTempStorage, "Sets the folder of the working files and the undo size"},
        {CmdWaveDevices, "Chooses the devices for playing and recording"},
        {CmdDelete, "Removes the selection"},
        {CmdCrossfade, "Fades the clipboard into the sound at the cursor"},
        {CmdReplicate, "Fills the selection with copies of the clipboard"},
        {CmdReplace, "Overwrites the selection with the clipboard"},
        {CmdSelectAll, "Selects the whole sound"},
        {CmdPlayClipboard, "Plays the clipboard"},
        {CmdClipboardInfo, "Shows the clipboard's format and length"},
        {CmdCreateClipWindow, "Opens the clipboard in a new window"},
        {CmdDataFormat, "Sets the sample size, channels and rate"},
        {CmdDetails, "Edits the text details of a WAVE sound"},
        {CmdToolBar, "Shows or hides the tool bar"},
        {CmdRuler, "Shows or hides the rulers"},
        {CmdStatusOptions, "Sets time code, frame rate, tempo and counters"},
        {CmdTileVertically, "Places the windows side by side"},
        {CmdTileHorizontally, "Places the windows one above the other"},
        {CmdCascade, "Overlaps the windows"},
        {CmdArrangeIcons, "Lines up the minimized windows"},
        {CmdMinimizeAll, "Minimizes every window"},
        {CmdCloseAll, "Closes every window"},
        {CmdHelpContents, "Opens the help contents"},
        {CmdAbout, "Shows the version of Orvel"},
        {CmdCut, "Moves the selection to the clipboard"},
        {CmdCopy, "Copies the selection to the clipboard"},
        {CmdPaste, "Inserts the clipboard at the cursor"},
        {CmdMix, "Mixes the clipboard into the sound at the cursor"},
        {CmdCrop, "Keeps only the selection"},
        {CmdUndo, "Undoes the last change"},
        {CmdLoop, "Plays the sound over and over"},
        {CmdStatusSamples, "Shows positions in samples"},
        {CmdStatusTime, "Shows positions in seconds"},
        {CmdStatusFrames, "Shows positions in frames"},
        {CmdStatusSmpte, "Shows positions in SMPTE time code"},
        {CmdStatusBeats, "Shows positions in measures and beats"},
        {CmdZoomSelection, "Fits the selection to the window"},
        {CmdZoomOut, "Shows more of the sound"},
        {FieldChannels, "Mono or stereo: click to change"},
        {FieldBits, "Bits per sample: click to change"},
        {FieldRate, "Sample rate: click to change"},
        {FieldLength, "Length of the sound"},
        {FieldZoom, "Samples per pixel"},
        {FieldPosition, "Cursor position"},
        {FieldSelStart, "Start of the selection"},
        {FieldSelEnd, "End of the selection"},
        {FieldSelLength, "Length of the selection"},
    };
    auto it = hints.find(id);
    if (it != hints.end())
        return QString::fromLatin1(it->second);
    // A module's command, pressed on the effects toolbox: the help of its menu item.
    return g_commandHintSource ? g_commandHintSource(id) : QString();
}

// Replaces any earlier source; with an empty function, ids outside the table get an empty hint.
void setCommandHintSource(std::function<QString(int id)> source) { g_commandHintSource = std::move(source); }

void setTransportState(TransportState state) {
    EditorState &ed = editor();
    // An empty waveOut or waveIn setting turns off the buttons that depend on it.
    const bool out = !ed.settings.waveOut.empty();
    const bool in = !ed.settings.waveIn.empty();
    switch (state) {
    case TransportState::Playing:
        // Play stays enabled here if there is an output, whereas recording leaves nothing but
        // Stop.
        setTransportButtons({out, false, true, false, false});
        break;
    case TransportState::Recording:
        setTransportButtons({false, false, true, false, false});
        break;
    case TransportState::Idle: {
        // Both stay off without an output, a data window or any frames. In a sound of 1000 frames,
        // a cursor at 0 enables fast forward alone, one at 1000 rewind alone, and one between them
        // both.
        bool rewind = false, forward = false;
        if (out && ed.activeDocument && ed.activeDocument->frames > 0 && ed.activeDataWindow) {
            const int32_t cursor = ed.activeDataWindow->view().cursorPos;
            rewind = cursor != 0;
            forward = cursor != static_cast<int32_t>(ed.activeDocument->frames);
        }
        // Stop is enabled even when idle, as long as either setting is filled.
        setTransportButtons({out, in, out || in, rewind, forward});
        break;
    }
    }
    // Set before updateToolButtons reads it; otherwise the buttons would show the previous state.
    g_busy = state != TransportState::Idle;
    updateToolButtons();
}

// Returns true for a message dealt with here and false for any other, which is left to the caller.
bool instrumentsMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
    case FWM_SHOWSELECTION: {
        // Edits and their undo post this after every change of the sound, and some change its
        // length; a recording shows its own growing length meanwhile.
        if (!g_busy)
            showLengthField(activeDoc());
        // lParam points at two numbers, the first and last frame, or is 0 to ask for the active
        // window's own selection. With neither a range nor a window the selection fields stay as
        // they are.
        const auto *range = reinterpret_cast<const int32_t *>(lParam);
        if (range)
            showSelectionFields(range[0], range[1]);
        else if (DataWindow *data = editor().activeDataWindow)
            showSelectionFields(data->view().hasSelection ? data->view().selStart : -1,
                                data->view().hasSelection ? data->view().selEnd : -1);
        return true;
    }
    case FWM_SHOWCURSOR:
        // Both parameters 0 ask for the active window's cursor. A nonzero wParam lets an lParam of
        // 0 mean frame 0, and a negative lParam blanks the field.
        if (lParam == 0 && editor().activeDataWindow && wParam == 0)
            showPositionField(editor().activeDataWindow->view().cursorPos);
        else
            showPositionField(static_cast<int32_t>(lParam));
        return true;
    case FWM_UNDOCHANGED:
        updateToolButtons();
        return true;
    case FWM_PANELLEFTPRESS:
    case FWM_PANELRIGHTPRESS: {
        const int id = static_cast<int>(wParam);
        // The left button also shows the hint, while either button opens a format menu. The hint
        // is set first because openFormatPopup does not return until its menu has closed.
        if (msg == FWM_PANELLEFTPRESS)
            showHint(commandHint(id));
        if (id == FieldChannels || id == FieldBits || id == FieldRate)
            openFormatPopup(id, unpackPoint(lParam));
        return true;
    }
    case FWM_PANELLEFTRELEASE:
    case FWM_PANELRIGHTRELEASE:
        // Ends the hint that the press brought up.
        showHint(QString());
        return true;
    default:
        return false;
    }
}

} // namespace orvel::editor
