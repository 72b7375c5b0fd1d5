// What the frame and the document windows ask of the instruments: the tool bar, the status panel
// and bottom bar with the five transport buttons, the status fields, and the ruler above each data
// window. The folder that draws them implements it and the start attaches it to the frame
// (FrameWindow::attachInstruments), so that core shows them without including them.
#pragma once

#include <array>
#include <cstdint>

class QWidget;

namespace orvel::editor {

class DataWindow;

enum class TransportState { Idle, Playing, Recording };

// The frame's panels as made for it.
struct FramePanels {
    QWidget *toolBar = nullptr;
    QWidget *statusPanel = nullptr;
    QWidget *bottomBar = nullptr;
    std::array<QWidget *, 5> transport{};
};

class FrameInstruments {
public:
    // Makes the panels and transport buttons in parent (the frame's client area); notify gets
    // their commands and notifications. One set per frame.
    virtual FramePanels create(QWidget *parent, QWidget *notify) = 0;
    // The frame goes, and its panels with it.
    virtual void forget() = 0;
    // Places the panels for the tool bar shown or hidden.
    virtual void place(bool toolBarShown) = 0;
    // The frame's messages for the status fields and the panels' presses; true when handled.
    virtual bool message(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
    // Checks or unchecks a tool bar button (the status formats, Loop).
    virtual void checkToolItem(int id, bool checked) = 0;
    virtual void setTransportState(TransportState state) = 0;
    // Every status field again from the active document, or all empty.
    virtual void refreshStatusFields() = 0;
    virtual void clearStatusFields() = 0;
    virtual void showZoomField(int32_t samplesPerPixel) = 0;
    // The status line's hint of a command while its menu item is highlighted; 0 clears it.
    virtual void showCommandHint(int id) = 0;
    // The ruler of a document window, above its data window.
    virtual QWidget *createRuler(QWidget *parent, DataWindow *data) = 0;

protected:
    ~FrameInstruments() = default;
};

} // namespace orvel::editor
