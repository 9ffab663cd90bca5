// The bit crusher: the shared conformance tests, its identity and texts, the
// truncation to the bit grid as a table, the hold runs and how a change of their
// length or a parameter reload ends them, whole calls against single frames, and its
// editor's rate display.
#include "effect_checks.h"
#include "effect_conformance.h"

#include "effects/grinder/plugin.h"

#include <cmath>
#include <string>
#include <vector>

namespace fxrig {
struct GrinderCase : EffectCase<grinder::Plugin> {
    // 7 bits, held for 19 frames.
    static Settings heavy() { return {{grinder::kCrush, 0.6f}, {grinder::kDecimate, 0.3f}}; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Grinder, EffectConformance, GrinderCase);
} // namespace fxrig

namespace {

using namespace fxrig;
using namespace grinder;

// A slow ramp from -1 to 1, so every frame holds a new value.
Stereo ramp(int frames)
{
    Stereo x{std::vector<float>(static_cast<std::size_t>(frames)), {}};
    for (int n = 0; n < frames; ++n)
        x.left[static_cast<std::size_t>(n)] =
            -1.0f + 2.0f * static_cast<float>(n) / static_cast<float>(frames);
    x.right = x.left;
    for (float& v : x.right)
        v = -v;
    return x;
}

TEST(GrinderIdentity, NameIdPinsAndFlags)
{
    auto plugin = makePlugin<Plugin>();
    expectIdentity(*plugin, {"MF Grinder", vstFourCC('-', 'Q', '^', 'G'), 2, 3, "q17"});
    EXPECT_FALSE(plugin->watchTransport);
    EXPECT_FALSE(plugin->forceHardClip);
    EXPECT_STREQ(plugin->effectInfo().presetFilterLabel, "Grinder (*.q17)");
}

TEST(GrinderIdentity, DisplayTexts)
{
    struct Row {
        float rate;
        int index;
        float value;
        const char* text;
    };
    const Row rows[] = {
        {44100, kBypass, 1.0f, "true"},       {44100, kCrush, 0.0f, "16 bits"},
        {44100, kCrush, 0.5f, "8 bits"},      {44100, kCrush, 0.93f, "2 bits"},
        {44100, kCrush, 0.94f, "1 bit"},      {44100, kCrush, 1.0f, "1 bit"},
        {44100, kDecimate, 0.0f, "44100 Hz"}, {44100, kDecimate, 0.5f, "1378 Hz"},
        {44100, kDecimate, 1.0f, "689 Hz"},   {48000, kDecimate, 0.0f, "48000 Hz"},
        {48000, kDecimate, 1.0f, "750 Hz"},
    };
    auto plugin = makePlugin<Plugin>();
    for (const Row& r : rows) {
        plugin->setSampleRate(r.rate);
        plugin->setParameter(r.index, r.value);
        char text[fx::kTextSize + 8] = {};
        plugin->getParameterDisplay(r.index, text);
        EXPECT_STREQ(text, r.text) << kParams[r.index].name << " at " << r.value << ", " << r.rate << " Hz";
    }
}

// Truncation toward zero to multiples of 2^-k: magnitudes only shrink.
TEST(GrinderCrush, TruncatesTowardZeroOnTheBitGrid)
{
    struct Case {
        float crush, in, out;
    };
    const Case cases[] = {
        {0.0f, 0.3f, 19660.0f / 65536.0f},
        {0.0f, -0.3f, -19660.0f / 65536.0f},
        {0.0f, 1.0f, 1.0f},
        {0.5f, 0.1f, 25.0f / 256.0f},
        {0.5f, -0.1f, -25.0f / 256.0f},
        {1.0f, 0.74f, 0.5f},
        {1.0f, -0.74f, -0.5f},
        {1.0f, 0.49f, 0.0f},
        {1.0f, 1.0f, 1.0f},
        {1.0f, -1.0f, -1.0f},
        {0.94f, 0.99f, 0.5f},
        {0.93f, 0.99f, 0.75f},
    };
    for (const Case& c : cases) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kCrush, c.crush}});
        const Stereo out = render(*plugin, Stereo{{c.in}, {-c.in}});
        EXPECT_EQ(out.left[0], c.out) << "crush " << c.crush << ", " << c.in;
        EXPECT_EQ(out.right[0], -c.out) << "crush " << c.crush << ", " << -c.in;
    }
}

// Decimate 1: runs of 64 frames, each the quantised sample of its first frame.
TEST(GrinderHold, RunsOfNFramesHoldTheirFirstSample)
{
    for (auto [decimate, length] : {std::pair{1.0f, 64}, {0.3f, 19}, {0.0f, 1}}) {
        auto plugin = makePlugin<Plugin>(44100.0f, {{kCrush, 0.5f}, {kDecimate, decimate}});
        const Stereo in = ramp(1000);
        const Stereo out = render(*plugin, in, {100});
        int wrong = 0;
        for (int n = 0; n < in.frames(); ++n) {
            const std::size_t first = static_cast<std::size_t>(n - n % length);
            wrong += out.left[static_cast<std::size_t>(n)] != std::trunc(in.left[first] * 256.0f) / 256.0f;
            wrong += out.right[static_cast<std::size_t>(n)] != std::trunc(in.right[first] * 256.0f) / 256.0f;
        }
        EXPECT_EQ(wrong, 0) << "runs of " << length;
    }
}

// A shorter length ends a run that is already past it at its next frame; a parameter
// reload starts a new run at once.
TEST(GrinderHold, ShorterLengthOrReloadEndsTheRun)
{
    const Stereo in = ramp(400);
    auto plugin = makePlugin<Plugin>(44100.0f, {{kDecimate, 1.0f}});
    Stereo out = render(*plugin, slice(in, 0, 40));
    plugin->setParameter(kDecimate, 9.0f / 63.0f); // 10 frames
    append(out, render(*plugin, slice(in, 40, 200)));
    auto quantised = [&](int n) {
        return std::trunc(in.left[static_cast<std::size_t>(n)] * 65536.0f) / 65536.0f;
    };
    EXPECT_EQ(out.left[40], quantised(0)) << "the frame that ends the run";
    for (int n = 41; n < 200; ++n)
        ASSERT_EQ(out.left[static_cast<std::size_t>(n)], quantised(41 + (n - 41) / 10 * 10)) << n;

    plugin->setProgram(0); // applyAllParameters
    const Stereo after = render(*plugin, slice(in, 200, 210));
    EXPECT_EQ(after.left[0], quantised(200));
}

// While the bypass rests, whole calls run four frames at a time in SSE2 lanes (the hold
// in its own loop): at every grid and hold, a hold shortened and lengthened between
// calls, the bypass settled off and on, the hard clip on and off, in both precisions,
// they give what single frames give.
TEST(GrinderCalls, RestingCallsGiveWhatSingleFramesGive)
{
    struct Row {
        float crush, decimate;
    };
    const Row rows[] = {{0.0f, 0.0f}, {0.55f, 0.0f}, {1.0f, 0.0f}, {0.6f, 0.3f}, {0.2f, 1.0f}, {0.9f, 0.02f}};
    for (const Row& row : rows)
        for (float bypass : {0.0f, 1.0f})
            for (bool clip : {true, false}) {
                const auto make = [&] {
                    auto plugin = makePlugin<Plugin>(
                        44100.0f, {{kCrush, row.crush}, {kDecimate, row.decimate}, {kBypass, bypass}});
                    plugin->enableHardClip = clip;
                    return plugin;
                };
                // Shorter than any run so far, for a few calls, then back.
                const auto between = [&](fx::PluginBase& plugin, int call) {
                    if (call == 7 || call == 12)
                        plugin.setParameter(kDecimate, call == 7 ? 0.05f : row.decimate);
                };
                const std::string what = "crush " + std::to_string(row.crush) + ", decimate " +
                                         std::to_string(row.decimate) + ", bypass " + std::to_string(bypass) +
                                         (clip ? ", clip" : "");
                const std::vector<int> sizes = {1, 37, 512, 3, 256, 130, 2, 64};
                expectCallsGiveWhatFramesGive<float, Plugin>(make, sizes, between, what);
                expectCallsGiveWhatFramesGive<double, Plugin>(make, sizes, between, what);
            }
}

TEST(GrinderEditor, ControlsWhereTheLayoutPutsThemAndTheRateDisplayReadsThePlugin)
{
    auto plugin = makePlugin<Plugin>(48000.0f);
    OpenEditor editor(*plugin);
    ASSERT_TRUE(editor);
    const ControlPlace places[] = {{kBypass, 280, 8, 24}, {kCrush, 24, 32, 64}, {kDecimate, 112, 32, 64}};
    expectControlsAt(*editor, kParams, places, OtherDisplays::unchecked);

    EXPECT_EQ(editor->display(kCrush)->getText(), "16 bits");
    EXPECT_EQ(editor->display(kDecimate)->getText(), "48000 Hz");
    editor->display(kDecimate)->setValue(1.0f);
    EXPECT_EQ(editor->display(kDecimate)->getText(), "750 Hz");
    plugin->setSampleRate(44100.0f);
    EXPECT_EQ(editor->display(kDecimate)->getText(), "689 Hz");
}

} // namespace
