// GDI+ work of the Windows back end: start-up, scaling of bitmaps with high-quality
// interpolation, and text (font families by name with fallback, anti-aliased
// glyphs drawn straight into the premultiplied surface).
#include "gfx/backend.h"
#include "gfx/scale.h"
#include "gfx/win32/win32.h"

// WIN32_LEAN_AND_MEAN leaves out the COM types GDI+ needs.
#include <objidl.h>

#include <gdiplus.h>

#include <cmath>
#include <memory>
#include <span>

namespace gfx::win32 {

std::wstring widen(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                nullptr);
    if (n <= 0)
        return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

namespace {

bool gdiplusStarted = false;

BOOL CALLBACK startGdiplus(PINIT_ONCE, PVOID, PVOID*)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    gdiplusStarted = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    return TRUE;
}

// GDI+'s C++ layer keeps what StringFormat::GenericTypographic() and FontFamily's
// generic families return in variables of the module, each made once and never freed:
// every load that drew text kept 8 bytes (16 on x64) after its unload. The wrappers go
// with the module; the system's generic objects they point at belong to GDI+ and stay.
struct ReleaseCachedGenerics {
    ~ReleaseCachedGenerics()
    {
        for (void** cached :
             {&Gdiplus::_GdipStringFormatCachedGenericDefault,
              &Gdiplus::_GdipStringFormatCachedGenericTypographic,
              &Gdiplus::_GdipFontFamilyCachedGenericMonospace,
              &Gdiplus::_GdipFontFamilyCachedGenericSansSerif, &Gdiplus::_GdipFontFamilyCachedGenericSerif}) {
            // What GdiplusBase's operator delete does, without the destructor's
            // deletion of the generic object.
            if (*cached)
                Gdiplus::DllExports::GdipFree(*cached);
            *cached = nullptr;
        }
    }
} releaseCachedGenerics;

} // namespace

bool gdiplusReady()
{
    // GDI+ stays started until the process ends: shutting it down from a DLL's
    // unload is not allowed, and a second start-up costs nothing. The system's
    // one-time initialisation, not std::call_once: under the static mingw run-time
    // of our DLLs that takes a thread-local storage slot at every load, for good.
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    InitOnceExecuteOnce(&once, startGdiplus, nullptr, nullptr);
    return gdiplusStarted;
}

HINSTANCE moduleInstance()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&moduleInstance), &module);
    return module;
}

} // namespace gfx::win32

namespace gfx::backend {

using namespace gfx::win32;

namespace {

// A GDI+ bitmap over a surface's own pixels: drawing on it changes the surface.
std::unique_ptr<Gdiplus::Bitmap> wrap(const Surface& s)
{
    return std::make_unique<Gdiplus::Bitmap>(s.width(), s.height(), s.stride() * 4, PixelFormat32bppPARGB,
                                             reinterpret_cast<BYTE*>(const_cast<Pixel*>(s.data())));
}

} // namespace

void scale(const Surface& src, Surface& dst)
{
    if (gdiplusReady()) {
        auto in = wrap(src);
        auto out = wrap(dst);
        Gdiplus::Graphics g(out.get());
        g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
        // Mirrored edges keep the filter from pulling transparency in at the border.
        Gdiplus::ImageAttributes attributes;
        attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        Gdiplus::Status status = g.DrawImage(in.get(), Gdiplus::Rect(0, 0, dst.width(), dst.height()), 0, 0,
                                             src.width(), src.height(), Gdiplus::UnitPixel, &attributes);
        if (status == Gdiplus::Ok && g.GetLastStatus() == Gdiplus::Ok)
            return;
    }
    dst = scaleSurfaceSmooth(src, dst.width(), dst.height());
}

namespace {

// A GDI+ font for a Font: the family by name, else a family of the same class,
// else GDI+'s generic family. Styles the family lacks fall back to regular.
struct GdiFont {
    std::unique_ptr<Gdiplus::FontFamily> family;
    std::unique_ptr<Gdiplus::Font> font;
    int style = Gdiplus::FontStyleRegular;
};

std::unique_ptr<Gdiplus::FontFamily> findFamily(const std::string& name)
{
    if (name.empty())
        return nullptr;
    std::wstring wide = widen(name);
    auto family = std::make_unique<Gdiplus::FontFamily>(wide.c_str());
    if (family->GetLastStatus() != Gdiplus::Ok || !family->IsAvailable())
        return nullptr;
    return family;
}

// Stand-ins by class: the Windows core fonts, then their metric-compatible
// equivalents (present where wine runs on a Linux system), then DejaVu. Constant
// tables: no initialisation at run time.
constexpr const char* kSansSubstitutes[] = {"Arial", "Liberation Sans", "Tahoma", "Microsoft Sans Serif",
                                            "DejaVu Sans"};
constexpr const char* kSerifSubstitutes[] = {"Times New Roman", "Liberation Serif", "DejaVu Serif",
                                             "Arial",           "Liberation Sans",  "DejaVu Sans"};
constexpr const char* kMonoSubstitutes[] = {"Courier New", "Liberation Mono", "DejaVu Sans Mono",
                                            "Arial",       "Liberation Sans", "DejaVu Sans"};

std::span<const char* const> substitutes(FontClass cls)
{
    if (cls == FontClass::Monospace)
        return kMonoSubstitutes;
    return cls == FontClass::Serif ? std::span<const char* const>(kSerifSubstitutes) : kSansSubstitutes;
}

bool makeFont(const Font& font, GdiFont& out)
{
    if (!gdiplusReady())
        return false;
    FontClass cls = classifyFontFamily(font.family);
    out.family = findFamily(font.family);
    for (const char* name : substitutes(cls)) {
        if (out.family)
            break;
        out.family = findFamily(name);
    }
    if (!out.family) {
        const Gdiplus::FontFamily* generic =
            cls == FontClass::Monospace ? Gdiplus::FontFamily::GenericMonospace()
            : cls == FontClass::Serif   ? Gdiplus::FontFamily::GenericSerif()
                                        : Gdiplus::FontFamily::GenericSansSerif();
        if (!generic || generic->GetLastStatus() != Gdiplus::Ok)
            return false;
        out.family.reset(generic->Clone());
        if (!out.family || out.family->GetLastStatus() != Gdiplus::Ok)
            return false;
    }
    int style = ((font.style & kFontBold) ? Gdiplus::FontStyleBold : 0) |
                ((font.style & kFontItalic) ? Gdiplus::FontStyleItalic : 0);
    if (!out.family->IsStyleAvailable(style))
        style = Gdiplus::FontStyleRegular;
    out.style = style;
    float size = std::min(std::max(font.size, 1.0f), 1000.0f);
    out.font = std::make_unique<Gdiplus::Font>(out.family.get(), size, style, Gdiplus::UnitPixel);
    return out.font->GetLastStatus() == Gdiplus::Ok;
}

// Typographic layout (no padding around the text), one line, nothing trimmed,
// so measuring and drawing agree.
void prepareFormat(Gdiplus::StringFormat& format, HAlign h, VAlign v)
{
    format.SetFormatFlags(format.GetFormatFlags() | Gdiplus::StringFormatFlagsNoWrap |
                          Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    format.SetTrimming(Gdiplus::StringTrimmingNone);
    format.SetAlignment(h == HAlign::Left    ? Gdiplus::StringAlignmentNear
                        : h == HAlign::Right ? Gdiplus::StringAlignmentFar
                                             : Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(v == VAlign::Top      ? Gdiplus::StringAlignmentNear
                            : v == VAlign::Bottom ? Gdiplus::StringAlignmentFar
                                                  : Gdiplus::StringAlignmentCenter);
}

// Grey-scale anti-aliasing: ClearType's coloured fringes do not survive being
// drawn into a surface that is later composited.
constexpr Gdiplus::TextRenderingHint kTextHint = Gdiplus::TextRenderingHintAntiAliasGridFit;

SRWLOCK textLock = SRWLOCK_INIT;

} // namespace

void drawText(Surface& target, Rect clip, std::string_view utf8, Rect box, const Font& font, Color colour,
              HAlign hAlign, VAlign vAlign)
{
    ExclusiveHold hold(textLock);
    GdiFont f;
    if (!makeFont(font, f))
        return;
    std::wstring text = widen(utf8);
    auto bitmap = wrap(target);
    Gdiplus::Graphics g(bitmap.get());
    g.SetClip(Gdiplus::Rect(clip.left, clip.top, clip.width(), clip.height()));
    g.SetTextRenderingHint(kTextHint);
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    prepareFormat(format, hAlign, vAlign);
    Gdiplus::SolidBrush brush(Gdiplus::Color(colour.a, colour.r, colour.g, colour.b));
    Gdiplus::RectF layout(static_cast<Gdiplus::REAL>(box.left), static_cast<Gdiplus::REAL>(box.top),
                          static_cast<Gdiplus::REAL>(box.width()), static_cast<Gdiplus::REAL>(box.height()));
    // GDI+ leaves out a line that does not fit its layout rectangle whole, and
    // texts are often drawn in boxes lower or narrower than they are. So the
    // rectangle grows around the alignment point to hold the line, and the clip
    // set above keeps the ink inside the box.
    Gdiplus::RectF extent;
    if (g.MeasureString(text.c_str(), static_cast<INT>(text.size()), f.font.get(), Gdiplus::PointF(0, 0),
                        &format, &extent) == Gdiplus::Ok) {
        auto grow = [](Gdiplus::REAL& start, Gdiplus::REAL& length, Gdiplus::REAL needed, int anchor) {
            Gdiplus::REAL extra = needed + 2 - length;
            if (extra <= 0)
                return;
            start -= anchor == 0 ? 0 : anchor == 2 ? extra : extra / 2;
            length += extra;
        };
        grow(layout.X, layout.Width, extent.Width,
             hAlign == HAlign::Left    ? 0
             : hAlign == HAlign::Right ? 2
                                       : 1);
        grow(layout.Y, layout.Height, std::max(extent.Height, f.font->GetHeight(&g)),
             vAlign == VAlign::Top      ? 0
             : vAlign == VAlign::Bottom ? 2
                                        : 1);
    }
    g.DrawString(text.c_str(), static_cast<INT>(text.size()), f.font.get(), layout, &format, &brush);
}

float measureText(std::string_view utf8, const Font& font)
{
    ExclusiveHold hold(textLock);
    GdiFont f;
    if (!makeFont(font, f))
        return 0;
    std::wstring text = widen(utf8);
    Gdiplus::Bitmap scratch(1, 1, PixelFormat32bppPARGB);
    Gdiplus::Graphics g(&scratch);
    g.SetTextRenderingHint(kTextHint);
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    prepareFormat(format, HAlign::Left, VAlign::Top);
    Gdiplus::RectF bounds;
    if (g.MeasureString(text.c_str(), static_cast<INT>(text.size()), f.font.get(), Gdiplus::PointF(0, 0),
                        &format, &bounds) != Gdiplus::Ok)
        return 0;
    return bounds.Width;
}

FontMetrics fontMetrics(const Font& font)
{
    ExclusiveHold hold(textLock);
    GdiFont f;
    if (!makeFont(font, f))
        return {};
    float em = f.family->GetEmHeight(f.style);
    if (em <= 0)
        return {};
    float size = f.font->GetSize();
    return FontMetrics{size * f.family->GetCellAscent(f.style) / em,
                       size * f.family->GetCellDescent(f.style) / em,
                       size * f.family->GetLineSpacing(f.style) / em};
}

std::string resolveFontFamily(const Font& font)
{
    ExclusiveHold hold(textLock);
    GdiFont f;
    if (!makeFont(font, f))
        return {};
    WCHAR name[LF_FACESIZE] = {};
    if (f.family->GetFamilyName(name) != Gdiplus::Ok)
        return {};
    return narrow(name);
}

} // namespace gfx::backend
