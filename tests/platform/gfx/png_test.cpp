// PNG decoding of every colour type, failures on damaged input, and the encoder's
// round trip; premultiplication arithmetic.
#include "fixtures.h"

#include "gfx/png.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace gfx;

namespace {

// Loads a named fixture and decodes it. A failure is recorded but does not stop the test, and the
// Surface is returned even if decoding failed, so the caller's ASSERTs on its size end the test.
Surface decodeFixture(const char* name)
{
    std::vector<std::uint8_t> bytes = fixture(name);
    // fixture() returns an empty vector for an unknown name, so this catches a misspelt fixture
    // name before decodePng reports a less direct error.
    EXPECT_FALSE(bytes.empty()) << name;
    Surface s;
    std::string error;
    EXPECT_TRUE(decodePng(bytes.data(), bytes.size(), s, &error)) << name << ": " << error;
    return s;
}

} // namespace

TEST(Premultiply, RoundsAndRoundTripsEveryValidPixel)
{
    // makePixel takes alpha first and Color takes it last. Premultiplying rounds: red 255*128/255
    // = 128, green 128*128/255 = 64.25 → 64, blue stays 0.
    EXPECT_EQ(premultiply(Color(255, 128, 0, 128)), makePixel(128, 128, 64, 0));
    // Zero alpha clears every channel, so the whole pixel is 0.
    EXPECT_EQ(premultiply(Color(10, 20, 30, 0)), 0u);
    EXPECT_EQ(premultiply(Color(10, 20, 30, 255)), makePixel(255, 10, 20, 30));
    // Undoing also rounds: red 64*255/128 = 127.5 → 128, green stays 0, blue 128*255/128 = 255.
    EXPECT_EQ(unpremultiply(makePixel(128, 64, 0, 128)), Color(128, 0, 255, 128));
    // Checks every valid premultiplied grey, where colour never exceeds alpha. Unpremultiply
    // followed by premultiply must return the same pixel, which only holds if both directions
    // round consistently.
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t c = 0; c <= a; ++c) {
            Pixel p = makePixel(a, c, c, c);
            ASSERT_EQ(premultiply(unpremultiply(p)), p) << "alpha " << a << " colour " << c;
        }
}

TEST(PngDecode, PaletteWithTransparency)
{
    Surface s = decodeFixture("palette_trns");
    ASSERT_EQ(s.width(), 4);
    ASSERT_EQ(s.height(), 2);
    // Alpha sits in the top byte. halfGreen is full green at alpha 128, so after premultiplying
    // its green channel is 128.
    const Pixel red = 0xffff0000, halfGreen = makePixel(128, 0, 128, 0), clear = 0, white = 0xffffffff;
    const Pixel expected[2][4] = {{red, halfGreen, clear, white}, {white, clear, halfGreen, red}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(s.pixel(x, y), expected[y][x]) << x << "," << y;
}

TEST(PngDecode, LowBitGreyExpandsToFullLevels)
{
    Surface s = decodeFixture("grey2");
    ASSERT_EQ(s.width(), 4);
    // Two-bit grey levels 0..3 must be stretched by 85 (3*85 = 255) rather than shifted, so the
    // top level becomes full white.
    const Pixel expected[4] = {0xff000000, 0xff555555, 0xffaaaaaa, 0xffffffff};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(s.pixel(x, 0), expected[x]) << x;
}

TEST(PngDecode, SixteenBitGreyWithAlphaIsPremultiplied)
{
    Surface s = decodeFixture("grey_alpha16");
    ASSERT_EQ(s.width(), 2);
    // Sixteen-bit samples must end up as 8-bit premultiplied pixels.
    EXPECT_EQ(s.pixel(0, 0), makePixel(128, 128, 128, 128));
    EXPECT_EQ(s.pixel(1, 0), 0xff000000u);
}

TEST(PngDecode, InterlacedRgba)
{
    Surface s = decodeFixture("rgba_interlaced");
    ASSERT_EQ(s.width(), 5);
    ASSERT_EQ(s.height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // The straight colour expected at each pixel is red 50x, green 50y, alpha 255-20x. For
            // example, (4,4) is Color(200,200,100,175). The 5x5 size leaves several Adam7 passes
            // only one row or column wide.
            Color straight(static_cast<std::uint8_t>(50 * x), static_cast<std::uint8_t>(50 * y), 100,
                           static_cast<std::uint8_t>(255 - 20 * x));
            EXPECT_EQ(s.pixel(x, y), premultiply(straight)) << x << "," << y;
        }
}

TEST(PngDecode, DamagedInputFailsAndLeavesTheTargetAlone)
{
    // Each failing decode must leave its copy of this 3x3 surface exactly as it was, so decodePng
    // may write the target only after it succeeds.
    const Surface before(3, 3);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> good = fixture("rgba_interlaced");
    std::vector<std::uint8_t> badHeader = good;
    // Damages one byte of the eight-byte PNG signature in a file that is otherwise valid.
    badHeader[1] = 'Q';
    const Case cases[] = {
        {"empty", {}},
        {"not a png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"bad signature", badHeader},
        {"crc error", fixture("corrupt_crc")},
        {"edge too long", fixture("too_wide")},
        {"too many pixels", fixture("too_many_pixels")},
    };
    for (const Case& c : cases) {
        Surface s = before;
        std::string error;
        // Every case must fail, must produce a non-empty message, and must leave s equal to
        // before.
        EXPECT_FALSE(decodePng(c.bytes.data(), c.bytes.size(), s, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(s == before) << c.name;
    }
}

TEST(PngDecode, EveryTruncationFailsCleanly)
{
    // The last 12 bytes are the end marker, which is not needed for the pixels.
    std::vector<std::uint8_t> good = fixture("rgba_interlaced");
    // Tries every prefix that stops before the final 12 bytes. For a 100-byte file, lengths 0..87
    // are tried. Each must fail and leave the empty target empty.
    for (std::size_t length = 0; length + 12 < good.size(); ++length) {
        Surface s;
        std::string error;
        ASSERT_FALSE(decodePng(good.data(), length, s, &error)) << "length " << length;
        ASSERT_TRUE(s.empty());
    }
}

TEST(PngDecode, SingleByteDamageNeverCrashes)
{
    // At every byte of three fixtures, flips the low bit, the high bit, or all bits. A damaged
    // file may still decode, so the only demands are no crash and, on success, a positive size.
    for (const char* name : {"palette_trns", "rgba_interlaced", "grey_alpha16"}) {
        std::vector<std::uint8_t> good = fixture(name);
        for (std::size_t i = 0; i < good.size(); ++i)
            for (std::uint8_t flip : {0x01, 0x80, 0xff}) {
                std::vector<std::uint8_t> bad = good;
                bad[i] ^= flip;
                Surface s;
                if (decodePng(bad.data(), bad.size(), s)) {
                    ASSERT_GT(s.width(), 0);
                    ASSERT_GT(s.height(), 0);
                }
            }
    }
}

TEST(PngEncode, RoundTripIsExactForPremultipliedPixels)
{
    // Every alpha level with colour levels up to it, plus an opaque image (written as RGB).
    Surface translucent(256, 64);
    for (int y = 0; y < 64; ++y)
        for (int a = 0; a < 256; ++a) {
            // Column a is the alpha. c = min(a, 4y + a%3) keeps every channel at or below alpha.
            // For example, a=10, y=1 gives c=5 and the pixel (10,5,2,5).
            std::uint32_t c = std::min<std::uint32_t>(a, static_cast<std::uint32_t>(y * 4 + a % 3));
            translucent.setPixel(a, y, makePixel(a, c, c / 2, a - c));
        }
    Surface opaque(7, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            opaque.setPixel(x, y, makePixel(255, x * 30, y * 80, 7));

    // PNG stores straight alpha, so an exact round trip depends on the lossless
    // unpremultiply/premultiply pair checked above.
    for (const Surface* image : {&translucent, &opaque}) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(encodePng(*image, bytes));
        Surface back;
        std::string error;
        ASSERT_TRUE(decodePng(bytes.data(), bytes.size(), back, &error)) << error;
        EXPECT_TRUE(back == *image);
    }
    std::vector<std::uint8_t> bytes;
    // An empty Surface cannot be encoded.
    EXPECT_FALSE(encodePng(Surface(), bytes));
}

TEST(PngFile, SaveAndLoadWithAWideCharacterName)
{
    Surface image(3, 2);
    image.fill(premultiply(Color(10, 200, 30, 77)));
    // The name contains non-ASCII UTF-8 bytes, so saving and loading must treat std::string paths
    // as UTF-8.
    const std::string path = "gfx_test_bild_\xc3\xa4.png";
    std::string error;
    ASSERT_TRUE(savePngFile(image, path, &error)) << error;
    Surface back;
    EXPECT_TRUE(loadPngFile(path, back, &error)) << error;
    EXPECT_TRUE(back == image);
    // Building the path from char8_t makes std::filesystem read these bytes as UTF-8, so the file
    // removed is the one that was saved.
    std::filesystem::remove(std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())));

    Surface untouched = image;
    // Loading a missing file must fail with a message and leave the target untouched.
    EXPECT_FALSE(loadPngFile("gfx_test_missing_file.png", untouched, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(untouched == image);
}
