// Windows: the editor as a real child of a host's window, painted by its timer and
// driven by mouse messages.
#include "editor_fixture.h"

#if defined(_WIN32)
#include <windows.h>

#include <chrono>
#include <functional>

namespace {

using synthtest::EditorTest;
using synthtest::HostLog;

// Dispatches the thread's messages until done() holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 2000)
{
    // Each pass drains every queued message, then checks done() and sleeps 5 ms. The last check
    // after the deadline counts a condition met on the final pass.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        Sleep(5);
    }
    return done();
}

class EditorWindowTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Closes the in-memory window the base fixture opened, so effEditOpen can open the editor
        // inside the host window.
        gui->CloseWindow();
        // A visible STATIC window of 1120 by 460, larger than the 1080 by 396 editor.
        host = CreateWindowExW(0, L"STATIC", L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                               0, 1120, 460, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override
    {
        // The plug-in and its editor go first, then the host window.
        EditorTest::TearDown();
        if (host != nullptr)
            DestroyWindow(host);
    }
    VstIntPtr Dispatch(VstInt32 opcode, void* ptr = nullptr)
    {
        AEffect* e = plug->GetAEffect();
        return e->dispatcher(e, opcode, 0, 0, ptr, 0.0f);
    }
    void Post(HWND window, UINT message, WPARAM keys, int x, int y)
    {
        // MAKELPARAM packs x into the low word and y into the high word, as mouse messages expect.
        PostMessageW(window, message, keys, MAKELPARAM(x, y));
    }

    HWND host = nullptr;
};

TEST_F(EditorWindowTest, OpensInTheHostWindowPaintsAndTakesClicks)
{
    ASSERT_EQ(Dispatch(effEditOpen, host), 1);
    ASSERT_TRUE(gui->WindowIsOpen());
    auto* child = static_cast<HWND>(gui->GetWindow()->nativeHandle());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), host);
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 1080);
    EXPECT_EQ(client.bottom, 396);

    // The timer paints the panel.
    const gfx::Surface& surface = gui->GetWindow()->surface();
    // The pixel the back bitmap has at (300, 60) is the one the timer's paint must put on the
    // window surface.
    const gfx::Pixel panel = plug->bitmaps[synth::kBitmapBack].image->pixel(300, 60);
    EXPECT_TRUE(PumpUntil([&] { return surface.pixel(300, 60) == panel; }));

    // A click on the next-program button.
    const gfx::Rect next = RectOf(synth::kTagNextProgram);
    const int x = (next.left + next.right) / 2;
    const int y = (next.top + next.bottom) / 2;
    Post(child, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    Post(child, WM_LBUTTONUP, 0, x, y);
    // The posted click goes through the window procedure, so the program changes only once the
    // messages are pumped.
    EXPECT_TRUE(PumpUntil([&] { return plug->CurrentProgram() == 1; }));

    // A knob dragged upwards by half its height.
    const gfx::Rect volume = RectOf(4);
    // 32 pixels in from the knob's corner is the centre of its 64-pixel rectangle.
    const int cx = volume.left + 32;
    const int cy = volume.top + 32;
    Post(child, WM_LBUTTONDOWN, MK_LBUTTON, cx, cy);
    // Two moves of 16 pixels take the pointer 32 pixels up, half the knob's height.
    Post(child, WM_MOUSEMOVE, MK_LBUTTON, cx, cy - 16);
    Post(child, WM_MOUSEMOVE, MK_LBUTTON, cx, cy - 32);
    Post(child, WM_LBUTTONUP, 0, cx, cy - 32);
    // The end of the edit is logged on release, so it marks the whole drag as handled.
    EXPECT_TRUE(PumpUntil([&] { return !HostLog().ends.empty(); }));
    // From the default 0.5 to 0.625: a rise of 0.125 for the 32-pixel drag.
    EXPECT_NEAR(Value(4), 0.625, 1e-9);
    // The drag opens exactly one edit, on parameter 4.
    EXPECT_EQ(HostLog().begins, std::vector<int>{4});

    EXPECT_EQ(Dispatch(effEditClose), 1);
    // Closing the editor destroys its child window.
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(gui->WindowIsOpen());
}

} // namespace
#endif
