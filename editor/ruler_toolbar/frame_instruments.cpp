// The instruments and the ruler as the frame and the document windows reach them.
#include "frame_panels.h"
#include "ruler.h"
#include "tool_panel.h"

#include "platform/gui/window_message.h"

namespace orvel::editor {

namespace {

// Gives the frame a single interface to the panels, transport buttons and ruler. It keeps no state
// of its own: apart from the new ruler, calls work on the set that createInstruments stored.
class Panels final : public FrameInstruments {
public:
    FramePanels create(QWidget *parent, QWidget *notify) override {
        const Instruments in = createInstruments(parent, notify);
        return {in.toolBar, in.statusPanel, in.bottomBar, in.transport};
    }
    void forget() override { forgetInstruments(); }
    void place(bool toolBarShown) override { placeInstruments(toolBarShown); }
    bool message(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
        return instrumentsMessage(msg, wParam, lParam);
    }
    void checkToolItem(int id, bool checked) override {
        sendMessage(instruments().toolBar, PWM_CHECKITEM, static_cast<WParam>(id), checked ? 1 : 0);
    }
    // The editor:: prefix is needed here and in the overrides below that share a function's name;
    // without it the member would find and call itself without end.
    void setTransportState(TransportState state) override { editor::setTransportState(state); }
    void refreshStatusFields() override { editor::refreshStatusFields(); }
    void clearStatusFields() override { editor::clearStatusFields(); }
    void showZoomField(int32_t samplesPerPixel) override { editor::showZoomField(samplesPerPixel); }
    // Id 0 stands for no command and clears the hint.
    void showCommandHint(int id) override { showHint(id ? commandHint(id) : QString()); }
    QWidget *createRuler(QWidget *parent, DataWindow *data) override { return new Ruler(parent, data); }
};

} // namespace

FrameInstruments &frameInstruments() {
    // Built at the first call and shared from then on.
    static Panels panels;
    return panels;
}

} // namespace orvel::editor
