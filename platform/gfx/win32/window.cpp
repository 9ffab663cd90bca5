// The Win32 window: a child of the host's window (or a top-level window when no
// parent is given) that shows the back buffer, turns mouse, keyboard, focus and
// timer messages into WindowClient calls, and runs popup menus and the in-place
// EDIT control.
#include "gfx/window.h"
#include "gfx/win32/win32.h"

#include <windowsx.h>

#include <cstdio>
#include <memory>

namespace gfx {

namespace {

using win32::narrow;
using win32::widen;

// The only timer this window sets; WM_TIMER with any other id goes to the default handling.
constexpr UINT_PTR kTimerId = 1;
// Posted rather than sent, and the entry number lets finishTextEntry drop reports that belong to
// an entry already finished or replaced.
constexpr UINT kFinishEditMessage = WM_APP + 1; // wParam: accepted, lParam: entry number
// The child id given to the in-place EDIT control.
constexpr int kEditControlId = 1;

// ---- the window class, registered while windows of this module exist ----

// The class is unregistered with the last window, so a DLL that is unloaded and
// loaded again never meets a class that points at its old window procedure.
SRWLOCK classLock = SRWLOCK_INIT;
// Number of windows holding the class, guarded by classLock: the class is registered when it goes
// from 0 to 1 and unregistered when it returns to 0.
int classUsers = 0;
// Filled on each registration with a name that includes the module handle, so two modules carrying
// this code register different classes.
wchar_t className[64] = {};

// Declared ahead because acquireClass stores its address in the window class.
LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Each successful call must be matched by one releaseClass; Win32Window records this in
// registered_ so its destructor releases exactly once.
bool acquireClass()
{
    win32::ExclusiveHold hold(classLock);
    if (classUsers == 0) {
        HINSTANCE instance = win32::moduleInstance();
        std::swprintf(className, sizeof className / sizeof className[0], L"SuiteGfxWindow%p",
                      static_cast<void*>(instance));
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = windowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = className;
        // Registration is retried once after unregistering; a second failure leaves classUsers
        // unchanged and the caller without a class.
        if (!RegisterClassExW(&wc)) {
            // A class left behind by a window that was never destroyed: replace it.
            UnregisterClassW(className, instance);
            if (!RegisterClassExW(&wc))
                return false;
        }
    }
    ++classUsers;
    return true;
}

void releaseClass()
{
    win32::ExclusiveHold hold(classLock);
    // Unregisters with the same module instance used at registration, which the class name was
    // built from.
    if (--classUsers == 0)
        UnregisterClassW(className, win32::moduleInstance());
}

// ---- input translation ----

unsigned modifiersFrom(WPARAM keyState)
{
    // Shift and Control come from the message's key-state bits; Alt is not among them, so it is
    // read from GetKeyState, whose negative result means the key is down.
    unsigned m = 0;
    if (keyState & MK_SHIFT)
        m |= kModShift;
    if (keyState & MK_CONTROL)
        m |= kModControl;
    if (GetKeyState(VK_MENU) < 0)
        m |= kModAlt;
    return m;
}

// Reports the buttons held according to the message's key-state bits; mouseButton adjusts these
// for the button that changed.
unsigned buttonsFrom(WPARAM keyState)
{
    unsigned b = 0;
    if (keyState & MK_LBUTTON)
        b |= kMouseLeft;
    if (keyState & MK_RBUTTON)
        b |= kMouseRight;
    if (keyState & MK_MBUTTON)
        b |= kMouseMiddle;
    return b;
}

// For keyboard messages, whose wParam carries no key state, so all three modifiers are read from
// GetKeyState.
unsigned keyboardModifiers()
{
    unsigned m = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        m |= kModShift;
    if (GetKeyState(VK_CONTROL) < 0)
        m |= kModControl;
    if (GetKeyState(VK_MENU) < 0)
        m |= kModAlt;
    return m;
}

// Keys not listed come back as Key::None, which handle() passes to the parent without calling the
// client.
Key keyFromVirtualKey(WPARAM vk)
{
    switch (vk) {
    case VK_BACK:
        return Key::Back;
    case VK_TAB:
        return Key::Tab;
    case VK_RETURN:
        return Key::Return;
    case VK_ESCAPE:
        return Key::Escape;
    case VK_SPACE:
        return Key::Space;
    case VK_DELETE:
        return Key::Delete;
    case VK_INSERT:
        return Key::Insert;
    case VK_HOME:
        return Key::Home;
    case VK_END:
        return Key::End;
    case VK_PRIOR:
        return Key::PageUp;
    case VK_NEXT:
        return Key::PageDown;
    case VK_LEFT:
        return Key::Left;
    case VK_UP:
        return Key::Up;
    case VK_RIGHT:
        return Key::Right;
    case VK_DOWN:
        return Key::Down;
    default:
        break;
    }
    // Maps by offset from F1: VK_F5 gives the Key value four after Key::F1.
    if (vk >= VK_F1 && vk <= VK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + static_cast<int>(vk - VK_F1));
    return Key::None;
}

// Menu texts: '&' would mark a mnemonic, so it is doubled to show as itself.
std::wstring menuText(const std::string& text)
{
    // For example "Save & Exit" becomes "Save && Exit".
    std::wstring wide = widen(text), out;
    for (wchar_t c : wide) {
        out += c;
        if (c == L'&')
            out += L'&';
    }
    return out;
}

// Each command item gets the index path that leads to it in commands; its menu id is its 1-based
// position there, so 0 stays free for a dismissed menu. prefix holds the path to the submenu being
// built and is pushed and popped around each recursion.
HMENU buildMenu(const Menu& menu, std::vector<std::vector<int>>& commands, std::vector<int>& prefix)
{
    HMENU handle = CreatePopupMenu();
    if (!handle)
        return nullptr;
    for (int i = 0; i < menu.size(); ++i) {
        const MenuItem& item = menu[i];
        UINT disabled = item.enabled ? 0 : MF_GRAYED;
        if (item.kind == MenuItem::Kind::Separator) {
            AppendMenuW(handle, MF_SEPARATOR, 0, nullptr);
        } else if (item.kind == MenuItem::Kind::Submenu && item.submenu) {
            prefix.push_back(i);
            HMENU sub = buildMenu(*item.submenu, commands, prefix);
            prefix.pop_back();
            // A submenu whose popup could not be created is left out, while its commands stay
            // recorded in commands.
            if (sub)
                AppendMenuW(handle, MF_POPUP | MF_STRING | disabled, reinterpret_cast<UINT_PTR>(sub),
                            menuText(item.text).c_str());
        } else {
            std::vector<int> path = prefix;
            path.push_back(i);
            commands.push_back(std::move(path));
            // commands.size() right after the push is the 1-based id: the third command gets id 3
            // and its path is commands[2].
            AppendMenuW(handle, MF_STRING | disabled | (item.checked ? MF_CHECKED : 0), commands.size(),
                        menuText(item.text).c_str());
        }
    }
    return handle;
}

// Keys the editor does not use go to the host's window, so its shortcuts (the
// space bar for the transport) keep working while the editor has the focus.
LRESULT forwardToParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only a child window forwards; for a top-level window GetParent could return an owner, so the
    // style is checked first and top-level windows use the default handling.
    HWND parent = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
    if (parent)
        return SendMessageW(parent, message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// ---- the window ----

class Win32Window : public Window
{
public:
    explicit Win32Window(WindowClient& client) : Window(client) {}
    ~Win32Window() override;

    bool create(const WindowOptions& options);

    void resize(int width, int height) override;
    void invalidate(Rect r) override;
    void update() override;
    void setTimer(int intervalMs) override;
    void takeFocus() override;
    void takeFocusFromAncestors() override;
    bool isHeadless() const override { return false; }
    void* nativeHandle() const override { return hwnd_; }
    MenuChoice nativePopupMenu(const Menu& menu, Point at) override;
    void nativeEditText(const TextEntryRequest& request, TextEntryDone done) override;
    void cancelTextEntry() override;

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleEdit(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

    // Public so windowProc can set it at WM_NCCREATE; handle() clears it at WM_NCDESTROY.
    HWND hwnd_ = nullptr;

private:
    bool makeBackBuffer(int width, int height);
    void paint();
    void mouseButton(UINT message, WPARAM wParam, LPARAM lParam);
    void finishTextEntry(bool accepted, LPARAM entry);
    void destroyEdit();

    // Set right after acquireClass succeeds, so a failure later in create still releases the class
    // in the destructor.
    bool registered_ = false;
    // Only top-level windows have a frame, so only they convert client size to window size with
    // AdjustWindowRectEx.
    bool topLevel_ = false;
    // The DIB section that paint copies the surface into before blitting; dibBits_ points at its
    // pixel memory and lives only as long as it.
    HBITMAP dib_ = nullptr;
    void* dibBits_ = nullptr;
    // A TrackMouseEvent request lasts for one WM_MOUSELEAVE, so this is reset there and the next
    // mouse move asks again.
    bool trackingLeave_ = false;
    // The first half of a UTF-16 pair from WM_CHAR, kept until its low half arrives.
    wchar_t highSurrogate_ = 0;
    // Cleared when the window object goes away, so code that called into the
    // client can tell whether it may still touch this object.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // The EDIT control's own procedure, restored by destroyEdit before the control is destroyed.
    HWND edit_ = nullptr;
    WNDPROC editProc_ = nullptr;
    HFONT editFont_ = nullptr;
    HBRUSH editBrush_ = nullptr;
    COLORREF editTextColour_ = 0;
    COLORREF editBackColour_ = 0;
    TextEntryDone editDone_;
    // Bumped for each new entry and each destruction of the control; finish messages carry the
    // value current when they were posted.
    LPARAM editEntry_ = 0;
};

// WM_NCCREATE carries the object passed to CreateWindowExW and stores it in GWLP_USERDATA;
// messages before it, and after the destructor or WM_NCDESTROY zero that slot, go to the default
// procedure.
LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // No exception may unwind through the system's frames.
    try {
        return self->handle(message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

// GWLP_USERDATA is set before the control is subclassed and zeroed by destroyEdit, so a null here
// means the entry is already over.
LRESULT CALLBACK editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(edit, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(edit, message, wParam, lParam);
    try {
        return self->handleEdit(edit, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

// The class is taken first, then the back buffer is made so the surface exists before any message
// arrives, then the window.
bool Win32Window::create(const WindowOptions& options)
{
    if (!acquireClass())
        return false;
    registered_ = true;
    if (!makeBackBuffer(options.width, options.height))
        return false;
    HWND parent = static_cast<HWND>(options.parent);
    topLevel_ = parent == nullptr;
    // Top level without a title: a plain popup, which no window manager handles
    // (closing a managed window under wine without one waits two seconds).
    DWORD style = !topLevel_ ? (WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS)
                  : options.title.empty()
                      ? (WS_POPUP | WS_BORDER | WS_CLIPCHILDREN)
                      : (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN);
    RECT frame{0, 0, options.width, options.height};
    if (topLevel_)
        AdjustWindowRectEx(&frame, style, FALSE, 0);
    std::wstring title = widen(options.title);
    // Only a titled top-level window lets the system choose its position; popups and children
    // start at 0,0.
    int position = topLevel_ && !options.title.empty() ? CW_USEDEFAULT : 0;
    // hwnd_ is set from inside this call by windowProc at WM_NCCREATE, so it, not the return
    // value, tells whether creation worked.
    CreateWindowExW(0, className, title.c_str(), style, position, position, frame.right - frame.left,
                    frame.bottom - frame.top, parent, nullptr, win32::moduleInstance(), this);
    if (!hwnd_)
        return false;
    // Top-level styles lack WS_VISIBLE, so the window is shown here without taking activation;
    // child windows are visible through their style.
    if (topLevel_)
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    return true;
}

// alive_ goes false first so callers further up the stack holding a copy stop touching this
// object; GWLP_USERDATA is zeroed before DestroyWindow so messages sent during destruction reach
// the default procedure, not this half-destroyed object.
Win32Window::~Win32Window()
{
    *alive_ = false;
    destroyEdit();
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        KillTimer(hwnd_, kTimerId);
        DestroyWindow(hwnd_);
    }
    if (dib_)
        DeleteObject(dib_);
    if (registered_)
        releaseClass();
}

// The new surface and DIB are both made before anything is replaced, so on failure the old buffer
// and size stay in use.
bool Win32Window::makeBackBuffer(int width, int height)
{
    Surface surface(width, height);
    if (surface.empty())
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows, like the surface
    info.bmiHeader.biPlanes = 1;
    // Rows of 32-bit pixels need no padding, which paint relies on when it finds row y at y *
    // width.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib)
        return false;
    if (dib_)
        DeleteObject(dib_);
    dib_ = dib;
    dibBits_ = bits;
    surface_ = std::move(surface);
    return true;
}

// A same-size call does nothing, and a failed buffer leaves the window size as it was; for
// top-level windows the frame is added so the client area is width by height.
void Win32Window::resize(int width, int height)
{
    if (width == surface_.width() && height == surface_.height())
        return;
    if (!makeBackBuffer(width, height))
        return;
    if (hwnd_) {
        RECT frame{0, 0, width, height};
        if (topLevel_)
            AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE, 0);
        SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    invalidateAll();
}

void Win32Window::invalidate(Rect r)
{
    // Clipped to the surface first: on a 40 by 30 surface, Rect(-10, 0, 50, 20) becomes (0, 0, 40,
    // 20).
    r = r.intersect(surface_.bounds());
    if (!hwnd_ || r.empty())
        return;
    RECT rc{r.left, r.top, r.right, r.bottom};
    // FALSE: no background erase is requested; paint covers every dirty pixel.
    InvalidateRect(hwnd_, &rc, FALSE);
}

void Win32Window::update()
{
    if (hwnd_)
        UpdateWindow(hwnd_);
}

void Win32Window::setTimer(int intervalMs)
{
    if (!hwnd_)
        return;
    // SetTimer with the same id replaces a running timer; zero or a negative interval stops it,
    // and timerInterval_ records what is running.
    if (intervalMs > 0) {
        SetTimer(hwnd_, kTimerId, static_cast<UINT>(intervalMs), nullptr);
        timerInterval_ = intervalMs;
    } else {
        KillTimer(hwnd_, kTimerId);
        timerInterval_ = 0;
    }
}

void Win32Window::takeFocus()
{
    if (hwnd_)
        SetFocus(hwnd_);
}

// Moves the focus only when an ancestor, such as the host's window, holds it; focus in another
// control or program is left alone.
void Win32Window::takeFocusFromAncestors()
{
    HWND focus = GetFocus();
    if (!hwnd_ || !focus || focus == hwnd_)
        return;
    for (HWND w = GetParent(hwnd_); w; w = GetParent(w))
        if (w == focus) {
            SetFocus(hwnd_);
            return;
        }
}

// The client draws the dirty area into surface_ through paintRegion; those rows are copied into
// the DIB and blitted to the screen.
void Win32Window::paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (!dc)
        return;
    Rect dirty = Rect(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom)
                     .intersect(surface_.bounds());
    std::shared_ptr<bool> alive = alive_;
    if (!dirty.empty()) {
        paintRegion(dirty);
        // paintRegion may end this window; then nothing more of the object is touched.
        if (!*alive)
            return;
        // Pending GDI drawing on the DIB section completes before its bits are written directly.
        GdiFlush();
        auto* bits = static_cast<Pixel*>(dibBits_);
        for (int y = dirty.top; y < dirty.bottom; ++y)
            std::copy(surface_.row(y) + dirty.left, surface_.row(y) + dirty.right,
                      bits + static_cast<std::size_t>(y) * surface_.width() + dirty.left);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, dib_);
        BitBlt(dc, dirty.left, dirty.top, dirty.width(), dirty.height(), memory, dirty.left, dirty.top,
               SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    EndPaint(hwnd_, &ps);
}

// The message's key state gives the buttons held; the changed button is then added on a press and
// removed on a release, so e.buttons matches the state after the event.
void Win32Window::mouseButton(UINT message, WPARAM wParam, LPARAM lParam)
{
    MouseEvent e;
    e.position = Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    e.buttons = buttonsFrom(wParam);
    e.modifiers = modifiersFrom(wParam);
    bool down = true;
    switch (message) {
    case WM_LBUTTONDBLCLK:
        e.doubleClick = true;
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        e.button = kMouseLeft;
        break;
    case WM_RBUTTONDBLCLK:
        e.doubleClick = true;
        [[fallthrough]];
    case WM_RBUTTONDOWN:
        e.button = kMouseRight;
        break;
    case WM_MBUTTONDBLCLK:
        e.doubleClick = true;
        [[fallthrough]];
    case WM_MBUTTONDOWN:
        e.button = kMouseMiddle;
        break;
    case WM_LBUTTONUP:
        e.button = kMouseLeft;
        down = false;
        break;
    case WM_RBUTTONUP:
        e.button = kMouseRight;
        down = false;
        break;
    case WM_MBUTTONUP:
        e.button = kMouseMiddle;
        down = false;
        break;
    default:
        return;
    }
    HWND hwnd = hwnd_;
    // Local copies, because the client call may destroy this object.
    std::shared_ptr<bool> alive = alive_;
    if (down) {
        e.buttons |= e.button;
        // Drags keep reporting when the pointer leaves the window.
        if (GetCapture() != hwnd)
            SetCapture(hwnd);
        client_->onMouseDown(e);
    } else {
        e.buttons &= ~e.button;
        client_->onMouseUp(e);
        // Capture is kept while any other button remains held: releasing the right button with the
        // left still down keeps it.
        if (*alive && e.buttons == 0 && GetCapture() == hwnd)
            ReleaseCapture();
    }
}

LRESULT Win32Window::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A client call may end this window; the default handling below then uses
    // only the handle.
    HWND hwnd = hwnd_;
    switch (message) {
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased so the system never fills the area before paint draws
        // it.
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
        mouseButton(message, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE: {
        if (!trackingLeave_) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
            trackingLeave_ = TrackMouseEvent(&track) != FALSE;
        }
        MouseEvent e;
        e.position = Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        e.buttons = buttonsFrom(wParam);
        e.modifiers = modifiersFrom(wParam);
        client_->onMouseMove(e);
        return 0;
    }
    case WM_MOUSELEAVE:
        trackingLeave_ = false;
        client_->onMouseLeave();
        return 0;
    case WM_MOUSEWHEEL: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; // screen coordinates
        ScreenToClient(hwnd_, &p);
        MouseEvent e;
        e.position = Point{p.x, p.y};
        e.buttons = buttonsFrom(GET_KEYSTATE_WPARAM(wParam));
        e.modifiers = modifiersFrom(GET_KEYSTATE_WPARAM(wParam));
        // One notch gives 1.0 (delta 120 over WHEEL_DELTA); a finer step of 60 gives 0.5, and
        // turning toward the user gives negative values.
        client_->onMouseWheel(e, static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA);
        return 0;
    }
    case WM_GETDLGCODE:
        // Hosts that run plug-in windows inside dialogs would take arrows and tabs.
        return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        KeyEvent e;
        e.key = keyFromVirtualKey(wParam);
        e.modifiers = keyboardModifiers();
        // Space is given its character here because the WM_CHAR for it is dropped below.
        if (e.key == Key::Space)
            e.character = U' ';
        if (e.key != Key::None) {
            bool used = message == WM_KEYDOWN ? client_->onKeyDown(e) : client_->onKeyUp(e);
            if (used)
                return 0;
        }
        // Unmapped keys, and keys the client did not use, go to the host.
        return forwardToParent(hwnd, message, wParam, lParam);
    }
    case WM_CHAR: {
        // Control characters and space already came as keys.
        wchar_t c = static_cast<wchar_t>(wParam);
        // Pairs combine as 0x10000 + (high - 0xD800) * 1024 + (low - 0xDC00): 0xD83D then 0xDE00
        // gives U+1F600; a low half with no high half before it becomes U+FFFD.
        if (c >= 0xd800 && c <= 0xdbff) {
            highSurrogate_ = c;
            return 0;
        }
        std::uint32_t cp = c;
        if (c >= 0xdc00 && c <= 0xdfff)
            cp = highSurrogate_ ? 0x10000 + ((highSurrogate_ - 0xd800u) << 10) + (c - 0xdc00u) : 0xfffd;
        highSurrogate_ = 0;
        // Control characters, space and DEL are dropped; they reach the client as keys through
        // WM_KEYDOWN.
        if (cp <= 0x20 || cp == 0x7f)
            return 0;
        KeyEvent e;
        e.key = Key::Character;
        e.character = cp;
        e.modifiers = keyboardModifiers();
        if (client_->onKeyDown(e))
            return 0;
        return forwardToParent(hwnd, message, wParam, lParam);
    }
    case WM_SETFOCUS:
        client_->onFocus(true);
        return 0;
    case WM_KILLFOCUS:
        client_->onFocus(false);
        return 0;
    case WM_TIMER:
        if (wParam == kTimerId) {
            client_->onTimer();
            return 0;
        }
        break;
    case WM_NCHITTEST:
        // The client is told of the hit test, and the default handling still gives the result.
        client_->onHitTest();
        break;
    case WM_CTLCOLOREDIT:
        // Colours only the in-place EDIT control; the brush stays owned by this window and is
        // freed by destroyEdit.
        if (edit_ && reinterpret_cast<HWND>(lParam) == edit_) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, editTextColour_);
            SetBkColor(dc, editBackColour_);
            return reinterpret_cast<LRESULT>(editBrush_);
        }
        break;
    case kFinishEditMessage:
        finishTextEntry(wParam != 0, lParam);
        return 0;
    // The last message a window gets: clearing hwnd_ and the user data makes later calls treat the
    // window as gone, as when the host destroys the parent.
    case WM_NCDESTROY:
        hwnd_ = nullptr;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// TPM_RETURNCMD runs the menu modally and returns the chosen id, 0 when dismissed; TPM_NONOTIFY
// keeps WM_COMMAND from being sent. Messages are dispatched during the menu, hence the alive_
// check before commands is used.
MenuChoice Win32Window::nativePopupMenu(const Menu& menu, Point at)
{
    if (!hwnd_ || menu.size() == 0)
        return {};
    std::vector<std::vector<int>> commands;
    std::vector<int> prefix;
    HMENU handle = buildMenu(menu, commands, prefix);
    if (!handle)
        return {};
    POINT p{at.x, at.y};
    ClientToScreen(hwnd_, &p);
    std::shared_ptr<bool> alive = alive_;
    UINT_PTR command = static_cast<UINT_PTR>(
        TrackPopupMenu(handle, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                       p.x, p.y, 0, hwnd_, nullptr));
    DestroyMenu(handle);
    if (!*alive || command == 0 || command > commands.size())
        return {};
    return MenuChoice{commands[command - 1]};
}

void Win32Window::nativeEditText(const TextEntryRequest& request, TextEntryDone done)
{
    // Any earlier entry ends without calling its callback; a request this window cannot show calls
    // done(false, original text) at once.
    cancelTextEntry();
    Rect box = request.box;
    if (!hwnd_ || box.empty()) {
        if (done)
            done(false, request.text);
        return;
    }
    std::wstring family = widen(request.font.family);
    // A negative height asks for the character height in pixels, rounded: 12.4 gives -12, 12.5
    // gives -13.
    editFont_ = CreateFontW(-static_cast<int>(request.font.size + 0.5f), 0, 0, 0,
                            (request.font.style & kFontBold) ? FW_BOLD : FW_NORMAL,
                            (request.font.style & kFontItalic) ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH,
                            family.c_str());
    editTextColour_ = RGB(request.textColour.r, request.textColour.g, request.textColour.b);
    editBackColour_ = RGB(request.backColour.r, request.backColour.g, request.backColour.b);
    editBrush_ = CreateSolidBrush(editBackColour_);
    std::wstring text = widen(request.text);
    DWORD alignStyle = request.align == HAlign::Centre  ? ES_CENTER
                       : request.align == HAlign::Right ? ES_RIGHT
                                                        : ES_LEFT;
    edit_ = CreateWindowExW(0, L"EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | alignStyle,
                            box.left, box.top, box.width(), box.height(), hwnd_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditControlId)),
                            win32::moduleInstance(), nullptr);
    if (!edit_) {
        destroyEdit();
        if (done)
            done(false, request.text);
        return;
    }
    editDone_ = std::move(done);
    // A new number for this entry, so finish reports posted for the previous one no longer match.
    ++editEntry_;
    if (editFont_)
        SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(editFont_), TRUE);
    if (request.maxLength > 0)
        SendMessageW(edit_, EM_SETLIMITTEXT, static_cast<WPARAM>(request.maxLength), 0);
    // The whole text starts selected.
    SendMessageW(edit_, EM_SETSEL, 0, -1);
    // The user data is set before subclassing because editProc reads it on the first message it
    // receives.
    SetWindowLongPtrW(edit_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    editProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&gfx::editProc)));
    SetFocus(edit_);
}

LRESULT Win32Window::handleEdit(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC original = editProc_;
    switch (message) {
    case WM_GETDLGCODE:
        // DLGC_WANTALLKEYS is added so hosts running dialogs still deliver Return and Escape to
        // the control.
        return DLGC_WANTALLKEYS | CallWindowProcW(original, edit, message, wParam, lParam);
    case WM_KEYDOWN:
        // Finishing is posted: the EDIT control must not be destroyed inside its own message.
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            PostMessageW(hwnd_, kFinishEditMessage, wParam == VK_RETURN, editEntry_);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == L'\r' || wParam == 27)
            return 0; // no beep for the keys handled above
        break;
    case WM_KILLFOCUS:
        // Losing the focus accepts the text, like Return.
        PostMessageW(hwnd_, kFinishEditMessage, 1, editEntry_);
        break;
    default:
        break;
    }
    return CallWindowProcW(original, edit, message, wParam, lParam);
}

void Win32Window::finishTextEntry(bool accepted, LPARAM entry)
{
    // A second report of the same entry (Return, then the focus loss that
    // destroying the control causes) or one from an older entry is ignored.
    if (!edit_ || entry != editEntry_)
        return;
    int length = GetWindowTextLengthW(edit_);
    // One extra character for the terminator; the string is then cut to the count actually copied.
    std::wstring text(static_cast<std::size_t>(std::max(0, length)) + 1, L'\0');
    int got = GetWindowTextW(edit_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(0, got)));
    // The callback is taken out before the control is destroyed, so it runs with no entry open and
    // may start a new one.
    TextEntryDone done = std::move(editDone_);
    destroyEdit();
    if (done)
        done(accepted, narrow(text));
}

void Win32Window::cancelTextEntry()
{
    // The callback is dropped before destruction, so a cancelled entry never reports.
    editDone_ = nullptr;
    destroyEdit();
}

// edit_ is cleared and editEntry_ bumped before DestroyWindow, so the focus loss posted while
// destroying is ignored; restoring the procedure and zeroing the user data send the control's last
// messages to the original EDIT procedure.
void Win32Window::destroyEdit()
{
    if (edit_) {
        HWND edit = edit_;
        edit_ = nullptr;
        ++editEntry_;
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc_));
        SetWindowLongPtrW(edit, GWLP_USERDATA, 0);
        DestroyWindow(edit);
    }
    editProc_ = nullptr;
    if (editFont_) {
        DeleteObject(editFont_);
        editFont_ = nullptr;
    }
    if (editBrush_) {
        DeleteObject(editBrush_);
        editBrush_ = nullptr;
    }
}

} // namespace

// A headless window needs only a surface; a native one that fails part-way is destroyed by its
// destructor, which undoes whatever create finished, and nullptr is returned.
std::unique_ptr<Window> createWindow(const WindowOptions& options, WindowClient& client)
{
    if (options.headless) {
        auto window = std::make_unique<HeadlessWindow>(options.width, options.height, client);
        if (window->surface().empty())
            return nullptr;
        return window;
    }
    auto window = std::make_unique<Win32Window>(client);
    if (!window->create(options))
        return nullptr;
    return window;
}

bool hasNativeWindows()
{
    // This back end always has native windows; createWindow still gives a headless one when the
    // options ask.
    return true;
}

} // namespace gfx
