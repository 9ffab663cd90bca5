// The generated panel's spaced capitals: every letter sits where the font's layout and
// the spacing put it, between pixels included, so the gaps of a label are even.
#include "tools/synthskin/spaced_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gfx::Canvas;
using gfx::Color;
using gfx::Font;
using gfx::Surface;

// Horizontal centre of the ink, weighted by coverage.
double InkCentre(const Surface& s)
{
    double sum = 0.0;
    double weighted = 0.0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const double a = gfx::pixelA(s.pixel(x, y));
            sum += a;
            weighted += a * (x + 0.5);
        }
    return sum > 0.0 ? weighted / sum : -1.0;
}

TEST(SynthskinText, LettersLandBetweenPixels)
{
    // A letter asked for at x + f lies f to the right of the same letter on the whole
    // pixel x (within what the rasterizer's coverage shows), at sizes the panel uses.
    const Color white(255, 255, 255);
    for (const float size : {7.0f, 7.5f, 8.0f, 8.5f, 9.5f, 40.0f}) {
        const Font font{"Liberation Sans", size, gfx::kFontBold};
        for (const char* letter : {"M", "E", "N", "I"}) {
            Surface whole(120, 60);
            Canvas(whole).drawText(letter, gfx::Rect(20, 0, 110, 60), font, white);
            const double base = InkCentre(whole);
            for (const float fraction : {0.0f, 0.25f, 0.5f, 0.75f}) {
                SCOPED_TRACE(testing::Message() << letter << " at " << size << " px, +" << fraction);
                Surface s(120, 60);
                Canvas canvas(s);
                synthskin::DrawCharacterAt(canvas, letter, 20.0f + fraction, 0, 60, font, white);
                EXPECT_NEAR(InkCentre(s) - base, fraction, 0.2);
            }
        }
    }
}

TEST(SynthskinText, LabelsFollowTheFontsLayout)
{
    // Drawn letter by letter, a label without spacing gives the ink of the font's own
    // line, and each spacing widens it by the same amount.
    const Font font{"Liberation Sans", 8.0f, gfx::kFontBold};
    const Color white(255, 255, 255);
    for (const char* label : {"MENU", "DECAY", "RELEASE", "TARNWICK"}) {
        SCOPED_TRACE(label);
        const float width = gfx::measureText(label, font);
        Surface line(160, 30);
        Canvas(line).drawText(label, gfx::Rect(30, 0, 30 + static_cast<int>(width) + 4, 30), font, white);
        Surface spaced(160, 30);
        Canvas canvas(spaced);
        synthskin::DrawSpaced(canvas, label, 30.0f, 0, 30, font, white, 0.0f, gfx::HAlign::Left);
        EXPECT_NEAR(InkCentre(spaced), InkCentre(line), 0.05);
        EXPECT_FLOAT_EQ(synthskin::SpacedWidth(label, font, 0.8f),
                        width + 0.8f * (std::string(label).size() - 1));
    }
}

} // namespace
