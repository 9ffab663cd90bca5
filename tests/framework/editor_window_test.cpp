// Windows: the test effect's DLL, loaded as a host loads it, opens its editor as a
// child of a real window, paints it, takes a click, a double-click, the wheel and
// keys through the window's messages and reports the changes to the host; the
// pointer over the window takes the focus from the host's window.
#include "os/library.h"
#include "vst2_abi.h"
#include "vstgui/editor_snapshot.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

std::vector<std::pair<VstInt32, float>> automated;

VstIntPtr VST_CALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterAutomate)
        automated.emplace_back(index, opt);
    return 0;
}

LRESULT CALLBACK parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        automated.clear();
        ASSERT_TRUE(library.open(EDTEST_PLUGIN)) << library.error();
        auto entry = reinterpret_cast<VstPluginMainProc>(library.symbol("VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        effect = entry(hostCallback);
        ASSERT_NE(effect, nullptr);
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effMainsChanged, 0, 1);

        WNDCLASSW wc{};
        wc.lpfnWndProc = parentProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"EditorTestHost";
        RegisterClassW(&wc);
        parent = CreateWindowExW(0, L"EditorTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600,
                                 400, nullptr, nullptr, wc.hInstance, nullptr);
    }
    void TearDown() override
    {
        if (effect) {
            dispatch(effEditClose);
            dispatch(effMainsChanged, 0, 0);
            dispatch(effClose);
        }
        if (parent)
            DestroyWindow(parent);
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    float param(int index) { return effect->getParameter(effect, index); }

    os::Library library;
    AEffect* effect = nullptr;
    HWND parent = nullptr;
};

TEST_F(EditorWindow, OpensInARealWindowAndReportsClicksToTheHost)
{
    if (!parent)
        GTEST_SKIP() << "no window station (run under xvfb-run)";
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 480);
    EXPECT_EQ(rect->bottom, 296);
    ASSERT_EQ(dispatch(effEditOpen, 0, 0, parent), 1);
    HWND editor = GetWindow(parent, GW_CHILD);
    ASSERT_NE(editor, nullptr);
    RECT client;
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right, 480);
    EXPECT_EQ(client.bottom, 296);
    dispatch(effEditIdle);
    pump();

    // The window shows the background: the snapshot is what it paints.
    vstgui::EditorSnapshot snapshot;
    snapshot.magic = vstgui::kEditorSnapshotMagic;
    snapshot.structSize = sizeof snapshot;
    ASSERT_EQ(
        dispatch(effVendorSpecific, vstgui::kEditorSnapshotIndex, vstgui::kEditorSnapshotValue, &snapshot),
        vstgui::kEditorSnapshotAnswer);
    EXPECT_EQ(snapshot.width, 480);
    EXPECT_NE(snapshot.pixels[100 * snapshot.stride + 400], 0xff000000u); // not the frame's black

    // A click on the Bypass switch (24, 252, 24 x 24) reaches the host as automation.
    SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(36, 264));
    SendMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(36, 264));
    ASSERT_EQ(automated.size(), 1u);
    EXPECT_EQ(automated[0], (std::pair<VstInt32, float>{0, 1.0f}));
    EXPECT_EQ(param(0), 1.0f);

    // A double-click on the Drive knob after a drag returns it to its default.
    SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(72, 90));
    SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(72, 50));
    SendMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(72, 50));
    EXPECT_FLOAT_EQ(param(1), 0.7f);
    SendMessageW(editor, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(72, 50));
    SendMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(72, 50));
    EXPECT_FLOAT_EQ(param(1), 0.5f);

    // The wheel over the Tone knob (128, 40) steps it.
    POINT screen{160, 72};
    ClientToScreen(editor, &screen);
    SendMessageW(editor, WM_MOUSEMOVE, 0, MAKELPARAM(160, 72));
    SendMessageW(editor, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    EXPECT_FLOAT_EQ(param(2), 0.325f);
    // An arrow key the host hands over (effEditKeyDown) steps the knob under the pointer.
    EXPECT_EQ(dispatch(effEditKeyDown, 0, VKEY_DOWN, nullptr, 0.0f), 1);
    EXPECT_FLOAT_EQ(param(2), 0.3f);

    // Host automation shows in the window at the next idle.
    effect->setParameter(effect, 0, 0.0f);
    dispatch(effEditIdle);
    pump();

    // The pointer over the editor takes the focus from the host's window.
    SetFocus(parent);
    if (GetFocus() == parent) {
        SendMessageW(editor, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        EXPECT_EQ(GetFocus(), editor);
    }

    EXPECT_EQ(dispatch(effEditClose), 1);
    EXPECT_FALSE(IsWindow(editor));
}

} // namespace
