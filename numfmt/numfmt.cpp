/*
 * Parses and formats numbers as text, with the decimal and thousands characters taken from a
 * Separators value. The four integer parsers share one digit loop that yields a 32-bit magnitude
 * and a sign, which two templates then cast to the caller's width. Formatting is a chain of steps
 * on one string: formatPicture builds it, and groupThousands, addLeadingZero and
 * stripTrailingZeros edit it in place. They have to be given the same separators as formatPicture,
 * since they find the fraction by searching for the decimal character.
 */
#include "numfmt/numfmt.h"

#include <array>
#include <charconv>
#include <cmath>

namespace orvel::numfmt {

namespace {

// Callers that pass no separators get a reference to this object through the default argument,
// which is evaluated at each call, so setSeparators takes effect from the next call on.
Separators g_separators;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t skipBlanks(std::string_view text, size_t i) {
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i;
}

// Also true when i is already at the end, so a number with nothing after it passes.
bool restIsBlank(std::string_view text, size_t i) { return skipBlanks(text, i) == text.size(); }

// Shared by the four integer parsers: the magnitude wraps in 32 bits like the fixed-width
// arithmetic callers expect.
bool parseInteger(std::string_view text, bool allowSign, uint32_t &magnitude, bool &negative,
                  const Separators &sep) {
    magnitude = 0;
    negative = false;
    size_t i = skipBlanks(text, 0);
    // The sign must stand directly before the number: blanks are skipped in front of it but not
    // after it, so "- 5" fails.
    if (allowSign && i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (isDigit(c)) {
            // Unsigned arithmetic makes the overflow well defined: "4294967297" is 2^32 + 1 and
            // leaves 1.
            magnitude = magnitude * 10u + static_cast<uint32_t>(c - '0');
            anyDigit = true;
        } else if (c != sep.thousands) {
            break;
        }
    }
    // The loop stops at the first character that is neither digit nor separator. For "4 2" that is
    // the blank, and the 2 after it makes the parse fail with magnitude 4.
    return anyDigit && restIsBlank(text, i);
}

// Stores the result even when the parse fails, so "12a" returns false with 12 in out. Callers must
// go by the return value.
template <typename T>
bool parseSigned(std::string_view text, T &out, const Separators &sep) {
    uint32_t magnitude;
    bool negative;
    bool ok = parseInteger(text, true, magnitude, negative, sep);
    // Negating in unsigned arithmetic avoids signed overflow. For "-17" this gives 4294967279,
    // which the cast turns back into -17; a 16-bit T keeps just the low half, so "32768" becomes
    // -32768.
    uint32_t value = negative ? 0u - magnitude : magnitude;
    out = static_cast<T>(value);
    return ok;
}

template <typename T>
bool parseUnsigned(std::string_view text, T &out, const Separators &sep) {
    uint32_t magnitude;
    bool negative;
    bool ok = parseInteger(text, false, magnitude, negative, sep);
    out = static_cast<T>(magnitude);
    return ok;
}

} // namespace

const Separators &separators() { return g_separators; }
void setSeparators(Separators s) { g_separators = s; }

bool parseInt(std::string_view text, int16_t &out, const Separators &sep) { return parseSigned(text, out, sep); }
bool parseLong(std::string_view text, int32_t &out, const Separators &sep) { return parseSigned(text, out, sep); }
bool parseUInt(std::string_view text, uint16_t &out, const Separators &sep) { return parseUnsigned(text, out, sep); }
bool parseULong(std::string_view text, uint32_t &out, const Separators &sep) { return parseUnsigned(text, out, sep); }

// Works in two passes, integer digits and then fraction, and writes the result to out only at the
// end, so each failure leaves 0.0 there.
bool parseReal(std::string_view text, double &out, const Separators &sep) {
    out = 0.0;
    size_t i = skipBlanks(text, 0);
    if (i == text.size())
        return false;
    bool negative = false;
    if (text[i] == '-') {
        negative = true;
        ++i;
    }
    double value = 0.0;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (isDigit(c)) {
            value = value * 10.0 + (c - '0');
            anyDigit = true;
        } else if (c != sep.thousands) {
            break;
        }
    }
    // A decimal character counts even without digits before it, so ".5" reads as 0.5. Thousands
    // separators are not skipped in the fraction: with "." and ",", "1.2,3" ends at the comma and
    // gives 1.2.
    if (i < text.size() && text[i] == sep.decimal) {
        // Each digit is divided by its own power of ten, so 3.75 reads the same everywhere.
        double power = 1.0;
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            power *= 10.0;
            value += (text[i] - '0') / power;
            anyDigit = true;
        }
    } else if (i < text.size() && !restIsBlank(text, i)) {
        return false;
    }
    // Catches texts such as "-" or "." that got this far without a digit.
    if (!anyDigit)
        return false;
    out = negative ? -value : value;
    return true;
}

bool parseHex(std::string_view text, uint32_t &out) {
    uint32_t value = 0;
    for (size_t i = skipBlanks(text, 0); i < text.size(); ++i) {
        char c = text[i];
        uint32_t digit;
        if (isDigit(c))
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else
            break;
        // Beyond eight digits the upper ones are shifted out: "123456789" leaves 0x23456789.
        value = value * 16u + digit;
    }
    out = value;
    return true;
}

std::string formatPicture(double value, std::string_view picture, const Separators &sep) {
    size_t dot = picture.find('.');
    // The picture serves only for its lengths; which characters it consists of, apart from the
    // first ".", does not matter.
    size_t width = dot == std::string_view::npos ? picture.size() : dot;
    size_t fractionDigits = dot == std::string_view::npos ? 0 : picture.size() - dot - 1;

    std::string sign;
    if (value < 0) {
        sign = "-";
        value = -value;
    }
    // Truncate the shortest decimal form of the value rather than the binary one, so that 0.29
    // shown with two places stays 0.29 instead of becoming 0.28.
    std::array<char, 400> buffer{};
    std::string_view decimal;
    if (std::isfinite(value)) {
        // Without a precision, to_chars writes the shortest digits that read back as the same
        // double. In fixed form even the largest and smallest doubles need fewer than 400
        // characters.
        auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
        decimal = std::string_view(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
    } else {
        // Infinities and NaN have no digits to cut, so they are shown as zero.
        decimal = "0";
    }
    size_t point = decimal.find('.');
    std::string_view integerDigits = decimal.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : decimal.substr(point + 1);
    if (integerDigits == "0")
        integerDigits = {};

    std::string text = sign;
    text += integerDigits;
    // The sign counts towards the width, and a longer number widens the text instead of being cut:
    // 12345.678 in "####.###" keeps all five integer digits.
    if (text.size() < width)
        text.insert(0, width - text.size(), ' ');
    if (fractionDigits > 0) {
        text += sep.decimal;
        for (size_t k = 0; k < fractionDigits; ++k)
            text += k < fraction.size() ? fraction[k] : '0';
    }
    return text;
}

int groupThousands(std::string &text, const Separators &sep) {
    while (!text.empty() && isBlank(text.back()))
        text.pop_back();
    size_t start = 0;
    // Leading zeros are passed over so that they do not count as digits to group: "  001234"
    // becomes "  001,234".
    while (start < text.size() && (isBlank(text[start]) || text[start] == '0'))
        ++start;
    size_t end = text.find(sep.decimal, start);
    if (end == std::string::npos)
        end = text.size();
    size_t n = end - start;
    if (n == 0)
        return 0;
    // The n - 1 keeps a separator from landing in front of a full group: 3 characters give 0, 4
    // give 1 and 7 give 2. It also needs n to be above 0, because n is unsigned.
    int inserted = static_cast<int>((n - 1) / 3);
    // Insert from the right so that earlier positions stay valid.
    for (int k = 1; k <= inserted; ++k)
        text.insert(end - static_cast<size_t>(3 * k), 1, sep.thousands);
    return inserted;
}

void addLeadingZero(std::string &text, const Separators &sep) {
    size_t i = skipBlanks(text, 0);
    if (i < text.size() && text[i] == sep.decimal)
        text.insert(i, 1, '0');
}

void stripTrailingZeros(std::string &text, const Separators &sep) {
    while (!text.empty() && isBlank(text.back()))
        text.pop_back();
    // Without this exit a whole number would lose its value: "1200" would become "12".
    if (text.find(sep.decimal) == std::string::npos)
        return;
    // Stops at the decimal separator, which stays, so "2.000" becomes "2.".
    while (!text.empty() && text.back() == '0')
        text.pop_back();
}

} // namespace orvel::numfmt
