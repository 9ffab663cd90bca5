// bitmapgen: draws the effects' shared bitmaps into a folder, or a contact sheet
// of them (a few frames of every strip at scales 1 and 2) for review. The PNG
// files in effects/framework/img were made with
//     bitmapgen shared effects/framework/img
// on Linux (the fonts of the logo come from FreeType and Liberation Sans).
#include "art.h"

#include "gfx/canvas.h"
#include "gfx/png.h"
#include "gfx/scale.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

gfx::Surface contactSheet()
{
    const std::vector<bitmapgen::SharedBitmap> bitmaps = bitmapgen::drawSharedBitmaps();
    gfx::Surface sheet(1180, 1720);
    gfx::Canvas canvas(sheet);
    canvas.fillRect(sheet.bounds(), gfx::Color(40, 44, 50));
    int y = 8;
    for (float scale : {1.0f, 2.0f}) {
        int x = 8, rowHeight = 0;
        for (const bitmapgen::SharedBitmap& b : bitmaps) {
            const gfx::Surface scaled = gfx::scaleSurface(b.image, scale);
            const bool strip = b.name.rfind("Knob", 0) == 0;
            const int frame = gfx::scaledLength(64, scale);
            if (strip) {
                for (int i : {0, 30, 50, 75, 100}) {
                    if (x + frame > sheet.width()) {
                        x = 8;
                        y += rowHeight + 6;
                        rowHeight = 0;
                    }
                    canvas.drawSurface(scaled, gfx::Rect::fromSize(0, i * frame, frame, frame),
                                       gfx::Point{x, y});
                    x += frame + 2;
                    rowHeight = std::max(rowHeight, frame);
                }
                x += 8;
            } else {
                if (x + scaled.width() > sheet.width()) {
                    x = 8;
                    y += rowHeight + 6;
                    rowHeight = 0;
                }
                // Tall switch strips: their first images are enough to judge them.
                const int shown = std::min(scaled.height(), gfx::scaledLength(240, scale));
                canvas.drawSurface(scaled, gfx::Rect(0, 0, scaled.width(), shown), gfx::Point{x, y});
                x += scaled.width() + 10;
                rowHeight = std::max(rowHeight, shown);
            }
        }
        y += rowHeight + 16;
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "sheet") == 0) {
        std::string error;
        if (!gfx::savePngFile(contactSheet(), argv[2], &error)) {
            std::fprintf(stderr, "bitmapgen: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "shared") != 0) {
        std::fputs("usage: bitmapgen shared <folder>\n       bitmapgen sheet <out.png>\n", stderr);
        return 2;
    }
    const std::string folder = argv[2];
    for (const bitmapgen::SharedBitmap& b : bitmapgen::drawSharedBitmaps()) {
        const std::string path = folder + "/" + b.name + ".png";
        std::string error;
        if (!gfx::savePngFile(b.image, path, &error)) {
            std::fprintf(stderr, "bitmapgen: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        std::printf("%s %dx%d\n", path.c_str(), b.image.width(), b.image.height());
    }
    return 0;
}
