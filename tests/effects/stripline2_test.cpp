// The second channel strip: the shared conformance tests, identity without latency,
// the display texts, the inversions and the routing, its meters, the same samples as
// the first strip's shared stages, and its editor.
#include "effect_checks.h"
#include "effect_conformance.h"
#include "stripline_fixture.h"

#include "effects/stripline/plugin.h"
#include "effects/stripline2/plugin.h"
#include "signals.h"
#include "vstgui/vstgui.h"

namespace fxrig {
namespace {

using namespace stripline2;

// Every stage on and away from neutral, with the polarity and routing at work.
const Settings kHeavy = {
    {kInput, 0.6f},       {kHpfOn, 1.0f},      {kHpfCut, 0.3f},     {kLpfOn, 1.0f},       {kLpfCut, 0.7f},
    {kGceOrder, 0.5f},    {kEqOn, 1.0f},       {kLfFreq, 0.4f},     {kLfQ, 0.3f},         {kLfGain, 0.7f},
    {kLmfFreq, 0.6f},     {kLmfQ, 0.5f},       {kLmfGain, 0.3f},    {kHmfFreq, 0.5f},     {kHmfQ, 0.2f},
    {kHmfGain, 0.65f},    {kHfFreq, 0.4f},     {kHfGain, 0.6f},     {kHfQ, 0.4f},         {kGateOn, 1.0f},
    {kGateThresh, 0.35f}, {kGateAttack, 0.1f}, {kGateHold, 0.15f},  {kGateRelease, 0.3f}, {kCompOn, 1.0f},
    {kCompThresh, 0.6f},  {kCompRatio, 0.5f},  {kCompAttack, 0.2f}, {kCompRelease, 0.3f}, {kCompMakeup, 0.2f},
    {kCompMix, 0.8f},     {kOutput, 0.55f},    {kInMode, 0.3f},     {kInvertL, 1.0f},
};

// Supplies the shared conformance suite with two settings sets: heavy() returns kHeavy, which has
// every stage on, and glide() moves only Input, where 0.75 reads +10 dB in the display table
// below.
struct Stripline2Case : EffectCase<Plugin> {
    static Settings heavy() { return kHeavy; }
    static Settings glide() { return {{kInput, 0.75f}}; } // +10 dB
};
// Runs every typed test of EffectConformance against the second strip through Stripline2Case.
INSTANTIATE_TYPED_TEST_SUITE_P(Stripline2, EffectConformance, Stripline2Case);

TEST(Stripline2Identity, NameIdPinsAndNoLatencyAtAnyRate)
{
    auto plugin = makePlugin<Plugin>();
    char text[65] = {};
    plugin->getEffectName(text);
    EXPECT_STREQ(text, "MF Stripline2");
    AEffect* e = plugin->getAeffect();
    EXPECT_EQ(e->uniqueID, vstFourCC('-', 'Q', '^', 'O'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 36);
    EXPECT_FALSE(plugin->forceHardClip);
    EXPECT_FALSE(plugin->watchTransport);
    // initialDelay must stay 0 after each rate change, not only at the default rate, because the
    // second strip has no lookahead at any rate.
    for (float rate : {22050.0f, 44100.0f, 96000.0f}) {
        plugin->setSampleRate(rate);
        EXPECT_EQ(e->initialDelay, 0) << rate;
    }
    EXPECT_EQ(std::string(plugin->effectInfo().presetExtension), "q25");
    EXPECT_EQ(std::string(plugin->effectInfo().presetFilterLabel), "Stripline2 (*.q25)");
}

TEST(Stripline2Identity, DisplayTexts)
{
    // The InMode rows pin the routing cut points at 0.2, 0.4, 0.6 and 0.8, with the lower edge of
    // each band inclusive. For example, 0.19 still reads Normal, 0.2 reads Swap L/R, 0.79 reads R
    // Only and 0.8 reads Mono Mix.
    const DisplayRow rows[] = {
        {kBypass, 0.0f, "false"},        {kInput, 0.75f, "+10.0 dB"},   {kHpfCut, 1.0f, "1500 Hz"},
        {kLpfCut, 0.0f, "1500 Hz"},      {kGceOrder, 0.33f, "G-E-C"},   {kLfQ, 0.25f, "25.0 %"},
        {kGateThresh, 0.0f, "-40.0 dB"}, {kGateHold, 0.5f, "250.0 ms"}, {kCompRatio, 1.0f, "10.0:1"},
        {kCompMakeup, 1.0f, "20.0 dB"},  {kOutput, 0.25f, "-10.0 dB"},  {kInMode, 0.0f, "Normal"},
        {kInMode, 0.19f, "Normal"},      {kInMode, 0.2f, "Swap L/R"},   {kInMode, 0.4f, "L Only"},
        {kInMode, 0.6f, "R Only"},       {kInMode, 0.79f, "R Only"},    {kInMode, 0.8f, "Mono Mix"},
        {kInMode, 1.0f, "Mono Mix"},     {kInvertL, 1.0f, "true"},      {kInvertR, 0.0f, "false"},
        {kHfQ, 1.0f, "100.0 %"},
    };
    auto plugin = makePlugin<Plugin>();
    expectDisplayTexts(*plugin, kParams, rows);
    // Nine bytes hold the eight characters of "Invert L" plus its terminator.
    char names[9] = {};
    plugin->getParameterName(kInvertL, names);
    EXPECT_STREQ(names, "Invert L");
    EXPECT_STREQ(kParams[kInvertL].key, L"InvertL");
}

// What reaches the output for inputs l and r, at defaults otherwise (unity gains, no
// stage on): the inversions first, then the routing.
TEST(Stripline2Routing, InversionsThenRoutingAsATable)
{
    // Each row gives the source of each output channel in the code that pick() decodes, for one
    // InMode value and the two invert switches.
    struct Row {
        float mode;
        bool invertL, invertR;
        int left, right; // +-1: l, +-2: r, 3: (l + r)/2, -3: -(l + r)/2
    };
    // The rows show that the inversions act before the routing. At 0.3 (Swap) with InvertL on, the
    // inverted left input comes out on the right channel. L Only gives the same result whether or
    // not InvertR is on, because the right input is dropped. A NaN mode behaves like Normal.
    const Row rows[] = {
        {0.0f, false, false, 1, 2}, {0.1999f, true, false, -1, 2}, {0.2f, false, false, 2, 1},
        {0.3f, true, false, 2, -1}, {0.4f, false, false, 1, 1},    {0.5f, true, false, -1, -1},
        {0.5f, true, true, -1, -1}, {0.6f, false, true, -2, -2},   {0.7f, true, false, 2, 2},
        {0.8f, false, false, 3, 3}, {1.0f, true, true, -3, -3},    {std::nanf(""), true, false, -1, 2},
    };
    // The two channels carry different noise, so a swap, a single-channel copy or a mix is visible
    // in every frame.
    const Stereo in{testsig::noise(3000, 3, 0.8), testsig::noise(3000, 5, 0.8)};
    // Builds each expected sample with the same float arithmetic as the encoding, because the
    // comparison below is exact.
    auto pick = [&](int which, std::size_t i) {
        const float l = in.left[i], r = in.right[i];
        switch (which) {
        case 1:
            return l;
        case -1:
            return -l;
        case 2:
            return r;
        case -2:
            return -r;
        case 3:
            return (l + r) * 0.5f;
        default:
            return (-l + -r) * 0.5f;
        }
    };
    for (const Row& row : rows) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kInMode, row.mode},
                                                    {kInvertL, row.invertL ? 1.0f : 0.0f},
                                                    {kInvertR, row.invertR ? 1.0f : 0.0f}});
        const Stereo out = render(*plugin, in, {100});
        int mismatches = 0;
        for (std::size_t i = 0; i < in.left.size(); ++i)
            mismatches += out.left[i] != pick(row.left, i) || out.right[i] != pick(row.right, i);
        EXPECT_EQ(mismatches, 0) << "InMode " << row.mode << " invert " << row.invertL << row.invertR;
    }
}

TEST(Stripline2Routing, MonoMixOfOppositeChannelsIsSilence)
{
    auto plugin = makePlugin<Plugin>(44100.0f, {{kInMode, 1.0f}});
    // Under Mono Mix, DC at +1 and -1 averages to (1 + -1)/2 = 0, so both peaks must be exactly
    // zero.
    const Stereo out = render(*plugin, {testsig::dc(256, 1.0f), testsig::dc(256, -1.0f)});
    EXPECT_EQ(testsig::peak(out.left.data(), out.frames()), 0.0);
    EXPECT_EQ(testsig::peak(out.right.data(), out.frames()), 0.0);
}

// The input meters read before the inversions and the routing; entry 3 is never written.
TEST(Stripline2Meters, InputMetersIgnoreTheRoutingAndEntryThreeStaysZero)
{
    // If the meters read after the routing, Swap at 0.25 would put the 0.5 on the right meter and
    // R Only at 0.75 would zero the left meter. Both input meters keep their input-side readings
    // in every mode.
    for (float mode : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kInMode, mode}, {kInvertL, 1.0f}});
        render(*plugin, {testsig::dc(1024, 0.5f), testsig::dc(1024, 0.0f)});
        EXPECT_EQ(plugin->getMeter(kMeterInLeft), 0.5f) << mode;
        EXPECT_EQ(plugin->getMeter(kMeterInRight), 0.0f) << mode;
        EXPECT_EQ(plugin->getMeter(kMeterUnused), 0.0f) << mode;
        // The unused entry also stays zero in the running values, not only in the value that
        // getMeter reports.
        EXPECT_EQ(plugin->meters.running[kMeterUnused], 0.0f);
    }
}

// All stages off, Input and Output at 0 dB: the input comes back bit for bit, at once.
TEST(Stripline2Null, DefaultsGiveTheInputBack)
{
    for (float rate : {44100.0f, 96000.0f}) {
        auto plugin = makePlugin<Plugin>(rate);
        const Stereo in{testsig::noise(6000, 3, 0.9), testsig::noise(6000, 5, 0.9)};
        const Stereo out = render(*plugin, in, {512});
        // A result of -1 means that no frame differs anywhere in the signal.
        EXPECT_EQ(firstDifference(out.left, in.left), -1);
        EXPECT_EQ(firstDifference(out.right, in.right), -1);
    }
}

// While every stage is off or at rest a whole call runs at once: the gains (an inversion
// among them), the meters, the bypass at rest and the clip, and nothing else moves, so
// the sections the calls passed by start from where they were.
TEST(Stripline2WholeCalls, GiveWhatSingleFramesGive)
{
    // The third case combines an Input and Output gain with an inversion on the right channel, so
    // a whole call must apply the gains and the sign exactly as single frames do.
    const WholeCallCase cases[] = {
        {"defaults", {}, quietInput(20000)},
        {"defaults, loud and strays", {}, withStrays(busyInput(20000))},
        {"gains and an inversion",
         {{kInput, 0.7f}, {kOutput, 0.35f}, {kInvertR, 1.0f}},
         withStrays(busyInput(20000))},
    };
    for (const WholeCallCase& c : cases)
        expectWholeCallsGiveFrames<Plugin>(c,
                                           {{kEqOn, 1.0f}, {kLfGain, 0.8f}, {kHpfOn, 1.0f}, {kGateOn, 1.0f}});
}

// Both strips run one copy of the shared stages: with routing at Normal, no inversion
// and the first strip's limiter off (which then only delays), they give the same
// samples in every stage order.
TEST(Stripline2Chain, SharedStagesGiveTheFirstStripsSamples)
{
    const Stereo in = busyInput(30000);
    for (float order : {0.0f, 0.5f, 1.0f}) {
        Settings settings;
        // Keeps only the shared parameters of kHeavy. This drops the routing and the inversions,
        // which leaves both strips at Normal with no inversion.
        for (const auto& [index, value] : kHeavy)
            if (index < strip::kNumSharedParams)
                settings.emplace_back(index, value);
        settings.emplace_back(kGceOrder, order);
        // HfQ is appended last so that the copy for the first strip can rewrite that one entry to
        // stripline::kHfQ, the first strip's own index for the same knob.
        settings.emplace_back(kHfQ, 0.4f);
        Settings first = settings;
        first.back().first = stripline::kHfQ;
        auto second = makePlugin<Plugin>(44100.0f, settings);
        auto reference = makePlugin<stripline::Plugin>(44100.0f, first);
        // The second strip has no delay, so its frame i is compared with the reference's frame i +
        // latency. The loop stops where that shifted index would run past the end.
        const int latency = reference->getAeffect()->initialDelay;
        const Stereo a = render(*second, in, {512});
        const Stereo b = render(*reference, in, {512});
        int mismatches = 0;
        for (int i = 0; i + latency < in.frames(); ++i)
            mismatches +=
                a.left[static_cast<std::size_t>(i)] != b.left[static_cast<std::size_t>(i + latency)] ||
                a.right[static_cast<std::size_t>(i)] != b.right[static_cast<std::size_t>(i + latency)];
        EXPECT_EQ(mismatches, 0) << "order " << order;
        // Requires real output, so that two silent renders cannot pass as a match.
        EXPECT_GT(testsig::rms(a.left.data(), a.frames()), 0.01);
    }
}

class Stripline2Editor : public ::testing::Test
{
protected:
    std::unique_ptr<fx::EditorBase> open(float scale)
    {
        // Opens the editor with kEditorLayout at the given scale, using the fixture's plugin and
        // the address of parentWindow as the parent handle.
        return openEditorAt(*plugin, kEditorLayout, scale, &parentWindow);
    }

    int parentWindow = 0; // any non-null handle: the editor draws headless
    std::unique_ptr<Plugin> plugin = makePlugin<Plugin>();
};

TEST_F(Stripline2Editor, SwitchesShowTheOrderAndRoutingTheStripRuns)
{
    // The order switch changes at the 0.33 and 0.66 cuts. The routing switch changes at the same
    // four cuts as the display texts and follows routingOf.
    expectSwitchFollowsCuts(*plugin, kGceOrder, {0.33f, 0.66f}, fx::gceOrderChoice);
    expectSwitchFollowsCuts(*plugin, kInMode, {0.2f, 0.4f, 0.6f, 0.8f},
                            [](float v) { return static_cast<int>(routingOf(v)); });
}

TEST_F(Stripline2Editor, GeometryAtScaleTwo)
{
    auto editor = open(2.0f);
    // At scale 2 the surface is 1408 × 1152, which is 704 × 576 at scale 1.
    EXPECT_EQ(editor->getFrame()->getSurface().width(), 1408);
    EXPECT_EQ(editor->getFrame()->getSurface().height(), 1152);
    auto* mode = dynamic_cast<vstgui::CVerticalSwitch*>(editor->control(kInMode));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->getHeightOfOneImage(), 240);
    // The view is 240 high, the same as one image, so the switch shows a single 48-wide frame of
    // its strip of images.
    EXPECT_EQ(mode->getViewSize(), vstgui::CRect(1204, 784, 1252, 1024));
    EXPECT_EQ(editor->control(kInvertR)->getViewSize(), vstgui::CRect(1204, 640, 1252, 688));
    EXPECT_EQ(editor->display(kHfQ)->getViewSize(), vstgui::CRect(624, 280, 784, 328));
    // Meter entry 3 feeds no lamp and no meter control.
    EXPECT_TRUE(editor->meterControls(kMeterUnused).empty()) << "entry 3 has no control";
}

TEST_F(Stripline2Editor, LeftPeakLightsOnlyTheInputLeftLampAndTheCompressorMeterStaysFull)
{
    auto editor = open(1.0f);
    // The left input is DC at 1.2, above full scale, so the left input lamp lights. The right
    // input is DC at 0.3 and stays dark. At defaults the 1.2 reaches the output, so the left
    // output lamp lights too.
    render(*plugin, {testsig::dc(512, 1.2f), testsig::dc(512, 0.3f)});
    editor->idle();
    EXPECT_EQ(meterValues(*editor, kMeterInLeft)[0], 1.0f) << "lamp";
    EXPECT_EQ(meterValues(*editor, kMeterInRight)[0], 0.0f);
    EXPECT_EQ(meterValues(*editor, kMeterOutLeft)[0], 1.0f);
    // With CompOn off the compressor's reduction meter holds at 1.0, as a single value.
    EXPECT_EQ(meterValues(*editor, kMeterComp), std::vector<float>{1.0f}) << "CompOn is off";
}

TEST(Stripline2Rates, FiltersAndBandsAtTheirEndsHoldTheirLevelsFromEightTo384Kilohertz)
{
    // Passes this strip's own HfQ index, because the second strip numbers its parameters
    // differently from the first.
    expectLevelsHoldAcrossRates<Plugin>(striptests::filterRateCases(kHfQ));
}

TEST(Stripline2Robustness, AHugeFrameInAPausedBandIsForgotten)
{
    // Sets up a low LF band with the EQ on, pauses it by switching the EQ off, and resumes it by
    // switching the EQ on. The helper then expects no trace of the huge frame in the output.
    expectHugeFrameForgotten<Plugin>({{kEqOn, 1.0f}, {kLfGain, 0.1f}, {kLfFreq, 0.0f}}, {kEqOn, 0.0f},
                                     {kEqOn, 1.0f});
}

} // namespace
} // namespace fxrig
