// Numbers as the user reads and types them: parsers and formatters that honour the regional
// decimal and thousands separators. Pure string functions, shared by the editor and the effect
// modules (each module links its own copy of this static library).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvel::numfmt {

struct Separators {
    char decimal = '.';
    char thousands = ',';
};

// The separators every call uses unless it is given others; set once at start and again when
// the regional settings change.
const Separators &separators();
void setSeparators(Separators s);

// Integer parsers: leading blanks (space, tab) are skipped, an optional "-" (signed forms only),
// then digits with thousands separators anywhere among them (ignored). Success only when at least
// one digit was read and everything after the number is blank. Overflow wraps. out is 0 on
// failure before any digit.
bool parseInt(std::string_view text, int16_t &out, const Separators &sep = separators());
bool parseLong(std::string_view text, int32_t &out, const Separators &sep = separators());
bool parseUInt(std::string_view text, uint16_t &out, const Separators &sep = separators());
bool parseULong(std::string_view text, uint32_t &out, const Separators &sep = separators());

// Real parser: optional "-", integer digits (thousands separators ignored) ended by the decimal
// separator, a blank or the end; any other character there fails. After the decimal separator
// digits follow and the first non-digit ends the number, whatever comes after it. Fails on an
// empty or all-blank text and on a text without any digit.
bool parseReal(std::string_view text, double &out, const Separators &sep = separators());

// Hexadecimal digits after leading blanks, up to the first other character; always succeeds.
bool parseHex(std::string_view text, uint32_t &out);

// Formats value by a picture such as "####.###": at least as many characters as the picture has
// before its ".", space-padded in front, then the decimal separator and exactly as many fraction
// digits as it has after it, truncated. A value below 1 has no integer digits (".250").
std::string formatPicture(double value, std::string_view picture, const Separators &sep = separators());

// Inserts thousands separators into the integer run of text (after leading blanks and zeros, up to
// the decimal separator); trailing blanks are removed. Returns the number of separators inserted.
int groupThousands(std::string &text, const Separators &sep = separators());

// ".250" becomes "0.250"; leading blanks stay in front.
void addLeadingZero(std::string &text, const Separators &sep = separators());

// Removes trailing blanks and, when the text has a decimal separator, the zeros that end it.
void stripTrailingZeros(std::string &text, const Separators &sep = separators());

} // namespace orvel::numfmt
