// The kit's controls in a headless frame: knob gestures in every mode, film-strip
// frames, switches, option menu index codes, meters, displays and bitmaps.
#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace vstgui;

namespace {

// One listener notification, holding the control's tag and the value it had when the callback ran.
struct Change {
    std::int32_t tag;
    float value;
};

// Keeps every valueChanged call in arrival order, so tests can count notifications as well as
// check their values.
class RecordingListener : public CControlListener
{
public:
    std::vector<Change> changes;
    void valueChanged(CControl* control) override
    {
        // Tag and value are read inside the callback, so a later setValue on the same control does
        // not alter entries already recorded.
        changes.push_back({control->getTag(), control->getValue()});
    }
};

// Records the gesture brackets the controls send through the frame.
class RecordingEditor : public AEffGUIEditor
{
public:
    // No effect is attached; only the two overridden edit hooks are exercised here.
    RecordingEditor() : AEffGUIEditor(nullptr) {}
    std::vector<std::string> edits;
    // The index is the control's tag: a knob with tag 7 records "begin 7".
    void beginEdit(VstInt32 index) override { edits.push_back("begin " + std::to_string(index)); }
    void endEdit(VstInt32 index) override { edits.push_back("end " + std::to_string(index)); }
};

// Stores the colour premultiplied, matching at(), which unpremultiplies on readback, so tests can
// compare plain colours.
gfx::Surface solid(int w, int h, gfx::Color c)
{
    gfx::Surface s(w, h);
    s.fill(gfx::premultiply(c));
    return s;
}

// Reads the frame's rendered pixel and converts it back from premultiplied form.
gfx::Color at(const CFrame& frame, int x, int y)
{
    return gfx::unpremultiply(frame.getSurface().pixel(x, y));
}

class Kit : public ::testing::Test
{
protected:
    // Knob mode is a static shared by every knob, so each test starts in linear mode. TearDown
    // restores circular mode so a test that switches modes does not leak that mode into the next
    // test.
    void SetUp() override { CKnob::setKnobMode(kLinearMode); }
    void TearDown() override
    {
        delete frame;
        CKnob::setKnobMode(kCircularMode);
    }

    // Returns the view with its own type, so the caller keeps a typed handle after passing it to
    // the frame.
    template <class T> T* add(T* view)
    {
        frame->addView(view);
        return view;
    }
    // The knob fills (20,20)-(84,84) and has a strip of 101 frames of 64 x 64, so frame indices
    // run from 0 to 100. forget() releases this function's reference once the knob holds the
    // strip. One wheel notch moves the value by 0.025.
    CAnimKnob* knob(float value, std::int32_t tag = 3)
    {
        auto* strip = new CBitmap(64, 64 * 101);
        auto* k = add(new CAnimKnob(CRect(20, 20, 84, 84), &listener, tag, 101, 64, strip));
        strip->forget();
        k->setValue(value);
        k->setWheelInc(0.025f);
        return k;
    }
    // Presses at the first point, moves through the rest, and releases at the last point. A list
    // of two points is one press, one move and one release.
    void drag(const std::vector<CPoint>& points, CButtonState buttons)
    {
        CPoint p = points.front();
        frame->onMouseDown(p, buttons);
        for (std::size_t i = 1; i < points.size(); ++i) {
            p = points[i];
            frame->onMouseMoved(p, buttons);
        }
        p = points.back();
        // The release keeps the modifiers but carries no buttons, as a real button-up would.
        frame->onMouseUp(p, CButtonState(buttons.getModifierState()));
    }

    RecordingListener listener;
    RecordingEditor editor;
    // The frame has no parent window, and the editor pointer routes begin/end gestures to
    // RecordingEditor.
    CFrame* frame = new CFrame(CRect(0, 0, 240, 240), nullptr, &editor);
};

// ---- knobs ----

TEST_F(Kit, LinearDragCoversTheRangeIn200PixelsAnd4000WithShift)
{
    struct Case {
        CPoint to;
        bool shift;
        float expected;
    };
    // From (50, 50) with the value at 0.5; right and up count, left and down subtract.
    const Case cases[] = {
        {{100, 50}, false, 0.75f}, {{50, 0}, false, 0.75f},  {{70, 20}, false, 0.75f},
        {{0, 50}, false, 0.25f},   {{50, 150}, false, 0.0f}, {{400, 50}, false, 1.0f},
        {{450, 50}, true, 0.6f},   {{50, 450}, true, 0.4f},  {{90, 30}, true, 0.515f},
    };
    // In linear mode 200 pixels cover the full range, and each pixel right or up counts. With
    // shift the same range takes 4000 pixels. Examples: (70,20) is 20 right plus 30 up, so 50/200
    // = 0.25 and the value is 0.75. With shift, (90,30) is 40 + 20 = 60 pixels, and 60/4000 =
    // 0.015 gives 0.515.
    for (const Case& c : cases) {
        CAnimKnob* k = knob(0.5f);
        drag({CPoint(50, 50), c.to}, CButtonState(kLButton | (c.shift ? kShift : 0)));
        EXPECT_NEAR(k->getValue(), c.expected, 1e-6f) << c.to.x << "," << c.to.y << " shift " << c.shift;
        // Each case gets a fresh knob at 0.5 in the same place, so the old one is removed first to
        // let the new one receive the press.
        frame->removeView(k);
    }
}

TEST_F(Kit, ShiftPressedMidDragContinuesFromThereAtTheFineSpeed)
{
    CAnimKnob* k = knob(0.5f);
    CPoint p(50, 50);
    frame->onMouseDown(p, kLButton);
    p = CPoint(70, 50);
    // 20 pixels at 1/200 per pixel gives 0.6.
    frame->onMouseMoved(p, kLButton); // +0.1
    p = CPoint(270, 50);
    frame->onMouseMoved(p, kLButton | kShift); // re-based here: no jump
    EXPECT_NEAR(k->getValue(), 0.6f, 1e-6f);
    p = CPoint(470, 50);
    frame->onMouseMoved(p, kLButton | kShift); // 200 px at 1/4000
    EXPECT_NEAR(k->getValue(), 0.65f, 1e-6f);
    // A release with no buttons ends the drag, which isDragging confirms.
    frame->onMouseUp(p, 0);
    EXPECT_FALSE(k->isDragging());
}

TEST_F(Kit, DragIsOneGestureAndOnlyChangesReachTheListener)
{
    knob(0.5f, 7);
    // The move to 60 adds 10/200 = 0.05. The repeated point moves nothing, so it sends no
    // notification. The move to 500 clamps at 1.0, and the move to 600 leaves 1.0 unchanged, so it
    // is not reported again.
    drag({CPoint(50, 50), CPoint(60, 50), CPoint(60, 50), CPoint(500, 50), CPoint(600, 50)}, kLButton);
    ASSERT_EQ(listener.changes.size(), 2u); // 0.55, then 1.0 once
    EXPECT_FLOAT_EQ(listener.changes[0].value, 0.55f);
    EXPECT_FLOAT_EQ(listener.changes[1].value, 1.0f);
    // However many moves there are, one drag gives exactly one begin/end pair.
    EXPECT_EQ(editor.edits, (std::vector<std::string>{"begin 7", "end 7"}));
}

TEST_F(Kit, ASecondButtonDuringADragKeepsOneGesture)
{
    CAnimKnob* k = knob(0.5f, 5);
    CPoint p(50, 50);
    frame->onMouseDown(p, kLButton);
    p = CPoint(70, 50);
    frame->onMouseMoved(p, kLButton);
    // A second press during the drag, and the release of that extra button, neither end the drag
    // nor start a new gesture. The final move to 90 is 40 pixels from the start, giving 0.7.
    frame->onMouseDown(p, kLButton | kRButton);
    frame->onMouseUp(p, kLButton); // the right button goes up first
    p = CPoint(90, 50);
    frame->onMouseMoved(p, kLButton);
    frame->onMouseUp(p, 0);
    EXPECT_NEAR(k->getValue(), 0.7f, 1e-6f);
    EXPECT_EQ(editor.edits, (std::vector<std::string>{"begin 5", "end 5"}));
}

TEST_F(Kit, OnlyTheLeftButtonDragsAKnob)
{
    CAnimKnob* k = knob(0.5f);
    // Right- and middle-button drags change no value, notify no listener and record no edits.
    drag({CPoint(50, 50), CPoint(100, 50)}, kRButton);
    drag({CPoint(50, 50), CPoint(100, 50)}, kMButton);
    EXPECT_FLOAT_EQ(k->getValue(), 0.5f);
    EXPECT_TRUE(listener.changes.empty());
    EXPECT_TRUE(editor.edits.empty());
}

TEST_F(Kit, CircularModesFollowThePointerAngle)
{
    CAnimKnob* k = knob(0.5f); // centre (52, 52)
    // The mode applies to every knob and stays set until TearDown.
    CKnob::setKnobMode(kCircularMode);
    drag({CPoint(52, 52), CPoint(52, 10)}, kLButton); // straight up: the middle of the 270 degrees
    EXPECT_NEAR(k->getValue(), 0.5f, 1e-5f);
    // The 270-degree sweep starts at the lower left, 135 degrees from straight up. Pointing left
    // is 90 degrees from up, so it sits 45 degrees into the sweep: 45/270 = 1/6.
    drag({CPoint(52, 52), CPoint(10, 52)}, kLButton); // left: 45 of 270 degrees
    EXPECT_NEAR(k->getValue(), 1.0f / 6.0f, 1e-5f);
    drag({CPoint(52, 52), CPoint(50, 90)}, kLButton); // the dead zone at the bottom, left half
    EXPECT_NEAR(k->getValue(), 0.0f, 1e-6f);

    // In relative mode the value moves by the angle turned, not to the pointer's angle. From
    // straight above the centre to straight right is 90 degrees, so 0.5 + 90/270 ≈ 0.833.
    CKnob::setKnobMode(kRelativCircularMode);
    k->setValue(0.5f);
    drag({CPoint(52, 22), CPoint(82, 52)}, kLButton); // a quarter turn clockwise
    EXPECT_NEAR(k->getValue(), 0.5f + 90.0f / 270.0f, 1e-5f);
}

TEST_F(Kit, WheelAndArrowKeysStepByTheWheelIncrement)
{
    CAnimKnob* k = knob(0.5f, 4);
    // One notch adds the 0.025 wheel increment. A negative delta subtracts, so -2 notches take
    // 0.525 to 0.475. Holding control gives a tenth of the step: 0.475 + 0.0025 = 0.4775. onWheel
    // returns true when a view under the point takes the wheel.
    EXPECT_TRUE(frame->onWheel(CPoint(30, 30), 1.0f, 0));
    EXPECT_FLOAT_EQ(k->getValue(), 0.525f);
    frame->onWheel(CPoint(30, 30), -2.0f, 0);
    EXPECT_FLOAT_EQ(k->getValue(), 0.475f);
    frame->onWheel(CPoint(30, 30), 1.0f, kControl); // fine
    EXPECT_FLOAT_EQ(k->getValue(), 0.4775f);

    // Keys go to the view under the pointer (the last wheel position).
    struct Case {
        // used is what onKeyDown returns: 1 when the knob takes the key, -1 when nobody does.
        // Shift gives a tenth of the step, and page up and space are not taken.
        unsigned char virt;
        unsigned char modifier;
        float delta;
        std::int32_t used;
    };
    const Case keys[] = {{VKEY_UP, 0, 0.025f, 1},
                         {VKEY_RIGHT, 0, 0.025f, 1},
                         {VKEY_DOWN, 0, -0.025f, 1},
                         {VKEY_LEFT, 0, -0.025f, 1},
                         {VKEY_UP, MODIFIER_SHIFT, 0.0025f, 1},
                         {VKEY_PAGEUP, 0, 0.0f, -1},
                         {VKEY_SPACE, 0, 0.0f, -1}};
    for (const Case& c : keys) {
        const float before = k->getValue();
        // The character field is zero, so only the virtual key and the modifier matter.
        VstKeyCode key{0, c.virt, c.modifier};
        EXPECT_EQ(frame->onKeyDown(key), c.used) << int(c.virt);
        EXPECT_NEAR(k->getValue() - before, c.delta, 1e-6f) << int(c.virt);
    }
    // Each step is a gesture of its own; a step that cannot move tells nobody.
    k->setValue(1.0f);
    const std::size_t changes = listener.changes.size();
    frame->onWheel(CPoint(30, 30), 1.0f, 0);
    EXPECT_EQ(listener.changes.size(), changes);
    // Twice the number of changes means every earlier wheel or key step had its own begin/end
    // pair, and neither setValue nor the blocked step added one.
    EXPECT_EQ(editor.edits.size(), 2 * changes);
    // (200,200) lies outside the knob's bounds, so nothing takes the wheel.
    EXPECT_FALSE(frame->onWheel(CPoint(200, 200), 1.0f, 0)); // nothing there
}

TEST_F(Kit, FilmStripFrameIsTheRoundedPositionWithinTheStrip)
{
    // The index is value × (frames − 1), rounded and clamped to the strip. So 0.006 × 100 = 0.6
    // gives frame 1, 0.004 gives frame 0, and 0.996 gives frame 100. Negative values and NaN give
    // frame 0; values above 1 and infinity give the last frame.
    CAnimKnob* k = knob(0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, int> cases[] = {{0.0f, 0},     {1.0f, 100}, {0.5f, 50},  {0.004f, 0}, {0.006f, 1},
                                           {0.996f, 100}, {-3.0f, 0},  {7.0f, 100}, {nan, 0},    {inf, 100}};
    for (auto [value, index] : cases) {
        k->setValue(value);
        EXPECT_EQ(k->imageIndex(), index) << value;
    }
    // A strip shorter than its frame count never indexes past its end.
    auto* shortStrip = new CBitmap(64, 64 * 10);
    k->setBackground(shortStrip);
    shortStrip->forget();
    k->setValue(1.0f);
    EXPECT_EQ(k->imageIndex(), 9);
}

TEST_F(Kit, KnobDrawsTheFrameOfItsValueFromAResource)
{
    auto* strip = new CBitmap("Strip3"); // 4 x 12: red, green, blue frames of 4 x 4
    ASSERT_TRUE(strip->isLoaded());
    // A 4 x 4 knob over three 4-pixel frames: values 0, 0.5 and 1 round to frames 0, 1 and 2.
    auto* k = add(new CAnimKnob(CRect(8, 8, 12, 12), &listener, 1, 3, 4, strip));
    strip->forget();
    const std::pair<float, gfx::Color> cases[] = {
        {0.0f, gfx::Color(255, 0, 0)},
        {0.5f, gfx::Color(0, 255, 0)},
        {1.0f, gfx::Color(0, 0, 255)},
        {5.0f, gfx::Color(0, 0, 255)},
        {std::numeric_limits<float>::quiet_NaN(), gfx::Color(255, 0, 0)}};
    for (auto [value, colour] : cases) {
        k->setValue(value);
        // setValue marks the knob dirty, and frame->idle() redraws dirty views and clears the
        // flag.
        EXPECT_TRUE(k->isDirty());
        frame->idle();
        EXPECT_FALSE(k->isDirty());
        EXPECT_EQ(at(*frame, 8, 8), colour) << value;
        // Opposite corners of the cell show one colour, so the knob draws a whole frame with no
        // pixels from its neighbour.
        EXPECT_EQ(at(*frame, 11, 11), colour) << value;
    }
}

TEST_F(Kit, MissingResourceGivesAnEmptyBitmapThatDrawsNothing)
{
    auto* missing = new CBitmap("NoSuchBitmap");
    // An unknown resource name leaves the bitmap unloaded and zero pixels wide.
    EXPECT_FALSE(missing->isLoaded());
    EXPECT_EQ(missing->getWidth(), 0);
    auto* k = add(new CAnimKnob(CRect(0, 0, 64, 64), &listener, 1, 101, 64, missing));
    missing->forget();
    k->setValue(0.7f);
    frame->idle();
    // The frame pixel stays black, so the knob drew nothing over it.
    EXPECT_EQ(at(*frame, 30, 30), gfx::Color(0, 0, 0));
}

// ---- switches ----

TEST_F(Kit, OnOffButtonTogglesWithTheLeftButtonAndShowsAnyValueAboveMinAsOn)
{
    auto* states = new CBitmap(solid(24, 48, gfx::Color(10, 10, 10)));
    // The top 24 rows are the dark off image, and the bottom 24 are the yellow on image.
    gfx::Canvas(states->surface()).fillRect(gfx::Rect(0, 24, 24, 48), gfx::Color(250, 200, 0));
    auto* button = add(new COnOffButton(CRect(100, 100, 124, 124), &listener, 2, states));
    states->forget();
    CPoint p(110, 110);
    // The press is handled at once, and the button asks for no move or release events.
    EXPECT_EQ(frame->onMouseDown(p, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(button->getValue(), 1.0f);
    frame->onMouseDown(p, kRButton);
    EXPECT_FLOAT_EQ(button->getValue(), 1.0f);
    // A double click with the left button still toggles, taking the value back to 0. The right
    // button toggled nothing.
    frame->onMouseDown(p, kLButton | kDoubleClick);
    EXPECT_FLOAT_EQ(button->getValue(), 0.0f);
    ASSERT_EQ(listener.changes.size(), 2u);
    // Each toggle is a gesture of its own.
    EXPECT_EQ(editor.edits, (std::vector<std::string>{"begin 2", "end 2", "begin 2", "end 2"}));

    // 0.3 is above the minimum of 0, so the on image is drawn.
    button->setValue(0.3f);
    frame->idle();
    EXPECT_EQ(at(*frame, 112, 112), gfx::Color(250, 200, 0));
    button->setValue(0.0f);
    frame->idle();
    EXPECT_EQ(at(*frame, 112, 112), gfx::Color(10, 10, 10));
}

TEST_F(Kit, VerticalSwitchChoosesTheCellUnderThePointerAndShowsWholeImages)
{
    // Three images of 24 x 72, each with its own colour.
    gfx::Surface strip(24, 216);
    const gfx::Color colours[] = {gfx::Color(200, 0, 0), gfx::Color(0, 200, 0), gfx::Color(0, 0, 200)};
    for (int i = 0; i < 3; ++i)
        gfx::Canvas(strip).fillRect(gfx::Rect(0, 72 * i, 24, 72 * (i + 1)), colours[i]);
    auto* bitmap = new CBitmap(std::move(strip));
    // The switch is 72 pixels high and holds three 24-pixel cells.
    auto* sw = add(new CVerticalSwitch(CRect(100, 10, 124, 82), &listener, 6, 3, 72, 3, bitmap));
    bitmap->forget();

    // Cells span y 10–33, 34–57 and 58–81, giving values 0, 0.5 and 1. Setting 0.25 first means
    // each click must set its own cell's value.
    const std::pair<int, float> clicks[] = {{10, 0.0f}, {33, 0.0f}, {34, 0.5f},
                                            {57, 0.5f}, {58, 1.0f}, {81, 1.0f}};
    for (auto [y, value] : clicks) {
        sw->setValue(0.25f);
        CPoint p(110, y);
        frame->onMouseDown(p, kLButton);
        frame->onMouseUp(p, 0);
        EXPECT_FLOAT_EQ(sw->getValue(), value) << y;
    }
    // Dragging across the cells reports each new position once.
    listener.changes.clear();
    sw->setValue(0.0f);
    // The points at 12 and 20 stay in cell 0, where the value already is. The point at 40 gives
    // 0.5 and the point at 70 gives 1.0. The point at 300, past the bottom, keeps the last cell,
    // so only two changes are reported.
    drag({CPoint(110, 12), CPoint(110, 20), CPoint(110, 40), CPoint(110, 70), CPoint(110, 300)}, kLButton);
    ASSERT_EQ(listener.changes.size(), 2u);
    EXPECT_FLOAT_EQ(listener.changes[1].value, 1.0f);

    const std::pair<float, int> shown[] = {
        {0.0f, 0},  {0.24f, 0}, {0.26f, 1}, {0.74f, 1},
        {0.76f, 2}, {9.0f, 2},  {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (auto [value, position] : shown) {
        sw->setValue(value);
        frame->idle();
        EXPECT_EQ(sw->position(), position) << value;
        EXPECT_EQ(at(*frame, 101, 11), colours[position]) << value;
        EXPECT_EQ(at(*frame, 123, 81), colours[position]) << value;
    }
}

// ---- option menu ----

TEST_F(Kit, OptionMenuChoiceSetsTheIndexWithSeparatorsCounted)
{
    auto* menu = add(new COptionMenu(CRect(40, 150, 80, 166), &listener, 1000));
    for (const char* entry : {"Save Preset...", "Load Preset...", "-", "Initialize", "-", "About"})
        menu->addEntry(entry);
    gfx::ScriptedInteraction script;
    gfx::ScopedInteraction scoped(script);
    // Choices are used in order, one per menu shown. The choice 3 selects "Initialize", counting
    // separators. The choice 2 is a separator and changes nothing. The empty choice is a dismissed
    // menu. The choice 5 selects "About". The last choice stays unused because the middle button
    // opens no menu.
    script.menuChoices = {gfx::MenuChoice{{3}}, gfx::MenuChoice{{2}}, gfx::MenuChoice{}, gfx::MenuChoice{{5}},
                          gfx::MenuChoice{{0}}};
    CPoint p(50, 155);
    for (int i = 0; i < 4; ++i)
        frame->onMouseDown(p, i == 3 ? kRButton : kLButton);
    frame->onMouseDown(p, kMButton); // the middle button opens nothing

    ASSERT_EQ(script.shownMenus.size(), 4u);
    const gfx::Menu& shown = script.shownMenus[0].menu;
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown[2].kind, gfx::MenuItem::Kind::Separator);
    EXPECT_EQ(shown[4].kind, gfx::MenuItem::Kind::Separator);
    EXPECT_EQ(shown[3].text, "Initialize");
    EXPECT_EQ(shown[5].text, "About");
    // The menu appears at the control's bottom-left corner, (40,166).
    EXPECT_EQ(script.shownMenus[0].at, (gfx::Point{40, 166}));
    // A separator or a dismissed menu changes nothing.
    ASSERT_EQ(listener.changes.size(), 2u);
    EXPECT_EQ(listener.changes[0].tag, 1000);
    EXPECT_FLOAT_EQ(listener.changes[0].value, 3.0f);
    EXPECT_FLOAT_EQ(listener.changes[1].value, 5.0f);
    EXPECT_STREQ(menu->getEntry(menu->getCurrentIndex()), "About");
    // Index 6 is one past the six entries and yields nullptr.
    EXPECT_EQ(menu->getEntry(6), nullptr);
}

// ---- meters ----

class Meter : public Kit
{
protected:
    void SetUp() override
    {
        Kit::SetUp();
        // Each 5 x 192 bitmap spans 48 LEDs of 4 pixels.
        auto* on = new CBitmap(solid(5, 192, lit));
        auto* off = new CBitmap(solid(5, 192, dark));
        meter = add(new CVuMeter(CRect(10, 10, 15, 202), on, off, 48, kVertical));
        on->forget();
        off->forget();
        // Each redraw may lower the displayed level by at most 0.1.
        meter->setDecreaseStepValue(0.1f);
    }
    // Rows from the top that show the dark bitmap.
    int darkRows()
    {
        int rows = 0;
        while (rows < 192 && at(*frame, 12, 10 + rows) == dark)
            ++rows;
        for (int y = rows; y < 192; ++y)
            EXPECT_EQ(at(*frame, 12, 10 + y), lit) << y;
        return rows;
    }

    const gfx::Color lit{40, 220, 90};
    const gfx::Color dark{30, 30, 30};
    CVuMeter* meter = nullptr;
};

TEST_F(Meter, LevelsAreRoundedToWholeLedsAndOutOfRangeValuesDrawAsTheEnds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // value -> dark rows: int(48 * (1 - v) + 0.5) LEDs of 4 pixels.
    const std::pair<float, int> cases[] = {{1.0f, 0}, {0.5f, 96},   {0.51f, 96}, {0.52f, 92}, {0.0f, 192},
                                           {1.2f, 0}, {-4.0f, 192}, {nan, 192},  {0.99f, 0},  {0.98f, 4}};
    for (auto [value, rows] : cases) {
        meter->setValue(value);
        meter->setDisplayedValue(value); // no fall in between
        // redraw() repaints the whole frame, not only views marked dirty.
        frame->redraw();
        EXPECT_EQ(darkRows(), rows) << value;
    }
}

TEST_F(Meter, RisesAtOnceAndFallsOneStepPerRedraw)
{
    meter->setValue(1.0f);
    frame->idle();
    EXPECT_EQ(darkRows(), 0);
    // The first idle shows 0.9: 48 × 0.1 + 0.5 = 5.3, which is 5 LEDs, or 20 dark rows.
    meter->setValue(0.0f);
    std::vector<int> rows;
    for (int i = 0; i < 12; ++i) {
        frame->idle();
        rows.push_back(darkRows());
    }
    // 0.9, 0.8, ... 0.1, 0: int(48 * k/10 + 0.5) LEDs of 4 pixels, then it rests.
    EXPECT_EQ(rows, (std::vector<int>{20, 40, 56, 76, 96, 116, 136, 152, 172, 192, 192, 192}));
    EXPECT_FALSE(meter->isDirty());
    meter->setValue(0.75f);
    EXPECT_TRUE(meter->isDirty());
    frame->idle();
    // A rise needs no steps: 0.75 leaves 48 × 0.25 = 12 LEDs, or 48 rows.
    EXPECT_EQ(darkRows(), 48);
}

// ---- displays ----

TEST_F(Kit, ParamDisplayConvertsWithOrWithoutUserData)
{
    auto* display = add(new CParamDisplay(CRect(0, 0, 80, 24), nullptr, kHorizontal));
    display->setValue(0.5f);
    // With no conversion set, the value is shown with two decimals.
    EXPECT_EQ(display->getText(), "0.50");
    display->setStringConvert([](float v, char* text) { std::snprintf(text, 16, "%.1f dB", v * 10.0); });
    // getText converts on each call, so a newly set function takes effect without a new value.
    EXPECT_EQ(display->getText(), "5.0 dB");

    int sync = 1;
    display->setStringConvert(
        [](float v, char* text, void* user) {
            // With a null user pointer the function writes nothing into the text.
            if (user)
                std::snprintf(text, 16, "%s %.2f", *static_cast<int*>(user) ? "sync" : "free", v);
        },
        &sync);
    EXPECT_EQ(display->getText(), "sync 0.50");
    sync = 0;
    // The pointer is read at conversion time, so changing sync changes the text.
    EXPECT_EQ(display->getText(), "free 0.50");
    display->setStringConvert([](float, char* text, void* user) {}, nullptr);
    EXPECT_EQ(display->getText(), "");
}

TEST_F(Kit, DisplayWithTransparentColoursLeavesTheBackground)
{
    auto* background = new CBitmap(solid(240, 240, gfx::Color(70, 80, 90)));
    frame->setBackground(background);
    background->forget();
    auto* display = add(new CParamDisplay(CRect(10, 10, 90, 34), nullptr, kHorizontal));
    display->setValue(0.5f);
    display->setFontColor(kTransparentCColor);
    display->setBackColor(kTransparentCColor);
    display->setFrameColor(kTransparentCColor);
    frame->idle();
    // With transparent font, back and frame colours, every pixel inside the display still shows
    // the frame's background.
    for (int y = 10; y < 34; ++y)
        for (int x = 10; x < 90; ++x)
            ASSERT_EQ(at(*frame, x, y), gfx::Color(70, 80, 90)) << x << "," << y;

    display->setBackColor(CColor{64, 64, 64, 255});
    display->setFrameColor(kBlackCColor);
    display->setFontColor(kWhiteCColor);
    frame->idle();
    // (10,10) is on the black border, and (12,12) is inside it, on the grey back colour.
    EXPECT_EQ(at(*frame, 10, 10), gfx::Color(0, 0, 0));
    EXPECT_EQ(at(*frame, 12, 12), gfx::Color(64, 64, 64));
    int bright = 0;
    // Row 22 runs through the text, so counting bright pixels there detects the white digits.
    for (int x = 11; x < 89; ++x)
        bright += at(*frame, x, 22).r > 150;
    EXPECT_GT(bright, 3); // the text "0.50"
}

} // namespace
