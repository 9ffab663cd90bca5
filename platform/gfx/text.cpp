// Portable side of text: family classification and the measuring calls.
#include "gfx/text.h"

#include "gfx/backend.h"

#include <cctype>

namespace gfx {

namespace {
// True as soon as any needle occurs anywhere in the haystack; an empty needle list gives false.
bool containsAny(const std::string& haystack, std::initializer_list<const char*> needles)
{
    for (const char* n : needles)
        if (haystack.find(n) != std::string::npos)
            return true;
    return false;
}
} // namespace

// Tests lower-cased substrings in a fixed order, so overlaps go to the earlier test: "DejaVu Sans
// Mono" is Monospace because mono is tested before sans, and "Microsoft Sans Serif" is SansSerif
// because sans is tested before serif. A name matching nothing counts as sans serif.
FontClass classifyFontFamily(std::string_view family)
{
    std::string lower;
    for (char c : family)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (containsAny(lower, {"mono", "courier", "consol", "lucida console", "ocr", "fixed", "terminal",
                            "typewriter", "andale", "menlo"}))
        return FontClass::Monospace;
    if (containsAny(lower, {"sans", "arial", "helvetica", "tahoma", "verdana", "segoe", "calibri"}))
        return FontClass::SansSerif;
    if (containsAny(lower, {"serif", "times", "georgia", "garamond", "antiqua", "palatino", "cambria",
                            "roman", "bodoni", "century", "book"}))
        return FontClass::Serif;
    return FontClass::SansSerif;
}

float measureText(std::string_view utf8, const Font& font)
{
    // Written as !(size > 0) so a NaN size is turned away as well; empty text or a zero, negative
    // or NaN size measures 0 without reaching the back end.
    if (utf8.empty() || !(font.size > 0))
        return 0;
    return backend::measureText(utf8, font);
}

FontMetrics fontMetrics(const Font& font)
{
    // The same size test as measureText, giving all-zero metrics.
    if (!(font.size > 0))
        return {};
    return backend::fontMetrics(font);
}

std::string resolveFontFamily(const Font& font)
{
    return backend::resolveFontFamily(font);
}

} // namespace gfx
