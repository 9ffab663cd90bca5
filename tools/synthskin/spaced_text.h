// Spaced capitals for the synthesizer's generated panel: the font lays the letters out
// (advances and kerning), a fixed spacing goes after each, and every letter is drawn
// where that puts it, between pixels included.
#pragma once

#include "gfx/canvas.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace synthskin {

// UTF-8 text split into its characters.
inline std::vector<std::string> Characters(const std::string& text)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            n = 4;
        else if (lead >= 0xE0)
            n = 3;
        else if (lead >= 0xC0)
            n = 2;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Text with extra space between the letters, centred on x (or starting or ending there).
// The letters keep the font's own layout (advances and kerning); the spacing is added
// after each.
inline float SpacedWidth(const std::string& text, const gfx::Font& font, float spacing)
{
    const std::size_t letters = Characters(text).size();
    return letters == 0 ? 0 : gfx::measureText(text, font) + spacing * static_cast<float>(letters - 1);
}

// One character with its pen at x, a fraction of a pixel included. A line of text
// starts on a whole pixel, so leading spaces, which leave no ink, carry the character
// to the fraction: of the first few counts of them, the one that comes nearest.
inline void DrawCharacterAt(gfx::Canvas& canvas, const std::string& c, float x, int top, int bottom,
                            const gfx::Font& font, gfx::Color colour)
{
    constexpr int kMostSpaces = 16;
    constexpr float kNear = 1.0f / 64; // the text layout's own resolution
    const float own = gfx::measureText(c, font);
    auto miss = [x](float lead) { return std::fabs(x - lead - std::round(x - lead)); };
    std::string line = c;
    float lead = 0;
    std::string spaces;
    for (int n = 1; n <= kMostSpaces && miss(lead) > kNear; ++n) {
        spaces += ' ';
        const float candidate = gfx::measureText(spaces + c, font) - own;
        if (miss(candidate) < miss(lead)) {
            lead = candidate;
            line = spaces + c;
        }
    }
    const int left = static_cast<int>(std::lround(x - lead));
    canvas.drawText(line, gfx::Rect(left, top, left + static_cast<int>(lead + own) + 4, bottom), font, colour,
                    gfx::HAlign::Left, gfx::VAlign::Middle);
}

inline void DrawSpaced(gfx::Canvas& canvas, const std::string& text, float x, int top, int bottom,
                       const gfx::Font& font, gfx::Color colour, float spacing,
                       gfx::HAlign align = gfx::HAlign::Centre)
{
    const float width = SpacedWidth(text, font, spacing);
    const float start =
        align == gfx::HAlign::Centre ? x - width / 2 : (align == gfx::HAlign::Right ? x - width : x);
    // Each letter where the font's layout of the text up to it puts it, kerning included.
    std::string upTo;
    float spaced = 0;
    for (const std::string& c : Characters(text)) {
        upTo += c;
        const float pen = gfx::measureText(upTo, font) - gfx::measureText(c, font);
        DrawCharacterAt(canvas, c, start + pen + spaced, top, bottom, font, colour);
        spaced += spacing;
    }
}

} // namespace synthskin
