// Locale-free number formatting and reading (std::to_chars / std::from_chars).
#include "effects/framework/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace fx {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return true;
    return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Whether a number text that did not fit a double was too large (else too small):
// the position of its leading non-zero digit plus its exponent. Hexadecimal digits
// count four binary places and "p" gives a binary exponent.
bool tooLarge(const char* first, const char* last, bool hex)
{
    long position = 0; // places of the leading digit left of the point, minus one
    bool seenDigit = false;
    bool afterPoint = false;
    long leadingZerosAfterPoint = 0;
    long integerDigits = 0;
    const char* p = first;
    for (; p < last; ++p) {
        const char c = *p;
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (!isDigit(c, hex))
            break;
        if (!seenDigit && c == '0') {
            if (afterPoint)
                ++leadingZerosAfterPoint;
            continue;
        }
        seenDigit = true;
        if (!afterPoint)
            ++integerDigits;
    }
    if (!seenDigit)
        return false;
    position = integerDigits > 0 ? integerDigits - 1 : -(leadingZerosAfterPoint + 1);
    const long scale = hex ? 4 : 1;
    long exponent = 0;
    if (p < last && (hex ? (*p == 'p' || *p == 'P') : (*p == 'e' || *p == 'E'))) {
        ++p;
        bool negative = false;
        if (p < last && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        for (; p < last && *p >= '0' && *p <= '9'; ++p) {
            if (exponent < 1000000000L)
                exponent = exponent * 10 + (*p - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    // Each term is far below the long range: positions are bounded by the text length.
    return position * scale + exponent > 0;
}

} // namespace

std::size_t formatFixed(double x, int decimals, char* out, std::size_t size)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 9)
        decimals = 9;
    const auto result = std::to_chars(out, out + size, x, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return 0;
    return static_cast<std::size_t>(result.ptr - out);
}

std::string formatFixed(double x, int decimals)
{
    // The largest double has 309 integer digits.
    char buffer[330];
    return std::string(buffer, formatFixed(x, decimals, buffer, sizeof buffer));
}

float parseFloat(std::string_view text, float fallback)
{
    const char* p = text.data();
    const char* const last = p + text.size();
    while (p < last && isSpace(*p))
        ++p;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // from_chars takes a minus of its own, which the C rule does not allow after a sign.
    if (p == last || *p == '+' || *p == '-')
        return fallback;

    double value = 0.0;
    bool hex = false;
    std::from_chars_result result{p, std::errc::invalid_argument};
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const char* digits = p + 2;
        const bool hasDigits =
            digits < last &&
            (isDigit(*digits, true) || (*digits == '.' && digits + 1 < last && isDigit(digits[1], true)));
        if (hasDigits) {
            hex = true;
            result = std::from_chars(digits, last, value, std::chars_format::hex);
            p = digits;
        } else {
            value = 0.0; // "0x" without hexadecimal digits reads as the "0"
            result = {p + 1, std::errc()};
        }
    } else {
        result = std::from_chars(p, last, value, std::chars_format::general);
    }
    if (result.ec == std::errc::invalid_argument)
        return fallback;
    if (result.ec == std::errc::result_out_of_range)
        value = tooLarge(p, result.ptr, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    return static_cast<float>(negative ? -value : value);
}

} // namespace fx
