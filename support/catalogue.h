// The library's own message texts and the showing of messages through the hook table.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::support {

// The text of a catalogue message, null when the id has none.
const char *catalogueText(uint16_t id);

// Shows text with the caption "Orvel 2.0"; owner 0 means the window that has the focus.
int16_t showText(uintptr_t owner, uint16_t id, const std::string &text, uint16_t style);

// Shows one of the library's own messages.
int16_t showMessage(uint16_t id, uint16_t style);

} // namespace orvel::support
