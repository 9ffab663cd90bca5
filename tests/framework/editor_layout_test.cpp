// The editor built from a control table: geometry at every scale, bitmaps loaded
// and pre-scaled, missing resources, initial values, and the table checks.
#include "editor_fixture.h"

#include "effects/framework/bitmap.h"
#include "gfx/scale.h"
#include "gfx/window.h"
#include "vstgui/editor_snapshot.h"

#include <cmath>
#include <cstddef>

using namespace vstgui;

namespace edtests {

namespace {

// Knobs at the literals the scaling rules are checked with (13 and -8 truncate).
constexpr fx::ControlRow kGeometryRows[] = {
    fx::knob(edtest::kDrive, 24, 32, "Knob", fx::formatGainDb),
    fx::knob(edtest::kTone, 13, 120, "KnobGain", fx::formatHpfFreq),
    fx::multiSwitch(edtest::kShape, 4, 120, 20, edtest::shapeChoice),
    fx::onOffSwitch(edtest::kBypass, 24, 220),
    fx::levelMeter(0, 160, 20),
    fx::reductionMeter(2, 168, 20, "MeterGROff", "MeterGROn", 6),
    fx::overloadLamp(0, 160, 18),
    fx::presetMenu(150, 228),
};
// The frame is 200 x 250 before scaling; every expected coordinate below is this table's literal
// times the scale, truncated.
constexpr fx::EditorLayout kGeometry{200, 250, kGeometryRows};
// Checked at compile time against the test effect's parameter count, so an invalid table fails the
// build rather than a test.
static_assert(fx::isValidLayout(kGeometry, edtest::kNumParams));

// Converting to int truncates toward zero, so negative offsets shrink toward zero as well:
// trunc(1.5, 13) is 19 (from 19.5), trunc(1.25, -8) is -10, and trunc(1.25, 13) is 16.
int trunc(float scale, int v)
{
    return static_cast<int>(scale * static_cast<float>(v));
}

class Geometry : public EditorRig, public ::testing::WithParamInterface<float>
{};

// Each corner is scaled and truncated on its own, so a width can differ from trunc(s, width): at
// 1.25 the Tone knob runs from 16 to trunc(1.25 * 77) = 96, which is 80 wide.
TEST_P(Geometry, EveryCoordinateIsTheScaledLiteralTruncated)
{
    const float s = GetParam();
    fx::EditorBase geometry(plugin.get(), plugin->defaults.data(), s, true, kGeometry);
    ERect* rect = nullptr;
    // The size is only read here, so the editor's rectangle has to be derived from the layout and
    // scale when the editor is constructed.
    ASSERT_TRUE(geometry.getRect(&rect)); // known before the first open
    EXPECT_EQ(rect->right, trunc(s, 200));
    EXPECT_EQ(rect->bottom, trunc(s, 250));
    ASSERT_TRUE(geometry.open(&parentWindow));
    EXPECT_EQ(geometry.getFrame()->getSurface().width(), trunc(s, 200));
    EXPECT_EQ(geometry.getFrame()->getSurface().height(), trunc(s, 250));
    // The base font size is 12: 15 at 1.25, 18 at 1.5, 24 at 2.
    EXPECT_EQ(geometry.displayStyle().fontSize, trunc(s, 12));

    // The knob and its display: left = knob.left + int(s*-8), top = knob.top + int(s*64).
    for (int param : {edtest::kDrive, edtest::kTone}) {
        // Rows 0 and 1 of the table are the Drive and Tone knobs, so each row gives that knob's
        // unscaled position.
        const fx::ControlRow& row = kGeometryRows[param == edtest::kDrive ? 0 : 1];
        auto* knob = dynamic_cast<fx::ParamKnob*>(geometry.control(param));
        ASSERT_NE(knob, nullptr);
        // Each knob's view is 64 x 64 in unscaled units.
        const CRect k(trunc(s, row.x), trunc(s, row.y), trunc(s, row.x + 64), trunc(s, row.y + 64));
        EXPECT_EQ(knob->getViewSize(), k) << s;
        // The strip holds square frames, so one image is as tall as the view is wide.
        EXPECT_EQ(knob->getHeightOfOneImage(), k.width());
        EXPECT_EQ(knob->getNumSubPixmaps(), 101);
        ASSERT_TRUE(knob->getBackground()->isLoaded());
        EXPECT_EQ(knob->getBackground()->getWidth(), trunc(s, 64));
        // 6464 is 101 frames of 64, scaled as a whole; this matches the 101 sub-pixmaps above.
        EXPECT_EQ(knob->getBackground()->getHeight(), trunc(s, 6464));
        // The display sits 8 units left of the knob and just below its 64-unit height; it is 80 x
        // 24, each part truncated separately.
        const int left = k.left + trunc(s, -8), top = k.top + trunc(s, 64);
        EXPECT_EQ(geometry.display(param)->getViewSize(),
                  CRect(left, top, left + trunc(s, 80), top + trunc(s, 24)));
    }
    auto* fourWay = dynamic_cast<CVerticalSwitch*>(geometry.control(edtest::kShape));
    ASSERT_NE(fourWay, nullptr);
    // The four-way switch is 24 x 96 unscaled; one image fills the whole view height.
    EXPECT_EQ(fourWay->getHeightOfOneImage(), trunc(s, 96));
    EXPECT_EQ(fourWay->getViewSize(), CRect(trunc(s, 120), trunc(s, 20), trunc(s, 144), trunc(s, 116)));
    EXPECT_EQ(geometry.control(edtest::kBypass)->getViewSize(),
              CRect(trunc(s, 24), trunc(s, 220), trunc(s, 48), trunc(s, 244)));
    geometry.close();
}

// 1.25 and 1.5 are the scales at which 13 or -8 produce fractions, so they exercise the
// truncation.
INSTANTIATE_TEST_SUITE_P(Scales, Geometry, ::testing::Values(1.0f, 1.25f, 1.5f, 2.0f));

TEST_F(EditorRig, ScaleExamples)
{
    // 1.5: the knob at (24, 32) is 96 x 96 at (36, 48), its display 120 x 36 at (24, 144), font 18.
    fx::EditorBase at15(plugin.get(), plugin->defaults.data(), 1.5f, true, kGeometry);
    ASSERT_TRUE(at15.open(&parentWindow));
    EXPECT_EQ(at15.control(edtest::kDrive)->getViewSize(), CRect(36, 48, 132, 144));
    EXPECT_EQ(at15.display(edtest::kDrive)->getViewSize(), CRect(24, 144, 144, 180));
    EXPECT_EQ(at15.display(edtest::kDrive)->getFont()->getSize(), 18.0f);
    // 1.25: 13 becomes 16 and -8 becomes -10.
    fx::EditorBase at125(plugin.get(), plugin->defaults.data(), 1.25f, true, kGeometry);
    ASSERT_TRUE(at125.open(&parentWindow));
    EXPECT_EQ(at125.control(edtest::kTone)->getViewSize().left, 16);
    // 16 + trunc(1.25, -8) = 16 - 10 = 6.
    EXPECT_EQ(at125.display(edtest::kTone)->getViewSize().left, 6);
}

TEST_F(EditorRig, FourWaySwitchAtScaleTwoShowsWholeImages)
{
    fx::EditorBase editor2(plugin.get(), plugin->defaults.data(), 2.0f, true, kGeometry);
    ASSERT_TRUE(editor2.open(&parentWindow));
    const fx::Bitmap strip("FourWay", 2.0f);
    // At scale 2 each of the strip's four images is 192 tall, which is 96 * 2, and the strip is 48
    // wide.
    ASSERT_EQ(strip.getHeight(), 4 * 192);
    CControl* sw = editor2.control(edtest::kShape);
    const CRect r = sw->getViewSize();
    ASSERT_EQ(r.height(), 192);
    for (int position = 0; position < 4; ++position) {
        // position / 3 gives 0, 1/3, 2/3 and 1, one value for each of the switch's four images.
        sw->setValue(static_cast<float>(position) / 3.0f);
        editor2.idle();
        // The switch's pixels are image `position` of the strip over the background.
        const gfx::Surface& shown = editor2.getFrame()->getSurface();
        int same = 0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 48; ++x) {
                const gfx::Pixel p = strip.surface().pixel(x, position * 192 + y);
                // Only opaque strip pixels are compared, because the background shows through
                // transparent ones and those cannot be expected to match.
                same += gfx::pixelA(p) == 255 && shown.pixel(r.left + x, r.top + y) == p;
            }
        // More than half of the 48 x 192 area must match, which leaves room for pixels that are
        // partly transparent.
        EXPECT_GT(same, 48 * 192 / 2) << position;
    }
}

TEST_F(EditorRig, ControlsStartAtThePluginsValuesWithTheirDefaults)
{
    plugin->setParameter(edtest::kDrive, 0.8f);
    plugin->setParameter(edtest::kMode, 0.5f);
    plugin->setParameter(edtest::kSync, 1.0f);
    open();
    EXPECT_FLOAT_EQ(control(edtest::kDrive)->getValue(), 0.8f);
    // The default comes from plugin->defaults, which is passed in when the editor is built, and
    // not from the current value.
    EXPECT_FLOAT_EQ(control(edtest::kDrive)->getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ(display(edtest::kDrive)->getValue(), 0.8f);
    EXPECT_EQ(display(edtest::kDrive)->getText(), "+12.0 dB");
    EXPECT_FLOAT_EQ(control(edtest::kMode)->getValue(), 0.5f);
    EXPECT_EQ(control(edtest::kMode)->getTag(), edtest::kMode);
    EXPECT_EQ(display(edtest::kBypass), nullptr);        // a switch has no display
    EXPECT_EQ(display(edtest::kRate)->getText(), "1/4"); // the display reads the Sync switch
    EXPECT_TRUE(highlighted().empty());
    // The Gain parameter feeds at least one meter control in the test layout.
    EXPECT_FALSE(editor->meterControls(edtest::kGain).empty());
}

// Hosts are told of the editor only where it can appear in their window (on Linux it
// draws in memory alone, and hosts then show their own controls); our host asks for it
// all the same.
TEST_F(EditorRig, IsAdvertisedOnlyWhereItCanAppearInTheHostsWindow)
{
    AEffect* e = plugin->getAeffect();
    // The flag must equal effFlagsHasEditor when native windows exist and 0 otherwise.
    EXPECT_EQ(e->flags & effFlagsHasEditor, gfx::hasNativeWindows() ? effFlagsHasEditor : 0);
    // Only kEditorPresentValue gets the snapshot answer; the next value is checked to return 0.
    EXPECT_EQ(e->dispatcher(e, effVendorSpecific, kEditorSnapshotIndex, kEditorPresentValue, nullptr, 0.0f),
              kEditorSnapshotAnswer);
    EXPECT_EQ(
        e->dispatcher(e, effVendorSpecific, kEditorSnapshotIndex, kEditorPresentValue + 1, nullptr, 0.0f), 0);
}

TEST_F(EditorRig, MissingResourcesGiveEmptyBitmapsAndTheWindowStillOpens)
{
    const fx::Bitmap missing("NoSuchBitmap", 1.5f);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.getWidth(), 0);
    const fx::Bitmap knob("knob", 1.0f); // names compare without regard to case
    // Found under the lowercase name, the strip has the same 101 * 64 height as the "Knob" strip.
    EXPECT_EQ(knob.getHeight(), 6464);

    // The strip name points to no resource, yet the layout is still valid, so open must succeed
    // with an empty background.
    static constexpr fx::ControlRow rows[] = {fx::knob(edtest::kDrive, 8, 8, "NoSuchStrip", fx::formatGainDb),
                                              fx::levelMeter(0, 90, 8)};
    constexpr fx::EditorLayout layout{120, 210, rows};
    fx::EditorBase broken(plugin.get(), plugin->defaults.data(), 1.0f, true, layout);
    ASSERT_TRUE(broken.open(&parentWindow));
    EXPECT_FALSE(broken.control(edtest::kDrive)->getBackground()->isLoaded());
    // Changing the value and then idling checks that drawing a knob with an unloaded strip does
    // not fail.
    broken.control(edtest::kDrive)->setValue(0.9f);
    broken.idle(); // draws nothing where the strip is missing
}

// Whether an n-way switch can be declared with a decoder of type D.
template <class D> constexpr bool switchTakes = requires(D d)
{
    // The requires-expression is true only when multiSwitch accepts a decoder of type D, so types
    // it rejects make this false instead of a compile error.
    fx::multiSwitch(1, 3, 0, 0, d);
};

TEST(LayoutCheck, RejectsTablesThatCannotBeBuilt)
{
    // A switch without a decoder cannot even be written.
    static_assert(switchTakes<int (&)(float)> && !switchTakes<std::nullptr_t> && !switchTakes<fx::ChoiceOf>);
    // Parameter 1 is used by two controls.
    static constexpr fx::ControlRow twice[] = {fx::knob(1, 0, 0, "Knob", fx::formatPercent),
                                               fx::onOffSwitch(1, 100, 0)};
    // The knob runs from 150 to 214, which is past the 200-wide frame.
    static constexpr fx::ControlRow outside[] = {fx::knob(1, 150, 0, "Knob", fx::formatPercent)};
    // Parameter 9 is not below the count of 9 passed below.
    static constexpr fx::ControlRow noParam[] = {fx::onOffSwitch(9, 0, 0)};
    static constexpr fx::ControlRow twoWay[] = {fx::multiSwitch(1, 2, 0, 0, fx::stepChoice<0.5f>)};
    static constexpr fx::ControlRow badMeter[] = {fx::levelMeter(6, 0, 0)};
    static constexpr fx::ControlRow noData[] = {fx::knob(1, 0, 0, "Knob", edtest::formatRate, 9)};
    // Each table breaks a single rule and must be rejected on its own.
    static_assert(!fx::isValidLayout({200, 200, twice}, 9));
    static_assert(!fx::isValidLayout({200, 200, outside}, 9));
    static_assert(!fx::isValidLayout({200, 200, noParam}, 9));
    static_assert(!fx::isValidLayout({200, 200, twoWay}, 9));
    static_assert(!fx::isValidLayout({200, 200, badMeter}, 9));
    static_assert(!fx::isValidLayout({200, 200, noData}, 9));
    // The real test layout passes the same check.
    static_assert(fx::isValidLayout(edtest::kEditorLayout, edtest::kNumParams));
    // All checks above are made at compile time; this only gives the test a runtime result.
    SUCCEED();
}

} // namespace

} // namespace edtests
