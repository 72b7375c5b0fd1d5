// SHAPECTL's exports: the class registration done when the library is loaded, the line-tracing
// callback, the stand-alone example window and the dialog-editor records.
#include "shapectl.h"

#include <QVBoxLayout>

#include <new>

#include "envelope_graph.h"

namespace {

constexpr uint32_t kTabStop = 0x00010000u; // WS_TABSTOP

// No memory for the record means no window. A dialog's tab stop is reached with Tab.
QWidget *createEnvelope(QWidget *parent, uint32_t style, int id, const QString &) {
    try {
        auto *graph = new orvel::EnvelopeGraph(parent, id);
        graph->setFocusPolicy((style & kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
        return graph;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

struct ClassRegistration {
    ClassRegistration() { orvel::registerWindowClass("OrvelEnvelope", createEnvelope); }
    ~ClassRegistration() { orvel::unregisterWindowClass("OrvelEnvelope"); }
} registration;

} // namespace

void MYCALLBACK(int16_t x, int16_t y, intptr_t data) {
    auto *trace = reinterpret_cast<ENVELOPETRACE *>(data);
    if (trace && x == trace->x) {
        trace->y = y;
        trace->found = 1;
    }
}

uintptr_t ENVELOPEME(void) {
    auto *window = new QWidget;
    window->setObjectName("EnvelopeClass");
    window->setWindowTitle("Brantel Envelope Example");
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new orvel::EnvelopeGraph(window, 100));
    window->resize(400, 200);
    window->show();
    return orvel::windowHandle(window);
}

CTLINFO *ENVELOPEINFO(void) {
    return orvel::newCtlInfo("OrvelEnvelope", "Qs Envelope Control", 100, 50, CTL_WS_CHILD, "QsEnvelope");
}

uint16_t ENVELOPEFLAGS(uint32_t style, char *buffer, uint16_t size) { return orvel::formatCtlFlags(style, buffer, size); }
