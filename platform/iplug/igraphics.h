// The graphics half of the synthesizer's kit: an editor of fixed size that owns its
// controls, draws them into a surface and feeds them the window's input. Host values
// arrive from any thread as stored numbers; the window shows them at its next frame.
#pragma once

#include "gfx/canvas.h"
#include "gfx/window.h"
#include "iplug/iplug_base.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug {

class IControl;

// A colour as the kit writes it: alpha first.
struct IColor {
    int A = 255, R = 0, G = 0, B = 0;

    constexpr IColor() = default;
    constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
    gfx::Color ToColor() const;
};

// A text style: font, size in pixels, colour, the colours of the in-place entry,
// style bits (gfx::FontStyle) and alignment in the box.
struct IText {
    enum class Align { Near, Center, Far };

    std::string font = "Arial";
    int size = 14;
    IColor color{255, 0, 0, 0};
    IColor entryBackground{255, 255, 255, 255};
    IColor entryForeground{255, 0, 0, 0};
    unsigned style = gfx::kFontNormal;
    Align align = Align::Near;
};

// A bitmap as the controls use it: the image (shared with the cache or with every
// control showing it), its width, its full height and the number of frames stacked
// vertically in it. An empty image draws nothing.
struct IBitmap {
    std::shared_ptr<const gfx::Surface> image;
    int W = 0;
    int H = 0;
    int N = 1;

    bool Empty() const { return !image || image->empty(); }
    // Height of one frame; 0 for an empty bitmap.
    int FrameHeight() const { return N > 0 ? H / N : H; }
};

// Mouse buttons and keys held with a mouse event.
struct IMouseMod {
    bool L = false, R = false, S = false, C = false, A = false;
};

// The process-wide cache of bitmaps built from resources, by resource id.
class BitmapCache
{
public:
    // The cached image of the id, else the PNG resource "#id" decoded and kept; null
    // when the resource is missing or does not decode.
    static std::shared_ptr<const gfx::Surface> LoadResource(int id);
    // Drops every image (bitmaps in use keep theirs).
    static void Clear();
    static int Size();
};

class IGraphics : public IEditor, public gfx::WindowClient
{
public:
    IGraphics(IPlugBase* plug, int width, int height, int fps);
    ~IGraphics() override;
    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;

    IPlugBase* GetPlug() const { return plug_; }
    int FPS() const { return fps_; }

    // ---- IEditor ----
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Any thread: the value is stored, the controls take it at the next frame.
    void SetParameterFromPlug(int index, double normalized) override;
    // A whole frame painted now (RenderNow); false without a window.
    bool Snapshot(int& width, int& height, int& stride, const uint32_t*& pixels) override;
    // Only where the graphics layer has native windows.
    bool ShowsInHostWindow() const override { return gfx::hasNativeWindows(); }

    // ---- controls ----
    // Sets the size and deletes every control (and ends a text entry in progress).
    void Resize(int width, int height);
    // Appends a control, which the editor owns from now on; returns its index.
    int AttachControl(IControl* control);
    int NControls() const { return static_cast<int>(controls_.size()); }
    IControl* GetControl(int index) const;
    void SetAllControlsDirty();

    // ---- bitmaps ----
    IBitmap LoadPngResource(int id, int frames);
    // A PNG file by UTF-8 path (wide first on Windows, then narrow); empty when it
    // cannot be read or decodes to nothing.
    IBitmap LoadPngFile(const std::string& path, int frames);

    // ---- drawing, valid inside a control's Draw ----
    // Frame (0-based, clamped) of a bitmap at the rectangle's top-left corner, clipped
    // to the rectangle.
    void DrawBitmap(const IBitmap& bitmap, const gfx::Rect& rect, int frame);
    void DrawIText(const IText& text, std::string_view str, const gfx::Rect& rect);
    void FillIRect(const IColor& color, const gfx::Rect& rect);

    // ---- the user ----
    // Blocks until the user chooses; an empty choice when dismissed or without a window.
    gfx::MenuChoice CreatePopupMenu(const gfx::Menu& menu, const gfx::Rect& rect);
    // Text entry over rect; the control's TextFromTextEntry gets the accepted text,
    // unless the control is gone by then.
    void CreateTextEntry(IControl* control, const IText& text, const gfx::Rect& rect, const std::string& str);
    // os::messageBox owned by the editor's window; the answer (kIdYes, ...).
    int ShowMessageBox(std::string_view text, std::string_view caption, unsigned type);
    bool OpenURL(std::string_view url);

    // Runs the action at the next frame at which no control's handler is running, so
    // an action may replace the very control that asked for it.
    void RunWhenIdle(std::function<void()> action);

    // ---- frames ----
    // One tick of the redraw timer: idle actions, host values into the controls, the
    // dirty controls repainted.
    void OnFrame();
    // A whole frame painted now; the window's surface, or null without a window.
    const gfx::Surface* RenderNow();
    virtual gfx::Window* GetWindow() const = 0;
    bool WindowIsOpen() const { return GetWindow() != nullptr; }

    // ---- gfx::WindowClient ----
    void paint(gfx::Canvas& canvas, gfx::Rect dirty) override;
    void onMouseDown(const gfx::MouseEvent& e) override;
    void onMouseUp(const gfx::MouseEvent& e) override;
    void onMouseMove(const gfx::MouseEvent& e) override;
    void onMouseWheel(const gfx::MouseEvent& e, float notches) override;
    void onTimer() override { OnFrame(); }

protected:
    // For the window's owner: what opening and closing mean to the controls.
    void WindowOpened();
    void WindowClosing();

private:
    class HandlerScope;
    IControl* ControlAt(int x, int y) const;
    void ReleaseCapture();
    void RunIdleActions();
    void PullHostValues();
    void DeleteControls();

    IPlugBase* plug_;
    int width_;
    int height_;
    int fps_;
    std::vector<std::unique_ptr<IControl>> controls_;

    // Host values, one slot per parameter, written by any thread.
    std::unique_ptr<std::atomic<double>[]> hostValues_;
    std::unique_ptr<std::atomic<bool>[]> hostChanged_;
    int numParams_;
    std::atomic<bool> anyHostChange_{false};

    IControl* capture_ = nullptr;
    gfx::Point lastMouse_{};
    int handlerDepth_ = 0;
    std::vector<std::function<void()>> idleActions_;
    IControl* textEntryControl_ = nullptr;
    uint64_t textEntrySerial_ = 0;
    gfx::Canvas* canvas_ = nullptr;
};

// The editor in a window of the system: a child of the host's window, or, when the
// host gives none, a window in memory that renders frames for tests and tools.
class IGraphicsWin final : public IGraphics
{
public:
    IGraphicsWin(IPlugBase* plug, int width, int height, int fps);
    ~IGraphicsWin() override;

    bool OpenWindow(void* parentWindow) override;
    void CloseWindow() override;
    // The native child window while open; null when closed or drawing in memory.
    void* NativeWindow() const override { return window_ ? window_->nativeHandle() : nullptr; }
    gfx::Window* GetWindow() const override { return window_.get(); }

private:
    std::unique_ptr<gfx::Window> window_;
};

} // namespace iplug
