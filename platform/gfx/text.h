// Fonts and text measurement. Text is drawn with Canvas::drawText; glyphs come
// from GDI+ on Windows and from FreeType with Debian's fonts elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace gfx {

enum FontStyle : unsigned {
    kFontNormal = 0,
    kFontBold = 1,
    kFontItalic = 2,
};

// A font by family name ("Arial", "Courier New", ...), em size in pixels
// (fractional sizes allowed) and style bits. A family that is not installed falls
// back to a similar one (sans serif, serif or monospace by its name).
struct Font {
    std::string family = "Arial";
    float size = 12.0f;
    unsigned style = kFontNormal;
};

enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Middle, Bottom };

// Line metrics in pixels: ascent above the baseline, descent below it (positive),
// and the distance between baselines.
struct FontMetrics {
    float ascent = 0;
    float descent = 0;
    float lineHeight = 0;
};

// Advance width of a single line of UTF-8 text, as drawText lays it out.
float measureText(std::string_view utf8, const Font& font);
FontMetrics fontMetrics(const Font& font);
// The family actually used for a font after fallback (for tests and diagnostics).
std::string resolveFontFamily(const Font& font);

// Family names grouped by look; the back ends use this to choose a substitute.
enum class FontClass { SansSerif, Serif, Monospace };
FontClass classifyFontFamily(std::string_view family);

} // namespace gfx
