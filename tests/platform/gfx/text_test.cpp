// Text: ink inside its box, alignment, measured widths, styles and the fallback
// for families that are not installed.
#include "gfx/canvas.h"

#include <gtest/gtest.h>

using namespace gfx;

namespace {

// Bounding box of every pixel that is not transparent; empty when there is none.
Rect inkBounds(const Surface& s)
{
    // The ink measures rely on a new Surface starting with zero alpha everywhere, so only pixels
    // drawn by drawText count.
    Rect ink;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (pixelA(s.pixel(x, y)) != 0)
                ink = ink.unite(Rect(x, y, x + 1, y + 1));
    return ink;
}

// Adds up coverage in whole-pixel units. For example, two pixels at alpha 255 contribute 2.0.
double inkAmount(const Surface& s)
{
    double sum = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            sum += pixelA(s.pixel(x, y));
    return sum / 255;
}

// Draws white text onto a fresh 200x60 surface. By default it is left-aligned and vertically
// centred.
Surface render(std::string_view text, Rect box, const Font& font, HAlign h = HAlign::Left,
               VAlign v = VAlign::Middle)
{
    Surface s(200, 60);
    Canvas(s).drawText(text, box, font, Color(255, 255, 255), h, v);
    return s;
}

} // namespace

TEST(Text, InkStaysInsideItsBox)
{
    const Rect box(20, 10, 180, 40);
    for (const char* family :
         {"Arial", "Tahoma", "Verdana", "Courier New", "OCR A Extended", "Times New Roman"}) {
        // Uses 15-pixel fonts, including families that may be absent on a platform. The ink must
        // be non-empty, lie inside the box, and be taller than 6 pixels.
        Surface s = render("Threshold -12.5 dB", box, Font{family, 15});
        Rect ink = inkBounds(s);
        ASSERT_FALSE(ink.empty()) << family;
        // The intersection equals the ink only when the ink lies wholly inside the box.
        EXPECT_EQ(ink.intersect(box), ink) << family;
        EXPECT_GT(ink.height(), 6) << family;
    }
    // Too long for its box: clipped to it.
    Surface s = render("A very long line of text that cannot fit", Rect(50, 20, 90, 35), Font{"Arial", 14});
    Rect ink = inkBounds(s);
    ASSERT_FALSE(ink.empty());
    EXPECT_EQ(ink.intersect(Rect(50, 20, 90, 35)), ink);
}

TEST(Text, AlignmentPlacesTheInk)
{
    const Rect box(10, 0, 190, 60);
    const Font font{"Arial", 16};
    float width = measureText("Level", font);
    Rect left = inkBounds(render("Level", box, font, HAlign::Left, VAlign::Top));
    Rect centre = inkBounds(render("Level", box, font, HAlign::Centre, VAlign::Middle));
    Rect right = inkBounds(render("Level", box, font, HAlign::Right, VAlign::Bottom));
    // Horizontal placement may be off by up to 3 pixels, to allow for side bearings.
    EXPECT_NEAR(left.left, box.left, 3);
    EXPECT_NEAR(right.right, box.right, 3);
    EXPECT_NEAR((centre.left + centre.right) / 2.0, (box.left + box.right) / 2.0, 3);
    // The drawn ink of left-aligned text should roughly match its measured advance width.
    EXPECT_NEAR(left.width(), width, 4);
    // Top, middle and bottom alignment must place successively lower ink.
    EXPECT_LT(left.bottom, centre.bottom);
    EXPECT_LT(centre.bottom, right.bottom);
    // Centred text should sit near the box's vertical midpoint, which is 30 for the 0..60 box.
    EXPECT_NEAR((centre.top + centre.bottom) / 2.0, 30, 6);
}

TEST(Text, MeasuredWidthsAreSane)
{
    const Font font{"Arial", 12};
    // An empty string has zero width.
    EXPECT_EQ(measureText("", font), 0);
    float abc = measureText("abc", font), def = measureText("def", font);
    EXPECT_GT(abc, 10);
    EXPECT_LT(abc, 30);
    // Widths add up across concatenation, within 1 pixel for kerning and rounding.
    EXPECT_NEAR(measureText("abcdef", font), abc + def, 1.0);
    // Checks that glyph advances really differ in a proportional family.
    EXPECT_GT(measureText("WWWW", font), measureText("iiii", font) * 2);
    // Widths follow the size (within the rounding of hinted advances).
    float frequency = measureText("Frequency", font);
    // Width scales with size, within 5%. For example, a 24-pixel font gives twice the 12-pixel
    // width, and 15 pixels gives 15/12 of it.
    EXPECT_NEAR(measureText("Frequency", Font{"Arial", 24}), 2 * frequency, 0.05 * 2 * frequency);
    EXPECT_NEAR(measureText("Frequency", Font{"Arial", 15}), frequency * 15 / 12, 0.05 * frequency * 15 / 12);
    // Monospaced families give every character the same advance.
    EXPECT_NEAR(measureText("iiii", Font{"Courier New", 14}), measureText("WWWW", Font{"Courier New", 14}),
                0.5);

    // For a 20-pixel font, the ascent must fall between 14 and 20 and the descent must exceed 2.
    FontMetrics m = fontMetrics(Font{"Arial", 20});
    EXPECT_GT(m.ascent, 14);
    EXPECT_LT(m.ascent, 20);
    EXPECT_GT(m.descent, 2);
    // The 0.01 slack absorbs float rounding in the comparison.
    EXPECT_GE(m.lineHeight, m.ascent + m.descent - 0.01f);
}

TEST(Text, BoldAndItalicChangeTheInk)
{
    const Rect box(0, 0, 200, 60);
    double normal = inkAmount(render("Release", box, Font{"Arial", 18}));
    double bold = inkAmount(render("Release", box, Font{"Arial", 18, kFontBold}));
    Surface italic = render("Release", box, Font{"Arial", 18, kFontItalic});
    // Bold must add at least 20% more ink than regular weight. Italic must change the pixels
    // without losing ink.
    EXPECT_GT(bold, normal * 1.2);
    EXPECT_GT(inkAmount(italic), 0);
    EXPECT_FALSE(italic == render("Release", box, Font{"Arial", 18}));
    EXPECT_GT(measureText("Release", Font{"Arial", 18, kFontBold}),
              measureText("Release", Font{"Arial", 18}));
}

TEST(Text, MissingFamilyFallsBack)
{
    const Font missing{"No Such Family Anywhere", 14};
    // An unknown family must resolve to some installed family that can both measure and draw.
    std::string family = resolveFontFamily(missing);
    EXPECT_FALSE(family.empty());
    EXPECT_GT(measureText("Fallback", missing), 20);
    EXPECT_GT(inkAmount(render("Fallback", Rect(0, 0, 200, 60), missing)), 10);
#ifndef _WIN32
    // The families the editors name map to Debian's metric-compatible fonts.
    EXPECT_EQ(family, "Liberation Sans");
    // On non-Windows platforms, each named family maps to a fixed installed family. A family
    // already installed, such as DejaVu Sans, maps to itself.
    EXPECT_EQ(resolveFontFamily(Font{"Arial", 12}), "Liberation Sans");
    EXPECT_EQ(resolveFontFamily(Font{"Tahoma", 12}), "Liberation Sans");
    EXPECT_EQ(resolveFontFamily(Font{"Courier New", 12}), "Liberation Mono");
    EXPECT_EQ(resolveFontFamily(Font{"OCR A Extended", 12}), "Liberation Mono");
    EXPECT_EQ(resolveFontFamily(Font{"Times New Roman", 12}), "Liberation Serif");
    EXPECT_EQ(resolveFontFamily(Font{"DejaVu Sans", 12}), "DejaVu Sans");
#endif
    // Classification depends only on the name. An unknown name is treated as sans-serif.
    EXPECT_EQ(classifyFontFamily("Courier New"), FontClass::Monospace);
    EXPECT_EQ(classifyFontFamily("Microsoft Sans Serif"), FontClass::SansSerif);
    EXPECT_EQ(classifyFontFamily("Georgia"), FontClass::Serif);
    EXPECT_EQ(classifyFontFamily("Whatever"), FontClass::SansSerif);
}

TEST(Text, ColourAndTranslucencyAreHonoured)
{
    Surface s(100, 30);
    // Draws red text at alpha 128 onto a clear surface.
    Canvas(s).drawText("Mix", Rect(0, 0, 100, 30), Font{"Arial", 20, kFontBold}, Color(255, 0, 0, 128));
    std::uint32_t maxAlpha = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            Pixel p = s.pixel(x, y);
            maxAlpha = std::max(maxAlpha, pixelA(p));
            // Green and blue must stay zero. Red may not exceed alpha, since the pixels are
            // premultiplied.
            ASSERT_EQ(pixelG(p), 0u);
            ASSERT_EQ(pixelB(p), 0u);
            ASSERT_LE(pixelR(p), pixelA(p));
        }
    // Fully covered pixels should carry alpha close to the colour's 128, so coverage must scale
    // alpha rather than replace it.
    EXPECT_GE(maxAlpha, 120u);
    EXPECT_LE(maxAlpha, 130u);
}
