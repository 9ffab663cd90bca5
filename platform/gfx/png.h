// PNG images to and from surfaces: decoding of built-in resources and user files,
// encoding for tests and the bitmap generator.
#pragma once

#include "gfx/surface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

// Largest PNG file that loadPngFile reads.
inline constexpr std::size_t maxPngFileBytes = std::size_t(64) << 20;

// Decodes a PNG of any colour type (palette, grey, RGB, with or without alpha or
// a transparency chunk, 1 to 16 bits, interlaced or not) into premultiplied ARGB.
// On failure (not a PNG, corrupt or truncated data, a dimension above
// Surface::maxDimension or more than Surface::maxPixels pixels) returns false,
// describes the fault in *error and leaves `out` as it was.
bool decodePng(const void* data, std::size_t size, Surface& out, std::string* error = nullptr);

// Reads and decodes a PNG file; the path is UTF-8 (on Windows it is opened as a
// wide-character path first, then as a narrow one).
bool loadPngFile(const std::string& path, Surface& out, std::string* error = nullptr);

// Encodes a surface as an 8-bit RGBA PNG (RGB when every pixel is opaque), with
// no time stamp so equal images give equal files. False for an empty surface.
bool encodePng(const Surface& image, std::vector<std::uint8_t>& out, std::string* error = nullptr);
bool savePngFile(const Surface& image, const std::string& path, std::string* error = nullptr);

} // namespace gfx
