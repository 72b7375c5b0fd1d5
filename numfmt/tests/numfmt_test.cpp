/*
 * Checks the number parsers and formatters, mostly through tables of inputs and expected results
 * that a loop runs through. Separators are passed explicitly in these calls, so the results do not
 * depend on the shared ones. The tables also pin down edge behaviour that callers can come to rely
 * on: wrapping, what is left in the output after a failure, and truncation instead of rounding.
 */
#include "numfmt/numfmt.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvel::numfmt;

namespace {

const Separators kUs{'.', ','};
const Separators kGerman{',', '.'};

// value is what the output must hold after the call, for failing texts too.
struct LongCase {
    const char *text;
    bool ok;
    int32_t value;
};

TEST(NumberParsing, LongIntegers) {
    const LongCase cases[] = {
        {"1,234", true, 1234},
        {"12a", false, 12},
        {"  42  ", true, 42},
        {"\t-17\t", true, -17},
        {"1,2,3", true, 123},      // separators anywhere among the digits
        {"", false, 0},            // an empty field is not a number
        {"   ", false, 0},
        {"-", false, 0},
        {"4 2", false, 4},
        {"1.5", false, 1},
        {"4294967297", true, 1},   // wraps silently
    };
    for (const auto &c : cases) {
        // A start value that no case expects proves that the parser writes the output even when it
        // fails.
        int32_t value = -99;
        EXPECT_EQ(parseLong(c.text, value, kUs), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(NumberParsing, WidthsAndSigns) {
    int16_t i16;
    // 32768 is 0x8000, one more than int16_t can hold, so it wraps to the lowest value and still
    // counts as success.
    EXPECT_TRUE(parseInt("32768", i16, kUs));
    EXPECT_EQ(i16, -32768);
    EXPECT_TRUE(parseInt("-1,000", i16, kUs));
    EXPECT_EQ(i16, -1000);

    uint16_t u16;
    EXPECT_TRUE(parseUInt("65,535", u16, kUs));
    EXPECT_EQ(u16, 65535);
    // The unsigned forms take no sign, so the digit loop stops at "-" before it has read a digit.
    EXPECT_FALSE(parseUInt("-5", u16, kUs));

    uint32_t u32;
    // Above the int32_t range but within uint32_t, so the value must arrive without wrapping.
    EXPECT_TRUE(parseULong(" 4,000,000,000 ", u32, kUs));
    EXPECT_EQ(u32, 4000000000u);
    EXPECT_FALSE(parseULong("+5", u32, kUs));

    // With the German separators "." groups and "," would end the digits.
    int32_t i32;
    EXPECT_TRUE(parseLong("1.234.567", i32, kGerman));
    EXPECT_EQ(i32, 1234567);
    // The comma is the decimal character here. It ends the integer after the 1, and the ",5" left
    // over is not blank.
    EXPECT_FALSE(parseLong("1,5", i32, kGerman));
}

// Unlike in LongCase, value is compared only when ok is true.
struct RealCase {
    const char *text;
    bool ok;
    double value;
};

TEST(NumberParsing, Reals) {
    const RealCase cases[] = {
        {"-3.75", true, -3.75},
        {"3.75abc", true, 3.75},   // after the fraction anything may follow
        {"3x", false, 0},          // but not after the integer digits
        {"3 ", true, 3},
        {"  1,000.5", true, 1000.5},
        {".5", true, 0.5},
        {"15.", true, 15},
        {"", false, 0},
        {" \t ", false, 0},
        {"-", false, 0},
        {"abc", false, 0},
    };
    for (const auto &c : cases) {
        double value = -99;
        EXPECT_EQ(parseReal(c.text, value, kUs), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    double value;
    EXPECT_TRUE(parseReal("2,25", value, kGerman));
    EXPECT_DOUBLE_EQ(value, 2.25);
}

// The digits may mix upper and lower case. A text with no hexadecimal digit at all still succeeds
// and gives 0.
TEST(NumberParsing, HexStopsAtFirstOtherCharacterAndAlwaysSucceeds) {
    uint32_t value;
    EXPECT_TRUE(parseHex("  1fA0zz", value));
    EXPECT_EQ(value, 0x1FA0u);
    EXPECT_TRUE(parseHex("xyz", value));
    EXPECT_EQ(value, 0u);
}

// The expected text includes the padding blanks, so the width is checked together with the digits.
struct FormatCase {
    double value;
    const char *picture;
    const char *text;
};

TEST(NumberFormatting, Pictures) {
    const FormatCase cases[] = {
        {2.5, "####.###", "   2.500"},
        {0.25, "####.###", "    .250"},
        {12.999, "0.##", "12.99"},   // truncated, not rounded
        {0.29, "0.##", " .29"},      // the decimal form is truncated, not the binary one
        {-1.5, "0.##", "-1.50"},
        {-0.5, "#####.##", "    -.50"},
        {12345.678, "####.###", "12345.678"},
        {7, "###", "  7"},
        {0, "0.###", " .000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatPicture(c.value, c.picture, kUs), c.text) << c.value << " " << c.picture;
    // The picture always marks the fraction with "."; the separators decide which character is
    // written.
    EXPECT_EQ(formatPicture(2.5, "0.##", kGerman), "2,50");
}

// Each row applies one step to a fresh copy of its input, so no row depends on another.
TEST(NumberFormatting, InPlaceSteps) {
    struct Case {
        const char *in;
        std::function<void(std::string &)> step;
        const char *out;
    };
    // The lambdas bind the separators and drop the count that groupThousands returns, which gives
    // the three functions one signature for the table.
    auto group = [](std::string &s) { groupThousands(s, kUs); };
    auto zero = [](std::string &s) { addLeadingZero(s, kUs); };
    auto trim = [](std::string &s) { stripTrailingZeros(s, kUs); };
    const Case cases[] = {
        {"1234567", group, "1,234,567"},
        {"123", group, "123"},
        {"1234.5678", group, "1,234.5678"},
        {"   1234  ", group, "   1,234"},
        {"  001234", group, "  001,234"},
        {"    .250", group, "    .250"},
        {"    .250", zero, "    0.250"},
        {"2.500", zero, "2.500"},
        {"2.500  ", trim, "2.5"},
        {"2.000", trim, "2."},
        {"1200", trim, "1200"},
    };
    for (const auto &c : cases) {
        std::string s = c.in;
        c.step(s);
        EXPECT_EQ(s, c.out) << '"' << c.in << '"';
    }
    std::string s = "1234567";
    // Seven digits take two separators, and the return value must match what was inserted.
    EXPECT_EQ(groupThousands(s, kGerman), 2);
    EXPECT_EQ(s, "1.234.567");
}

// Runs the steps in sequence. 1234.5 has integer digits, so grouping changes it and the zero step
// does not.
TEST(NumberFormatting, CombinedAsTheOpenDialogShowsSeconds) {
    std::string s = formatPicture(1234.5, "####.###", kUs);
    groupThousands(s, kUs);
    addLeadingZero(s, kUs);
    EXPECT_EQ(s, "1,234.500");
    // Here grouping finds no integer digits in "    .125", and the zero goes in after the blanks.
    // The result is 9 characters long, one more than the picture.
    s = formatPicture(0.125, "####.###", kUs);
    groupThousands(s, kUs);
    addLeadingZero(s, kUs);
    EXPECT_EQ(s, "    0.125");
}

} // namespace
