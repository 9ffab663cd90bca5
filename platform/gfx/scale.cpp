// The size rule, the exact-copy case and the portable separable resampler.
#include "gfx/scale.h"

#include "gfx/backend.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gfx {

namespace {

// The source pixels that make up one destination pixel along an axis, with weights.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// makeTaps gives, for each destination pixel along one axis, the first source index and normalised
// weights. When enlarging, 2 to 4 pixels, pixel 1 gives u=0.25, so it takes weights {0.75, 0.25}
// on sources 0 and 1. Pixel 0 gives u=-0.25, which clamps to source 0 with weight {1}.
std::vector<Taps> makeTaps(int srcLength, int dstLength)
{
    std::vector<Taps> taps(dstLength);
    double scale = static_cast<double>(dstLength) / srcLength;
    for (int i = 0; i < dstLength; ++i) {
        Taps& t = taps[i];
        if (scale >= 1) {
            // Bilinear between the two source centres around this pixel's centre.
            double u = (i + 0.5) / scale - 0.5;
            double j = std::floor(u);
            float f = static_cast<float>(u - j);
            // Clamping handles the edges: where both neighbours clamp to the same source pixel,
            // that pixel gets the full weight.
            int j0 = std::clamp(static_cast<int>(j), 0, srcLength - 1);
            int j1 = std::clamp(static_cast<int>(j) + 1, 0, srcLength - 1);
            t.first = j0;
            if (j1 == j0) {
                t.weights = {1.0f};
            } else {
                t.weights = {1 - f, f};
            }
        } else {
            // Area average: each source pixel weighs by how much of it this pixel covers.
            double a = i / scale, b = (i + 1) / scale;
            int j0 = static_cast<int>(std::floor(a));
            int j1 = std::min(srcLength, static_cast<int>(std::ceil(b)));
            t.first = j0;
            double total = 0;
            for (int j = j0; j < j1; ++j) {
                double w = std::min<double>(b, j + 1) - std::max<double>(a, j);
                t.weights.push_back(static_cast<float>(std::max(0.0, w)));
                total += std::max(0.0, w);
            }
            // Dividing by the total makes each pixel's weights sum to 1.
            for (float& w : t.weights)
                w = static_cast<float>(w / total);
        }
    }
    return taps;
}

} // namespace

Surface scaleSurface(const Surface& src, int width, int height)
{
    // A size outside the limits or an empty source gives an empty surface. Equal sizes return an
    // exact copy without resampling.
    if (src.empty() || width <= 0 || height <= 0 || width > Surface::maxDimension ||
        height > Surface::maxDimension)
        return {};
    if (width == src.width() && height == src.height())
        return src;
    Surface dst(width, height);
    if (dst.empty())
        return {};
    // The backend fills dst at the size it was created with.
    backend::scale(src, dst);
    return dst;
}

Surface scaleSurface(const Surface& src, float factor)
{
    // Both edges use scaledLength's truncation, so the result matches the lengths the effects
    // compute themselves.
    return scaleSurface(src, scaledLength(src.width(), factor), scaledLength(src.height(), factor));
}

Surface scaleSurfaceSmooth(const Surface& src, int width, int height)
{
    if (src.empty() || width <= 0 || height <= 0)
        return {};
    if (width == src.width() && height == src.height())
        return src;
    Surface dst(width, height);
    if (dst.empty())
        return {};
    std::vector<Taps> across = makeTaps(src.width(), width);
    std::vector<Taps> down = makeTaps(src.height(), height);

    // Horizontal pass into floats (A, R, G, B per pixel), then vertical pass.
    std::vector<float> mid(static_cast<std::size_t>(width) * src.height() * 4);
    for (int y = 0; y < src.height(); ++y) {
        const Pixel* s = src.row(y);
        float* m = mid.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const Taps& t = across[x];
            float acc[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                Pixel p = s[t.first + static_cast<int>(k)];
                float w = t.weights[k];
                acc[0] += w * pixelA(p);
                acc[1] += w * pixelR(p);
                acc[2] += w * pixelG(p);
                acc[3] += w * pixelB(p);
            }
            std::copy(acc, acc + 4, m + x * 4);
        }
    }
    // toByte rounds to nearest and clamps to 0..255.
    auto toByte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
    std::vector<float> acc(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        // Whole rows at a time: the weighted sum of the source rows under this one.
        const Taps& t = down[y];
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
            const float* m = mid.data() + static_cast<std::size_t>(t.first + k) * width * 4;
            float w = t.weights[k];
            for (std::size_t i = 0; i < acc.size(); ++i)
                acc[i] += w * m[i];
        }
        Pixel* out = dst.row(y);
        for (int x = 0; x < width; ++x) {
            const float* a = acc.data() + x * 4;
            std::uint32_t alpha = toByte(a[0]);
            // Each colour is capped at alpha, because float rounding could push a channel above it
            // and leave an invalid premultiplied pixel.
            out[x] = makePixel(alpha, std::min(alpha, toByte(a[1])), std::min(alpha, toByte(a[2])),
                               std::min(alpha, toByte(a[3])));
        }
    }
    return dst;
}

} // namespace gfx
