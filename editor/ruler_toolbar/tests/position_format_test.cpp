// The position formatter over a table of cases: the worked examples, the drop-frame minute
// boundaries and a 24-hour sound in every format, each checked against text built here by
// other arithmetic; and every text read back to a frame that shows the same text.
#include "editor/ruler_toolbar/position_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <string>

using namespace orvel::editor;

namespace {

// Checks the position formatter, its parser and its widest text without any window. Fixed texts
// pin down single cases, a second calculation in wide integers covers a whole day of sound, and
// the parser is tested by reading formatted text back and formatting it again. The calls pass
// these separators explicitly, so the expected texts do not depend on the locale of the machine.
const orvel::numfmt::Separators kSep{'.', ','};

PositionParams params(uint32_t rate, int format, float fps = 15.0f, uint16_t bpm = 120, uint16_t perMeasure = 4) {
    PositionParams p;
    p.rate = rate;
    p.format = format;
    p.framesPerSecond = fps;
    p.beatsPerMinute = bpm;
    p.beatsPerMeasure = perMeasure;
    return p;
}

struct Case {
    const char *what;
    PositionParams params;
    uint32_t frame;
    const char *compact;
    const char *padded; // null: same as compact
};

// Below one second (or frame) the picture has no integer digit, so its one-character width is a
// blank and the leading zero follows it: " 0.000", where a worked example wrote "0.000".
TEST(PositionFormat, TableOfPositions) {
    // Results are cut and never rounded: 2 / 3 of a second is 0.666, and frame 999 of 1000 at
    // 29.97 is 29.94, shown as 29. Measures and beats count from zero: 105600 / 48000 = 2.2
    // seconds is 4.4 beats at 120 a minute, which is one full measure of 4, beat 0 and 4 tenths,
    // "1:0.4".
    const Case cases[] = {
        {"44100 samples", params(44100, FormatSamples), 44100, "44,100", nullptr},
        {"one second", params(44100, FormatTime), 44100, "1.000", "   1.000"},
        {"SMPTE 30 at one second", params(44100, FormatSmpte30), 44100, "00:00:01:00", nullptr},
        {"SMPTE 25 at one second", params(44100, FormatSmpte25), 44100, "00:00:01:00", nullptr},
        {"frames at 15 fps", params(22050, FormatFrames, 15.0f), 11025, "7.50", "    7.50"},
        {"2.2 s in beats", params(48000, FormatBeats, 15.0f, 120, 4), 105600, "1:0.4", nullptr},
        {"zero samples", params(44100, FormatSamples), 0, "0", nullptr},
        {"zero time", params(44100, FormatTime), 0, " 0.000", "    0.000"},
        {"zero SMPTE", params(44100, FormatSmpte24), 0, "00:00:00:00", nullptr},
        {"zero drop", params(44100, FormatSmpteDrop), 0, "00:00:00;00", nullptr},
        {"zero beats", params(44100, FormatBeats), 0, "0:0.0", nullptr},
        {"quarter second has a leading zero", params(8000, FormatTime), 2000, " 0.250", "    0.250"},
        {"time is truncated", params(3, FormatTime), 2, " 0.666", "    0.666"},
        {"frames are truncated", params(3, FormatFrames, 1.0f), 2, " 0.66", "     0.66"},
        {"a code out of range shows samples", params(44100, 42), 1234567, "1,234,567", nullptr},
        {"non-drop 29.97 counts 0..29", params(1000, FormatSmpteNonDrop), 999, "00:00:00:29", nullptr},
        {"non-drop 29.97 second", params(1000, FormatSmpteNonDrop), 1000, "00:00:01:00", nullptr},
        {"film 24 last frame", params(48000, FormatSmpte24), 47999, "00:00:00:23", nullptr},
        {"EBU over an hour", params(48000, FormatSmpte25), 48000u * 3723 + 48000 / 25 * 7, "01:02:03:07", nullptr},
        {"grouped time", params(1, FormatTime), 1234567, "1,234,567.000", nullptr},
        // Drop-frame: 29.97 frames counted from 0 at 30000 frames of sound per 1001 frames of code
        // (rate 2997 Hz makes one frame of code 100 frames of sound).
        {"last frame of minute 0", params(2997, FormatSmpteDrop), 1799 * 100, "00:00:59;29", nullptr},
        {"minute 1 starts at ;02", params(2997, FormatSmpteDrop), 1800 * 100, "00:01:00;02", nullptr},
        {"minute 2 starts at ;02", params(2997, FormatSmpteDrop), (1800 + 1798) * 100, "00:02:00;02", nullptr},
        {"minute 10 does not skip", params(2997, FormatSmpteDrop), 17982 * 100, "00:10:00;00", nullptr},
        {"last frame of minute 9", params(2997, FormatSmpteDrop), 17981 * 100, "00:09:59;29", nullptr},
        {"minute 11 skips again", params(2997, FormatSmpteDrop), (17982 + 1800) * 100, "00:11:00;02", nullptr},
        {"an hour of code is 107892 frames", params(2997, FormatSmpteDrop), 107892 * 100, "01:00:00;00", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(formatPosition(c.frame, c.params, true, kSep), c.compact);
        EXPECT_EQ(formatPosition(c.frame, c.params, false, kSep), c.padded ? c.padded : c.compact);
    }
}

// ---- the same positions by other arithmetic ----

std::string grouped(unsigned long long v) {
    std::string digits = std::to_string(v), out;
    // A comma goes before a digit when the number of digits still to come, itself included, is a
    // multiple of three: in 1234567 that is before the 2 (six left) and the 5 (three left). The
    // test for i > 0 keeps 123 from becoming ",123".
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string code(unsigned long long h, unsigned long long m, unsigned long long s, unsigned long long f, char mark) {
    char text[64];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu%c%02llu", h, m, s, mark, f);
    return text;
}

// Drop-frame by walking the minutes: 1800 labels in every tenth minute, 1798 (from ;02) in the others.
std::string dropByWalking(unsigned __int128 soundFrames, unsigned rate) {
    unsigned long long count = static_cast<unsigned long long>(soundFrames * 2997 / (100 * static_cast<unsigned __int128>(rate)));
    unsigned long long minute = 0;
    for (;;) {
        // The comparison must be strict: a count equal to the size of the minute already belongs
        // to the next one.
        unsigned long long inMinute = minute % 10 == 0 ? 1800 : 1798;
        if (count < inMinute)
            break;
        count -= inMinute;
        ++minute;
    }
    unsigned long long label = count + (minute % 10 == 0 ? 0 : 2);
    return code(minute / 60, minute % 60, label / 30, label % 30, ';');
}

// Products are formed in 128 bits before the one division, so nothing overflows and only the final
// result is cut. A format without a case gives an empty string.
std::string expected(uint32_t p, const PositionParams &pp) {
    const unsigned __int128 P = p, R = pp.rate;
    const unsigned long long wholeSeconds = static_cast<unsigned long long>(P / R);
    switch (pp.format) {
    case FormatSamples: return grouped(p);
    case FormatTime: {
        auto ms = static_cast<unsigned long long>(P * 1000 / R);
        char frac[8];
        std::snprintf(frac, sizeof frac, ".%03llu", ms % 1000);
        // The blank stands before the zero only below one second, matching the leading blank in
        // the table above.
        return (ms < 1000 ? " " : "") + grouped(ms / 1000) + frac;
    }
    case FormatFrames: {
        // Frames at a whole frame rate, in hundredths.
        auto hundredths = static_cast<unsigned long long>(P * static_cast<unsigned>(pp.framesPerSecond) * 100 / R);
        char frac[8];
        std::snprintf(frac, sizeof frac, ".%02llu", hundredths % 100);
        return (hundredths < 100 ? " " : "") + grouped(hundredths / 100) + frac;
    }
    case FormatSmpte30:
    case FormatSmpte25:
    case FormatSmpte24:
    case FormatSmpteNonDrop: {
        const unsigned __int128 perSecond100 = pp.format == FormatSmpte30 ? 3000 : pp.format == FormatSmpte25 ? 2500
                                              : pp.format == FormatSmpte24 ? 2400 : 2997;
        // Whole seconds are taken off first, so the frame number starts again at 0 in each second
        // and the clock part follows real seconds, even at 29.97. The rates are held in hundredths
        // to stay in integers.
        auto f = static_cast<unsigned long long>((P - wholeSeconds * R) * perSecond100 / (100 * R));
        return code(wholeSeconds / 3600, wholeSeconds / 60 % 60, wholeSeconds % 60, f, ':');
    }
    case FormatSmpteDrop: return dropByWalking(P, pp.rate);
    case FormatBeats: {
        // Beats elapsed = seconds x bpm / 60, in tenths.
        auto tenths = static_cast<unsigned long long>(P * pp.beatsPerMinute * 10 / (60 * R));
        unsigned long long beats = tenths / 10;
        return std::to_string(beats / pp.beatsPerMeasure) + ":" + std::to_string(beats % pp.beatsPerMeasure) + "." +
               std::to_string(tenths % 10);
    }
    }
    return {};
}

TEST(PositionFormat, DaylongSoundInEveryFormatAgreesWithOtherArithmetic) {
    // 24 hours at 44100 Hz is 3,810,240,000 frames: every product with a frame rate or a tempo
    // passes 32 bits.
    const uint32_t day = 44100u * 86400u;
    const int formats[] = {FormatSamples,      FormatTime,    FormatFrames,  FormatSmpte30, FormatSmpteDrop,
                           FormatSmpteNonDrop, FormatSmpte25, FormatSmpte24, FormatBeats};
    // The points stand on both sides of the first second and of the end of the day. 1799 * 44100 /
    // 30 + 17 lies 17 frames into code frame 1799 at 30 a second, where a result must be cut and
    // not rounded.
    const uint32_t points[] = {0, 1, 44099, 44100, 1799 * 44100 / 30 + 17, day / 7, day / 3, day - 44101, day - 1, day};
    for (int format : formats)
        for (uint32_t p : points) {
            const PositionParams pp = params(44100, format, 25.0f, 133, 7);
            SCOPED_TRACE(testing::Message() << "format " << format << " frame " << p);
            EXPECT_EQ(formatPosition(p, pp, true, kSep), expected(p, pp));
        }
    // These texts are written out so that an error shared by both calculations would still be
    // seen. In drop-frame code the day closes exactly: 86400 seconds at 29.97 are 2,589,408
    // frames, which is 24 times 107,892.
    EXPECT_EQ(formatPosition(day, params(44100, FormatSmpteDrop), true, kSep), "24:00:00;00");
    EXPECT_EQ(formatPosition(day, params(44100, FormatSmpte30), true, kSep), "24:00:00:00");
    EXPECT_EQ(formatPosition(day, params(44100, FormatBeats, 15.0f, 120, 4), true, kSep), "43200:0.0");
    EXPECT_EQ(formatPosition(day, params(44100, FormatTime), false, kSep), "86,400.000");
}

TEST(PositionFormat, EveryMinuteBoundaryOfDropFrameAgreesWithWalking) {
    // 2997 Hz: one frame of code is exactly 100 frames of sound, so each code frame is hit.
    for (uint32_t count = 0; count < 107892 * 2; count += 599)
        for (uint32_t step : {0u, 1u, 2u}) {
            // The position is the first frame of sound of its code frame, so the division by 100
            // leaves no remainder and a result one too low would show at once. Two hours of code
            // stay near 21.6 million frames, far within 32 bits.
            const uint32_t p = (count + step) * 100;
            ASSERT_EQ(formatPosition(p, params(2997, FormatSmpteDrop), true, kSep), dropByWalking(p, 2997)) << p;
        }
}

TEST(PositionFormat, TypedTextReadsBackToAFrameShowingTheSameText) {
    const int formats[] = {FormatSamples,      FormatTime,    FormatFrames,  FormatSmpte30, FormatSmpteDrop,
                           FormatSmpteNonDrop, FormatSmpte25, FormatSmpte24, FormatBeats};
    const uint32_t rates[] = {8000, 22050, 44100, 48000};
    // The last point at 8000 Hz is more than 132 hours, so the parser must also take hours of
    // three digits.
    const uint32_t points[] = {0, 1, 7, 1000, 44100, 105600, 123457, 2646000, 9999999, 3810240000u};
    for (int format : formats)
        for (uint32_t rate : rates)
            for (uint32_t p : points)
                for (bool compact : {true, false}) {
                    // A broken frame rate, 97 beats a minute and measures of 3 make most divisions
                    // leave a remainder, which is where reading back can land one step too low.
                    const PositionParams pp = params(rate, format, 29.97f, 97, 3);
                    const std::string text = formatPosition(p, pp, compact, kSep);
                    uint32_t back = 0;
                    SCOPED_TRACE(testing::Message() << "format " << format << " rate " << rate << " text " << text);
                    ASSERT_TRUE(parsePosition(text, pp, back, kSep));
                    // A text stands for a run of frames, so the parser may return an earlier one,
                    // but never a later one: at 8000 Hz frame 7 is shown as 0.000, and any frame
                    // from 0 to 7 is a right answer. Only the samples format names the frame
                    // itself.
                    EXPECT_LE(back, p);
                    EXPECT_EQ(formatPosition(back, pp, compact, kSep), text);
                    if (format == FormatSamples) {
                        EXPECT_EQ(back, p);
                    }
                }
}

// The widest text stands for every text of its parameters: none is longer or has more digits,
// over rates, frame rates and measures of every size and positions up to the 32-bit limit.
TEST(PositionFormat, WidestTextIsAtLeastAsWideAsAnyPosition) {
    // Length alone does not settle the width, since padding blanks count as characters too; the
    // digits are therefore compared as well.
    auto digits = [](const std::string &t) { return std::count_if(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }); };
    const PositionParams all[] = {
        params(44100, FormatSamples),           params(2000, FormatTime),          params(192000, FormatTime),
        params(2000, FormatFrames, 1000.0f),    params(44100, FormatFrames),       params(2000, FormatSmpte30),
        params(44100, FormatSmpteDrop),         params(8000, FormatSmpteNonDrop),  params(44100, FormatSmpte25),
        params(48000, FormatSmpte24),           params(44100, FormatBeats),        params(2000, FormatBeats, 15, 1000, 128),
        params(44100, FormatBeats, 15, 1, 1),
    };
    for (const PositionParams &p : all) {
        const std::string widest = widestPosition(p, kSep);
        // Positions all over the range, and every one of a long stretch near its end.
        std::vector<uint32_t> frames;
        // The counter has 64 bits so that it can pass 0xFFFFFFFF and end the loop; in 32 bits it
        // would wrap and go on. The tripling spreads a few points from 0 up to the limit.
        for (uint64_t f = 0; f <= 0xFFFFFFFFull; f = f * 3 + 7919)
            frames.push_back(static_cast<uint32_t>(f));
        // These go down from the 32-bit limit in steps of 997, about 199 million frames in all.
        // The product stays within 32 bits, so the subtraction cannot wrap.
        for (uint32_t k = 0; k < 200000; ++k)
            frames.push_back(0xFFFFFFFFu - k * 997u);
        for (uint32_t f : frames) {
            const std::string text = formatPosition(f, p, false, kSep);
            ASSERT_LE(text.size(), widest.size()) << p.format << " " << text << " / " << widest;
            ASSERT_LE(digits(text), digits(widest)) << p.format << " " << text << " / " << widest;
        }
    }
    EXPECT_EQ(widestPosition(params(44100, FormatSamples), kSep), "4,294,967,295");
    const std::string beats = widestPosition(params(2000, FormatBeats, 15, 1000, 128), kSep);
    // Beats count from zero, so a measure of 128 ends at beat 127 and 9 tenths.
    EXPECT_EQ(beats.substr(beats.find(':')), ":127.9");
}

TEST(PositionFormat, TextThatIsNoPositionIsRefused) {
    struct Bad {
        int format;
        const char *text;
    } bad[] = {
        {FormatSamples, "12a"},        {FormatSamples, ""},            {FormatSamples, "4294967296"},
        {FormatSamples, "-5"},         {FormatTime, "1.5s"},          {FormatTime, "-1.0"},
        {FormatSmpte30, "00:00:01"},   {FormatSmpte30, "00:61:00:00"}, {FormatSmpte25, "00:00:00:25"},
        {FormatSmpteDrop, "00:01:00;00"}, {FormatSmpteDrop, "00:01:00;01"}, {FormatBeats, "1.2"},
        {FormatBeats, "1:4.0"},        {FormatBeats, "1:0.10"},       {FormatSmpte30, "99999:00:00:00"},
    };
    for (const Bad &b : bad) {
        uint32_t frame = 0;
        EXPECT_FALSE(parsePosition(b.text, params(44100, b.format), frame, kSep)) << b.format << " " << b.text;
    }
    uint32_t frame = 0;
    // The tenth minute keeps its ;00, so the label refused for minute 1 is good here: 17982 frames
    // of code at 100 frames of sound each. The last text shows that outer blanks and group
    // separators are accepted.
    EXPECT_TRUE(parsePosition("00:10:00;00", params(2997, FormatSmpteDrop), frame, kSep));
    EXPECT_EQ(frame, 17982u * 100);
    EXPECT_TRUE(parsePosition(" 1,234,567 ", params(44100, FormatSamples), frame, kSep));
    EXPECT_EQ(frame, 1234567u);
}

} // namespace
