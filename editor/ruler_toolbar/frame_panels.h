// The frame's panels and status fields: the tool bar, the status panel of the transport row and the bottom
// bar (three "QsToolBar" panels), the five transport buttons, and the status fields they show.
//
// For playback and recording (editor/transport) the calls to use are:
//   showPositionField(frame)          the play or record position (negative: empty)
//   setTransportState(state)          Playing, Recording or Idle: enables the transport buttons
//                                     and disables the tool bar's editing buttons while busy
//   showDiskBar(n) / setDiskBarPosition(v) / hideDiskBar()   recording against free disk space
//   showHint(text)                    a line of help in the bottom bar
// All are called on the GUI thread; the audio side posts to the frame and calls these from there.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

#include "editor/core/frame_instruments.h"
#include "sample_document.h"

class QWidget;

namespace orvel::editor {

class ToolPanel;

// Field and item ids of the panels.
enum PanelField : int {
    FieldZoom = 506,
    FieldChannels = 502,
    FieldBits = 503,
    FieldRate = 504,
    FieldLength = 501,
    FieldSelLength = 507,
    FieldSelStart = 508,
    FieldSelEnd = 509,
    FieldPosition = 510,
    FieldDiskBar = 512,
};

struct Instruments {
    ToolPanel *toolBar = nullptr;
    ToolPanel *statusPanel = nullptr;
    ToolPanel *bottomBar = nullptr;
    std::array<QWidget *, 5> transport{};
};

// Creates the panels with their item tables and the transport buttons in parent (the frame's
// client area); notify gets their commands and notifications (the frame). One set per program.
Instruments createInstruments(QWidget *parent, QWidget *notify);
// The set made last; empty before (and after the frame is gone).
const Instruments &instruments();
void forgetInstruments();

// Places the panels and transport buttons for the tool bar shown or hidden; the caller places
// the MDI client at y 54 (height - 80) or y 27 (height - 53).
void placeInstruments(bool toolBarShown);

// The status fields, formatted in the active document's status format (padded form).
void showFormatFields(const SampleDocument *doc);    // length, channels, bits, rate
void showLengthField(const SampleDocument *doc);
void showRecordedLength(uint32_t frames);             // the length field while recording
void showPositionField(int64_t frame);                // empty when negative or no data
void showSelectionFields(int32_t start, int32_t end); // empty parts as the rules say
void showZoomField(int32_t samplesPerPixel);          // "1:%d"
void clearStatusFields();
// Every field again from the active document (after a format change or activation).
void refreshStatusFields();

void showDiskBar(uint32_t range);
void setDiskBarPosition(uint32_t value);
void hideDiskBar();

void showHint(const QString &text);
// The hint of a command, or empty.
QString commandHint(int id);
// Where the hints of commands the instruments do not know come from (the effect modules' help
// texts); the start installs it.
void setCommandHintSource(std::function<QString(int id)> source);

void setTransportState(TransportState state);

// Frame messages the instruments answer (the selection and cursor reports, the undo state, the
// panels' presses and releases); true when handled.
bool instrumentsMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);

// All of the above as the frame and the document windows reach them.
FrameInstruments &frameInstruments();

} // namespace orvel::editor
