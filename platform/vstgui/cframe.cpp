// The frame: view list, drawing of what changed into the frame's surface, the
// window that shows it, and input routing (the view under the pointer, the view
// that took a mouse press until the last button is up).
#include "vstgui/cframe.h"

#include "vstgui/aeffguieditor.h"

#include <algorithm>
#include <string_view>

namespace vstgui {

namespace {

// Only onMouseUp uses this mask: the pressed view keeps the mouse until a release event reports
// none of these buttons still down.
constexpr std::int32_t kAnyButton = kLButton | kMButton | kRButton;

} // namespace

// ---- translation of window input ----

CButtonState buttonStateFrom(unsigned gfxModifiers)
{
    // Carries only the keyboard modifiers; no mouse button or double-click bit is ever set here.
    std::int32_t s = 0;
    if (gfxModifiers & gfx::kModShift)
        s |= kShift;
    if (gfxModifiers & gfx::kModControl)
        s |= kControl;
    if (gfxModifiers & gfx::kModAlt)
        s |= kAlt;
    return CButtonState(s);
}

// Starts from the modifier bits and adds the pressed buttons and the double-click flag, so a
// Shift-drag with the left button gives kShift | kLButton.
CButtonState buttonStateFrom(const gfx::MouseEvent& e)
{
    std::int32_t s = buttonStateFrom(e.modifiers).state;
    if (e.buttons & gfx::kMouseLeft)
        s |= kLButton;
    if (e.buttons & gfx::kMouseMiddle)
        s |= kMButton;
    if (e.buttons & gfx::kMouseRight)
        s |= kRButton;
    if (e.doubleClick)
        s |= kDoubleClick;
    return CButtonState(s);
}

// Printable keys carry only the character with virt 0, named keys carry only a virtual code, and
// Space carries both; any key not listed leaves both zero.
VstKeyCode keyCodeFrom(const gfx::KeyEvent& e)
{
    VstKeyCode k{0, 0, 0};
    switch (e.key) {
    case gfx::Key::Character:
        k.character = static_cast<VstInt32>(e.character);
        break;
    case gfx::Key::Back:
        k.virt = VKEY_BACK;
        break;
    case gfx::Key::Tab:
        k.virt = VKEY_TAB;
        break;
    case gfx::Key::Return:
        k.virt = VKEY_RETURN;
        break;
    case gfx::Key::Escape:
        k.virt = VKEY_ESCAPE;
        break;
    case gfx::Key::Space:
        k.virt = VKEY_SPACE;
        k.character = ' ';
        break;
    case gfx::Key::Delete:
        k.virt = VKEY_DELETE;
        break;
    case gfx::Key::Insert:
        k.virt = VKEY_INSERT;
        break;
    case gfx::Key::Home:
        k.virt = VKEY_HOME;
        break;
    case gfx::Key::End:
        k.virt = VKEY_END;
        break;
    case gfx::Key::PageUp:
        k.virt = VKEY_PAGEUP;
        break;
    case gfx::Key::PageDown:
        k.virt = VKEY_PAGEDOWN;
        break;
    case gfx::Key::Left:
        k.virt = VKEY_LEFT;
        break;
    case gfx::Key::Up:
        k.virt = VKEY_UP;
        break;
    case gfx::Key::Right:
        k.virt = VKEY_RIGHT;
        break;
    case gfx::Key::Down:
        k.virt = VKEY_DOWN;
        break;
    default:
        // Counts on F1..F12 being consecutive in both enums: F3 gives VKEY_F1 + 2.
        if (e.key >= gfx::Key::F1 && e.key <= gfx::Key::F12)
            k.virt = static_cast<unsigned char>(VKEY_F1 +
                                                (static_cast<int>(e.key) - static_cast<int>(gfx::Key::F1)));
        break;
    }
    if (e.modifiers & gfx::kModShift)
        k.modifier |= MODIFIER_SHIFT;
    if (e.modifiers & gfx::kModAlt)
        k.modifier |= MODIFIER_ALTERNATE;
    // On Windows the Control key travels as the "command" modifier.
    if (e.modifiers & gfx::kModControl)
        k.modifier |= MODIFIER_COMMAND;
    return k;
}

// ---- the window bridge ----

void CFrame::WindowBridge::paint(gfx::Canvas& canvas, gfx::Rect dirty)
{
    // A window that asks before the first idle gets a complete picture.
    if (frame_.fullRedraw_)
        frame_.render();
    canvas.copySurface(frame_.surface_, dirty, gfx::Point{dirty.left, dirty.top});
}

// The window's coordinates are passed on unchanged, since the frame's own rectangle starts at 0,0.
void CFrame::WindowBridge::onMouseDown(const gfx::MouseEvent& e)
{
    CPoint where(e.position.x, e.position.y);
    frame_.onMouseDown(where, buttonStateFrom(e));
}

void CFrame::WindowBridge::onMouseUp(const gfx::MouseEvent& e)
{
    CPoint where(e.position.x, e.position.y);
    frame_.onMouseUp(where, buttonStateFrom(e));
}

void CFrame::WindowBridge::onMouseMove(const gfx::MouseEvent& e)
{
    CPoint where(e.position.x, e.position.y);
    frame_.onMouseMoved(where, buttonStateFrom(e));
}

void CFrame::WindowBridge::onMouseWheel(const gfx::MouseEvent& e, float notches)
{
    frame_.onWheel(CPoint(e.position.x, e.position.y), notches, buttonStateFrom(e));
}

// A leave event has no position, so the last pointer position the frame recorded is used.
void CFrame::WindowBridge::onMouseLeave()
{
    CPoint where = frame_.mouse_;
    frame_.onMouseExited(where, CButtonState());
}

// Only a result of 1 counts as handled; 0 and the -1 returned when no view is found both let the
// window pass the key on.
bool CFrame::WindowBridge::onKeyDown(const gfx::KeyEvent& e)
{
    VstKeyCode key = keyCodeFrom(e);
    return frame_.onKeyDown(key) == 1;
}

bool CFrame::WindowBridge::onKeyUp(const gfx::KeyEvent& e)
{
    VstKeyCode key = keyCodeFrom(e);
    return frame_.onKeyUp(key) == 1;
}

void CFrame::WindowBridge::onHitTest()
{
    frame_.onPointerOver();
}

// ---- the frame ----

CFrame::CFrame(const CRect& size, void* parentWindow, AEffGUIEditor* editor)
    : CView(CRect(0, 0, size.width(), size.height())), editor_(editor), surface_(size.width(), size.height())
{
    // Without a parent window, or when creating one fails, a headless window of the same size is
    // used, so window_ is set whenever the constructor returns.
    if (parentWindow) {
        gfx::WindowOptions options;
        options.width = size.width();
        options.height = size.height();
        options.parent = parentWindow;
        window_ = gfx::createWindow(options, bridge_);
    }
    if (!window_)
        window_ = std::make_unique<gfx::HeadlessWindow>(size.width(), size.height(), bridge_);
}

// The flag is cleared first so that input handlers lower on the stack, holding their own copy of
// alive_, stop before touching a destroyed frame. The window goes before the views so that no
// window callback reaches the frame while the views are being forgotten.
CFrame::~CFrame()
{
    *alive_ = false;
    window_.reset();
    removeAll(true);
}

// Rejects null, the frame itself and a view already present. The new view goes last, so it draws
// on top and is hit first, and it is marked dirty so the next render paints it.
bool CFrame::addView(CView* view)
{
    if (!view || view == this || isChild(view))
        return false;
    views_.push_back(view);
    view->attached(this);
    view->setDirty(true);
    return true;
}

// Every input pointer to the view is dropped before removed() and forget(), and its area is queued
// so the next render paints over it.
bool CFrame::removeView(CView* view, bool withForget)
{
    auto it = std::find(views_.begin(), views_.end(), view);
    if (it == views_.end())
        return false;
    views_.erase(it);
    forgetInputTarget(view);
    invalidRect(view->getViewSize());
    view->removed();
    if (withForget)
        view->forget();
    return true;
}

// The list is emptied before any callback runs, so a view removed here sees the frame with no
// views; the input pointers are cleared and the whole frame is repainted.
bool CFrame::removeAll(bool withForget)
{
    std::vector<CView*> views;
    views.swap(views_);
    mouseDownView_ = mouseOverView_ = lastClickedView_ = nullptr;
    for (CView* view : views) {
        view->removed();
        if (withForget)
            view->forget();
    }
    fullRedraw_ = true;
    return true;
}

bool CFrame::isChild(const CView* view) const
{
    return std::find(views_.begin(), views_.end(), view) != views_.end();
}

CView* CFrame::getView(std::int32_t index) const
{
    if (index < 0 || index >= getNbViews())
        return nullptr;
    return views_[static_cast<std::size_t>(index)];
}

// Searches from the last added view, which is on top; hidden and mouse-disabled views are skipped,
// so a click falls through to the view below.
CView* CFrame::getViewAt(const CPoint& where) const
{
    for (auto it = views_.rbegin(); it != views_.rend(); ++it) {
        CView* v = *it;
        if (v->isVisible() && v->getMouseEnabled() && v->hitTest(where))
            return v;
    }
    return nullptr;
}

void CFrame::setBackground(CBitmap* background)
{
    CView::setBackground(background);
    fullRedraw_ = true;
}

// Clearing does nothing: only render() resets the frame's full-redraw flag.
void CFrame::setDirty(bool dirty)
{
    if (dirty)
        fullRedraw_ = true;
}

void CFrame::invalidRect(const CRect& r)
{
    // Clipped to the frame and merged into a single bounding box, so (0,0,10,10) and
    // (90,90,100,100) become (0,0,100,100).
    pendingArea_ = pendingArea_.united(r.intersection(size_));
}

void CFrame::draw(CDrawContext* context)
{
    if (background_)
        background_->draw(context, size_);
    for (CView* v : views_) {
        if (!v->isVisible())
            continue;
        context->saveClip(v->getViewSize());
        v->draw(context);
        context->restoreClip();
    }
}

// The region is cleared to black before the background, so views that leave pixels unpainted show
// no stale image. Every view that touches the region redraws, dirty or not, because the background
// has just covered it.
void CFrame::paintRegion(const CRect& region, const std::vector<CView*>& views)
{
    gfx::Canvas canvas(surface_);
    canvas.clipTo(region.toGfx());
    canvas.setRect(region.toGfx(), gfx::Color(0, 0, 0));
    CDrawContext context(canvas);
    if (background_)
        background_->draw(&context, size_);
    for (CView* v : views) {
        if (!v->getViewSize().rectOverlap(region))
            continue;
        context.saveClip(v->getViewSize());
        v->draw(&context);
        context.restoreClip();
    }
}

// Returns the union of the repainted regions, or an empty rectangle when nothing was painted.
CRect CFrame::render()
{
    if (surface_.empty())
        return {};
    std::vector<CView*> visible;
    visible.reserve(views_.size());
    // Hidden views lose their dirty flag here, so they never add a region or keep the frame busy.
    for (CView* v : views_) {
        if (v->isVisible())
            visible.push_back(v);
        else
            v->setDirty(false);
    }

    std::vector<CRect> regions;
    // A full redraw is one region covering the frame; pending areas and per-view dirt are covered
    // by it.
    if (fullRedraw_) {
        regions.push_back(size_);
    } else {
        if (!pendingArea_.isEmpty())
            regions.push_back(pendingArea_);
        for (CView* v : visible) {
            if (v->isDirty()) {
                const CRect r = v->getViewSize().intersection(size_);
                if (!r.isEmpty())
                    regions.push_back(r);
            }
        }
    }
    fullRedraw_ = false;
    pendingArea_ = CRect();
    // The flags were cleared above, so nothing stays pending when this returns.
    if (regions.empty()) {
        for (CView* v : visible)
            if (v->isDirty())
                v->setDirty(false); // dirty but outside the frame
        return {};
    }

    // Merge regions that overlap or share a view, so each view is drawn once per
    // pass over freshly painted background (a meter falls one step per redraw).
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < regions.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < regions.size() && !merged; ++j) {
                bool join = regions[i].rectOverlap(regions[j]);
                for (std::size_t k = 0; !join && k < visible.size(); ++k) {
                    const CRect& r = visible[k]->getViewSize();
                    join = r.rectOverlap(regions[i]) && r.rectOverlap(regions[j]);
                }
                if (join) {
                    regions[i] = regions[i].united(regions[j]).intersection(size_);
                    regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
            }
        }
    }

    CRect changed;
    for (const CRect& region : regions) {
        paintRegion(region, visible);
        changed = changed.united(region);
        // The window repaints that area later by copying it from the surface in paint().
        if (window_)
            window_->invalidate(region.toGfx());
    }
    // A view is clean once any painted region touches it, since paintRegion redrew it there.
    for (CView* v : visible) {
        for (const CRect& region : regions) {
            if (v->getViewSize().rectOverlap(region)) {
                v->setDirty(false);
                break;
            }
        }
    }
    return changed;
}

// Only a headless window is updated from here; a real window repaints from the invalidations
// render() made.
void CFrame::idle()
{
    const CRect changed = render();
    if (!changed.isEmpty() && window_ && window_->isHeadless())
        window_->update();
}

// Repaints the whole frame at once rather than waiting for the next idle.
void CFrame::redraw()
{
    fullRedraw_ = true;
    idle();
}

// ---- input ----

void CFrame::forgetInputTarget(CView* view)
{
    if (mouseDownView_ == view)
        mouseDownView_ = nullptr;
    if (mouseOverView_ == view)
        mouseOverView_ = nullptr;
    if (lastClickedView_ == view)
        lastClickedView_ = nullptr;
}

// mouseOverView_ changes before the callbacks, so a nested event sees the new state. The local
// copy of alive_ lets the method stop if an exit handler destroys the frame. isChild guards
// against the entered view having been removed by that handler.
void CFrame::updateMouseOver(CPoint& where, const CButtonState& buttons)
{
    CView* now = getViewAt(where);
    if (now == mouseOverView_)
        return;
    CView* before = mouseOverView_;
    mouseOverView_ = now;
    std::shared_ptr<bool> alive = alive_;
    if (before) {
        CPoint p = where;
        before->onMouseExited(p, buttons);
        if (!*alive)
            return;
    }
    if (now && isChild(now)) {
        CPoint p = where;
        now->onMouseEntered(p, buttons);
    }
}

// While a view holds the mouse, a further press, such as a second button during a drag, goes to
// that view and the hover state is left alone. The clicked view is remembered for key routing, and
// it takes the mouse only if it handled the press and is still a child.
CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    mouse_ = where;
    std::shared_ptr<bool> alive = alive_;
    if (!mouseDownView_) {
        updateMouseOver(where, buttons);
        if (!*alive)
            return kMouseEventNotHandled;
    }
    CView* target = mouseDownView_ ? mouseDownView_ : getViewAt(where);
    if (!target)
        return kMouseEventNotHandled;
    lastClickedView_ = target;
    CPoint p = where;
    const CMouseEventResult result = target->onMouseDown(p, buttons);
    if (!*alive)
        return result;
    if (result == kMouseEventHandled && isChild(target))
        mouseDownView_ = target;
    return result;
}

// The holding view gets the release even when another button keeps it holding. Hover is recomputed
// only after the last button is up, since the pointer may have moved off the view during the drag.
CMouseEventResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    mouse_ = where;
    CView* target = mouseDownView_;
    if (!(buttons & kAnyButton))
        mouseDownView_ = nullptr;
    CMouseEventResult result = kMouseEventNotHandled;
    std::shared_ptr<bool> alive = alive_;
    if (target) {
        CPoint p = where;
        result = target->onMouseUp(p, buttons);
        if (!*alive)
            return result;
    }
    if (!mouseDownView_)
        updateMouseOver(where, buttons);
    return result;
}

// A holding view receives every move, even outside its own rectangle; otherwise the view under the
// pointer does, after enter and exit are sent.
CMouseEventResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    mouse_ = where;
    std::shared_ptr<bool> alive = alive_;
    if (mouseDownView_) {
        CPoint p = where;
        return mouseDownView_->onMouseMoved(p, buttons);
    }
    updateMouseOver(where, buttons);
    if (!*alive || !mouseOverView_)
        return kMouseEventNotHandled;
    CPoint p = where;
    return mouseOverView_->onMouseMoved(p, buttons);
}

CMouseEventResult CFrame::onMouseExited(CPoint& where, const CButtonState& buttons)
{
    // While a view holds the mouse, the pointer may leave the window and come back.
    if (mouseDownView_)
        return kMouseEventHandled;
    // Marks the pointer as outside the frame, so key routing no longer finds a view under it.
    mouse_ = CPoint(-1, -1);
    CView* before = mouseOverView_;
    mouseOverView_ = nullptr;
    if (before) {
        CPoint p = where;
        before->onMouseExited(p, buttons);
    }
    return kMouseEventHandled;
}

// The wheel goes to the view under the pointer, not to a view holding the mouse.
bool CFrame::onWheel(const CPoint& where, float distance, const CButtonState& buttons)
{
    mouse_ = where;
    CView* target = getViewAt(where);
    return target && target->onWheel(where, distance, buttons);
}

// Uses the last recorded pointer position, with no modifiers.
bool CFrame::onWheel(float distance)
{
    return onWheel(mouse_, distance, CButtonState());
}

// The view under the pointer gets the key, or else the last clicked view; with neither the result
// is -1.
std::int32_t CFrame::onKeyDown(VstKeyCode& keyCode)
{
    CView* target = getViewAt(mouse_);
    if (!target)
        target = lastClickedView_;
    return target ? target->onKeyDown(keyCode) : -1;
}

std::int32_t CFrame::onKeyUp(VstKeyCode& keyCode)
{
    CView* target = getViewAt(mouse_);
    if (!target)
        target = lastClickedView_;
    return target ? target->onKeyUp(keyCode) : -1;
}

// Focus is taken only when the editor asks for it on hover.
void CFrame::onPointerOver()
{
    if (editor_ && editor_->takesFocusOnHover() && window_)
        window_->takeFocusFromAncestors();
}

// Without an editor the edit gesture goes nowhere.
void CFrame::beginEdit(std::int32_t tag)
{
    if (editor_)
        editor_->beginEdit(tag);
}

void CFrame::endEdit(std::int32_t tag)
{
    if (editor_)
        editor_->endEdit(tag);
}

bool CFrame::isTypeOf(const char* name) const
{
    return (name && std::string_view(name) == "CFrame") || CView::isTypeOf(name);
}

} // namespace vstgui
