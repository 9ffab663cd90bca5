// The kit's editor: controls in drawing order, host values handed over through
// atomic slots, a frame timer, input routed to the control under the mouse (or the
// one that holds it), the bitmap cache and the window of the system.
#include "iplug/igraphics.h"

#include "gfx/png.h"
#include "iplug/icontrol.h"
#include "os/lock.h"
#include "os/resources.h"
#include "os/ui.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace iplug {

namespace {

uint8_t Channel(int v)
{
    // Clamps to a byte: 300 becomes 255 and -5 becomes 0.
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

IMouseMod ModFrom(const gfx::MouseEvent& e)
{
    IMouseMod mod;
    // Both the held-buttons mask and the event's own button are tested, so the button that
    // triggered the event counts either way.
    mod.L = ((e.buttons | e.button) & gfx::kMouseLeft) != 0;
    mod.R = ((e.buttons | e.button) & gfx::kMouseRight) != 0;
    mod.S = (e.modifiers & gfx::kModShift) != 0;
    mod.C = (e.modifiers & gfx::kModControl) != 0;
    mod.A = (e.modifiers & gfx::kModAlt) != 0;
    return mod;
}

IBitmap MakeBitmap(std::shared_ptr<const gfx::Surface> image, int frames)
{
    IBitmap bitmap;
    // At least one frame, so frame arithmetic never uses zero frames.
    bitmap.N = frames > 0 ? frames : 1;
    // A null or empty image leaves W, H and image unset, so the bitmap reports Empty and
    // DrawBitmap skips it.
    if (image && !image->empty()) {
        bitmap.W = image->width();
        bitmap.H = image->height();
        bitmap.image = std::move(image);
    }
    return bitmap;
}

// Made while the module loads, with a lock of ours: in our Windows DLLs (static mingw
// run-time) a function-local static's guarded initialisation takes a thread-local
// storage slot at every load that is never given back, and a std::mutex leaves its
// lazily made implementation behind at every unload.
struct CacheStore {
    os::RecursiveLock lock;
    // Keyed by resource id; the images are shared pointers, so Clear does not free images that
    // bitmaps still hold.
    std::map<int, std::shared_ptr<const gfx::Surface>> images;
} cacheStore;

CacheStore& Cache()
{
    return cacheStore;
}

} // namespace

gfx::Color IColor::ToColor() const
{
    return gfx::Color(Channel(R), Channel(G), Channel(B), Channel(A));
}

// ---- bitmap cache ----

std::shared_ptr<const gfx::Surface> BitmapCache::LoadResource(int id)
{
    CacheStore& store = Cache();
    // The lock spans lookup, decode and insert, so concurrent first loads of one id decode it only
    // once.
    os::ScopedLock hold(store.lock);
    const auto it = store.images.find(id);
    if (it != store.images.end())
        return it->second;
    char name[16];
    // Sixteen bytes hold '#', any int with its sign, and the terminator.
    std::snprintf(name, sizeof name, "#%d", id);
    const os::ResourceData data = os::findResource("PNG", name);
    // Failures are not cached, so a later call tries the resource again.
    if (!data)
        return nullptr;
    auto image = std::make_shared<gfx::Surface>();
    // An image that decodes to nothing counts as a failure.
    if (!gfx::decodePng(data.data, data.size, *image) || image->empty())
        return nullptr;
    store.images.emplace(id, image);
    return image;
}

void BitmapCache::Clear()
{
    CacheStore& store = Cache();
    os::ScopedLock hold(store.lock);
    store.images.clear();
}

int BitmapCache::Size()
{
    CacheStore& store = Cache();
    os::ScopedLock hold(store.lock);
    return static_cast<int>(store.images.size());
}

// ---- the editor ----

// Counts the control handlers on the stack; idle actions wait until there are none.
class IGraphics::HandlerScope
{
public:
    // RunIdleActions does nothing while this depth is above zero.
    explicit HandlerScope(IGraphics& g) : g_(g) { ++g_.handlerDepth_; }
    ~HandlerScope() { --g_.handlerDepth_; }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    IGraphics& g_;
};

IGraphics::IGraphics(IPlugBase* plug, int width, int height, int fps)
    : plug_(plug), width_(width), height_(height), fps_(fps > 0 ? fps : 25),
      numParams_(plug != nullptr ? plug->NumParams() : 0)
{
    // One value slot and one changed flag per parameter, all starting at 0.0 and unchanged.
    hostValues_ = std::make_unique<std::atomic<double>[]>(static_cast<std::size_t>(numParams_));
    hostChanged_ = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(numParams_));
    for (int i = 0; i < numParams_; ++i) {
        hostValues_[static_cast<std::size_t>(i)].store(0.0);
        hostChanged_[static_cast<std::size_t>(i)].store(false);
    }
}

IGraphics::~IGraphics() = default;

void IGraphics::SetParameterFromPlug(int index, double normalized)
{
    if (index < 0 || index >= numParams_)
        return;
    // The value is stored before its flag, and the flag before anyHostChange; PullHostValues
    // clears them in the reverse order, so a write racing a pull is either seen or leaves its
    // flags set for the next frame.
    hostValues_[static_cast<std::size_t>(index)].store(normalized);
    hostChanged_[static_cast<std::size_t>(index)].store(true);
    anyHostChange_.store(true);
}

void IGraphics::DeleteControls()
{
    // Whoever holds the mouse or the text entry is about to go: neither may reach it.
    capture_ = nullptr;
    if (textEntryControl_ != nullptr) {
        textEntryControl_ = nullptr;
        // Bumping the serial makes the pending entry's callback see a mismatch and return without
        // touching the old control.
        ++textEntrySerial_;
        if (gfx::Window* w = GetWindow())
            w->cancelTextEntry();
    }
    controls_.clear();
}

void IGraphics::Resize(int width, int height)
{
    // Every control is deleted, so the caller must attach the controls again after a resize.
    DeleteControls();
    width_ = width;
    height_ = height;
    if (gfx::Window* w = GetWindow()) {
        w->resize(width, height);
        w->invalidateAll();
    }
}

int IGraphics::AttachControl(IControl* control)
{
    // The pointer is owned from here on; null returns -1.
    std::unique_ptr<IControl> owned(control);
    if (!owned)
        return -1;
    owned->SetGUI(this);
    const int p = owned->ParamIdx();
    // A new control starts at the parameter's last host value, which is 0.0 if none has arrived.
    if (p >= 0 && p < numParams_)
        owned->SetValueFromPlug(hostValues_[static_cast<std::size_t>(p)].load());
    owned->Redraw();
    controls_.push_back(std::move(owned));
    // The index is the drawing order: later controls paint on top and are hit first.
    return NControls() - 1;
}

IControl* IGraphics::GetControl(int index) const
{
    return index >= 0 && index < NControls() ? controls_[static_cast<std::size_t>(index)].get() : nullptr;
}

void IGraphics::SetAllControlsDirty()
{
    for (const auto& c : controls_)
        c->Redraw();
}

IBitmap IGraphics::LoadPngResource(int id, int frames)
{
    return MakeBitmap(BitmapCache::LoadResource(id), frames);
}

IBitmap IGraphics::LoadPngFile(const std::string& path, int frames)
{
    // An empty path gives an empty bitmap that keeps the frame count.
    if (path.empty())
        return MakeBitmap(nullptr, frames);
    auto image = std::make_shared<gfx::Surface>();
    if (!gfx::loadPngFile(path, *image) || image->empty())
        return MakeBitmap(nullptr, frames);
    return MakeBitmap(std::move(image), frames);
}

// ---- drawing ----

void IGraphics::DrawBitmap(const IBitmap& bitmap, const gfx::Rect& rect, int frame)
{
    // The canvas exists only during paint, so calls from anywhere else draw nothing.
    if (canvas_ == nullptr || bitmap.Empty())
        return;
    // When the height is smaller than the frame count, H / N is 0 and nothing is drawn.
    const int fh = bitmap.FrameHeight();
    if (fh <= 0)
        return;
    // With H = 300 and N = 5 the frame height is 60: frame 2 takes rows 120..180, and frame 9 is
    // clamped to 4, taking rows 240..300.
    frame = std::clamp(frame, 0, std::max(bitmap.N, 1) - 1);
    const gfx::Rect src(0, frame * fh, bitmap.W, frame * fh + fh);
    canvas_->save();
    // The clip, undone by restore, keeps an image larger than the rectangle from spilling over
    // neighbours.
    canvas_->clipTo(rect);
    canvas_->drawSurface(*bitmap.image, src, gfx::Point{rect.left, rect.top});
    canvas_->restore();
}

void IGraphics::DrawIText(const IText& text, std::string_view str, const gfx::Rect& rect)
{
    if (canvas_ == nullptr || str.empty())
        return;
    const gfx::Font font{text.font, static_cast<float>(text.size), text.style};
    // Near maps to left, Center to centre and Far to right; text is always centred vertically.
    const gfx::HAlign align = text.align == IText::Align::Center ? gfx::HAlign::Centre
                              : text.align == IText::Align::Far  ? gfx::HAlign::Right
                                                                 : gfx::HAlign::Left;
    canvas_->drawText(str, rect, font, text.color.ToColor(), align, gfx::VAlign::Middle);
}

void IGraphics::FillIRect(const IColor& color, const gfx::Rect& rect)
{
    if (canvas_ != nullptr)
        canvas_->fillRect(rect, color.ToColor());
}

// ---- the user ----

gfx::MenuChoice IGraphics::CreatePopupMenu(const gfx::Menu& menu, const gfx::Rect& rect)
{
    gfx::Window* w = GetWindow();
    if (w == nullptr)
        return {};
    // The menu opens at the rectangle's bottom-left corner.
    return w->popupMenu(menu, gfx::Point{rect.left, rect.bottom});
}

void IGraphics::CreateTextEntry(IControl* control, const IText& text, const gfx::Rect& rect,
                                const std::string& str)
{
    gfx::Window* w = GetWindow();
    if (w == nullptr || control == nullptr)
        return;
    // A new entry cancels the open one; the serial bump below makes the old callback a no-op.
    if (textEntryControl_ != nullptr)
        w->cancelTextEntry();
    textEntryControl_ = control;
    const uint64_t serial = ++textEntrySerial_;
    gfx::TextEntryRequest request;
    request.box = rect;
    request.text = str;
    request.font = gfx::Font{text.font, static_cast<float>(text.size), text.style};
    request.textColour = text.entryForeground.ToColor();
    request.backColour = text.entryBackground.ToColor();
    request.align = text.align == IText::Align::Center ? gfx::HAlign::Centre
                    : text.align == IText::Align::Far  ? gfx::HAlign::Right
                                                       : gfx::HAlign::Left;
    w->editText(request, [this, serial](bool accepted, const std::string& result) {
        // An entry that outlived its control (the controls were rebuilt) ends quietly.
        if (serial != textEntrySerial_ || textEntryControl_ == nullptr)
            return;
        // The entry is cleared before the control is called, so TextFromTextEntry may start a new
        // entry; a cancelled entry is cleared too.
        IControl* target = textEntryControl_;
        textEntryControl_ = nullptr;
        if (!accepted)
            return;
        // The scope holds back idle actions while the control's handler runs.
        HandlerScope scope(*this);
        target->TextFromTextEntry(result);
    });
}

int IGraphics::ShowMessageBox(std::string_view text, std::string_view caption, unsigned type)
{
    gfx::Window* w = GetWindow();
    // Without a window the box has no owner.
    return os::messageBox(w != nullptr ? w->nativeHandle() : nullptr, text, caption, type);
}

bool IGraphics::OpenURL(std::string_view url)
{
    return os::openUrl(url);
}

void IGraphics::RunWhenIdle(std::function<void()> action)
{
    // An empty function is ignored.
    if (action)
        idleActions_.push_back(std::move(action));
}

void IGraphics::RunIdleActions()
{
    // While a handler is on the stack, the queued actions wait for a later frame.
    if (handlerDepth_ > 0 || idleActions_.empty())
        return;
    std::vector<std::function<void()>> actions;
    // Taking the queue first means actions queued by running actions go to the next round, not
    // into the loop being run.
    actions.swap(idleActions_);
    for (auto& action : actions)
        action();
}

// ---- frames ----

void IGraphics::PullHostValues()
{
    // If no flag was raised since the last pull, nothing is scanned.
    if (!anyHostChange_.exchange(false))
        return;
    for (int p = 0; p < numParams_; ++p) {
        if (!hostChanged_[static_cast<std::size_t>(p)].exchange(false))
            continue;
        const double v = hostValues_[static_cast<std::size_t>(p)].load();
        // Every control bound to the parameter takes the value.
        for (const auto& c : controls_)
            if (c->ParamIdx() == p)
                c->SetValueFromPlug(v);
    }
}

void IGraphics::OnFrame()
{
    // Idle actions run first because they may rebuild the controls; host values then reach the new
    // controls before the dirty rectangles are invalidated.
    RunIdleActions();
    PullHostValues();
    gfx::Window* w = GetWindow();
    if (w == nullptr)
        return;
    for (const auto& c : controls_)
        if (c->TakeDirty())
            w->invalidate(c->GetRect());
    w->update();
}

const gfx::Surface* IGraphics::RenderNow()
{
    gfx::Window* w = GetWindow();
    if (w == nullptr)
        return nullptr;
    OnFrame();
    // OnFrame's idle actions may close the window, so the window is looked up again.
    w = GetWindow();
    if (w == nullptr)
        return nullptr;
    // The whole surface is invalidated so every control paints, not only the dirty ones.
    w->invalidateAll();
    w->update();
    return &w->surface();
}

bool IGraphics::Snapshot(int& width, int& height, int& stride, const uint32_t*& pixels)
{
    const gfx::Surface* frame = RenderNow();
    if (frame == nullptr || frame->empty())
        return false;
    width = frame->width();
    height = frame->height();
    stride = frame->stride();
    // The pixels belong to the window's own surface.
    pixels = frame->data();
    return true;
}

void IGraphics::paint(gfx::Canvas& canvas, gfx::Rect dirty)
{
    // canvas_ is set only for the length of the paint.
    canvas_ = &canvas;
    for (const auto& c : controls_) {
        const gfx::Rect& r = c->GetRect();
        // Controls paint in attach order, only those with a non-empty rectangle that meets the
        // dirty area.
        if (!r.empty() && !r.intersect(dirty).empty())
            c->Draw(*this);
    }
    canvas_ = nullptr;
}

void IGraphics::WindowOpened()
{
    SetAllControlsDirty();
    if (gfx::Window* w = GetWindow()) {
        // The timer period is 1000 / fps: 25 fps gives 40 ms.
        w->setTimer(1000 / fps_);
        w->invalidateAll();
    }
    RunIdleActions();
}

void IGraphics::WindowClosing()
{
    // Closing ends any drag: the holder gets OnCaptureLost, so a knob ends its host gesture.
    ReleaseCapture();
    if (textEntryControl_ != nullptr) {
        textEntryControl_ = nullptr;
        ++textEntrySerial_;
        if (gfx::Window* w = GetWindow())
            w->cancelTextEntry();
    }
    RunIdleActions();
}

// ---- input ----

IControl* IGraphics::ControlAt(int x, int y) const
{
    // Searched from the back, so the topmost control wins; empty rectangles are never hit.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if (!(*it)->GetRect().empty() && (*it)->IsHit(x, y))
            return it->get();
    return nullptr;
}

void IGraphics::ReleaseCapture()
{
    IControl* held = capture_;
    // Capture is cleared before the handler runs, so the handler sees no holder.
    capture_ = nullptr;
    if (held != nullptr) {
        HandlerScope scope(*this);
        held->OnCaptureLost();
    }
}

void IGraphics::onMouseDown(const gfx::MouseEvent& e)
{
    // A press while another control still holds the mouse: its release went missing.
    ReleaseCapture();
    // A click inside the editor brings the keyboard (and so the wheel) here from the
    // host's window, never from another program.
    if (gfx::Window* w = GetWindow())
        w->takeFocusFromAncestors();
    IControl* c = ControlAt(e.position.x, e.position.y);
    if (c == nullptr)
        return;
    // The pressed control holds the mouse until release, so drags reach it even outside its
    // rectangle.
    capture_ = c;
    lastMouse_ = e.position;
    HandlerScope scope(*this);
    c->OnMouseDown(e.position.x, e.position.y, ModFrom(e));
}

void IGraphics::onMouseUp(const gfx::MouseEvent& e)
{
    // The release goes to the holder, not to the control under the pointer; without a holder it is
    // dropped.
    IControl* c = capture_;
    capture_ = nullptr;
    if (c == nullptr)
        return;
    HandlerScope scope(*this);
    c->OnMouseUp(e.position.x, e.position.y, ModFrom(e));
}

void IGraphics::onMouseMove(const gfx::MouseEvent& e)
{
    // Moves count only while a holder exists and a button is down.
    if (capture_ == nullptr || e.buttons == 0)
        return;
    const int dX = e.position.x - lastMouse_.x;
    const int dY = e.position.y - lastMouse_.y;
    lastMouse_ = e.position;
    // An event with no movement causes no drag.
    if (dX == 0 && dY == 0)
        return;
    HandlerScope scope(*this);
    capture_->OnMouseDrag(e.position.x, e.position.y, dX, dY, ModFrom(e));
}

void IGraphics::onMouseWheel(const gfx::MouseEvent& e, float notches)
{
    // The wheel goes to the control under the pointer, whether or not another control holds the
    // mouse.
    IControl* c = ControlAt(e.position.x, e.position.y);
    if (c == nullptr)
        return;
    HandlerScope scope(*this);
    c->OnMouseWheel(e.position.x, e.position.y, ModFrom(e), notches);
}

// ---- the window of the system ----

IGraphicsWin::IGraphicsWin(IPlugBase* plug, int width, int height, int fps)
    : IGraphics(plug, width, height, fps)
{}

IGraphicsWin::~IGraphicsWin()
{
    // The controls are told the window is closing before it is destroyed.
    CloseWindow();
}

bool IGraphicsWin::OpenWindow(void* parentWindow)
{
    // Opening again closes the previous window first.
    CloseWindow();
    gfx::WindowOptions options;
    options.width = Width();
    options.height = Height();
    options.parent = parentWindow;
    // Without a host window there is nothing to be a child of: frames are rendered
    // in memory (a tool or a test reading the editor's picture).
    options.headless = parentWindow == nullptr;
    // The editor is the window's client for painting, input and the timer; a failed creation
    // returns false.
    window_ = gfx::createWindow(options, *this);
    if (!window_)
        return false;
    WindowOpened();
    return true;
}

void IGraphicsWin::CloseWindow()
{
    if (!window_)
        return;
    // WindowClosing runs before the reset, while GetWindow still returns the window, so a text
    // entry can still be cancelled on it.
    WindowClosing();
    window_.reset();
}

} // namespace iplug
