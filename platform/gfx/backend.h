// What the portable graphics code asks of its back ends (win32/, freetype/,
// posix/, headless/). Internal to platform/gfx.
#pragma once

#include "gfx/surface.h"
#include "gfx/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace gfx::backend {

// Opens a file by UTF-8 path for binary reading or writing (back end); null on failure.
std::FILE* openFile(const std::string& path, bool forWriting);
// Whole-file read of at most maxBytes (a larger file is an error); UTF-8 path.
bool readFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
              std::string& error);
// Writes a whole file, replacing it; false when any step fails.
bool writeFile(const std::string& path, const void* data, std::size_t size, std::string& error);

// Scales src to exactly width x height (both > 0) into dst.
void scale(const Surface& src, Surface& dst);

// Text in device coordinates: `box` is the layout rectangle, `clip` the part of
// the surface that may change (already inside the surface and the box).
void drawText(Surface& target, Rect clip, std::string_view utf8, Rect box, const Font& font, Color colour,
              HAlign hAlign, VAlign vAlign);
float measureText(std::string_view utf8, const Font& font);
FontMetrics fontMetrics(const Font& font);
std::string resolveFontFamily(const Font& font);

} // namespace gfx::backend
