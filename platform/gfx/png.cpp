// PNG decoding and encoding through libpng. libpng reports errors by longjmp, so
// the functions that call setjmp hold no objects with destructors: everything they
// fill is owned by the caller and passed in by pointer.
#include "gfx/png.h"

#include "gfx/backend.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// A Pixel keeps alpha in the top byte, so on little-endian machines its bytes lie in memory as B,
// G, R, A. That is the order png_set_bgr plus an after-filler produce, which lets libpng write
// rows straight into surface rows and lets this code read them back.
static_assert(std::endian::native == std::endian::little, "pixels are stored as B, G, R, A bytes");

namespace gfx {

namespace {

// Ancillary chunks (text, ICC profiles) larger than this are refused by libpng.
constexpr png_alloc_size_t maxChunkBytes = png_alloc_size_t(8) << 20;

// The message is a fixed char array with no destructor, so it survives the longjmp out of the
// libpng frames.
struct ErrorSink {
    char message[160] = {};
};

// onError fills the sink and then jumps back to the setjmp in decodeWithLibpng or
// encodeWithLibpng. It never returns to libpng.
void onError(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
    if (sink)
        std::snprintf(sink->message, sizeof sink->message, "%s", message ? message : "libpng error");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Comparing against the bytes left avoids overflow in position + count. For example, with size
    // 100, position 96 and count 8, the check is 8 > 4, so the read fails as truncated.
    if (count > reader->size - reader->position)
        png_error(png, "truncated data");
    std::memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

// Everything the decoder allocates lives here, outside the setjmp frame.
struct DecodeBuffers {
    Surface image;
    std::vector<png_bytep> rows;
};

// Returns true with buffers->image filled; false with sink->message set.
bool decodeWithLibpng(png_structp png, png_infop info, MemoryReader* reader, DecodeBuffers* buffers,
                      ErrorSink* sink)
{
    // setjmp returns nonzero when onError jumps back here. The function then returns false, and
    // the sink holds the message.
    if (setjmp(png_jmpbuf(png)))
        return false;

    // These limits let libpng refuse oversized headers while reading them. The check below adds
    // the pixel-count limit, which libpng does not know.
    png_set_user_limits(png, Surface::maxDimension, Surface::maxDimension);
    png_set_chunk_malloc_max(png, maxChunkBytes);
    png_set_read_fn(png, reader, readFromMemory);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    // The product is taken in 64 bits. For example, 32768 x 32768 passes both edge limits, but its
    // 2^30 pixels exceed maxPixels (2^26), so it is refused.
    if (width == 0 || height == 0 || width > png_uint_32(Surface::maxDimension) ||
        height > png_uint_32(Surface::maxDimension) || std::int64_t(width) * height > Surface::maxPixels)
        png_error(png, "image dimensions out of range");

    // These transforms bring every colour type to 8-bit B, G, R, A. They expand palettes and
    // low-depth grey, turn a tRNS chunk into alpha, scale 16-bit channels to 8 bits, copy grey
    // into three channels and add alpha 255 where there is none.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    // This makes png_read_image run every interlace pass, so interlaced files end up as whole
    // rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Any transform combination that does not give exactly 4 bytes per pixel is refused, because
    // each row is written straight into a width-pixel surface row.
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4)
        png_error(png, "unexpected row layout");

    buffers->image = Surface(static_cast<int>(width), static_cast<int>(height));
    if (buffers->image.empty())
        png_error(png, "out of memory");
    // The row pointers point into the surface itself, so libpng decodes in place with no second
    // copy.
    buffers->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        buffers->rows[y] = reinterpret_cast<png_bytep>(buffers->image.row(static_cast<int>(y)));
    png_read_image(png, buffers->rows.data());
    return true;
}

// libpng gives straight alpha, while surfaces hold premultiplied pixels. For example, A=128 and
// R=255 become R = mulDiv255(255, 128) = 128. Opaque pixels are left untouched.
void premultiplyInPlace(Surface& image)
{
    for (int y = 0; y < image.height(); ++y) {
        Pixel* row = image.row(y);
        for (int x = 0; x < image.width(); ++x) {
            Pixel p = row[x];
            std::uint32_t a = pixelA(p);
            if (a != 255)
                row[x] =
                    makePixel(a, mulDiv255(pixelR(p), a), mulDiv255(pixelG(p), a), mulDiv255(pixelB(p), a));
        }
    }
}

struct MemoryWriter {
    std::vector<std::uint8_t>* out;
};

void writeToMemory(png_structp png, png_bytep data, png_size_t count)
{
    auto* writer = static_cast<MemoryWriter*>(png_get_io_ptr(png));
    try {
        // bad_alloc is turned into png_error, so the failure unwinds by longjmp to the setjmp in
        // encodeWithLibpng rather than as a C++ exception through libpng's frames.
        writer->out->insert(writer->out->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

// Output goes to memory, so there is nothing to flush.
void flushMemory(png_structp) {}

struct EncodeBuffers {
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
};

bool encodeWithLibpng(png_structp png, png_infop info, const Surface* image, bool opaque,
                      MemoryWriter* writer, EncodeBuffers* buffers)
{
    // The rows were prepared by the caller, so nothing here allocates after setjmp except through
    // libpng and writeToMemory.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, writer, writeToMemory, flushMemory);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width()),
                 static_cast<png_uint_32>(image->height()), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 9 is zlib's strongest compression.
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, buffers->rows.data());
    png_write_end(png, nullptr);
    return true;
}

void setError(std::string* error, const char* message)
{
    if (error)
        *error = message;
}

} // namespace

bool decodePng(const void* data, std::size_t size, Surface& out, std::string* error)
{
    // The signature is checked before any libpng struct is created. Null data and anything shorter
    // than the 8-byte signature fail here.
    if (!data || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) {
        setError(error, "not a PNG image");
        return false;
    }
    ErrorSink sink;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A failure to create either struct lands here, since info is null whenever png is.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        setError(error, "out of memory");
        return false;
    }
    MemoryReader reader{static_cast<const std::uint8_t*>(data), size, 0};
    DecodeBuffers buffers;
    bool ok = false;
    // bad_alloc can be thrown by the vector resize or the Surface allocation inside
    // decodeWithLibpng. It is caught here and reported as a failure.
    try {
        ok = decodeWithLibpng(png, info, &reader, &buffers, &sink);
    } catch (const std::bad_alloc&) {
        std::snprintf(sink.message, sizeof sink.message, "out of memory");
    }
    // The structs are destroyed on both paths before the result is looked at.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        if (error)
            *error = std::string("PNG decoding failed: ") + sink.message;
        return false;
    }
    // `out` is assigned only on success, so a failed decode leaves it as it was.
    premultiplyInPlace(buffers.image);
    out = std::move(buffers.image);
    return true;
}

bool loadPngFile(const std::string& path, Surface& out, std::string* error)
{
    std::vector<std::uint8_t> bytes;
    std::string readError;
    // readFile is given maxPngFileBytes as the limit on what it reads.
    if (!backend::readFile(path, maxPngFileBytes, bytes, readError)) {
        if (error)
            *error = readError;
        return false;
    }
    return decodePng(bytes.data(), bytes.size(), out, error);
}

bool encodePng(const Surface& image, std::vector<std::uint8_t>& out, std::string* error)
{
    if (image.empty()) {
        setError(error, "empty image");
        return false;
    }
    // The scan stops at the first pixel that is not opaque. The break leaves the inner loop, and
    // `&& opaque` ends the outer one.
    bool opaque = true;
    for (int y = 0; y < image.height() && opaque; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pixelA(image.row(y)[x]) != 255) {
                opaque = false;
                break;
            }

    EncodeBuffers buffers;
    std::vector<std::uint8_t> encoded;
    ErrorSink sink;
    // The byte rows are built before the libpng structs exist, so these allocations happen outside
    // any setjmp frame.
    try {
        int channels = opaque ? 3 : 4;
        std::size_t rowBytes = static_cast<std::size_t>(image.width()) * channels;
        buffers.pixels.resize(rowBytes * image.height());
        buffers.rows.resize(image.height());
        for (int y = 0; y < image.height(); ++y) {
            std::uint8_t* dst = buffers.pixels.data() + rowBytes * y;
            buffers.rows[y] = dst;
            for (int x = 0; x < image.width(); ++x) {
                // Pixels are unpremultiplied and written in PNG's R, G, B(, A) order, not the
                // surface's B, G, R, A memory order.
                Color c = unpremultiply(image.row(y)[x]);
                *dst++ = c.r;
                *dst++ = c.g;
                *dst++ = c.b;
                if (!opaque)
                    *dst++ = c.a;
            }
        }
    } catch (const std::bad_alloc&) {
        setError(error, "out of memory");
        return false;
    }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        setError(error, "out of memory");
        return false;
    }
    MemoryWriter writer{&encoded};
    bool ok = encodeWithLibpng(png, info, &image, opaque, &writer, &buffers);
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        if (error)
            *error = std::string("PNG encoding failed: ") + sink.message;
        return false;
    }
    // `out` is replaced only when encoding succeeded.
    out = std::move(encoded);
    return true;
}

bool savePngFile(const Surface& image, const std::string& path, std::string* error)
{
    std::vector<std::uint8_t> bytes;
    if (!encodePng(image, bytes, error))
        return false;
    std::string writeError;
    if (!backend::writeFile(path, bytes.data(), bytes.size(), writeError)) {
        if (error)
            *error = writeError;
        return false;
    }
    return true;
}

} // namespace gfx
