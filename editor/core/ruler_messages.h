// The private messages a document's ruler answers. They live apart from the ruler's class so that
// the document and data windows can send them without including the ruler.
#pragma once

#include <cstdint>

namespace orvel::editor {

enum RulerMessage : uint32_t {
    RWM_LAYOUT = 0x700,    // after a resize
    RWM_REDRAW = 0x701,    // ticks and labels
    RWM_VIEWMOVED = 0x702, // after a scroll or a zoom
};

} // namespace orvel::editor
