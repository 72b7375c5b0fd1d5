#include "position_format.h"

#include "sample_document.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace orvel::editor {

namespace {

// The constants of the conversions, kept as stored values.
constexpr double kFramesPerHour30 = 108000.0;
constexpr double kFramesPerMinute30 = 1800.0;
constexpr double kPerHour30 = 1.0 / 108000.0;
constexpr double kPerMinute30 = 1.0 / 1800.0;
constexpr double kPerFrame30 = 1.0 / 30.0;

// A 29.97 second is 2997/100 frames; ten minutes of drop-frame code hold 17982 of them, each
// minute but every tenth drops the labels ;00 and ;01.
constexpr uint64_t kDropNum = 2997, kDropDen = 100;
constexpr uint64_t kFramesPerTenMinutesDrop = 17982;
constexpr uint64_t kFramesPerMinuteDrop = 1798;

constexpr uint64_t kMaxFrame = std::numeric_limits<uint32_t>::max();

bool isBlank(char c) { return c == ' ' || c == '\t'; }

struct SmpteRate {
    uint64_t num, den; // frames per second as a fraction
    unsigned labels;   // frame labels per second
};

SmpteRate smpteRate(int format) {
    switch (format) {
    case FormatSmpteNonDrop: return {kDropNum, kDropDen, 30};
    case FormatSmpte25: return {25, 1, 25};
    case FormatSmpte24: return {24, 1, 24};
    default: return {30, 1, 30};
    }
}

// whole(value x reciprocal) with the stored reciprocal, set right where the product of a
// multiple of unit lands just below the whole number.
uint64_t wholeTimes(uint64_t value, double reciprocal, double unit) {
    auto q = static_cast<uint64_t>(static_cast<double>(value) * reciprocal);
    const auto u = static_cast<uint64_t>(unit);
    while (q > 0 && q * u > value)
        --q;
    while ((q + 1) * u <= value)
        ++q;
    return q;
}

std::string timeCode(uint64_t h, uint64_t m, uint64_t s, uint64_t f, char frameMark) {
    char text[48];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu%c%02llu", static_cast<unsigned long long>(h),
                  static_cast<unsigned long long>(m), static_cast<unsigned long long>(s), frameMark,
                  static_cast<unsigned long long>(f));
    return text;
}

// Seconds and frames: the picture, thousands separators, and a 0 before a bare decimal point.
std::string decimalText(double value, const char *picture, const numfmt::Separators &sep) {
    std::string text = numfmt::formatPicture(value, picture, sep);
    numfmt::groupThousands(text, sep);
    numfmt::addLeadingZero(text, sep);
    return text;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Splits "a:b:c" at any of marks; each part must be digits only (at most 10 of them).
bool splitFields(std::string_view text, std::string_view marks, std::vector<uint64_t> &fields) {
    fields.clear();
    uint64_t value = 0;
    int digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (++digits > 10)
                return false;
            value = value * 10 + static_cast<uint64_t>(c - '0');
        } else if (marks.find(c) != std::string_view::npos) {
            if (digits == 0)
                return false;
            fields.push_back(value);
            value = 0;
            digits = 0;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    fields.push_back(value);
    return true;
}

uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// The first frame at or after value frames (value a product that may carry rounding noise).
bool firstFrameAt(double value, uint32_t &frame) {
    if (!(value >= 0) || value > static_cast<double>(kMaxFrame) + 0.5)
        return false;
    const double whole = std::floor(value);
    double f = value - whole > 1e-6 ? whole + 1 : whole;
    if (f > static_cast<double>(kMaxFrame))
        return false;
    frame = static_cast<uint32_t>(f);
    return true;
}

bool fitFrame(uint64_t value, uint32_t &frame) {
    if (value > kMaxFrame)
        return false;
    frame = static_cast<uint32_t>(value);
    return true;
}

} // namespace

PositionParams positionParams(const SampleDocument &doc, int smpteVariant) {
    PositionParams p;
    p.rate = doc.rate;
    p.format = doc.statusFormat;
    if (p.format >= FormatSmpte30 && p.format <= FormatSmpte24)
        p.format = smpteVariant >= FormatSmpte30 && smpteVariant <= FormatSmpte24 ? smpteVariant : FormatSmpte30;
    p.framesPerSecond = doc.framesPerSecond;
    p.beatsPerMinute = doc.beatsPerMinute;
    p.beatsPerMeasure = doc.beatsPerMeasure;
    return p;
}

std::string formatPosition(uint32_t frame, const PositionParams &params, bool compact, const numfmt::Separators &sep) {
    const uint64_t p = frame;
    const uint64_t r = params.rate ? params.rate : 1;
    switch (params.format) {
    case FormatTime:
        return decimalText(static_cast<double>(p) / static_cast<double>(r), compact ? "0.###" : "####.###", sep);
    case FormatFrames:
        return decimalText(static_cast<double>(p) * params.framesPerSecond / static_cast<double>(r),
                           compact ? "0.##" : "#####.##", sep);
    case FormatSmpte30:
    case FormatSmpteNonDrop:
    case FormatSmpte25:
    case FormatSmpte24: {
        // Hours, minutes and seconds are the clock's; the frame field counts the frames elapsed
        // in the current second. Whole numbers throughout: 30 x a 32-bit position needs 64 bits.
        const SmpteRate fr = smpteRate(params.format);
        const uint64_t seconds = p / r;
        const uint64_t rest = p - seconds * r;
        const uint64_t frames = rest * fr.num / (fr.den * r);
        return timeCode(seconds / 3600, seconds / 60 % 60, seconds % 60, frames, ':');
    }
    case FormatSmpteDrop: {
        // Count the 29.97 frames elapsed, then number them as drop-frame code does: the labels
        // ;00 and ;01 are skipped at the start of each minute but every tenth, so the code keeps
        // up with the clock.
        const uint64_t count = p * kDropNum / (kDropDen * r);
        const uint64_t tens = count / kFramesPerTenMinutesDrop;
        const uint64_t within = count % kFramesPerTenMinutesDrop;
        uint64_t label = count + 18 * tens;
        if (within >= 2)
            label += 2 * ((within - 2) / kFramesPerMinuteDrop);
        const uint64_t hours = wholeTimes(label, kPerHour30, kFramesPerHour30);
        const uint64_t inHour = label - hours * 108000;
        const uint64_t minutes = wholeTimes(inHour, kPerMinute30, kFramesPerMinute30);
        const uint64_t inMinute = inHour - minutes * 1800;
        const uint64_t secs = wholeTimes(inMinute, kPerFrame30, 30.0);
        return timeCode(hours, minutes, secs, inMinute - secs * 30, ';');
    }
    case FormatBeats: {
        // Tenths of beats elapsed, exactly: p x beats per minute x 10 / (60 x rate).
        const uint64_t perMeasure = params.beatsPerMeasure ? params.beatsPerMeasure : 1;
        const uint64_t tenths = p * params.beatsPerMinute / (6 * r);
        char text[48];
        std::snprintf(text, sizeof text, "%llu:%llu.%llu", static_cast<unsigned long long>(tenths / 10 / perMeasure),
                      static_cast<unsigned long long>(tenths / 10 % perMeasure),
                      static_cast<unsigned long long>(tenths % 10));
        return text;
    }
    default: {
        std::string text = std::to_string(p);
        numfmt::groupThousands(text, sep);
        return text;
    }
    }
}

std::string widestPosition(const PositionParams &params, const numfmt::Separators &sep) {
    // Every field but the first has a fixed number of digits, and the first is largest at the
    // last position; only the beat within the measure is not, so it takes its largest value.
    std::string text = formatPosition(static_cast<uint32_t>(kMaxFrame), params, false, sep);
    if (params.format == FormatBeats) {
        const unsigned lastBeat = params.beatsPerMeasure > 1 ? params.beatsPerMeasure - 1u : 0u;
        text = text.substr(0, text.find(':') + 1) + std::to_string(lastBeat) + ".9";
    }
    return text;
}

bool parsePosition(std::string_view text, const PositionParams &params, uint32_t &frame, const numfmt::Separators &sep) {
    text = trimmed(text);
    const uint64_t r = params.rate ? params.rate : 1;
    std::vector<uint64_t> f;
    switch (params.format) {
    case FormatTime:
    case FormatFrames: {
        double value = 0;
        if (!numfmt::parseReal(text, value, sep) || value < 0)
            return false;
        // The real parser ignores what follows the fraction; a position must be a number only.
        const size_t end = text.find_first_not_of(std::string("0123456789-") + sep.decimal + sep.thousands);
        if (end != std::string_view::npos)
            return false;
        if (params.format == FormatFrames) {
            if (!(params.framesPerSecond > 0))
                return false;
            value /= params.framesPerSecond;
        }
        return firstFrameAt(value * static_cast<double>(r), frame);
    }
    case FormatSmpte30:
    case FormatSmpteNonDrop:
    case FormatSmpte25:
    case FormatSmpte24: {
        const SmpteRate fr = smpteRate(params.format);
        if (!splitFields(text, ":;", f) || f.size() != 4 || f[1] >= 60 || f[2] >= 60 || f[3] >= fr.labels ||
            f[0] > 1000000)
            return false;
        const uint64_t seconds = f[0] * 3600 + f[1] * 60 + f[2];
        return fitFrame(seconds * r + ceilDiv(f[3] * fr.den * r, fr.num), frame);
    }
    case FormatSmpteDrop: {
        if (!splitFields(text, ":;", f) || f.size() != 4 || f[1] >= 60 || f[2] >= 60 || f[3] >= 30 || f[0] > 1000000)
            return false;
        // Labels ;00 and ;01 of a dropping minute do not exist.
        if (f[2] == 0 && f[3] < 2 && f[1] % 10 != 0)
            return false;
        const uint64_t minutes = f[0] * 60 + f[1];
        const uint64_t label = (minutes * 60 + f[2]) * 30 + f[3];
        const uint64_t count = label - 2 * (minutes - minutes / 10);
        return fitFrame(ceilDiv(count * kDropDen * r, kDropNum), frame);
    }
    case FormatBeats: {
        const uint64_t perMeasure = params.beatsPerMeasure ? params.beatsPerMeasure : 1;
        if (!splitFields(text, ":.", f) || f.size() < 2 || f.size() > 3 || text.find(':') == std::string_view::npos ||
            f[1] >= perMeasure || (f.size() == 3 && f[2] >= 10) || f[0] > 100000000 || params.beatsPerMinute == 0)
            return false;
        if (f.size() == 3 && text.find('.') < text.find(':'))
            return false;
        const uint64_t tenths = (f[0] * perMeasure + f[1]) * 10 + (f.size() == 3 ? f[2] : 0);
        return fitFrame(ceilDiv(tenths * 6 * r, params.beatsPerMinute), frame);
    }
    default: {
        uint64_t value = 0;
        int digits = 0;
        for (char c : text) {
            if (c == sep.thousands)
                continue;
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + static_cast<uint64_t>(c - '0');
            if (value > kMaxFrame)
                return false;
            ++digits;
        }
        return digits > 0 && fitFrame(value, frame);
    }
    }
}

} // namespace orvel::editor
