/*
 * Maps a drawn envelope onto a selection and gates 16-bit words. A record decoded by fromRecord
 * feeds fadeSections, which turns each pair of neighbouring points into frame bounds through
 * frameAt and levels through levelAt. Gate carries its state and counters from call to call, so
 * successive blocks need the same gates, in order.
 */
#include "extended_math.h"

#include <algorithm>
#include <cstdlib>

#include "platform/endian.h"

namespace orvel::fxx {

EnvelopeShape EnvelopeShape::fromRecord(const std::array<uint8_t, ENVELOPE_RECORD_SIZE> &record) {
    // The 16-bit cast keeps the sign: a stored 0xFFFF reads as -1, not 65535.
    auto field = [&record](int offset) { return static_cast<int>(static_cast<int16_t>(getLE16(&record[offset]))); };
    EnvelopeShape s;
    s.left = field(ENVELOPE_OFS_LEFT);
    s.top = field(ENVELOPE_OFS_TOP);
    s.right = field(ENVELOPE_OFS_RIGHT);
    s.bottom = field(ENVELOPE_OFS_BOTTOM);
    // Bounds the loop below to the size of x and y; a negative count gives no points.
    s.count = std::clamp(field(ENVELOPE_OFS_COUNT), 0, ENVELOPE_MAX_POINTS);
    for (int i = 0; i < s.count; ++i) {
        s.x[i] = field(ENVELOPE_OFS_POINTS + 4 * i);
        s.y[i] = field(ENVELOPE_OFS_POINTS + 4 * i + 2);
    }
    return s;
}

int levelAt(int y, int h) { return 100 + (-100 * y) / h; }

int32_t frameAt(int x, int32_t frames, int w, int32_t selStart) {
    // With 1000 frames and w = 200, column 103 gives 100 * 1000 / 200 = 500.
    const int64_t offset = static_cast<int64_t>(x - 3) * frames / w;
    return static_cast<int32_t>(selStart + std::clamp<int64_t>(offset, 0, frames));
}

std::vector<FadeSection> fadeSections(const EnvelopeShape &shape, int32_t selStart, int32_t frames) {
    const int h = shape.bottom - shape.top;
    const int w = shape.right - shape.left - 6;
    std::vector<FadeSection> sections;
    // h and w are divisors below, and a negative frames would invert the clamp's bounds in
    // frameAt.
    if (h <= 0 || w <= 0 || frames <= 0)
        return sections;
    for (int k = 1; k < shape.count; ++k) {
        FadeSection s;
        s.first = frameAt(shape.x[k - 1], frames, w, selStart);
        // A point left of its predecessor yields an empty section, not a negative length.
        s.end = std::max(frameAt(shape.x[k], frames, w, selStart), s.first);
        s.from = levelAt(shape.y[k - 1], h);
        s.to = levelAt(shape.y[k], h);
        sections.push_back(s);
    }
    return sections;
}

int16_t Gate::step(int16_t x) {
    const int32_t v = std::abs(static_cast<int32_t>(x));
    switch (state_) {
    case Passing:
        if (v <= threshold_) {
            // This word counts as the first quiet one, so an attack of 3 mutes from the third.
            attackCounter_ = 1;
            state_ = attack_ < 2 ? Muted : Counting;
        }
        break;
    case Counting:
        if (v >= threshold_)
            state_ = Passing;
        else if (++attackCounter_ >= attack_)
            state_ = Muted;
        break;
    case Muted:
        if (v < threshold_)
            break;
        state_ = Releasing;
        releaseCounter_ = 0;
        // The word that ends the muting also counts towards the release: with 2, it is muted and
        // the next passes, whatever its level.
        [[fallthrough]];
    case Releasing:
        // Reached, not only met exactly: a release of 0 opens at once instead of never.
        if (++releaseCounter_ >= release_)
            state_ = Passing;
        break;
    }
    return state_ == Muted || state_ == Releasing ? 0 : x;
}

void gateFrames(int16_t *words, long frames, int channels, int selChannel, Gate *gates) {
    if (channels != 2) {
        for (long i = 0; i < frames; ++i)
            words[i] = gates[0].step(words[i]);
        return;
    }
    const bool left = selChannel == 0 || selChannel == 2, right = selChannel == 1 || selChannel == 2;
    for (long f = 0; f < frames; ++f) {
        // An unselected channel keeps its words, and its gate does not advance.
        if (left)
            words[2 * f] = gates[0].step(words[2 * f]);
        if (right)
            words[2 * f + 1] = gates[1].step(words[2 * f + 1]);
    }
}

} // namespace orvel::fxx
