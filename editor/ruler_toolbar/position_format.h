// Positions as the user reads and types them: a count of sample frames shown as samples,
// seconds, frames at a chosen frame rate, SMPTE time code or bars and beats, and read back.
// Widget-free, so the status fields, the ruler and the play and record counters share it and its
// tests run headless.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/core/status_format.h"
#include "numfmt/numfmt.h"

struct SampleDocument;

namespace orvel::editor {

// What a position's text depends on. format is the code actually shown: a document's SMPTE code
// is replaced by the program-wide variant before it gets here (see positionParams).
struct PositionParams {
    uint32_t rate = 22050;           // frames per second of the sound; never 0 (treated as 1)
    int format = FormatSamples;
    float framesPerSecond = 15.0f;   // the Frames format's rate
    uint16_t beatsPerMinute = 120;
    uint16_t beatsPerMeasure = 4;
};

// The parameters of a document, with any SMPTE code (3..7) shown in smpteVariant.
PositionParams positionParams(const SampleDocument &doc, int smpteVariant);

// The text of a frame position (at most 40 characters). compact: the ruler's form ("0.###",
// "%ld"); otherwise the status fields' padded form ("####.###", "%9ld"). A code outside 1..8
// shows samples.
std::string formatPosition(uint32_t frame, const PositionParams &params, bool compact,
                           const numfmt::Separators &sep = numfmt::separators());

// The longest text the padded form gives for any 32-bit position with these parameters (its
// digits stand for any digits): what a status field must be wide enough for.
std::string widestPosition(const PositionParams &params, const numfmt::Separators &sep = numfmt::separators());

// Reads a position typed in the format of params back to a frame: the first frame whose text is
// the one typed, so formatting the result gives the same text again (and the same frame
// wherever the format tells single frames apart). False for text that is not a position of the
// format (letters, a drop-frame label that does not exist, fields out of range, beyond 32 bits).
bool parsePosition(std::string_view text, const PositionParams &params, uint32_t &frame,
                   const numfmt::Separators &sep = numfmt::separators());

} // namespace orvel::editor
