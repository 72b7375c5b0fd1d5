// The status format codes, shared by the View > Status Format commands, the position texts and
// the document record.
#pragma once

namespace orvel::editor {

// Status format codes as the document record and the "Status" setting store them.
enum StatusFormat : int {
    FormatSamples = 0,
    FormatTime = 1,
    FormatFrames = 2,
    FormatSmpte30 = 3,
    FormatSmpteDrop = 4,   // 29.97 frames per second, drop-frame labels
    FormatSmpteNonDrop = 5, // 29.97 frames per second, every label kept
    FormatSmpte25 = 6,
    FormatSmpte24 = 7,
    FormatBeats = 8,
};

} // namespace orvel::editor
