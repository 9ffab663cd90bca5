// Numbers as text the same way in every build and whatever the process locale: "."
// as the decimal point, correctly rounded fixed decimals, and the reading rule of
// the settings and preset files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fx {

// "%.<decimals>f" of x (decimals 0..9) into out, which holds size bytes; returns
// the number of characters written (no terminator), 0 when they do not fit.
// Exact halves round to the even neighbour, as glibc and the current Windows
// run-time do ("%.0f" of 172.5 is "172"); "inf", "-inf", "nan", "-nan".
std::size_t formatFixed(double x, int decimals, char* out, std::size_t size);
std::string formatFixed(double x, int decimals);

// The number at the start of the text: white space skipped, then the longest
// prefix that reads as a C floating-point number (sign, decimals, exponent,
// hexadecimal "0x...", "inf", "nan"), the rest ignored ("1.5xyz" is 1.5); a value
// beyond the double range is an infinity or 0. A text with no number at its start
// gives the fallback: for a preset that is the parameter's default, which a text
// such as "Cut=abc" means more plainly than 0.
float parseFloat(std::string_view text, float fallback);

} // namespace fx
