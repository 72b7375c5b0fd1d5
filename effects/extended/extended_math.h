// The arithmetic of the extended effects without files or windows: where the sections of a drawn
// envelope fall in the selection and at what levels, and the noise gate's states.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "controls/envelope/shapectl.h"

namespace orvel::fxx {

// An envelope as the control's record holds it.
struct EnvelopeShape {
    int left = 0, top = 0, right = 0, bottom = 0;
    int count = 0;
    std::array<int, ENVELOPE_MAX_POINTS> x{}, y{};
    static EnvelopeShape fromRecord(const std::array<uint8_t, ENVELOPE_RECORD_SIZE> &record);
};

// The stretch between two neighbouring points: frames first .. end - 1, the level (percent, the
// top of the graph being 100) at its start and at its end.
struct FadeSection {
    int32_t first = 0, end = 0;
    int from = 0, to = 0;
    // The frame count the gain ramp is sized by: end - first + 1 (a section of every frame a
    // record can name has one more than 32 bits hold; it keeps the largest).
    int32_t rampFrames() const { return static_cast<int32_t>(std::min<int64_t>(int64_t{end} - first + 1, INT32_MAX)); }
};

// The level of a point at height y of a graph h pixels high: 100 + (-100 y) / h, truncated.
int levelAt(int y, int h);

// The frame a point at column x maps to: (x - 3) x frames / w + selStart. The product is taken
// in 64 bits, as a selection of hours of frames times a few hundred pixels overflows 32; the
// result is kept within selStart .. selStart + frames so that no section reaches past the
// selection.
int32_t frameAt(int x, int32_t frames, int w, int32_t selStart);

// The sections of the envelope over a selection of frames from selStart, one per pair of
// neighbouring points, covering the selection once; none when the graph has no width or height.
std::vector<FadeSection> fadeSections(const EnvelopeShape &shape, int32_t selStart, int32_t frames);

// Frames between two services of the progress dialog within a section of m frames.
inline int32_t progressUnit(int32_t m) { return m >= 65536 ? 32768 : 500; }

// The noise gate of one channel: it mutes once the signal has stayed at or below the threshold
// for the attack count of words, and opens again the release count of words after the signal has
// come back above it.
class Gate {
public:
    enum State { Passing = 0, Counting = 1, Muted = 2, Releasing = 3 };
    Gate(int32_t threshold, int64_t attack, int64_t release)
        : threshold_(threshold), attack_(attack), release_(release) {}
    // The word as it leaves the gate: itself, or 0 while muted or releasing.
    int16_t step(int16_t x);
    State state() const { return state_; }

private:
    int32_t threshold_;
    int64_t attack_, release_;
    int64_t attackCounter_ = 0, releaseCounter_ = 0;
    State state_ = Passing;
};

// Runs interleaved frames through the gates: every word of a mono sound through the first; in
// stereo the left word through the first when selChannel is 0 or 2 and the right word through the
// second when it is 1 or 2.
void gateFrames(int16_t *words, long frames, int channels, int selChannel, Gate *gates);

} // namespace orvel::fxx
