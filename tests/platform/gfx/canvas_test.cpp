// Drawing numerics: blending, clipping, blits and film strips, and the coverage
// of anti-aliased shapes measured against their true areas.
#include "gfx/canvas.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gfx;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Sum of alpha over a region, in pixels of full coverage.
double coveredArea(const Surface& s, Rect r)
{
    r = r.intersect(s.bounds());
    double sum = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            sum += pixelA(s.pixel(x, y)) / 255.0;
    return sum;
}

double coveredArea(const Surface& s)
{
    return coveredArea(s, s.bounds());
}

// True when every pixel is validly premultiplied, with no colour channel above alpha.
bool allValid(const Surface& s)
{
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            Pixel p = s.pixel(x, y);
            if (pixelR(p) > pixelA(p) || pixelG(p) > pixelA(p) || pixelB(p) > pixelA(p))
                return false;
        }
    return true;
}

} // namespace

TEST(CanvasFill, SourceOverNumerics)
{
    Surface s(4, 4);
    s.fill(premultiply(Color(200, 100, 50)));
    Canvas c(s);
    // makePixel takes alpha, red, green, blue. Red is 200·127/255 ≈ 100 and green 100·127/255 ≈
    // 50. Blue is 128 + 50·127/255 ≈ 153, and alpha 128 + 127 = 255.
    c.fillRect(Rect(1, 1, 3, 3), Color(0, 0, 255, 128));
    // 128 of blue over (200, 100, 50): each old channel keeps 127/255 of itself.
    EXPECT_EQ(s.pixel(1, 1), makePixel(255, 100, 50, 153));
    EXPECT_EQ(s.pixel(0, 0), premultiply(Color(200, 100, 50)));
    EXPECT_EQ(s.pixel(3, 3), premultiply(Color(200, 100, 50)));

    // A transparent fill changes nothing; setRect replaces without blending.
    c.fillRect(Rect(0, 0, 4, 4), Color::transparent());
    EXPECT_EQ(s.pixel(1, 1), makePixel(255, 100, 50, 153));
    c.setRect(Rect(0, 0, 1, 1), Color(255, 255, 255, 64));
    // White at alpha 64 premultiplies to 64 in every channel and overwrites the opaque pixel
    // instead of blending with it.
    EXPECT_EQ(s.pixel(0, 0), makePixel(64, 64, 64, 64));

    // Translucent over transparent is the premultiplied source.
    Surface t(1, 1);
    Canvas(t).fillRect(Rect(0, 0, 1, 1), Color(255, 0, 0, 51));
    EXPECT_EQ(t.pixel(0, 0), makePixel(51, 51, 0, 0));
}

TEST(CanvasFill, ClippingKeepsEverythingInside)
{
    Surface s(10, 10);
    Canvas c(s);
    // Clipped to columns 0 to 2 across all 10 rows, which is 30 opaque pixels.
    c.fillRect(Rect(-5, -5, 3, 100), Color(255, 0, 0));
    EXPECT_EQ(coveredArea(s), 3 * 10);

    s.fill(0);
    c.save();
    // The clip is given and reported in translated coordinates and covers surface pixels 4 to 5
    // each way. restore brings back the full clip and no translation.
    c.translate(4, 4);
    c.clipTo(Rect(0, 0, 2, 2));
    EXPECT_EQ(c.clip(), Rect(0, 0, 2, 2));
    c.fillRect(Rect(-10, -10, 10, 10), Color(0, 255, 0));
    c.fillCircle(PointF{1, 1}, 50, Color(0, 255, 0));
    c.restore();
    EXPECT_EQ(coveredArea(s), 4);
    EXPECT_EQ(coveredArea(s, Rect(4, 4, 6, 6)), 4);
    EXPECT_EQ(c.clip(), s.bounds());

    // Absurd coordinates are clipped away without harm.
    c.fillRect(RectF(-1e30f, -1e30f, 1e30f, 1e30f), Color(0, 0, 255));
    EXPECT_EQ(s.pixel(9, 9), 0xff0000ffu);
    // A NaN edge must draw nothing, so pixel 0,0 keeps the blue of the fill above.
    c.fillRect(RectF(NAN, 0, 5, 5), Color(255, 0, 0));
    EXPECT_EQ(s.pixel(0, 0), 0xff0000ffu);
}

TEST(CanvasFill, FrameRectDrawsOnlyTheBorder)
{
    Surface s(10, 8);
    Canvas(s).frameRect(Rect(1, 1, 9, 7), Color(255, 255, 255), 2);
    // Outer 8 × 6 = 48 pixels minus the 4 × 2 interior left inside a 2-pixel border gives 40.
    EXPECT_EQ(coveredArea(s), 8 * 6 - 4 * 2);
    EXPECT_EQ(s.pixel(4, 3), 0u);
    EXPECT_EQ(s.pixel(1, 1), 0xffffffffu);
    EXPECT_EQ(s.pixel(8, 6), 0xffffffffu);
}

TEST(CanvasShapes, PixelAlignedShapesAreExact)
{
    Surface a(8, 8), b(8, 8);
    Canvas(a).fillRect(Rect(2, 1, 6, 7), Color(10, 20, 30, 200));
    // Integer and float rectangles with pixel-aligned edges must produce identical surfaces.
    Canvas(b).fillRect(RectF(2, 1, 6, 7), Paint(Color(10, 20, 30, 200)));
    EXPECT_TRUE(a == b);

    // Half a pixel of opaque black over white leaves half the white.
    Surface h(3, 1);
    h.fill(0xffffffff);
    Canvas(h).fillRect(RectF(0.5f, 0, 1.5f, 1), Color(0, 0, 0));
    // Each of the first two pixels is half covered, so white keeps 255 · 0.5 = 127.5, rounded to
    // 128, and alpha stays 255.
    EXPECT_EQ(h.pixel(0, 0), makePixel(255, 128, 128, 128));
    EXPECT_EQ(h.pixel(1, 0), makePixel(255, 128, 128, 128));
    EXPECT_EQ(h.pixel(2, 0), 0xffffffffu);
}

TEST(CanvasShapes, CoverageMatchesTrueAreas)
{
    struct Case {
        const char* name;
        double expectedArea;
        void (*draw)(Canvas&);
    };
    // Each rounded corner removes a square r² minus a quarter disc, (4 − π)r² over four corners.
    // The 2-wide rounded frame is the outer 42 × 32 radius-7 shape minus the inner 38 × 28
    // radius-5 shape.
    const Case cases[] = {
        {"circle", kPi * 20 * 20,
         [](Canvas& c) {
             // An off-grid centre, so the measured area cannot depend on pixel-aligned edges.
             c.fillCircle(PointF{32.3f, 31.7f}, 20, Color(255, 255, 255));
         }},
        {"quarter circle beyond the corner", kPi * 20 * 20 / 4,
         [](Canvas& c) {
             // Centred on the corner, only a quarter of the disc lies on the surface.
             c.fillCircle(PointF{0, 0}, 20, Color(255, 255, 255));
         }},
        {"ring", kPi * (22.0 * 22 - 18.0 * 18),
         [](Canvas& c) {
             // A 4-wide stroke centred on radius 20 covers radii 18 to 22.
             c.strokeCircle(PointF{32, 32}, 20, 4, Color(255, 255, 255));
         }},
        {"ellipse", kPi * 25 * 10,
         [](Canvas& c) { c.fillEllipse(RectF(7, 22, 57, 42), Color(255, 255, 255)); }},
        {"rounded rectangle", 40.0 * 30 - (4 - kPi) * 6 * 6,
         [](Canvas& c) { c.fillRoundRect(RectF(10.25f, 10, 50.25f, 40), 6, Color(255, 255, 255)); }},
        {"rounded frame", (42.0 * 32 - (4 - kPi) * 7 * 7) - (38.0 * 28 - (4 - kPi) * 5 * 5),
         [](Canvas& c) { c.strokeRoundRect(RectF(10, 10, 50, 40), 6, 2, Color(255, 255, 255)); }},
        {"quarter arc", kPi * (22.0 * 22 - 18.0 * 18) / 4,
         [](Canvas& c) {
             c.strokeArc(PointF{32, 32}, 20, 0, 90, 4, Color(255, 255, 255));
         }},
        {"arc with round caps", kPi * (22.0 * 22 - 18.0 * 18) / 4 + kPi * 2 * 2,
         [](Canvas& c) {
             // Round caps add two half discs of radius 2, one full disc of area 4π.
             c.strokeArc(PointF{32, 32}, 20, 0, 90, 4, Color(255, 255, 255), LineCap::Round);
         }},
        {"pie", kPi * 20 * 20 * 120 / 360,
         [](Canvas& c) {
             c.fillPie(PointF{32, 32}, 20, -90, 120, Color(255, 255, 255));
         }},
        {"diagonal line", std::sqrt(2.0) * 40 * 3,
         [](Canvas& c) {
             // Length √2 · 40 times width 3, with no area added at the ends.
             c.drawLine(PointF{10, 10}, PointF{50, 50}, 3, Color(255, 255, 255));
         }},
        {"triangle", 0.5 * 40 * 30,
         [](Canvas& c) {
             // Base 40 from x 5.5 to 45.5 and height 30 from y 20 to 50.
             const PointF t[] = {{5.5f, 50}, {45.5f, 50}, {20, 20}};
             c.fillPolygon(t, Color(255, 255, 255));
         }},
    };
    for (const Case& k : cases) {
        Surface s(64, 64);
        Canvas c(s);
        k.draw(c);
        // The tolerance is 0.2% of the true area plus 0.3 pixels.
        EXPECT_NEAR(coveredArea(s), k.expectedArea, k.expectedArea * 0.002 + 0.3) << k.name;
        EXPECT_TRUE(allValid(s)) << k.name;
    }
}

TEST(CanvasShapes, ArcsAndHolesStayWhereTheyBelong)
{
    Surface s(64, 64);
    Canvas c(s);
    // Clockwise on screen from three o'clock: the lower right quadrant only.
    c.strokeArc(PointF{32, 32}, 20, 0, 90, 4, Color(255, 255, 255));
    // The zero checks stop short of row and column 31, next to the centre lines where the arc
    // ends.
    EXPECT_GT(coveredArea(s, Rect(32, 32, 64, 64)), 100);
    EXPECT_EQ(coveredArea(s, Rect(0, 0, 64, 31)), 0);
    EXPECT_EQ(coveredArea(s, Rect(0, 0, 31, 64)), 0);

    // A contour drawn backwards inside another cuts a hole.
    Surface h(32, 32);
    Path p;
    p.addRect(RectF(2, 2, 30, 30));
    // true adds the ellipse in reverse, so it cancels the rectangle inside it, giving an area of
    // 28² − π · 8².
    p.addEllipse(RectF(8, 8, 24, 24), true);
    Canvas(h).fillPath(p, Color(255, 0, 0));
    EXPECT_EQ(h.pixel(16, 16), 0u);
    EXPECT_EQ(h.pixel(3, 3), 0xffff0000u);
    EXPECT_NEAR(coveredArea(h), 28.0 * 28 - kPi * 8 * 8, 0.5);
}

TEST(CanvasShapes, GradientsRunBetweenTheirEnds)
{
    Surface s(4, 256);
    Canvas c(s);
    // Black at y 0 to white at y 256, so red at row y should be within 1 of y.
    c.fillRect(Rect(0, 0, 4, 256), Paint::vertical(0, Color(0, 0, 0), 256, Color(255, 255, 255)));
    for (int y = 0; y < 256; y += 15)
        EXPECT_NEAR(static_cast<int>(pixelR(s.pixel(2, y))), y, 1) << y;

    // Beyond the ends the end colours hold; fading to transparent stays premultiplied.
    Surface h(40, 1);
    Canvas(h).fillRect(Rect(0, 0, 40, 1), Paint::horizontal(10, Color(255, 0, 0), 30, Color(255, 0, 0, 0)));
    EXPECT_EQ(h.pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(h.pixel(39, 0), 0u);
    // Pixel 20's centre at 20.5 is (20.5 − 10) / 20 = 0.525 of the way along, so alpha is 255 ·
    // 0.475 ≈ 121.
    EXPECT_NEAR(static_cast<int>(pixelA(h.pixel(20, 0))), 121, 2);
    EXPECT_TRUE(allValid(h));

    Surface r(41, 41);
    Canvas(r).fillRect(Rect(0, 0, 41, 41),
                       Paint::radial(PointF{20.5f, 20.5f}, 20, Color(255, 255, 255), Color(0, 0, 0)));
    EXPECT_EQ(r.pixel(20, 20), 0xffffffffu);
    EXPECT_EQ(r.pixel(0, 0), 0xff000000u);
    EXPECT_EQ(r.pixel(10, 20), r.pixel(30, 20));
}

TEST(CanvasBlit, BlendsClipsAndAppliesOpacity)
{
    Surface src(4, 4);
    src.fill(makePixel(128, 0, 128, 0)); // half-transparent green
    src.setPixel(0, 0, 0xffff0000);
    src.setPixel(3, 3, 0);

    Surface dst(6, 6);
    dst.fill(0xff0000ff);
    Canvas c(dst);
    // Offset -1 puts src(1,1) at dst(0,0) and drops the red corner. Green at alpha 128 over blue
    // leaves blue 255 · 127/255 = 127, and clear src(3,3) lands on dst(2,2).
    c.drawSurface(src, Point{-1, -1});
    EXPECT_EQ(dst.pixel(0, 0), makePixel(255, 0, 128, 127)); // green over blue
    EXPECT_EQ(dst.pixel(2, 2), 0xff0000ffu);                 // the clear corner
    EXPECT_EQ(dst.pixel(3, 3), 0xff0000ffu);                 // outside the blit

    // A source rectangle partly outside the source, with half opacity.
    Surface d2(4, 4);
    // Only source pixels 0 to 1 exist, landing at 2 to 3, so dst(1,1) stays clear. Opacity 128
    // scales opaque red to 128 and green 128 to about 64.
    Canvas(d2).drawSurface(src, Rect(-2, -2, 2, 2), Point{0, 0}, 128);
    EXPECT_EQ(d2.pixel(1, 1), 0u);
    EXPECT_EQ(d2.pixel(2, 2), makePixel(128, 128, 0, 0));
    EXPECT_EQ(d2.pixel(3, 3), makePixel(64, 0, 64, 0));

    // Copying replaces even with transparent pixels.
    Surface d3(4, 4);
    d3.fill(0xffffffff);
    Canvas(d3).copySurface(src, src.bounds(), Point{0, 0});
    EXPECT_TRUE(d3 == src);
}

TEST(CanvasBlit, FilmStripFrames)
{
    // Four 3 x 2 frames stacked vertically, frame i filled with grey level 50 i.
    Surface strip(3, 8);
    // Frame i covers rows 2i and 2i + 1.
    for (int i = 0; i < 4; ++i)
        Canvas(strip).fillRect(Rect(0, 2 * i, 3, 2 * i + 2), Color(50 * i, 50 * i, 50 * i));
    EXPECT_EQ(filmStripFrame(strip, 4, 2), Rect(0, 4, 3, 6));
    // Out-of-range indices clamp: 9 gives the last frame, -1 the first, and a count of 0 gives the
    // whole strip.
    EXPECT_EQ(filmStripFrame(strip, 4, 9), Rect(0, 6, 3, 8));
    EXPECT_EQ(filmStripFrame(strip, 4, -1), Rect(0, 0, 3, 2));
    EXPECT_EQ(filmStripFrame(strip, 0, 0), strip.bounds());

    Surface dst(5, 5);
    // Frame 2, grey 100, is 3 × 2 and lands on columns 1 to 3, rows 1 to 2. That is six opaque
    // pixels, and row 3 stays clear.
    Canvas(dst).drawFilmStripFrame(strip, 4, 2, Point{1, 1});
    EXPECT_EQ(dst.pixel(1, 1), premultiply(Color(100, 100, 100)));
    EXPECT_EQ(dst.pixel(3, 2), premultiply(Color(100, 100, 100)));
    EXPECT_EQ(dst.pixel(1, 3), 0u);
    EXPECT_EQ(coveredArea(dst), 6);
}
