// The editor's frame: owns the views, draws them into its own surface (the
// background bitmap first, then the views in the order they were added), shows
// that surface in a window (a child of the host's window on Windows, headless
// elsewhere) and routes the window's mouse, wheel and key input to the views.
#pragma once

#include "vstgui/cview.h"

#include "gfx/window.h"

#include <memory>
#include <vector>

namespace vstgui {

class AEffGUIEditor;

// The window's input in the kit's terms: held buttons, modifiers and the
// double-click bit; keys as VST key codes (arrows are VKEY_LEFT..VKEY_DOWN).
CButtonState buttonStateFrom(const gfx::MouseEvent& e);
CButtonState buttonStateFrom(unsigned gfxModifiers);
VstKeyCode keyCodeFrom(const gfx::KeyEvent& e);

class CFrame : public CView
{
public:
    // A frame of size.width() x size.height() in the parent window (a native
    // handle; on systems without native windows, or when the native window cannot
    // be made, the frame is headless and only its surface shows it).
    CFrame(const CRect& size, void* parentWindow, AEffGUIEditor* editor);
    // Removes and releases every view, then closes the window.
    ~CFrame() override;

    AEffGUIEditor* getEditor() const { return editor_; }
    gfx::Window* getWindow() const { return window_.get(); }
    // What the frame shows: complete after idle() or redraw().
    const gfx::Surface& getSurface() const { return surface_; }

    // The frame keeps the view's reference (the creator's first one) and releases
    // it when the view is removed or the frame is deleted.
    bool addView(CView* view);
    bool removeView(CView* view, bool withForget = true);
    bool removeAll(bool withForget = true);
    bool isChild(const CView* view) const;
    std::int32_t getNbViews() const { return static_cast<std::int32_t>(views_.size()); }
    CView* getView(std::int32_t index) const;
    // The topmost visible view under a point, or null.
    CView* getViewAt(const CPoint& where) const;

    void setBackground(CBitmap* background) override;
    void draw(CDrawContext* context) override;
    void setDirty(bool dirty = true) override;

    // Draws whatever changed since the last call into the surface and has the
    // window show it: the host's idle calls this through the editor.
    void idle();
    // Draws everything now.
    void redraw();
    // Paints a region again at the next idle (the area a view leaves, say).
    void invalidRect(const CRect& r);

    // ---- input, in frame pixels (the window's events come here too) ----
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, float distance, const CButtonState& buttons) override;
    // Keys go to the view under the pointer, else to the view clicked last.
    std::int32_t onKeyDown(VstKeyCode& keyCode) override;
    std::int32_t onKeyUp(VstKeyCode& keyCode) override;
    // Wheel from the host (no position): at the pointer's last position.
    bool onWheel(float distance);
    // The window reports the pointer over it: an editor that asks for it takes
    // the keyboard focus from the host's windows, so wheel messages reach it.
    void onPointerOver();

    CPoint getCurrentMouseLocation() const { return mouse_; }
    CView* getMouseDownView() const { return mouseDownView_; }
    CView* getMouseOverView() const { return mouseOverView_; }

    // Gesture brackets of the controls, passed to the editor.
    void beginEdit(std::int32_t tag);
    void endEdit(std::int32_t tag);

    bool isTypeOf(const char* name) const override;

private:
    // Turns the window's events into the frame's calls.
    class WindowBridge : public gfx::WindowClient
    {
    public:
        explicit WindowBridge(CFrame& frame) : frame_(frame) {}
        void paint(gfx::Canvas& canvas, gfx::Rect dirty) override;
        void onMouseDown(const gfx::MouseEvent& e) override;
        void onMouseUp(const gfx::MouseEvent& e) override;
        void onMouseMove(const gfx::MouseEvent& e) override;
        void onMouseWheel(const gfx::MouseEvent& e, float notches) override;
        void onMouseLeave() override;
        bool onKeyDown(const gfx::KeyEvent& e) override;
        bool onKeyUp(const gfx::KeyEvent& e) override;
        void onHitTest() override;

    private:
        CFrame& frame_;
    };

    // Paints the dirty views into the surface; the changed area, or an empty one.
    CRect render();
    void paintRegion(const CRect& region, const std::vector<CView*>& views);
    void updateMouseOver(CPoint& where, const CButtonState& buttons);
    // A view the frame is about to drop stops being the target of input.
    void forgetInputTarget(CView* view);

    AEffGUIEditor* editor_;
    WindowBridge bridge_{*this};
    // Declared after the bridge: a window goes before its client.
    std::unique_ptr<gfx::Window> window_;
    gfx::Surface surface_;
    std::vector<CView*> views_;
    bool fullRedraw_ = true;
    CRect pendingArea_;
    // Cleared by the destructor: input handling that called into a view checks it
    // before touching the frame again (a menu action may close the editor).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    CPoint mouse_{-1, -1};
    CView* mouseDownView_ = nullptr;
    CView* mouseOverView_ = nullptr;
    CView* lastClickedView_ = nullptr;
};

} // namespace vstgui
