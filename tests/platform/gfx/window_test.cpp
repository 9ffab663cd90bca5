// Windows: the headless window's painting and timer, scripted menus and text
// entry, and on Windows a real window that paints, takes synthesized input and
// runs its EDIT control.
#include "gfx/window.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace gfx;

namespace {

// Records what the window reports; paints a colour over the dirty region.
class RecordingClient : public WindowClient
{
public:
    // Each vector records events in arrival order, so tests can check both the count and the
    // details of each event.
    std::vector<Rect> painted;
    std::vector<MouseEvent> downs, ups, moves;
    std::vector<std::pair<MouseEvent, float>> wheels;
    std::vector<KeyEvent> keys;
    std::vector<bool> focus;
    int timers = 0;
    int hitTests = 0;
    int leaves = 0;
    // onKeyDown returns this value. Setting it to false marks a key as unused, which in the child
    // test passes the key on to the parent.
    bool usesKeys = true;
    Color colour{30, 60, 90};

    void paint(Canvas& canvas, Rect dirty) override
    {
        painted.push_back(dirty);
        // Fills far past every edge. Any limit on what changes must therefore come from the canvas
        // clip to the dirty region, not from the client.
        canvas.fillRect(Rect(-1000, -1000, 1000, 1000), colour);
    }
    void onMouseDown(const MouseEvent& e) override { downs.push_back(e); }
    void onMouseUp(const MouseEvent& e) override { ups.push_back(e); }
    void onMouseMove(const MouseEvent& e) override { moves.push_back(e); }
    void onMouseWheel(const MouseEvent& e, float notches) override { wheels.emplace_back(e, notches); }
    void onMouseLeave() override { ++leaves; }
    bool onKeyDown(const KeyEvent& e) override
    {
        keys.push_back(e);
        return usesKeys;
    }
    void onFocus(bool gained) override { focus.push_back(gained); }
    void onTimer() override { ++timers; }
    void onHitTest() override { ++hitTests; }
};

// addItem takes the text, then the enabled flag, then the checked flag, as the checks on the shown
// copy confirm. The top menu ends up with four entries, and its submenu is at index 3.
Menu programMenu()
{
    Menu bank;
    bank.addItem("00: Init");
    bank.addItem("01: Bass", true, true);
    Menu top;
    top.addItem("Copy Program");
    top.addItem("Paste Program", false);
    top.addSeparator();
    top.addSubmenu("00 - 15", bank);
    return top;
}

} // namespace

TEST(HeadlessWindow, PaintsInvalidRegionsOnUpdate)
{
    RecordingClient client;
    WindowOptions options;
    options.width = 40;
    options.height = 30;
    options.headless = true;
    // A headless window has no native handle.
    std::unique_ptr<Window> window = createWindow(options, client);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isHeadless());
    EXPECT_EQ(window->nativeHandle(), nullptr);

    // A new window is wholly invalid.
    window->update();
    // Before any invalidate, the first update paints the whole 40x30 area.
    ASSERT_EQ(client.painted.size(), 1u);
    EXPECT_EQ(client.painted[0], Rect(0, 0, 40, 30));
    EXPECT_EQ(window->surface().pixel(39, 29), premultiply(client.colour));

    // Invalid regions collect until the next update; painting stays inside them.
    client.colour = Color(200, 0, 0);
    window->invalidate(Rect(2, 2, 5, 5));
    // The two invalid rects unite to (2,2,12,50), which is clipped to the 30-pixel height to give
    // (2,2,12,30). The second update has nothing left to paint, so only one more paint call
    // happens.
    window->invalidate(Rect(10, 3, 12, 50));
    window->update();
    window->update();
    ASSERT_EQ(client.painted.size(), 2u);
    EXPECT_EQ(client.painted[1], Rect(2, 2, 12, 30));
    EXPECT_EQ(window->surface().pixel(2, 2), premultiply(Color(200, 0, 0)));
    EXPECT_EQ(window->surface().pixel(1, 1), premultiply(Color(30, 60, 90)));
    // The right edge is exclusive, so x=12 lies outside the painted region and keeps the old
    // colour.
    EXPECT_EQ(window->surface().pixel(12, 2), premultiply(Color(30, 60, 90)));

    // Resizing invalidates the whole new size.
    window->resize(50, 20);
    EXPECT_EQ(window->width(), 50);
    window->update();
    EXPECT_EQ(client.painted.back(), Rect(0, 0, 50, 20));

    options.width = 0;
    // A zero width makes createWindow return null.
    EXPECT_FALSE(createWindow(options, client));
}

TEST(HeadlessWindow, TimerRunsOnlyWhileSet)
{
    RecordingClient client;
    HeadlessWindow window(10, 10, client);
    // fireTimer calls onTimer only while a nonzero interval is set.
    window.fireTimer();
    EXPECT_EQ(client.timers, 0);
    window.setTimer(40);
    EXPECT_EQ(window.timerInterval(), 40);
    window.fireTimer();
    window.fireTimer();
    EXPECT_EQ(client.timers, 2);
    // Setting the interval to 0 stops the timer.
    window.setTimer(0);
    window.fireTimer();
    EXPECT_EQ(client.timers, 2);
}

TEST(Interaction, ScriptedMenuReturnsTheScriptedChoice)
{
    RecordingClient client;
    HeadlessWindow window(10, 10, client);
    Menu menu = programMenu();

    // Without a script the headless window dismisses menus.
    EXPECT_FALSE(window.popupMenu(menu, Point{1, 2}).chosen());

    // The script answers popups in queue order. An empty MenuChoice stands for a dismissal.
    ScriptedInteraction script;
    script.menuChoices.push_back(MenuChoice{{3, 1}});
    script.menuChoices.push_back(MenuChoice{});
    {
        // The scope installs the script as the current interaction until the scope ends, after
        // which none remains.
        ScopedInteraction scope(script);
        EXPECT_EQ(window.popupMenu(menu, Point{5, 6}), (MenuChoice{{3, 1}}));
        EXPECT_FALSE(window.popupMenu(menu, Point{0, 0}).chosen());
        // Once the queue is used up, popups are dismissed. They are still recorded, which is why
        // three menus are shown.
        EXPECT_FALSE(window.popupMenu(menu, Point{0, 0}).chosen()); // script used up
    }
    EXPECT_EQ(currentInteraction(), nullptr);

    // What was shown is a deep copy: later changes to the menu do not reach it.
    ASSERT_EQ(script.shownMenus.size(), 3u);
    // Changes the original submenu after the popups. The shown copy must keep the item checked.
    menu[3].submenu->operator[](1).checked = false;
    const Menu& shown = script.shownMenus[0].menu;
    EXPECT_EQ(script.shownMenus[0].at, (Point{5, 6}));
    ASSERT_EQ(shown.size(), 4);
    EXPECT_FALSE(shown[1].enabled);
    EXPECT_EQ(shown[2].kind, MenuItem::Kind::Separator);
    ASSERT_EQ(shown[3].kind, MenuItem::Kind::Submenu);
    EXPECT_EQ((*shown[3].submenu)[1].text, "01: Bass");
    EXPECT_TRUE((*shown[3].submenu)[1].checked);
}

TEST(Interaction, ScriptedTextEntry)
{
    RecordingClient client;
    HeadlessWindow window(10, 10, client);
    TextEntryRequest request;
    request.box = Rect(1, 1, 9, 9);
    request.text = "Init";

    std::vector<std::pair<bool, std::string>> results;
    auto done = [&](bool accepted, const std::string& text) { results.emplace_back(accepted, text); };
    // The first call is made before any script exists, so it is cancelled with the request's
    // original text.
    window.editText(request, done); // headless without a script: cancelled

    ScriptedInteraction script;
    script.textEntries.push_back(std::string("Fat Bass"));
    script.textEntries.push_back(std::nullopt);
    // The scope lasts to the end of the test, so both following calls consume the script in order.
    // std::nullopt means cancel.
    ScopedInteraction scope(script);
    window.editText(request, done);
    window.editText(request, done);

    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], std::make_pair(false, std::string("Init")));
    EXPECT_EQ(results[1], std::make_pair(true, std::string("Fat Bass")));
    EXPECT_FALSE(results[2].first);
    // Only the two requests made under the script are recorded.
    ASSERT_EQ(script.textRequests.size(), 2u);
    EXPECT_EQ(script.textRequests[0].text, "Init");
}

#ifdef _WIN32

namespace {

// Dispatches pending messages until the predicate holds or the time runs out. Unsigned DWORD
// subtraction keeps the elapsed time correct even if the tick count wraps. Sleep(5) avoids
// spinning.
void pumpMessages(int milliseconds, const std::function<bool()>& until)
{
    DWORD start = GetTickCount();
    while (!until() && GetTickCount() - start < static_cast<DWORD>(milliseconds)) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
}

// Opens a native 120x80 window, either top-level or as a child of the given native handle.
std::unique_ptr<Window> openTestWindow(RecordingClient& client, void* parent = nullptr)
{
    WindowOptions options;
    options.width = 120;
    options.height = 80;
    options.parent = parent;
    return createWindow(options, client);
}

} // namespace

TEST(Win32Window, OpensPaintsTakesInputAndCloses)
{
    RecordingClient client;
    std::unique_ptr<Window> window = openTestWindow(client);
    // Creating a native window can fail where there is no window station. In that case the test is
    // skipped rather than failed.
    if (!window)
        GTEST_SKIP() << "no window station (run under xvfb-run)";
    HWND hwnd = static_cast<HWND>(window->nativeHandle());
    ASSERT_TRUE(IsWindow(hwnd));
    RECT client_rect;
    // The requested size must be the client area, not the outer frame.
    GetClientRect(hwnd, &client_rect);
    EXPECT_EQ(client_rect.right, 120);
    EXPECT_EQ(client_rect.bottom, 80);

    window->invalidate(Rect(10, 10, 20, 20));
    window->update();
    ASSERT_FALSE(client.painted.empty());
    EXPECT_EQ(window->surface().pixel(15, 15), premultiply(client.colour));

    // SendMessageW calls the window procedure directly, so each client vector is already filled
    // when the call returns. The double-click counts as a third mouse-down, with doubleClick set.
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(30, 40));
    SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(31, 45));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(32, 50));
    SendMessageW(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(33, 51));
    SendMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, MAKELPARAM(5, 6));
    ASSERT_EQ(client.downs.size(), 3u);
    EXPECT_EQ(client.downs[0].position, (Point{30, 40}));
    EXPECT_EQ(client.downs[0].button, static_cast<unsigned>(kMouseLeft));
    EXPECT_EQ(client.downs[0].buttons, static_cast<unsigned>(kMouseLeft));
    EXPECT_EQ(client.downs[0].modifiers, static_cast<unsigned>(kModShift));
    EXPECT_FALSE(client.downs[0].doubleClick);
    EXPECT_TRUE(client.downs[1].doubleClick);
    EXPECT_EQ(client.downs[2].button, static_cast<unsigned>(kMouseRight));
    EXPECT_EQ(client.downs[2].modifiers, static_cast<unsigned>(kModControl));
    ASSERT_EQ(client.ups.size(), 1u);
    EXPECT_EQ(client.ups[0].position, (Point{32, 50}));
    // The button was released with wParam 0, so no buttons are reported as held.
    EXPECT_EQ(client.ups[0].buttons, 0u);
    ASSERT_FALSE(client.moves.empty());
    EXPECT_EQ(client.moves.back().position, (Point{31, 45}));

    // WM_MOUSEWHEEL carries screen coordinates. The window must convert them back to the client
    // point (60,30).
    POINT screen{60, 30};
    ClientToScreen(hwnd, &screen);
    // A delta of -2*WHEEL_DELTA must arrive as -2.0 notches.
    SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)),
                 MAKELPARAM(screen.x, screen.y));
    ASSERT_EQ(client.wheels.size(), 1u);
    EXPECT_EQ(client.wheels[0].first.position, (Point{60, 30}));
    EXPECT_EQ(client.wheels[0].second, -2.0f);

    SendMessageW(hwnd, WM_KEYDOWN, VK_LEFT, 0);
    // WM_CHAR reaches the client as a Character key carrying the code point.
    SendMessageW(hwnd, WM_CHAR, L'k', 0);
    ASSERT_EQ(client.keys.size(), 2u);
    EXPECT_EQ(client.keys[0].key, Key::Left);
    EXPECT_EQ(client.keys[1].key, Key::Character);
    EXPECT_EQ(client.keys[1].character, static_cast<std::uint32_t>('k'));

    // Hit testing must notify the client.
    SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    EXPECT_GE(client.hitTests, 1);

    window->setTimer(10);
    // The timer needs a running message loop. This waits up to 2 seconds for two ticks.
    pumpMessages(2000, [&] { return client.timers >= 2; });
    EXPECT_GE(client.timers, 2);
    window->setTimer(0);

    // Destroying the Window object must destroy its HWND.
    window.reset();
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Win32Window, ChildWindowAndFocusFromAncestors)
{
    RecordingClient parentClient, childClient;
    std::unique_ptr<Window> parent = openTestWindow(parentClient);
    if (!parent)
        GTEST_SKIP() << "no window station (run under xvfb-run)";
    // Passing the parent's native handle must make the new window a real Win32 child.
    std::unique_ptr<Window> child = openTestWindow(childClient, parent->nativeHandle());
    ASSERT_TRUE(child);
    HWND childHwnd = static_cast<HWND>(child->nativeHandle());
    EXPECT_EQ(GetParent(childHwnd), static_cast<HWND>(parent->nativeHandle()));

    SetFocus(static_cast<HWND>(parent->nativeHandle()));
    // Some window managers refuse the focus change, in which case the rest of the test cannot run.
    if (GetFocus() != parent->nativeHandle())
        GTEST_SKIP() << "the window manager keeps the focus elsewhere";
    // The child must take the focus from its parent and tell its client that it gained focus.
    child->takeFocusFromAncestors();
    EXPECT_EQ(GetFocus(), childHwnd);
    ASSERT_FALSE(childClient.focus.empty());
    EXPECT_TRUE(childClient.focus.back());

    // Keys the child does not use reach its parent.
    childClient.usesKeys = false;
    SendMessageW(childHwnd, WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_EQ(childClient.keys.size(), 1u);
    ASSERT_EQ(parentClient.keys.size(), 1u);
    EXPECT_EQ(parentClient.keys[0].key, Key::Space);

    child.reset();
    EXPECT_FALSE(IsWindow(childHwnd));
}

TEST(Win32Window, EditControlReportsTheEnteredText)
{
    RecordingClient client;
    std::unique_ptr<Window> window = openTestWindow(client);
    if (!window)
        GTEST_SKIP() << "no window station (run under xvfb-run)";
    HWND hwnd = static_cast<HWND>(window->nativeHandle());

    std::vector<std::pair<bool, std::string>> results;
    TextEntryRequest request;
    request.box = Rect(10, 10, 110, 30);
    request.text = "Init";
    request.font = Font{"Arial", 14};
    window->editText(request,
                     [&](bool accepted, const std::string& text) { results.emplace_back(accepted, text); });
    // editText creates an edit control as the window's first child.
    HWND edit = GetWindow(hwnd, GW_CHILD);
    ASSERT_TRUE(edit);
    // Sets wide text containing a non-ASCII character. The callback must receive the same text
    // converted to UTF-8.
    SetWindowTextW(edit, L"Brass \u00e4");
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    // Return accepts the text, possibly via a posted message, so the loop is pumped until the
    // callback runs.
    pumpMessages(2000, [&] { return !results.empty(); });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].first);
    EXPECT_EQ(results[0].second, "Brass \xc3\xa4");
    // The edit control loses focus as it closes. That must not trigger a second report, and the
    // control must be destroyed.
    pumpMessages(50, [] { return false; });
    EXPECT_EQ(results.size(), 1u); // the focus loss after closing does not report again
    EXPECT_FALSE(IsWindow(edit));

    // Escape cancels; closing the window mid-entry reports nothing.
    window->editText(request,
                     [&](bool accepted, const std::string& text) { results.emplace_back(accepted, text); });
    // Escape must report a cancellation.
    SendMessageW(GetWindow(hwnd, GW_CHILD), WM_KEYDOWN, VK_ESCAPE, 0);
    pumpMessages(2000, [&] { return results.size() == 2; });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[1].first);

    window->editText(request,
                     [&](bool accepted, const std::string& text) { results.emplace_back(accepted, text); });
    // Destroying the window while an entry is open must not call the callback at all.
    window.reset();
    pumpMessages(50, [] { return false; });
    EXPECT_EQ(results.size(), 2u);
}

#endif
