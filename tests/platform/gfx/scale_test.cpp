// Scaling: the truncating size rule, exact copies at factor 1, flat images staying
// flat (GDI+ on Windows, the portable scaler elsewhere) and the portable
// scaler's bilinear and area-average values.
#include "gfx/scale.h"

#include <gtest/gtest.h>

using namespace gfx;

namespace {

// Builds a deterministic noise image: the fixed seed gives the same pixels on every run. Scaling c
// by a/255 keeps c, c/2 and a-c at or below alpha, so every pixel is validly premultiplied.
Surface noiseImage(int w, int h)
{
    Surface s(w, h);
    std::uint32_t state = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            std::uint32_t a = state >> 24, c = (state >> 16) & 0xff;
            c = c * a / 255;
            s.setPixel(x, y, makePixel(a, c, c / 2, a - c));
        }
    return s;
}

} // namespace

TEST(Scale, SizeRuleTruncatesTheSinglePrecisionProduct)
{
    struct Case {
        int w, h;
        float factor;
        int expectedW, expectedH;
    };
    // Output sizes come from truncating the float product. 5*1.1f ≈ 5.5 → 5 (rounding would give
    // 6), 192*1.1f ≈ 211.2 → 211, and 13*1.25f = 16.25 → 16.
    const Case cases[] = {
        {64, 6464, 2.0f, 128, 12928}, {64, 6464, 1.5f, 96, 9696}, {24, 216, 1.25f, 30, 270},
        {5, 192, 1.1f, 5, 211},       {13, 13, 1.25f, 16, 16},    {1080, 396, 1.0f, 1080, 396},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaledLength(c.w, c.factor), c.expectedW) << c.w << " x " << c.factor;
        EXPECT_EQ(scaledLength(c.h, c.factor), c.expectedH) << c.h << " x " << c.factor;
    }
    Surface strip(24, 216);
    strip.fill(0xff808080);
    // scaleSurface must size its output by the same rule as scaledLength.
    Surface scaled = scaleSurface(strip, 1.25f);
    EXPECT_EQ(scaled.width(), 30);
    EXPECT_EQ(scaled.height(), 270);
}

TEST(Scale, FactorOneIsAnExactCopy)
{
    Surface image = noiseImage(37, 21);
    // At the original size, each of the three paths must return the pixels unchanged, with no
    // resampling error.
    EXPECT_TRUE(scaleSurface(image, 1.0f) == image);
    EXPECT_TRUE(scaleSurface(image, 37, 21) == image);
    EXPECT_TRUE(scaleSurfaceSmooth(image, 37, 21) == image);
}

TEST(Scale, FlatColourStaysFlat)
{
    // Uses one opaque and one translucent premultiplied colour, scaled both up and down. Every
    // output pixel, edges included, must equal the input colour, so no sample may mix in anything
    // from outside the image.
    for (Pixel colour : {premultiply(Color(200, 30, 90)), premultiply(Color(10, 250, 128, 100))})
        for (float factor : {1.25f, 1.5f, 1.75f, 2.0f, 0.5f, 0.7f}) {
            Surface image(23, 17);
            image.fill(colour);
            for (const Surface& scaled :
                 {scaleSurface(image, factor),
                  scaleSurfaceSmooth(image, scaledLength(23, factor), scaledLength(17, factor))}) {
                ASSERT_EQ(scaled.width(), scaledLength(23, factor));
                ASSERT_EQ(scaled.height(), scaledLength(17, factor));
                for (int y = 0; y < scaled.height(); ++y)
                    for (int x = 0; x < scaled.width(); ++x)
                        ASSERT_EQ(scaled.pixel(x, y), colour) << factor << " at " << x << "," << y;
            }
        }
}

TEST(Scale, EnlargingAndShrinkingAreSmoothAndValid)
{
    Surface image = noiseImage(16, 16);
    for (float factor : {1.5f, 2.0f, 0.5f}) {
        Surface scaled = scaleSurface(image, factor);
        ASSERT_FALSE(scaled.empty());
        for (int y = 0; y < scaled.height(); ++y)
            for (int x = 0; x < scaled.width(); ++x) {
                Pixel p = scaled.pixel(x, y);
                // Each channel must stay at or below alpha after resampling; otherwise the pixel
                // is not a valid premultiplied value.
                ASSERT_LE(pixelR(p), pixelA(p));
                ASSERT_LE(pixelG(p), pixelA(p));
                ASSERT_LE(pixelB(p), pixelA(p));
            }
    }
}

TEST(Scale, PortableScalerValues)
{
    // Bilinear between pixel centres, edges held: 0 and 255 doubled.
    Surface pair(2, 1);
    pair.setPixel(0, 0, 0xff000000);
    pair.setPixel(1, 0, 0xffffffff);
    // Destination x maps to source x/2 - 0.25, clamped to the edge pixels. So x=0 → 0, x=1 → 0.25
    // → 63.75 → 64, x=2 → 0.75 → 191.25 → 191, and x=3 → 255.
    Surface wide = scaleSurfaceSmooth(pair, 4, 1);
    const std::uint32_t ramp[4] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(pixelG(wide.pixel(x, 0)), ramp[x]) << x;

    // Halving averages pairs of pixels.
    Surface four(4, 1);
    const std::uint32_t levels[4] = {0, 255, 100, 100};
    for (int x = 0; x < 4; ++x)
        four.setPixel(x, 0, makePixel(255, levels[x], levels[x], levels[x]));
    // Each output pixel averages a pair of inputs: (0+255)/2 = 127.5 rounds to 128, and
    // (100+100)/2 = 100.
    Surface half = scaleSurfaceSmooth(four, 2, 1);
    EXPECT_EQ(pixelR(half.pixel(0, 0)), 128u);
    EXPECT_EQ(pixelR(half.pixel(1, 0)), 100u);
}

TEST(Scale, InvalidRequestsGiveEmptySurfaces)
{
    Surface image(8, 8);
    // An empty source, a zero or negative factor, a zero or oversized target width, and invalid
    // Surface dimensions must all give an empty Surface rather than fail.
    EXPECT_TRUE(scaleSurface(Surface(), 2.0f).empty());
    EXPECT_TRUE(scaleSurface(image, 0.0f).empty());
    EXPECT_TRUE(scaleSurface(image, -1.0f).empty());
    EXPECT_TRUE(scaleSurface(image, 0, 5).empty());
    EXPECT_TRUE(scaleSurface(image, 100000, 5).empty());
    EXPECT_TRUE(Surface(-3, 4).empty());
    EXPECT_TRUE(Surface(30000, 30000).empty());
}
