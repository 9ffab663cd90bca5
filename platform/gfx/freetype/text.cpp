// Text with FreeType: font files found under /usr/share/fonts by family name
// (the Windows families the editors name map to Debian's metric-compatible
// Liberation fonts, DejaVu last), glyphs placed at fractional pixel positions
// and blended onto the surface as anti-aliased coverage.
#include "gfx/backend.h"
#include "gfx/utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

namespace gfx::backend {

namespace {

// Where the font files are; a deeper or larger tree is not searched further.
constexpr const char* kFontRoots[] = {"/usr/share/fonts", "/usr/local/share/fonts"};
// Entries at this depth are still indexed, but directories at this depth are not entered.
constexpr int kMaxSearchDepth = 4;
// One count covers both roots together, so a large first tree can leave the second unsearched.
constexpr int kMaxFontFiles = 20000;

// Lower-cases a family name and drops spaces, dashes and underscores, so "Liberation Sans" and
// "liberation_sans" both become "liberationsans", the form the index stems are looked up with.
std::string normalise(std::string_view name)
{
    std::string out;
    for (char c : name)
        if (c != ' ' && c != '-' && c != '_')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Font files by lower-case file stem ("liberationsans-bold" -> path).
class FontIndex
{
public:
    // An iteration error ends the walk of that root without a report, and a root that does not
    // exist simply adds nothing.
    FontIndex()
    {
        int count = 0;
        for (const char* root : kFontRoots) {
            std::error_code ec;
            std::filesystem::recursive_directory_iterator it(
                root, std::filesystem::directory_options::skip_permission_denied, ec);
            for (; !ec && it != std::filesystem::recursive_directory_iterator() && count < kMaxFontFiles;
                 it.increment(ec)) {
                // disable_recursion_pending affects only the entry just reached, so a directory at
                // depth 4 is listed but its contents are not.
                if (it.depth() >= kMaxSearchDepth)
                    it.disable_recursion_pending();
                std::error_code fileError;
                // An entry whose type cannot be read is skipped rather than ending the walk.
                if (!it->is_regular_file(fileError))
                    continue;
                std::string ext = it->path().extension().string();
                std::transform(ext.begin(), ext.end(), ext.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                if (ext != ".ttf" && ext != ".otf")
                    continue;
                std::string stem = it->path().stem().string();
                std::transform(stem.begin(), stem.end(), stem.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                // emplace keeps the path already stored for a stem, so a later file with the same
                // stem in either root does not replace it.
                files_.emplace(stem, it->path().string());
                ++count;
            }
        }
    }

    const std::string* find(const std::string& stem) const
    {
        auto it = files_.find(stem);
        return it == files_.end() ? nullptr : &it->second;
    }
    // The map is ordered by stem, so the fallback is the file whose stem sorts first.
    const std::string* any() const { return files_.empty() ? nullptr : &files_.begin()->second; }

private:
    std::map<std::string, std::string> files_;
};

// The fake flags ask loadGlyph to slant or thicken outlines when only a regular face was found.
struct FontChoice {
    std::string path;
    bool fakeBold = false;
    bool fakeItalic = false;
};

// The file stem suffixes of each style, in the naming of Liberation and DejaVu.
const std::vector<std::string>& styleSuffixes(unsigned style)
{
    // The empty suffix stands for the bare family stem, tried after "-regular" and "regular".
    static const std::vector<std::string> regular = {"regular", "", "book", "roman"};
    static const std::vector<std::string> bold = {"bold"};
    static const std::vector<std::string> italic = {"italic", "oblique"};
    static const std::vector<std::string> boldItalic = {"bolditalic", "boldoblique"};
    bool b = style & kFontBold, i = style & kFontItalic;
    return b && i ? boldItalic : b ? bold : i ? italic : regular;
}

// For family "liberationsans" in bold this tries "liberationsans-bold", then "liberationsansbold";
// the first suffix that matches wins.
const std::string* findStyled(const FontIndex& index, const std::string& family, unsigned style)
{
    for (const std::string& suffix : styleSuffixes(style)) {
        // Stems come with and without the dash, normalised away.
        if (const std::string* p = index.find(family + (suffix.empty() ? "" : "-" + suffix)))
            return p;
        if (const std::string* p = index.find(family + suffix))
            return p;
    }
    return nullptr;
}

// A Monospace request gives [requested name, "liberationmono", "dejavusansmono", "liberationsans",
// "dejavusans"]; an empty name skips the first entry, and the sans families always come last.
std::vector<std::string> candidateFamilies(const std::string& requested)
{
    std::vector<std::string> out;
    if (!requested.empty())
        out.push_back(normalise(requested));
    switch (classifyFontFamily(requested)) {
    case FontClass::Monospace:
        out.insert(out.end(), {"liberationmono", "dejavusansmono"});
        break;
    case FontClass::Serif:
        out.insert(out.end(), {"liberationserif", "dejavuserif"});
        break;
    case FontClass::SansSerif:
        break;
    }
    out.insert(out.end(), {"liberationsans", "dejavusans"});
    return out;
}

bool chooseFont(const FontIndex& index, const Font& font, FontChoice& out)
{
    // Style bits other than bold and italic play no part in choosing a file.
    unsigned style = font.style & (kFontBold | kFontItalic);
    // Each family is tried with its exact style, then with its regular face made bold or slanted,
    // before the next family is tried. A requested family's faked bold therefore beats a fallback
    // family's real bold face.
    for (const std::string& family : candidateFamilies(font.family)) {
        if (const std::string* p = findStyled(index, family, style)) {
            out = FontChoice{*p, false, false};
            return true;
        }
        // The family exists without this style: draw its regular face slanted or thickened.
        if (style != kFontNormal)
            if (const std::string* p = findStyled(index, family, kFontNormal)) {
                out = FontChoice{*p, (style & kFontBold) != 0, (style & kFontItalic) != 0};
                return true;
            }
    }
    // As a last resort any indexed file is used, with synthesis from the requested style even if
    // that file is already bold or italic.
    if (const std::string* p = index.any()) {
        out = FontChoice{*p, (style & kFontBold) != 0, (style & kFontItalic) != 0};
        return true;
    }
    return false;
}

// The FreeType library and open faces. FreeType objects are not thread-safe,
// so every text call holds the lock.
class FontEngine
{
public:
    // If init fails, library_ stays null and face() returns null on every call, so text draws
    // nothing and measures zero.
    FontEngine()
    {
        if (FT_Init_FreeType(&library_) != 0)
            library_ = nullptr;
    }
    // Faces are released before the library that owns them.
    ~FontEngine()
    {
        for (auto& [path, face] : faces_)
            FT_Done_Face(face);
        if (library_)
            FT_Done_FreeType(library_);
    }

    // Callers lock this before face() and keep it while they use the face, because one cached face
    // is shared by every size.
    std::mutex mutex;

    // The face for a font at its size, or null when no font file can be opened.
    FT_Face face(const Font& font, FontChoice& choice)
    {
        // The index is built on the first call, while the caller already holds the lock.
        if (!library_ || !chooseFont(index(), font, choice))
            return nullptr;
        FT_Face f = nullptr;
        // Faces are cached by file path, not by size, so the size set below replaces whatever size
        // the previous call left on the face.
        auto it = faces_.find(choice.path);
        if (it != faces_.end()) {
            f = it->second;
        } else {
            if (FT_New_Face(library_, choice.path.c_str(), 0, &f) != 0)
                return nullptr;
            faces_.emplace(choice.path, f);
        }
        // At 72 dpi one point equals one pixel, so size 12 becomes 768 in 26.6 units; sizes
        // outside 1..1000 are clamped.
        float size = std::clamp(font.size, 1.0f, 1000.0f);
        // If setting the size fails, the call returns null, but the face stays in the cache.
        if (FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72) != 0)
            return nullptr;
        return f;
    }

private:
    const FontIndex& index()
    {
        if (!index_)
            index_ = std::make_unique<FontIndex>();
        return *index_;
    }

    FT_Library library_ = nullptr;
    std::unique_ptr<FontIndex> index_;
    std::map<std::string, FT_Face> faces_;
};

FontEngine& engine()
{
    // A function-local static is initialised once, even when several threads reach it first at the
    // same time.
    static FontEngine e;
    return e;
}

// Light hinting adjusts only vertical positions, and NO_BITMAP makes FreeType load outlines
// instead of embedded bitmaps, which the code below relies on.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

// Loads a glyph into the face's slot with the synthetic styles applied; returns
// its advance in 26.6 pixels (unhinted, so positions stay fractional).
bool loadGlyph(FT_Face face, FT_UInt glyph, const FontChoice& choice, FT_Pos& advance)
{
    if (FT_Load_Glyph(face, glyph, kLoadFlags) != 0)
        return false;
    // linearHoriAdvance is in 16.16 pixels; shifting by 10 gives 26.6, so 10.5 px (688128) becomes
    // 672.
    advance = face->glyph->linearHoriAdvance >> 10;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return true;
    if (choice.fakeItalic)
        FT_GlyphSlot_Oblique(face->glyph);
    if (choice.fakeBold) {
        // units_per_EM scaled by y_scale is the em size in 26.6 pixels; a 16 px em is 1024, and
        // dividing by 24 gives 42, about 0.66 px. The advance grows by the same amount.
        FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
        FT_Outline_Embolden(&face->glyph->outline, strength);
        advance += strength;
    }
    return true;
}

// Walks the glyphs of a line: fn(glyph index, pen position in 26.6) before each
// glyph is advanced over; returns the total advance in 26.6.
template <class Fn> FT_Pos layout(FT_Face face, const std::u32string& text, const FontChoice& choice, Fn&& fn)
{
    // drawText runs this twice, once to measure and once to draw, with the same kerning and
    // synthesis, so the measured width equals the drawn advance.
    FT_Pos pen = 0;
    FT_UInt previous = 0;
    bool kerning = FT_HAS_KERNING(face);
    for (char32_t cp : text) {
        if (cp < 0x20 || cp == 0x7f)
            continue; // one line: control characters have no glyphs
        FT_UInt glyph = FT_Get_Char_Index(face, cp);
        // Pairs are kerned only when both glyphs exist in the face; glyph 0, the missing glyph, is
        // still loaded and advanced over.
        if (kerning && previous && glyph) {
            FT_Vector k{0, 0};
            // Unfitted kerning keeps its fractional 26.6 value instead of being rounded to whole
            // pixels.
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNFITTED, &k) == 0)
                pen += k.x;
        }
        FT_Pos advance = 0;
        // A glyph that fails to load adds no advance and leaves previous unchanged, so the glyphs
        // on either side of it are kerned as a pair.
        if (!loadGlyph(face, glyph, choice, advance))
            continue;
        fn(face->glyph, pen);
        pen += advance;
        previous = glyph;
    }
    return pen;
}

// Unrounded line metrics at the face's current size (FreeType's size metrics
// are rounded to whole pixels).
FontMetrics metricsOf(FT_Face face)
{
    // The face's ascender, descender and height are in font units; scaling gives 26.6, and
    // dividing by 64 gives pixels. The descender is negative, so it is negated into a positive
    // depth.
    FT_Fixed scale = face->size->metrics.y_scale;
    return FontMetrics{static_cast<float>(FT_MulFix(face->ascender, scale) / 64.0),
                       static_cast<float>(-FT_MulFix(face->descender, scale) / 64.0),
                       static_cast<float>(FT_MulFix(face->height, scale) / 64.0)};
}

void blendGlyph(Surface& target, Rect clip, const FT_Bitmap& bitmap, int left, int top, Color colour)
{
    // Only 8-bit grey coverage is blended; any other bitmap format is skipped without drawing.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256)
        return;
    Pixel solid = premultiply(colour);
    // The glyph's rectangle is cut to the clip, and source offsets below are measured from the
    // unclipped left and top, so the parts outside are skipped.
    Rect area = Rect::fromSize(left, top, static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows))
                    .intersect(clip);
    for (int y = area.top; y < area.bottom; ++y) {
        const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(y - top) * bitmap.pitch;
        Pixel* row = target.row(y);
        for (int x = area.left; x < area.right; ++x) {
            unsigned cover = src[x - left];
            // Full coverage blends the colour as it is; partial coverage scales the premultiplied
            // colour first, and zero coverage leaves the pixel untouched.
            if (cover != 0)
                row[x] = blendOver(row[x], cover == 255 ? solid : scalePixel(solid, cover));
        }
    }
}

} // namespace

void drawText(Surface& target, Rect clip, std::string_view utf8, Rect box, const Font& font, Color colour,
              HAlign hAlign, VAlign vAlign)
{
    // Decoding happens before the lock is taken, so the lock covers only FreeType work.
    std::u32string text = decodeUtf8(utf8);
    std::lock_guard lock(engine().mutex);
    FontChoice choice;
    FT_Face face = engine().face(font, choice);
    if (!face)
        return;
    // The first pass only measures, because the width is needed for alignment before any glyph is
    // placed.
    FT_Pos width = layout(face, text, choice, [](FT_GlyphSlot, FT_Pos) {});
    double w = width / 64.0;
    // In a box with left 10 and width 100, centred text 40.5 px wide starts at 10 + 29.75 = 39.75.
    double x = hAlign == HAlign::Left    ? box.left
               : hAlign == HAlign::Right ? box.right - w
                                         : box.left + (box.width() - w) / 2;
    FontMetrics m = metricsOf(face);
    double ascent = m.ascent, descent = m.descent;
    // Middle centres ascent plus descent: a box with top 0 and height 20, ascent 12 and descent 4
    // puts the baseline at 0 + 2 + 12 = 14.
    double baseline = vAlign == VAlign::Top      ? box.top + ascent
                      : vAlign == VAlign::Bottom ? box.bottom - descent
                                                 : box.top + (box.height() - ascent - descent) / 2 + ascent;
    // The line's start and baseline snap to whole pixels; only the pen positions between glyphs
    // keep their fractions.
    long originX = std::lround(x) * 64;
    int baselineY = static_cast<int>(std::lround(baseline));
    layout(face, text, choice, [&](FT_GlyphSlot slot, FT_Pos pen) {
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
            return;
        FT_Pos at = originX + pen;
        // A position of 650 in 26.6 splits into whole 640, which is pixel 10, and fraction 10. The
        // outline is shifted by the fraction before rendering, so the bitmap carries the sub-pixel
        // offset.
        FT_Pos whole = at & ~FT_Pos(63);
        FT_Outline_Translate(&slot->outline, at - whole, 0);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return;
        // bitmap_top is the height of the bitmap's top row above the baseline, so the row on
        // screen is baseline minus it.
        blendGlyph(target, clip, slot->bitmap, static_cast<int>(whole >> 6) + slot->bitmap_left,
                   baselineY - slot->bitmap_top, colour);
    });
}

// The width in pixels with the same layout as drawText, or 0 when no font can be opened.
float measureText(std::string_view utf8, const Font& font)
{
    std::u32string text = decodeUtf8(utf8);
    std::lock_guard lock(engine().mutex);
    FontChoice choice;
    FT_Face face = engine().face(font, choice);
    if (!face)
        return 0;
    return static_cast<float>(layout(face, text, choice, [](FT_GlyphSlot, FT_Pos) {}) / 64.0);
}

FontMetrics fontMetrics(const Font& font)
{
    std::lock_guard lock(engine().mutex);
    FontChoice choice;
    FT_Face face = engine().face(font, choice);
    if (!face)
        return {};
    return metricsOf(face);
}

// The family name reported by the file actually chosen, which may be a fallback; it is empty when
// no face opens or the face has no name.
std::string resolveFontFamily(const Font& font)
{
    std::lock_guard lock(engine().mutex);
    FontChoice choice;
    FT_Face face = engine().face(font, choice);
    if (!face || !face->family_name)
        return {};
    return face->family_name;
}

} // namespace gfx::backend
