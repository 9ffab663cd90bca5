// Bitmaps from named PNG resources, font descriptions and the draw context.
#include "vstgui/cgraphics.h"

#include "gfx/png.h"
#include "os/resources.h"

namespace vstgui {

// A null name falls back to the same family as the header's default, so the font always has a
// name.
CFontDesc::CFontDesc(const char* name, float size, std::int32_t style)
    : name_(name ? name : "Arial"), size_(size), style_(style)
{}

gfx::Font CFontDesc::toGfx() const
{
    gfx::Font font;
    font.family = name_;
    font.size = size_;
    // Only the bold and italic bits carry over and any other style bits are dropped; kBoldFace |
    // kItalicFace becomes kFontBold | kFontItalic.
    font.style =
        ((style_ & kBoldFace) ? gfx::kFontBold : 0u) | ((style_ & kItalicFace) ? gfx::kFontItalic : 0u);
    return font;
}

// A null name is stored as an empty name, and the name is kept even when loading fails, so
// getResourceName reports what was asked for.
CBitmap::CBitmap(const char* resourceName) : resourceName_(resourceName ? resourceName : "")
{
    if (resourceName_.empty())
        return;
    os::ResourceData data = os::findResource("DATA", resourceName_);
    if (!data)
        return;
    // Decoding goes into a local surface, so image_ changes only when decoding succeeds.
    gfx::Surface decoded;
    if (gfx::decodePng(data.data, data.size, decoded))
        image_ = std::move(decoded);
}

CBitmap::CBitmap(int width, int height) : image_(width, height) {}

CBitmap::CBitmap(gfx::Surface image) : image_(std::move(image)) {}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset) const
{
    if (!context || image_.empty() || dest.isEmpty())
        return;
    // The source is dest's size taken at offset in the image: dest (10, 20, 74, 84) with offset
    // (0, 64) copies image pixels x 0..64, y 64..128 to (10, 20).
    gfx::Rect src = gfx::Rect::fromSize(offset.x, offset.y, dest.width(), dest.height());
    context->canvas().drawSurface(image_, src, gfx::Point{dest.left, dest.top});
}

void CDrawContext::setFont(const CFontDesc* font)
{
    // A null font resets to a default gfx::Font.
    font_ = font ? font->toGfx() : gfx::Font{};
}

void CDrawContext::fillRect(const CRect& r)
{
    // An alpha of 0 would show nothing, so kTransparentCColor turns filling off.
    if (fillColor_.alpha == 0)
        return;
    canvas_.fillRect(r.toGfx(), fillColor_.toGfx());
}

void CDrawContext::drawRect(const CRect& r)
{
    // A line width of zero or less also draws no outline.
    if (frameColor_.alpha == 0 || lineWidth_ <= 0)
        return;
    canvas_.frameRect(r.toGfx(), frameColor_.toGfx(), lineWidth_);
}

void CDrawContext::drawString(const char* text, const CRect& r, CHoriTxtAlign align)
{
    if (!text || !*text || fontColor_.alpha == 0)
        return;
    // Any value other than kLeftText and kRightText, including an out-of-range one, centres the
    // text.
    gfx::HAlign h = align == kLeftText    ? gfx::HAlign::Left
                    : align == kRightText ? gfx::HAlign::Right
                                          : gfx::HAlign::Centre;
    canvas_.drawText(text, r.toGfx(), font_, fontColor_.toGfx(), h, gfx::VAlign::Middle);
}

void CDrawContext::saveClip(const CRect& r)
{
    // The state is saved before clipping, so the matching restoreClip removes this clip; calls
    // must be paired.
    canvas_.save();
    canvas_.clipTo(r.toGfx());
}

void CDrawContext::restoreClip()
{
    canvas_.restore();
}

} // namespace vstgui
