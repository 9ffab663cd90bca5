// Showing a surface in a window and taking the user's input: a native child
// window on Windows (or a headless stand-in anywhere), the small event interface
// the control kits implement, popup menus and in-place text entry. Menus and text
// entry go through a replaceable Interaction so tests can script the user.
#pragma once

#include "gfx/canvas.h"
#include "gfx/surface.h"
#include "gfx/text.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {

// ---- input events ----

enum MouseButton : unsigned {
    kMouseLeft = 1,
    kMouseRight = 2,
    kMouseMiddle = 4,
};

enum Modifier : unsigned {
    kModShift = 1,
    kModControl = 2,
    kModAlt = 4,
};

struct MouseEvent {
    Point position;         // in window pixels
    unsigned button = 0;    // the button that went down or up (one MouseButton bit); 0 for moves and wheel
    unsigned buttons = 0;   // every button held after the event
    unsigned modifiers = 0; // Modifier bits
    bool doubleClick = false;
};

// Keys other than characters; characters come as Key::Character with `character`
// set (a Unicode code point).
enum class Key {
    None,
    Character,
    Back,
    Tab,
    Return,
    Escape,
    Space,
    Delete,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    Left,
    Up,
    Right,
    Down,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

struct KeyEvent {
    Key key = Key::None;
    std::uint32_t character = 0;
    unsigned modifiers = 0;
};

class Window;

// What a window reports to the control kit that owns it. Every call comes on the
// window's (user-interface) thread. Mouse calls after a button went down inside
// the window keep coming, with positions outside it, until the last button is up.
class WindowClient
{
public:
    virtual ~WindowClient() = default;
    // Redraw the given region of the window's surface; the canvas is clipped to it.
    virtual void paint(Canvas& canvas, Rect dirty) = 0;
    virtual void onMouseDown(const MouseEvent&) {}
    virtual void onMouseUp(const MouseEvent&) {}
    virtual void onMouseMove(const MouseEvent&) {}
    // Wheel turned by `notches` (positive away from the user; fractions from
    // fine-grained wheels). The position is in window pixels.
    virtual void onMouseWheel(const MouseEvent&, float notches) {}
    // The pointer left the window.
    virtual void onMouseLeave() {}
    // Return true when the key was used; a native child window passes unused
    // keys on to its parent (the host's window).
    virtual bool onKeyDown(const KeyEvent&) { return false; }
    virtual bool onKeyUp(const KeyEvent&) { return false; }
    virtual void onFocus(bool gained) {}
    virtual void onTimer() {}
    // The pointer is over the window (Win32 WM_NCHITTEST): the effects take the
    // keyboard focus from the host's windows here so the wheel reaches them.
    virtual void onHitTest() {}
};

// ---- popup menus ----

class Menu;

// One entry of a menu. Copies are deep: a copied submenu is a menu of its own.
struct MenuItem {
    enum class Kind { Item, Separator, Submenu };
    Kind kind = Kind::Item;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::unique_ptr<Menu> submenu; // set for Kind::Submenu

    MenuItem();
    ~MenuItem();
    MenuItem(const MenuItem& other);
    MenuItem& operator=(const MenuItem& other);
    MenuItem(MenuItem&&) noexcept;
    MenuItem& operator=(MenuItem&&) noexcept;
};

// A popup menu: items, separators and submenus, each item with an enabled and a
// ticked state. An item is chosen by its path of indices (top level first).
class Menu
{
public:
    // Appends an item and returns its index.
    int addItem(std::string text, bool enabled = true, bool checked = false);
    int addSeparator();
    int addSubmenu(std::string text, Menu submenu, bool enabled = true);

    std::vector<MenuItem>& items() { return items_; }
    const std::vector<MenuItem>& items() const { return items_; }
    int size() const { return static_cast<int>(items_.size()); }
    MenuItem& operator[](int index) { return items_.at(static_cast<std::size_t>(index)); }
    const MenuItem& operator[](int index) const { return items_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<MenuItem> items_;
};

// The user's choice: the index in the top menu, then in each submenu down to the
// item. Empty when the menu was dismissed.
struct MenuChoice {
    std::vector<int> path;

    bool chosen() const { return !path.empty(); }
    friend bool operator==(const MenuChoice&, const MenuChoice&) = default;
};

// ---- in-place text entry ----

struct TextEntryRequest {
    Rect box;         // in window pixels
    std::string text; // initial text (UTF-8)
    Font font;
    Color textColour{0, 0, 0};
    Color backColour{255, 255, 255};
    HAlign align = HAlign::Left;
    int maxLength = 0; // characters; 0 = no limit
};

// Called once when the entry ends: accepted with the final text (Return or
// focus moving elsewhere) or not (Escape). Not called when the window closes
// first. It may be called before editText returns (scripted and headless entries).
using TextEntryDone = std::function<void(bool accepted, const std::string& text)>;

// ---- the replaceable user interaction ----

class Interaction
{
public:
    virtual ~Interaction() = default;
    // Shows a menu with its top-left corner at `at` (window pixels); blocks until
    // the user chooses or dismisses it.
    virtual MenuChoice popupMenu(Window& window, const Menu& menu, Point at) = 0;
    virtual void editText(Window& window, const TextEntryRequest& request, TextEntryDone done) = 0;
};

// Replaces the native menus and text entry for the whole module (null restores
// them). The caller keeps the object alive while it is installed.
void setInteraction(Interaction* interaction);
Interaction* currentInteraction();

// An Interaction that answers from queues and records what it was shown, for tests.
// An empty menu queue dismisses the menu; an empty text queue cancels the entry.
class ScriptedInteraction : public Interaction
{
public:
    struct ShownMenu {
        Menu menu;
        Point at;
    };

    std::deque<MenuChoice> menuChoices;
    // nullopt = the user pressed Escape.
    std::deque<std::optional<std::string>> textEntries;
    std::vector<ShownMenu> shownMenus;
    std::vector<TextEntryRequest> textRequests;

    MenuChoice popupMenu(Window& window, const Menu& menu, Point at) override;
    void editText(Window& window, const TextEntryRequest& request, TextEntryDone done) override;
};

// Installs an Interaction for the lifetime of this object.
class ScopedInteraction
{
public:
    explicit ScopedInteraction(Interaction& interaction);
    ~ScopedInteraction();
    ScopedInteraction(const ScopedInteraction&) = delete;
    ScopedInteraction& operator=(const ScopedInteraction&) = delete;

private:
    Interaction* previous_;
};

// ---- the window ----

struct WindowOptions {
    int width = 0;
    int height = 0;
    // Native parent window (an HWND on Windows). Null makes a top-level window,
    // which the tests use.
    void* parent = nullptr;
    // A window without a native counterpart; the only kind outside Windows.
    bool headless = false;
    // Top-level windows only: with a title the window has a caption, without one
    // it is a plain bordered popup.
    std::string title;
};

// A window showing a surface of its own size. The client draws into that surface
// when asked (paint), the window copies it to the screen. Destroy the window
// before its client.
class Window
{
public:
    virtual ~Window() = default;

    WindowClient& client() { return *client_; }
    // The back buffer; what the last paint left in it.
    const Surface& surface() const { return surface_; }
    int width() const { return surface_.width(); }
    int height() const { return surface_.height(); }

    // Changes the size; the whole window then needs painting.
    virtual void resize(int width, int height) = 0;
    // Marks a region for painting; it is painted at the next update (or, for a
    // native window, when the system asks).
    virtual void invalidate(Rect r) = 0;
    void invalidateAll() { invalidate(Rect(0, 0, width(), height())); }
    // Paints what is invalid now.
    virtual void update() = 0;
    // Repeating timer calling client().onTimer() every intervalMs (0 stops it).
    virtual void setTimer(int intervalMs) = 0;
    int timerInterval() const { return timerInterval_; }
    virtual void takeFocus() = 0;
    // Takes the keyboard focus only when one of this window's ancestors holds it.
    virtual void takeFocusFromAncestors() = 0;
    virtual bool isHeadless() const = 0;
    // The native handle (HWND) or null.
    virtual void* nativeHandle() const = 0;

    // Through the current Interaction, or the native menu / text entry.
    MenuChoice popupMenu(const Menu& menu, Point at);
    void editText(const TextEntryRequest& request, TextEntryDone done);
    // Ends a native text entry that is in progress without calling its callback.
    virtual void cancelTextEntry() {}

    // Native implementations behind popupMenu / editText (headless: dismissed,
    // cancelled).
    virtual MenuChoice nativePopupMenu(const Menu& menu, Point at) = 0;
    virtual void nativeEditText(const TextEntryRequest& request, TextEntryDone done) = 0;

protected:
    explicit Window(WindowClient& client) : client_(&client) {}
    // Paints a region of the back buffer through the client.
    void paintRegion(Rect dirty);

    WindowClient* client_;
    Surface surface_;
    int timerInterval_ = 0;
};

// Makes a window of the requested kind. A native window on a system without one
// (Linux) is headless. Null when the native window cannot be created (a size
// outside the surface limits included).
std::unique_ptr<Window> createWindow(const WindowOptions& options, WindowClient& client);

// Whether createWindow makes native windows on this system. Where it does not, an
// editor opened in a host's window draws only in memory and the user sees nothing.
bool hasNativeWindows();

// A window that lives only in memory: invalidations collect until update(),
// timers run only when fireTimer() is called, menus and text entry are dismissed
// unless an Interaction is installed. The kits render editors through it on
// Linux, and tests drive it by calling the client directly.
class HeadlessWindow : public Window
{
public:
    HeadlessWindow(int width, int height, WindowClient& client);

    void resize(int width, int height) override;
    void invalidate(Rect r) override;
    void update() override;
    void setTimer(int intervalMs) override { timerInterval_ = intervalMs > 0 ? intervalMs : 0; }
    void takeFocus() override {}
    void takeFocusFromAncestors() override {}
    bool isHeadless() const override { return true; }
    void* nativeHandle() const override { return nullptr; }
    MenuChoice nativePopupMenu(const Menu& menu, Point at) override;
    void nativeEditText(const TextEntryRequest& request, TextEntryDone done) override;

    // The region waiting for update().
    Rect invalidRect() const { return invalid_; }
    // Calls the client's onTimer when a timer is set.
    void fireTimer();

private:
    Rect invalid_;
};

} // namespace gfx
