// What every effect must do, as typed tests that an effect's test file joins with
// its own case: any block pattern gives the same samples, and the same as single frames
// through processSample, presets round-trip through
// real files, no NaN or denormal comes out and the sound recovers after a non-finite
// input, the meter cycle and its bypass rule (metered effects), the bypass glide,
// display texts that fit, are never cut inside 0..1 and outside it say what the laws
// use, and the editor at scales 1 and 1.5.
//
//   struct SieveCase : fxrig::EffectCase<sieve::Plugin> {
//       // Every section working and away from neutral.
//       static fxrig::Settings heavy() { return {{sieve::kCut, 0.3f}, {sieve::kReso, 0.8f}}; }
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Sieve, EffectConformance, SieveCase);
//
// (in a namespace that sees fxrig's names: inside fxrig, or after `using namespace fxrig;`).
#pragma once

#include "effect_checks.h"
#include "effect_rig.h"
#include "value_texts.h"

#include "effects/framework/editor_base.h"
#include "effects/framework/metered_plugin.h"
#include "vstgui/vstgui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>
#include <tuple>
#include <type_traits>

namespace fxrig {

// An effect's case: the Plugin class and, in the derived case, what differs from
// these defaults. heavy() has no default: every case names its own.
template <class P> struct EffectCase {
    using Plugin = P;
    // After a non-finite input, the output may differ from a clean run's for this many
    // frames after the block that held it and the latency (a long delay or reverb tail
    // may need more); from then on its level must be the clean run's.
    static constexpr int kSettleFrames = 15000;
    // false for an effect that takes some settings at the host's block boundaries and
    // ramps them over the block (the reverb): its samples follow the block pattern by
    // design, and its own tests say what holds instead.
    static constexpr bool kBlockInvariant = true;
    // static Settings glide(): settings under which the processed signal does not
    // depend on the Bypass switch and differs clearly from the input, for the bypass
    // glide; heavy() when the case has none.
    // static void restartThreadState(): for an effect whose instances share state on
    // a thread (the signal generator's noise), puts it back to a fresh thread's, so
    // that every instance a test makes sounds like the first.
};

// The index of the first sample where two renders part, -1 when they are the same.
inline int firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return static_cast<int>(i);
    return -1;
}

template <class Case> class EffectConformance : public ::testing::Test
{
protected:
    using Plugin = typename Case::Plugin;
    static constexpr bool kMetered = std::is_base_of_v<fx::MeteredPlugin, Plugin>;
    static constexpr float kRate = 44100.0f;

    // Every instance a test makes starts like the first one on its thread.
    static void restartSharedState()
    {
        if constexpr (requires { Case::restartThreadState(); })
            Case::restartThreadState();
    }

    static std::unique_ptr<Plugin> make(const Settings& settings = {})
    {
        restartSharedState();
        return makePlugin<Plugin>(kRate, settings);
    }

    static Settings glide()
    {
        if constexpr (requires { Case::glide(); })
            return Case::glide();
        else
            return Case::heavy();
    }

    static std::vector<float> fetchAll(fx::PluginBase& plugin)
    {
        std::vector<float> v;
        for (int i = 0; i < 6; ++i)
            v.push_back(plugin.getMeter(i));
        return v;
    }
};

TYPED_TEST_SUITE_P(EffectConformance);

TYPED_TEST_P(EffectConformance, AnyBlockPatternGivesTheSameSamples)
{
    if constexpr (!TypeParam::kBlockInvariant)
        GTEST_SKIP() << "settings take effect at block boundaries";
    const Stereo in = busyInput(20000);
    auto reference = TestFixture::make(TypeParam::heavy());
    const Stereo whole = render(*reference, in);
    for (std::initializer_list<int> pattern :
         {std::initializer_list<int>{1}, {37}, {513}, {1, 37, 513, 64}}) {
        auto plugin = TestFixture::make(TypeParam::heavy());
        const Stereo out = render(*plugin, in, pattern);
        EXPECT_EQ(firstDifference(out.left, whole.left), -1) << "blocks of " << *pattern.begin() << "...";
        EXPECT_EQ(firstDifference(out.right, whole.right), -1) << "blocks of " << *pattern.begin() << "...";
    }
}

// What the host's process calls make (each effect's own frame loop, or its whole-call
// path while its knobs rest) is what single frames through processSample make, between
// the same block hooks: at the defaults and the heavy settings, with knobs moved and the
// bypass switched between calls, calls of many sizes, and NaNs, infinities, huge and
// denormal samples in the input. Samples and meters alike; a NaN matches any NaN.
TYPED_TEST_P(EffectConformance, CallsGiveWhatFramesThroughProcessSampleGive)
{
    constexpr int kFrames = 30000;
    Stereo in = busyInput(kFrames);
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {
        std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3e38f, -3e38f, -0.0f, 1e-40f, 0.0f};
    // The first third runs with every knob at rest (the specials reach whole-call paths
    // there), the rest with knobs and the bypass moving between calls.
    constexpr int kRestingFrames = kFrames / 3;
    for (int k = 0; k < 8; ++k)
        for (int from : {2000, 15000}) {
            in.left[static_cast<std::size_t>(from + 700 * k)] = specials[k];
            in.right[static_cast<std::size_t>(from + 350 + 700 * k)] = specials[(k + 3) % 8];
        }
    const auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (const Settings& start : {Settings{}, TypeParam::heavy()}) {
        // One plug-in after the other: instances on one thread may share state (noise).
        const auto run = [&](bool wholeCalls, Stereo& x) {
            auto plugin = TestFixture::make(start);
            fx::PluginBase& base = *plugin;
            std::vector<float> side1(kFrames), side2(kFrames);
            constexpr int kSizes[] = {512, 1, 37, 256, 513, 100, 64};
            const int params = base.paramCount();
            int at = 0;
            for (int k = 0; at < kFrames; ++k) {
                // Between calls, now and then a knob to another value and back, or the bypass.
                const bool moving = at >= kRestingFrames;
                if (moving && k % 5 == 2) {
                    const int i = 1 + (k / 5) % (params - 1);
                    base.setParameter(i, (k / 5) % 2 ? std::fmod(0.37f * static_cast<float>(k), 1.0f)
                                                     : base.paramInfo(i).defaultValue);
                }
                if (moving && k % 29 == 13)
                    base.setParameter(fx::kBypassIndex, base.param(fx::kBypassIndex) > 0.0f ? 0.0f : 1.0f);
                const int n = std::min(kSizes[k % std::size(kSizes)], kFrames - at);
                if (wholeCalls) {
                    float* ins[4] = {x.left.data() + at, x.right.data() + at, side1.data() + at,
                                     side2.data() + at};
                    base.processReplacing(ins, ins, n);
                } else {
                    base.startBlock(n);
                    for (int i = 0; i < n; ++i) {
                        const auto f = static_cast<std::size_t>(at + i);
                        base.processSample(&x.left[f], &x.right[f], &side1[f], &side2[f], i);
                    }
                    base.endBlock();
                }
                at += n;
            }
            return TestFixture::fetchAll(base);
        };
        Stereo a = in, b = in;
        const std::vector<float> metersA = run(true, a);
        const std::vector<float> metersB = run(false, b);
        for (int i = 0; i < kFrames; ++i) {
            const auto f = static_cast<std::size_t>(i);
            ASSERT_TRUE(same(a.left[f], b.left[f]) && same(a.right[f], b.right[f]))
                << "frame " << i << (start.empty() ? " from the defaults" : " from the heavy settings")
                << ": " << a.left[f] << ", " << a.right[f] << " against " << b.left[f] << ", " << b.right[f];
        }
        EXPECT_EQ(metersA, metersB);
    }
}

// A host playing at 97 BPM in 7/8 that counts the time queries.
inline int timeQueries = 0;
inline VstIntPtr VST_CALLBACK countingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode != audioMasterGetTime)
        return 0;
    ++timeQueries;
    static VstTimeInfo info;
    info = VstTimeInfo{};
    info.tempo = 97.0;
    info.timeSigNumerator = 7;
    info.timeSigDenominator = 8;
    info.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid;
    return reinterpret_cast<VstIntPtr>(&info);
}

// However many frames a process call holds, the host is asked for its time at most
// once for the transport (an effect that watches it) and once for tempo and time
// signature (two queries), Sync on where the effect has it.
TYPED_TEST_P(EffectConformance, TheHostIsAskedForItsTimeAtMostOncePerProcessCall)
{
    Settings settings = TypeParam::heavy();
    auto probe = TestFixture::make();
    for (int i = 0; i < probe->paramCount(); ++i)
        if (const char* name = probe->paramInfo(i).name; name && std::strcmp(name, "Sync") == 0)
            settings.emplace_back(i, 1.0f);
    auto plugin = makePlugin<typename TestFixture::Plugin>(TestFixture::kRate, settings, &countingHost);
    constexpr int kCalls = 100;
    timeQueries = 0;
    render(*plugin, busyInput(7 * kCalls), {7});
    EXPECT_LE(timeQueries, kCalls * ((plugin->watchTransport ? 1 : 0) + 2));
}

// The file holds "key=value" with six decimals and CR LF for every row with a key, in
// table order; another plug-in reads it back; a file of another extension is refused
// and changes nothing.
TYPED_TEST_P(EffectConformance, PresetsRoundTripThroughFilesAndOtherExtensionsAreRefused)
{
    TempFolder folder;
    auto plugin = TestFixture::make();
    const fx::EffectInfo& info = plugin->effectInfo();
    const int n = plugin->paramCount();
    auto valueOf = [](int i) { return 0.01f + 0.026f * static_cast<float>(i); };
    std::string expected;
    for (int i = 0; i < n; ++i) {
        plugin->setParameter(i, valueOf(i));
        if (const wchar_t* key = plugin->paramInfo(i).key) {
            char number[32];
            std::snprintf(number, sizeof number, "%.6f", static_cast<double>(valueOf(i)));
            expected += os::wideToNarrow(key) + "=" + number + "\r\n";
        }
    }
    const fs::path file = folder / (std::string("preset.") + info.presetExtension);
    ASSERT_EQ(plugin->savePreset(wide(file)), fx::kPresetDone);
    std::ifstream stream(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, expected);

    auto other = TestFixture::make();
    ASSERT_EQ(other->loadPreset(wide(file), info.presetExtension), fx::kPresetDone);
    for (int i = 0; i < n; ++i) {
        const float want = plugin->paramInfo(i).key ? valueOf(i) : plugin->paramInfo(i).defaultValue;
        EXPECT_NEAR(other->param(i), want, 1e-6f) << plugin->paramInfo(i).name;
    }

    std::string extension = info.presetExtension;
    extension.back() = extension.back() == '1' ? '2' : '1';
    const fs::path foreign = folder / ("preset." + extension);
    fs::copy_file(file, foreign);
    auto third = TestFixture::make();
    EXPECT_EQ(third->loadPreset(wide(foreign), info.presetExtension), fx::kPresetWrongPlugin);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(third->param(i), third->paramInfo(i).defaultValue) << third->paramInfo(i).name;
}

TYPED_TEST_P(EffectConformance, NoNaNOrDenormalThroughNoiseAndLongSilence)
{
    auto plugin = TestFixture::make(TypeParam::heavy());
    Stereo in = busyInput(20000);
    in.left.resize(200000, 0.0f);
    in.right.resize(200000, 0.0f);
    const Stereo out = render(*plugin, in, {512});
    for (const std::vector<float>* x : {&out.left, &out.right}) {
        EXPECT_TRUE(testsig::allFinite(x->data(), out.frames()));
        EXPECT_TRUE(testsig::noDenormals(x->data(), out.frames()));
    }
}

// A NaN or an infinity in the input may spoil the block that holds it (and the
// latency after it); the state comes back at the block's end, and after the settling
// time the output sounds like a run that never saw it.
TYPED_TEST_P(EffectConformance, RecoversAfterNonFiniteInput)
{
    auto clean = TestFixture::make(TypeParam::heavy());
    const int latency = clean->getAeffect()->initialDelay;
    const int finiteFrom = 5120 + latency; // the end of the 512-frame block holding frame 5000
    const int tail = finiteFrom + TypeParam::kSettleFrames;
    const Stereo in = busyInput(tail + 10000);
    const Stereo expected = render(*clean, in, {512});
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        auto plugin = TestFixture::make(TypeParam::heavy());
        Stereo poisoned = in;
        poisoned.left[5000] = bad;
        poisoned.right[5001] = -bad;
        const Stereo out = render(*plugin, poisoned, {512});
        ASSERT_TRUE(testsig::allFinite(out.left.data() + finiteFrom, out.frames() - finiteFrom)) << bad;
        ASSERT_TRUE(testsig::allFinite(out.right.data() + finiteFrom, out.frames() - finiteFrom)) << bad;
        const int frames = out.frames() - tail;
        EXPECT_NEAR(testsig::toDb(testsig::rms(out.left.data() + tail, frames)),
                    testsig::toDb(testsig::rms(expected.left.data() + tail, frames)), 0.5)
            << bad;
        EXPECT_NEAR(testsig::toDb(testsig::rms(out.right.data() + tail, frames)),
                    testsig::toDb(testsig::rms(expected.right.data() + tail, frames)), 0.5)
            << bad;
    }
}

// A host's rate of 0, below 0, NaN or infinity is ignored: the effect keeps its last
// usable rate (44.1 kHz from construction), reports it, and sounds exactly as it does there.
TYPED_TEST_P(EffectConformance, RatesNoAudioRunsAtAreIgnored)
{
    using Plugin = typename TestFixture::Plugin;
    const Stereo in = busyInput(6000);
    auto reference = TestFixture::make(TypeParam::heavy());
    const Stereo expected = render(*reference, in, {512});
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
        isolateSettings();
        TestFixture::restartSharedState();
        auto plugin = std::make_unique<Plugin>(&quietHost);
        AEffect* e = plugin->getAeffect();
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, bad);
        EXPECT_EQ(plugin->getSampleRate(), TestFixture::kRate) << bad;
        for (const auto& [index, value] : TypeParam::heavy())
            plugin->setParameter(index, value);
        plugin->resume();
        const Stereo out = render(*plugin, in, {512});
        EXPECT_EQ(firstDifference(out.left, expected.left), -1) << bad;
        EXPECT_EQ(firstDifference(out.right, expected.right), -1) << bad;
    }
}

// Published at block ends only, handed out once and then back at the reset value,
// nothing for indices outside 0..5, and cleared by every parameter reload.
TYPED_TEST_P(EffectConformance, MetersPublishAtBlockEndsAndAFetchResetsThem)
{
    if constexpr (!TestFixture::kMetered) {
        GTEST_SKIP() << "no meters";
    } else {
        auto plugin = TestFixture::make(TypeParam::heavy());
        fx::PluginBase& base = *plugin;
        const std::vector<float> resets(plugin->meters.resetValues.begin(), plugin->meters.resetValues.end());
        EXPECT_EQ(TestFixture::fetchAll(base), resets);

        base.startBlock(1);
        float l = 0.9f, r = -0.7f, a1 = 0.5f, a2 = 0.5f;
        base.processSample(&l, &r, &a1, &a2, 0);
        EXPECT_EQ(TestFixture::fetchAll(base), resets) << "nothing is published within a block";
        base.endBlock();
        EXPECT_NE(TestFixture::fetchAll(base), resets) << "the input peak at least";
        EXPECT_EQ(TestFixture::fetchAll(base), resets) << "a fetch resets";
        EXPECT_EQ(base.getMeter(-1), 0.0f);
        EXPECT_EQ(base.getMeter(6), 0.0f);

        render(base, busyInput(4096));
        base.suspend(); // applyAllParameters
        EXPECT_EQ(TestFixture::fetchAll(base), resets) << "a parameter reload resets";
    }
}

TYPED_TEST_P(EffectConformance, MetersShowResetValuesWhileBypassed)
{
    if constexpr (!TestFixture::kMetered) {
        GTEST_SKIP() << "no meters";
    } else {
        auto plugin = TestFixture::make(TypeParam::heavy());
        const std::vector<float> resets(plugin->meters.resetValues.begin(), plugin->meters.resetValues.end());
        plugin->setParameter(fx::kBypassIndex, 1.0f);
        render(*plugin, busyInput(4096));
        EXPECT_EQ(TestFixture::fetchAll(*plugin), resets);
        plugin->setParameter(fx::kBypassIndex, 0.0f);
        EXPECT_EQ(TestFixture::fetchAll(*plugin), resets) << "the bypassed fetch reset them too";
        render(*plugin, busyInput(4096));
        EXPECT_NE(TestFixture::fetchAll(*plugin), resets) << "and they work again";
    }
}

// Switched on, the output glides from the processed signal to the undelayed input
// along the 40 ms one-pole, m = 1 - c^(k+1) at the k-th frame; switched off, back
// along m = c^(k+1). Before the switch nothing changes.
TYPED_TEST_P(EffectConformance, BypassGlidesOverFortyMillisecondsBothWays)
{
    Stereo in = busyInput(20480);
    for (std::vector<float>* x : {&in.left, &in.right})
        for (float& v : *x)
            v *= 0.4f;
    auto reference = TestFixture::make(TestFixture::glide());
    const Stereo wet = render(*reference, in, {128});

    constexpr int kOn = 4096, kOff = 12288;
    auto plugin = TestFixture::make(TestFixture::glide());
    Stereo out = render(*plugin, slice(in, 0, kOn), {128});
    plugin->setParameter(fx::kBypassIndex, 1.0f);
    append(out, render(*plugin, slice(in, kOn, kOff), {128}));
    plugin->setParameter(fx::kBypassIndex, 0.0f);
    append(out, render(*plugin, slice(in, kOff, in.frames()), {128}));

    EXPECT_EQ(firstDifference(slice(out, 0, kOn).left, slice(wet, 0, kOn).left), -1);
    const double c = std::exp(-2.0 * std::numbers::pi / (TestFixture::kRate * 0.040));
    const double mAtOff = 1.0 - std::pow(c, kOff - kOn);
    constexpr double kClip = 1.41254 * 0.999; // the framework's hard clip bends the mix there
    double largestChange = 0.0;
    int mismatches = 0, first = -1;
    for (int n = kOn; n < in.frames(); ++n) {
        const double m = n < kOff ? 1.0 - std::pow(c, n - kOn + 1) : mAtOff * std::pow(c, n - kOff + 1);
        for (const auto& [o, w, d] :
             {std::tuple{&out.left, &wet.left, &in.left}, {&out.right, &wet.right, &in.right}}) {
            const double dry = (*d)[static_cast<std::size_t>(n)],
                         processed = (*w)[static_cast<std::size_t>(n)];
            const double expected = (1.0 - m) * processed + m * dry;
            largestChange = std::max(largestChange, std::fabs(processed - dry));
            if (std::fabs(processed) >= kClip || std::fabs(expected) >= kClip)
                continue;
            const double error = std::fabs((*o)[static_cast<std::size_t>(n)] - expected);
            if (error > 5e-4 * std::fabs(processed - dry) + 1e-6) {
                mismatches++;
                if (first < 0)
                    first = n;
            }
        }
    }
    EXPECT_GT(largestChange, 0.01) << "the glide settings must change the signal for the test to see a glide";
    EXPECT_EQ(mismatches, 0) << "first at frame " << first << " (" << first - kOn << " after switching on)";
}

// Every parameter's text at values in 0..1 and far outside it (a hand-edited preset)
// fits kMaxTextChars and nothing is written past kTextSize.
TYPED_TEST_P(EffectConformance, DisplayTextsFitTheirBound)
{
    auto plugin = TestFixture::make();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f,   1e-6f,   0.1f,  0.25f,    1.0f / 3.0f,
                            0.5f,   0.66f,   0.75f, 0.999f,   1.0f,
                            -1e-6f, -0.01f,  -1.0f, -1000.0f, 1.01f,
                            2.0f,   1000.0f, 1e30f, -1e30f,   std::numeric_limits<float>::quiet_NaN(),
                            inf,    -inf};
    constexpr std::size_t kBuffer = 64;
    for (int i = 0; i < plugin->paramCount(); ++i)
        for (float v : values) {
            plugin->setParameter(i, v);
            char text[kBuffer];
            std::memset(text, '#', kBuffer);
            plugin->getParameterDisplay(i, text);
            const std::size_t length = strnlen(text, kBuffer);
            EXPECT_LE(length, fx::kMaxTextChars)
                << plugin->paramInfo(i).name << " at " << v << ": " << std::string(text, length);
            for (std::size_t k = fx::kTextSize; k < kBuffer; ++k)
                ASSERT_EQ(text[k], '#') << plugin->paramInfo(i).name << " at " << v << " wrote past its text";
        }
}

// No text of a value in 0..1 is cut, neither the host's nor the editor's, with the
// switches a text reads (Sync, Link) off and on.
TYPED_TEST_P(EffectConformance, NoTextOfAValueInTheRangeIsCut)
{
    auto plugin = TestFixture::make();
    OpenEditor editor(*plugin);
    ASSERT_TRUE(editor);
    const std::vector<float> values = testsupport::valuesOverTheRange();
    for (float switches : {0.0f, 1.0f}) {
        for (int i = 1; i < plugin->paramCount(); ++i)
            if (plugin->paramInfo(i).text == fx::formatSwitch)
                plugin->setParameter(i, switches);
        editor->idle();
        for (int i = 0; i < plugin->paramCount(); ++i) {
            const float before = plugin->param(i);
            fx::ParamDisplay* shown = editor->display(i);
            for (float v : values) {
                plugin->setParameter(i, v);
                const std::string host = displayText(*plugin, i);
                ASSERT_FALSE(testsupport::wasCut(host, fx::kMaxTextChars))
                    << plugin->paramInfo(i).name << " at " << v << ": " << host;
                if (!shown)
                    continue;
                shown->setValue(v);
                ASSERT_FALSE(testsupport::wasCut(shown->getText(), fx::kMaxTextChars))
                    << plugin->paramInfo(i).name << " at " << v << " in the editor: " << shown->getText();
            }
            plugin->setParameter(i, before);
        }
    }
}

// A stored value outside 0..1 or not finite sounds as the law takes it (lawValue:
// limited to 0..1, the default when not finite; a switch: on above 0); the host's
// text and the editor's display say that value.
TYPED_TEST_P(EffectConformance, TextsOfValuesOutsideTheRangeSayWhatTheLawUses)
{
    auto plugin = TestFixture::make();
    OpenEditor editor(*plugin);
    ASSERT_TRUE(editor);
    const float inf = std::numeric_limits<float>::infinity();
    const float outside[] = {-0.5f, -1e30f, 1.2f, 1e30f, inf, -inf, std::numeric_limits<float>::quiet_NaN()};
    auto texts = [&](int i, float v) {
        plugin->setParameter(i, v);
        editor->idle();
        const fx::ParamDisplay* shown = editor->display(i);
        return std::pair<std::string, std::string>(displayText(*plugin, i), shown ? shown->getText() : "");
    };
    for (int i = 0; i < plugin->paramCount(); ++i) {
        const float before = plugin->param(i);
        for (float v : outside) {
            const auto [host, shown] = texts(i, v);
            const bool isSwitch = plugin->paramInfo(i).text == fx::formatSwitch;
            const float law = isSwitch ? (plugin->isOn(i) ? 1.0f : 0.0f) : plugin->lawValue(i);
            const auto [lawHost, lawShown] = texts(i, law);
            EXPECT_EQ(host, lawHost) << plugin->paramInfo(i).name << " at " << v << " plays as " << law;
            EXPECT_EQ(shown, lawShown) << plugin->paramInfo(i).name << " at " << v << " in the editor";
        }
        plugin->setParameter(i, before);
    }
}

// The effect's own editor, at the scale a settings file gives: its size is the
// layout's times the scale, every parameter has a control and every view lies inside
// the frame.
TYPED_TEST_P(EffectConformance, EditorOpensAtScalesOneAndOneAndAHalfWithEveryControlInside)
{
    for (float scale : {1.0f, 1.5f}) {
        std::optional<ScopedSettings> settings;
        if (scale != 1.0f)
            settings.emplace("scalingFactor=1.5\r\n");
        auto plugin = TestFixture::make();
        ASSERT_EQ(plugin->scalingFactor, scale);
        auto* editor = dynamic_cast<vstgui::AEffGUIEditor*>(plugin->getEditor());
        ASSERT_NE(editor, nullptr);
        int parentWindow = 0; // any non-null handle: the editor draws headless
        ASSERT_TRUE(editor->open(&parentWindow));
        ERect* rect = nullptr;
        ASSERT_TRUE(editor->getRect(&rect));
        const int width = rect->right - rect->left, height = rect->bottom - rect->top;
        if (auto* base = dynamic_cast<fx::EditorBase*>(editor)) {
            EXPECT_EQ(width, static_cast<int>(scale * static_cast<float>(base->layout().width)));
            EXPECT_EQ(height, static_cast<int>(scale * static_cast<float>(base->layout().height)));
            for (int i = 0; i < plugin->paramCount(); ++i)
                EXPECT_NE(base->control(i), nullptr) << plugin->paramInfo(i).name;
        }
        vstgui::CFrame* frame = editor->getFrame();
        ASSERT_NE(frame, nullptr);
        for (std::int32_t v = 0; v < frame->getNbViews(); ++v) {
            const vstgui::CRect r = frame->getView(v)->getViewSize();
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height)
                << "view " << v << " at " << r.left << "," << r.top << " to " << r.right << "," << r.bottom
                << " outside " << width << " x " << height << " at scale " << scale;
        }
        editor->close();
    }
}

REGISTER_TYPED_TEST_SUITE_P(EffectConformance, AnyBlockPatternGivesTheSameSamples,
                            CallsGiveWhatFramesThroughProcessSampleGive,
                            TheHostIsAskedForItsTimeAtMostOncePerProcessCall,
                            PresetsRoundTripThroughFilesAndOtherExtensionsAreRefused,
                            NoNaNOrDenormalThroughNoiseAndLongSilence, RecoversAfterNonFiniteInput,
                            RatesNoAudioRunsAtAreIgnored, MetersPublishAtBlockEndsAndAFetchResetsThem,
                            MetersShowResetValuesWhileBypassed, BypassGlidesOverFortyMillisecondsBothWays,
                            DisplayTextsFitTheirBound, NoTextOfAValueInTheRangeIsCut,
                            TextsOfValuesOutsideTheRangeSayWhatTheLawUses,
                            EditorOpensAtScalesOneAndOneAndAHalfWithEveryControlInside);

} // namespace fxrig
