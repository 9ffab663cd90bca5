// The frame and the plug-in editor: input routing and its translation from the
// window's events, idle redraw of what changed, the open state and the snapshot
// request our host sends.
#include "vstgui/editor_snapshot.h"
#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vstgui;

namespace {

// A view that records what reaches it and counts its draws.
class Probe : public CView
{
public:
    // The log is held by reference, so it must outlive the probe; the fixture constructs it before
    // any probe and deletes the frame before destroying it.
    Probe(const CRect& r, std::vector<std::string>& log, const char* name) : CView(r), log_(log), name_(name)
    {}

    // Counts calls to draw, so the idle test can tell which views were redrawn.
    int draws = 0;
    // onMouseDown returns this; set to kMouseEventNotHandled, the view declines the press and
    // receives neither the moves nor the release that follow it.
    CMouseEventResult result = kMouseEventHandled;

    // Fills the view's own rect with one fixed colour, so a pixel read inside it shows whether the
    // view is on the surface.
    void draw(CDrawContext* context) override
    {
        ++draws;
        context->setFillColor(CColor{200, 100, 50, 255});
        context->fillRect(size_);
    }
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& b) override
    {
        record("down", where, b);
        return result;
    }
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& b) override
    {
        record("up", where, b);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& b) override
    {
        record("move", where, b);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& b) override
    {
        record("enter", where, b);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& b) override
    {
        record("exit", where, b);
        return kMouseEventHandled;
    }
    // Logs the virtual key as a decimal, for example "b key 12" for VKEY_UP; returning 1 is what
    // frame->onKeyDown passes back when the key is taken.
    std::int32_t onKeyDown(VstKeyCode& key) override
    {
        log_.push_back(name_ + " key " + std::to_string(key.virt));
        return 1;
    }

private:
    // Writes one line as name, event, x,y and the button-state bits, for example "a down 10,10 18"
    // for a shifted left press.
    void record(const char* what, const CPoint& p, const CButtonState& b)
    {
        log_.push_back(name_ + " " + what + " " + std::to_string(p.x) + "," + std::to_string(p.y) + " " +
                       std::to_string(b.state));
    }
    std::vector<std::string>& log_;
    std::string name_;
};

// An editor of 100 by 60 whose open builds a frame of that size on the given parent and whose
// close deletes it.
class TestEditor : public AEffGUIEditor
{
public:
    TestEditor() : AEffGUIEditor(nullptr) { setRect(0, 0, 100, 60); }
    bool open(void* parent) override
    {
        // The base open runs first, then the frame is created on the parent.
        AEffGUIEditor::open(parent);
        frame = new CFrame(CRect(0, 0, 100, 60), parent, this);
        return true;
    }
    void close() override
    {
        // After close, frame is null and isOpen reports false; from then on the snapshot request
        // answers 0.
        AEffGUIEditor::close();
        delete frame;
        frame = nullptr;
    }
};

// Member order matters: log and editor are constructed before frame, which takes &editor, and
// frame before a and b, whose add calls frame->addView.
class Frame : public ::testing::Test
{
protected:
    // Only the frame is deleted here; the probes were given to it by addView and are not deleted
    // on their own.
    void TearDown() override { delete frame; }

    std::vector<std::string> log;
    TestEditor editor;
    // A null parent gives a headless window whose client the tests drive directly.
    CFrame* frame = new CFrame(CRect(0, 0, 100, 60), nullptr, &editor);
    // a covers x 0 to 40 and b covers x 50 to 90, leaving the gap between them over no view; a
    // move to x 45 exits a without entering anything.
    Probe* a = add(new Probe(CRect(0, 0, 40, 40), log, "a"));
    Probe* b = add(new Probe(CRect(50, 0, 90, 40), log, "b"));

    Probe* add(Probe* p)
    {
        frame->addView(p);
        return p;
    }
    // Platform events sent through this client reach the frame the way a real window's would,
    // including the translation into button states.
    gfx::WindowClient& window() { return frame->getWindow()->client(); }
};

// Read the expected values as bit sums: left 2, middle 4, right 8, shift 16, control 32, alt 64,
// double click 1024; for example, shift with left is 2|16 = 18. The state comes from the held set
// in buttons, not from the single button.
TEST(WindowInput, ButtonsAndModifiersBecomeTheKitsBitSet)
{
    struct Case {
        unsigned buttons;
        unsigned modifiers;
        bool doubleClick;
        std::int32_t expected;
    };
    const Case cases[] = {
        {gfx::kMouseLeft, 0, false, 2},
        {gfx::kMouseMiddle, 0, false, 4},
        {gfx::kMouseRight, 0, false, 8},
        {gfx::kMouseLeft, gfx::kModShift, false, 18},
        {gfx::kMouseLeft, gfx::kModControl, false, 34},
        {gfx::kMouseLeft, gfx::kModAlt, false, 66},
        {gfx::kMouseLeft, 0, true, 1026},
        {gfx::kMouseLeft | gfx::kMouseRight, gfx::kModShift | gfx::kModControl | gfx::kModAlt, false,
         2 | 8 | 16 | 32 | 64},
    };
    for (const Case& c : cases) {
        gfx::MouseEvent e;
        e.buttons = c.buttons;
        e.modifiers = c.modifiers;
        e.doubleClick = c.doubleClick;
        EXPECT_EQ(buttonStateFrom(e).state, c.expected);
    }
}

// Arrow keys map to 11 to 14 in the order left, up, right, down; for a character key the character
// is passed on, virt stays 0, and control becomes MODIFIER_COMMAND.
TEST(WindowInput, KeysBecomeVstKeyCodes)
{
    const std::pair<gfx::Key, int> keys[] = {{gfx::Key::Left, 11},
                                             {gfx::Key::Up, 12},
                                             {gfx::Key::Right, 13},
                                             {gfx::Key::Down, 14},
                                             {gfx::Key::Return, VKEY_RETURN},
                                             {gfx::Key::F3, VKEY_F3}};
    for (auto [key, virt] : keys) {
        gfx::KeyEvent e;
        e.key = key;
        EXPECT_EQ(keyCodeFrom(e).virt, virt);
    }
    gfx::KeyEvent e;
    e.key = gfx::Key::Character;
    e.character = 'k';
    e.modifiers = gfx::kModShift | gfx::kModControl;
    const VstKeyCode k = keyCodeFrom(e);
    EXPECT_EQ(k.character, 'k');
    EXPECT_EQ(k.virt, 0);
    EXPECT_EQ(k.modifier, MODIFIER_SHIFT | MODIFIER_COMMAND);
}

// A press with no earlier move first sends an enter to the view under it. While any button is
// held, every move goes to that view, even over b or outside the window.
TEST_F(Frame, PressGoesToTheViewUnderThePointerAndKeepsItUntilTheLastButtonIsUp)
{
    gfx::MouseEvent e;
    e.position = {10, 10};
    e.button = gfx::kMouseLeft;
    e.buttons = gfx::kMouseLeft;
    e.modifiers = gfx::kModShift;
    window().onMouseDown(e);
    e.position = {70, 10}; // over b, and beyond the window
    window().onMouseMove(e);
    e.position = {300, 200};
    window().onMouseMove(e);
    // Releasing the last button ends the capture. The release's state keeps the shift (16) but no
    // button, and since the pointer is then outside a, a gets an exit.
    e.buttons = 0;
    window().onMouseUp(e);
    EXPECT_EQ(log, (std::vector<std::string>{"a enter 10,10 18", "a down 10,10 18", "a move 70,10 18",
                                             "a move 300,200 18", "a up 300,200 16", "a exit 300,200 16"}));
    // A view that declines the press gets no moves or release.
    log.clear();
    // Right with shift is 8|16 = 24; a declines the press, so the release is not delivered, and
    // with the pointer still over a there is no exit.
    a->result = kMouseEventNotHandled;
    e.position = {10, 10};
    e.buttons = gfx::kMouseRight;
    window().onMouseDown(e);
    e.buttons = 0;
    window().onMouseUp(e);
    EXPECT_EQ(log, (std::vector<std::string>{"a enter 10,10 24", "a down 10,10 24"}));
}

// Trace: (10,10) enters a; (45,10) lies in the gap, so a exits; (60,10) enters b. Pressed on b,
// the move to (10,10) stays with b without exits or enters. The release then exits b and enters a,
// and leaving the window exits a at the last position.
TEST_F(Frame, PointerEntersAndLeavesViewsButNotDuringAPress)
{
    CPoint p(10, 10);
    frame->onMouseMoved(p, 0);
    p = CPoint(45, 10);
    frame->onMouseMoved(p, 0);
    p = CPoint(60, 10);
    frame->onMouseMoved(p, 0);
    frame->onMouseDown(p, kLButton);
    p = CPoint(10, 10);
    frame->onMouseMoved(p, kLButton);
    frame->onMouseUp(p, 0);
    window().onMouseLeave();
    EXPECT_EQ(log, (std::vector<std::string>{"a enter 10,10 0", "a move 10,10 0", "a exit 45,10 0",
                                             "b enter 60,10 0", "b move 60,10 0", "b down 60,10 2",
                                             "b move 10,10 2", "b up 10,10 0", "b exit 10,10 0",
                                             "a enter 10,10 0", "a exit 10,10 0"}));
}

// A key goes first to the view under the pointer and otherwise to the last clicked view; with
// neither, onKeyDown returns -1.
TEST_F(Frame, KeysGoToTheViewUnderThePointerElseToTheLastClicked)
{
    VstKeyCode key{0, VKEY_UP, 0};
    EXPECT_EQ(frame->onKeyDown(key), -1); // nothing clicked, pointer outside
    CPoint p(60, 10);
    frame->onMouseDown(p, kLButton);
    frame->onMouseUp(p, 0);
    window().onMouseLeave();
    EXPECT_EQ(frame->onKeyDown(key), 1);
    p = CPoint(10, 10);
    frame->onMouseMoved(p, 0);
    gfx::KeyEvent down;
    down.key = gfx::Key::Down;
    // The window's Down key becomes virt 14 and goes to a, which is under the pointer; b's key 12
    // sits four entries back, before a's enter, move and key lines.
    EXPECT_TRUE(window().onKeyDown(down));
    EXPECT_EQ(log.back(), "a key 14");
    EXPECT_EQ(log[log.size() - 4], "b key 12");
}

// The first idle draws every view once, a second idle with nothing invalid draws nothing, and
// invalid() on b redraws only b.
TEST_F(Frame, IdleDrawsOnlyWhatChangedAndTheWindowShowsIt)
{
    frame->idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 1);
    frame->idle();
    EXPECT_EQ(a->draws, 1);
    b->invalid();
    frame->idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 2);
    // After idle, the window shows the same pixels as the frame's surface; (60,10) lies inside b
    // and so carries its fill colour.
    EXPECT_EQ(frame->getWindow()->surface(), frame->getSurface());
    EXPECT_EQ(gfx::unpremultiply(frame->getSurface().pixel(60, 10)), gfx::Color(200, 100, 50));

    // A view that disappears leaves the background behind.
    b->setVisible(false);
    // Hiding b makes its area repaint to the black background while a, outside that area, is not
    // drawn again.
    frame->idle();
    EXPECT_EQ(gfx::unpremultiply(frame->getSurface().pixel(60, 10)), gfx::Color(0, 0, 0));
    EXPECT_EQ(frame->getWindow()->surface(), frame->getSurface());
    EXPECT_EQ(a->draws, 1);
}

// getRect reports the 0,0 to 100,60 set by the constructor; before open there is no frame, so the
// snapshot request answers 0.
TEST(Editor, OpenStateRectAndSnapshot)
{
    TestEditor editor;
    ERect* rect = nullptr;
    ASSERT_TRUE(editor.getRect(&rect));
    EXPECT_EQ(rect->right, 100);
    EXPECT_EQ(rect->bottom, 60);

    EditorSnapshot snapshot;
    snapshot.magic = kEditorSnapshotMagic;
    snapshot.structSize = sizeof snapshot;
    EXPECT_EQ(answerEditorSnapshot(&editor, kEditorSnapshotIndex, kEditorSnapshotValue, &snapshot), 0);

    int parent = 0; // any non-null handle; headless where there are no native windows
    ASSERT_TRUE(editor.open(&parent));
    EXPECT_TRUE(editor.isOpen());
    auto* view = new CView(CRect(5, 5, 10, 10));
    auto* bitmap = new CBitmap(5, 5);
    bitmap->surface().fill(gfx::premultiply(gfx::Color(1, 2, 3)));
    view->setBackground(bitmap);
    // forget drops this reference; the view keeps the bitmap as its background.
    bitmap->forget();
    editor.getFrame()->addView(view);

    // Wrong request, wrong record: no answer and nothing written.
    EXPECT_EQ(answerEditorSnapshot(&editor, kEditorSnapshotIndex, 0, &snapshot), 0);
    EXPECT_EQ(answerEditorSnapshot(&editor, 0, kEditorSnapshotValue, &snapshot), 0);
    EditorSnapshot bad = snapshot;
    bad.structSize = 8;
    EXPECT_EQ(answerEditorSnapshot(&editor, kEditorSnapshotIndex, kEditorSnapshotValue, &bad), 0);
    EXPECT_EQ(bad.pixels, nullptr);

    // A valid request on an open editor fills in the frame's size and pixels. Pixel (7,7) is
    // indexed as row 7 times stride plus 7; it lies inside the view's 5 to 10 square and so shows
    // the bitmap colour, while (0,0) is background.
    ASSERT_EQ(answerEditorSnapshot(&editor, kEditorSnapshotIndex, kEditorSnapshotValue, &snapshot),
              kEditorSnapshotAnswer);
    EXPECT_EQ(snapshot.width, 100);
    EXPECT_EQ(snapshot.height, 60);
    ASSERT_NE(snapshot.pixels, nullptr);
    EXPECT_EQ(snapshot.pixels[7 * snapshot.stride + 7], gfx::premultiply(gfx::Color(1, 2, 3)));
    EXPECT_EQ(snapshot.pixels[0], gfx::premultiply(gfx::Color(0, 0, 0)));

    editor.close();
    EXPECT_FALSE(editor.isOpen());
    EXPECT_EQ(answerEditorSnapshot(&editor, kEditorSnapshotIndex, kEditorSnapshotValue, &snapshot), 0);
}

} // namespace
