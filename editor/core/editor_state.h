// The editor's program-wide state: the frame and its client, the active document, the settings
// read at start, and the services every part of the editor reaches through it.
#pragma once

#include <QString>
#include <Qt>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sample_document.h"

class QMdiArea;
class QWidget;

namespace orvel::editor {

class FrameWindow;
class DocumentWindow;
class DataWindow;
class FrameInstruments;
struct Settings;

inline constexpr const char *kFrameClass = "OrvelMDIClass";
inline constexpr const char *kDocumentClass = "OrvelMDIChild";
inline constexpr const char *kDataClass = "OrvelDataClass";
inline constexpr const char *kRulerClass = "OrvelRuler";
inline constexpr const char *kAppTitle = "Orvel 2.0";

// Texts of the editor's own string table.
enum EditorText : uint16_t {
    TextSampleTitle = 17, // "Sample", the title of a window without a file
    TextFrameTitle = 18,
};
const char *editorString(uint16_t id);

// What documents, their windows and the commands ask of the frame. The frame implements it, so
// that code below the frame reaches it without including it.
class FrameHost {
public:
    virtual QWidget *widget() = 0;
    virtual uintptr_t plainMenuHandle() const = 0;
    virtual uintptr_t documentMenuHandle() const = 0;
    // A document window became active: the document menu and its items follow it.
    virtual void documentActivated(DocumentWindow *window) = 0;
    // The last document window closed: back to the plain menu.
    virtual void lastDocumentClosed() = 0;
    virtual void updateTransportButtons() = 0;

protected:
    ~FrameHost() = default;
};

// Playback and recording as the frame meets them; the transport implements it.
class TransportControl {
public:
    virtual ~TransportControl() = default;
    // Stops whatever runs and frees the shared device; the frame calls it as it goes.
    virtual void shutdown() = 0;
};

// The settings read at start; one object for the program's life.
Settings &programSettings();

struct EditorState {
    uintptr_t instance = 0;
    QString programDir;
    Settings &settings = programSettings(); // kept by a reset
    QString helpPath;       // orvel.hlp beside the program
    QString clipboardFile;  // ORVELCUT.TMP in the temporary directory

    FrameWindow *frame = nullptr;      // for start-up, the command modules and tests
    FrameHost *frameHost = nullptr;    // the same window, for code below the frame
    FrameInstruments *instruments = nullptr; // attached to the frame at start
    QMdiArea *client = nullptr;
    DocumentWindow *activeDocumentWindow = nullptr;
    DataWindow *activeDataWindow = nullptr;
    SampleDocument *activeDocument = nullptr;
    int openDocuments = 0;
    int documentsCreated = 0; // numbers the titles of new windows

    // Playback and recording; installed with the frame's commands.
    std::unique_ptr<TransportControl> transport;
    intptr_t playFile = -1;
    intptr_t recordFile = -1;
    bool loopPlay = false;
    // A load makes the document's peak summary from the data on its way to the working file;
    // the benchmark turns it off to measure what that costs.
    bool summaryWhileLoading = true;

    // Modifier keys held now; replaceable so that tests can hold Shift and Ctrl.
    std::function<Qt::KeyboardModifiers()> keyboardModifiers;

    // Opens a file into a new document (the file opening code installs it); used by the hand-over
    // from a second start and by dropped files.
    std::function<bool(const QString &path)> openFile;

    // Called when the frame closes (not with Shift and Ctrl held) to offer the clip to other
    // programs; the clipboard commands install it.
    std::function<void()> offerClipboardAtExit;

    // Receivers of effect module events; the effects host adds the loaded modules here.
    std::vector<std::function<void(int event, SampleDocument *doc, uintptr_t wParam, intptr_t lParam)>> eventSinks;
};

EditorState &editor();
// The frame as a window (null before it exists).
QWidget *frameWidget();
// Back to the state of a fresh start (settings are kept); used at start and by tests.
void resetEditorState();
// The shared clipboard file ORVELCUT.TMP in the chosen temporary directory.
QString clipboardFilePath(const Settings &settings);

bool shiftAndCtrlHeld();
bool shiftHeld();

void broadcastEffectEvent(int event, SampleDocument *doc = nullptr, uintptr_t wParam = 0, intptr_t lParam = 0);

// A message of the support library's catalogue, owned by the frame (or the focus window).
int16_t showCatalogueMessage(uint16_t id, uint16_t style = 0);
// A text of the editor's own, through the label library's message box with the editor's title.
int16_t showMessageText(const QString &text, uint16_t style);

} // namespace orvel::editor
