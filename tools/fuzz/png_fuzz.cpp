// Fuzz target: the PNG decoder, which reads skin files named in the INI file (any
// file at all). A refused image leaves the surface as it was.
#include "fuzz_support.h"
#include "gfx/png.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::HandleSeedFlag(argc, argv, [](auto seed) {
        // Our own encoder's two forms, and the editor's own images.
        for (const bool opaque : {true, false}) {
            gfx::Surface s(7, 5);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x)
                    s.setPixel(x, y,
                               opaque ? 0xFF000000u | static_cast<uint32_t>(x * 9000 + y * 77)
                                      : static_cast<uint32_t>(x * 0x11223344u + y) & 0x7F7F7F7Fu);
            std::vector<uint8_t> png;
            gfx::encodePng(s, png);
            seed(0, std::string(png.begin(), png.end()));
        }
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gfx::Surface out(3, 2);
    out.fill(0x12345678u);
    std::string error;
    if (gfx::decodePng(data, size, out, &error)) {
        fuzz::Require(!out.empty() && out.width() <= gfx::Surface::maxDimension &&
                          out.height() <= gfx::Surface::maxDimension &&
                          int64_t(out.width()) * out.height() <= gfx::Surface::maxPixels,
                      "an accepted image of an impossible size");
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const uint32_t p = out.pixel(x, y);
                const uint32_t a = p >> 24;
                fuzz::Require(((p >> 16) & 255) <= a && ((p >> 8) & 255) <= a && (p & 255) <= a,
                              "a pixel that is not premultiplied");
            }
    } else {
        fuzz::Require(!error.empty(), "a refused image without a reason");
        fuzz::Require(out.width() == 3 && out.height() == 2 && out.pixel(2, 1) == 0x12345678u,
                      "a refused image changed the surface");
    }
    return 0;
}
