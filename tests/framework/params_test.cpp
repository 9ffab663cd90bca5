// The parameter table's host operations, the editor seam, the menu actions of
// parameter 1000 (with scripted dialogs and message boxes), the smoother and the
// bypass crossfade.
#include "fixture.h"
#include "scripted_ui.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace fxtests {
namespace {

using testsupport::UiCall;
using Params = EffectFixture<>;

void* const kParentWindow = reinterpret_cast<void*>(0x1234);

TEST_F(Params, TableOperationsStayInsideTheTable)
{
    const VstInt32 kN = fxtest::kNumParams;
    EXPECT_EQ(e->getParameter(e, fxtest::kCut), 0.25f);
    e->setParameter(e, fxtest::kCut, 1.7f); // stored unclamped
    EXPECT_EQ(e->getParameter(e, fxtest::kCut), 1.7f);
    e->setParameter(e, kN, 0.5f);
    e->setParameter(e, -1, 0.5f);
    EXPECT_EQ(e->getParameter(e, kN), 0.0f);
    EXPECT_EQ(e->getParameter(e, -1), 0.0f);
    for (VstInt32 i = 0; i < kN; ++i)
        EXPECT_EQ(dispatch(effCanBeAutomated, i), 1) << i;
    EXPECT_EQ(dispatch(effCanBeAutomated, kN), 0);
    EXPECT_EQ(dispatch(effCanBeAutomated, fx::kMenuActionTag), 0);

    EXPECT_EQ(text(effGetParamName, fxtest::kAuxMix), "AuxMix");
    EXPECT_EQ(text(effGetParamName, kN), "");
    EXPECT_EQ(text(effGetParamLabel, fxtest::kGain), "");

    // Display: the row's converter, a percentage without one, nothing outside.
    e->setParameter(e, fxtest::kBypass, 0.5f);
    EXPECT_EQ(text(effGetParamDisplay, fxtest::kBypass), "true");
    EXPECT_EQ(text(effGetParamDisplay, fxtest::kSpare), "30.0 %");
    EXPECT_EQ(text(effGetParamDisplay, fxtest::kCut), "1500 Hz"); // 1.7 plays as 1
    char untouched[16] = "keep";
    dispatch(effGetParamDisplay, kN, 0, untouched);
    EXPECT_STREQ(untouched, "keep");

    // A value no host would send still leaves the host's buffer whole.
    e->setParameter(e, fxtest::kCut, 3e38f);
    char display[32];
    std::memset(display, '#', sizeof display);
    dispatch(effGetParamDisplay, fxtest::kCut, 0, display);
    EXPECT_LE(std::strlen(display), fx::kMaxTextChars);
    EXPECT_EQ(display[fx::kTextSize], '#');
}

TEST(ParamsTable, NamesAreCutAtEightAndMissingNamesWriteNothing)
{
    static constexpr fx::ParamInfo table[] = {
        {0, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
        {1, "ALongParameterName", L"Long", 0.5f, nullptr},
        {2, nullptr, nullptr, 0.5f, nullptr},
    };
    fx::EffectInfo info = fxtest::kInfo;
    info.paramCount = 3;
    static_assert(fx::isValidTable({3, 0, "", "", "", 2}, table));
    fx::PluginBase plugin(nullptr, info, table);
    char name[16];
    std::memset(name, '#', sizeof name);
    plugin.getParameterName(1, name);
    EXPECT_STREQ(name, "ALongPar");
    EXPECT_EQ(name[9], '#');
    std::memset(name, '#', sizeof name);
    plugin.getParameterName(2, name);
    EXPECT_EQ(name[0], '#');
}

TEST_F(Params, ProgramIsAlwaysZeroAndItsNameHoldsTwentyFourCharacters)
{
    EXPECT_EQ(text(effGetProgramName), "Default");
    char name[] = "A thirty character long name!!";
    dispatch(effSetProgramName, 0, 0, name);
    EXPECT_EQ(text(effGetProgramName), "A thirty character long ");
    char indexed[64] = {};
    EXPECT_EQ(dispatch(effGetProgramNameIndexed, 7, 3, indexed), 1);
    EXPECT_STREQ(indexed, "A thirty character long ");

    plugin->setProgram(7);
    EXPECT_EQ(dispatch(effGetProgram), 0);
    EXPECT_EQ(host().count(audioMasterUpdateDisplay), 1);
}

TEST_F(Params, TheOpenEditorShowsEveryChangeAndTheClosedOneNothing)
{
    fxtest::TestEditor* editor = plugin->testEditor();
    ASSERT_NE(editor, nullptr);
    e->setParameter(e, fxtest::kGain, 0.7f);
    EXPECT_TRUE(editor->shown.empty());

    ASSERT_EQ(dispatch(effEditOpen, 0, 0, kParentWindow), 1);
    e->setParameter(e, fxtest::kGain, 0.8f);
    e->setParameter(e, fxtest::kNumParams, 0.8f);
    using Shown = std::vector<std::pair<VstInt32, float>>;
    EXPECT_EQ(editor->shown, (Shown{{fxtest::kGain, 0.8f}}));

    // Applying all parameters shows every one of them, then asks the host to look again.
    editor->shown.clear();
    plugin->setProgram(0);
    EXPECT_EQ(editor->shown, (Shown{{0, 0.0f}, {1, 0.8f}, {2, 0.25f}, {3, 0.3f}, {4, 0.0f}}));
    EXPECT_EQ(host().opcodes.back(), audioMasterUpdateDisplay);

    dispatch(effEditClose);
    editor->shown.clear();
    e->setParameter(e, fxtest::kGain, 0.1f);
    EXPECT_TRUE(editor->shown.empty());
    EXPECT_EQ(e->getParameter(e, fxtest::kGain), 0.1f);

    // An editor replaced behind the framework's back is no longer reached.
    plugin->setEditor(nullptr);
    e->setParameter(e, fxtest::kGain, 0.2f);
    EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
}

TEST_F(Params, MenuActionsRunOnlyForTheirCodes)
{
    testsupport::ScriptedUi ui;
    // The About box, without owner while the window is closed, stores nothing.
    e->setParameter(e, fx::kMenuActionTag, 5.0f);
    auto boxes = ui.calls(UiCall::Kind::messageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "MF FxTest");
    EXPECT_NE(boxes[0].text.find("MF FxTest"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("1.6.0"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("Marrowfen Software"), std::string::npos);
    EXPECT_EQ(boxes[0].type, os::kMbIconInformation);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(e->getParameter(e, fx::kMenuActionTag), 0.0f);

    // With the window open the editor's parent owns it; a host replaying the
    // recorded automation of index 1000 performs the action again.
    dispatch(effEditOpen, 0, 0, kParentWindow);
    ui.clearCalls();
    plugin->setParameterAutomated(fx::kMenuActionTag, 5.5f);
    boxes = ui.calls(UiCall::Kind::messageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, kParentWindow);
    ASSERT_FALSE(host().automated.empty());
    EXPECT_EQ(host().automated.back(), (std::pair<VstInt32, float>{fx::kMenuActionTag, 5.5f}));
    dispatch(effEditClose);

    // 0.9 truncates to 0, the save dialog; 1 the load dialog.
    ui.clearCalls();
    e->setParameter(e, fx::kMenuActionTag, 0.9f);
    e->setParameter(e, fx::kMenuActionTag, 1.0f);
    const auto calls = ui.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, UiCall::Kind::saveDialog);
    EXPECT_EQ(calls[1].kind, UiCall::Kind::openDialog);

    // Separators, other codes, and values that are no integer do nothing.
    ui.clearCalls();
    const float inf = std::numeric_limits<float>::infinity();
    for (float value : {2.0f, 4.0f, 6.0f, -1.0f, 1e10f, -3e9f, 2147483648.0f, inf, -inf,
                        std::numeric_limits<float>::quiet_NaN()})
        e->setParameter(e, fx::kMenuActionTag, value);
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_EQ(e->getParameter(e, fxtest::kGain), 0.5f);
}

TEST_F(Params, InitializeRestoresDefaultsAndTheName)
{
    char name[] = "Mine";
    dispatch(effSetProgramName, 0, 0, name);
    for (VstInt32 i = 0; i < fxtest::kNumParams; ++i)
        e->setParameter(e, i, 0.9f);
    host().opcodes.clear();
    e->setParameter(e, fx::kMenuActionTag, 3.0f);
    for (VstInt32 i = 0; i < fxtest::kNumParams; ++i)
        EXPECT_EQ(e->getParameter(e, i), fxtest::kParams[i].defaultValue) << i;
    EXPECT_EQ(text(effGetProgramName), "Default");
    EXPECT_EQ(host().count(audioMasterUpdateDisplay), 1);
}

// ---- smoothing ----

TEST(Smoother, FortyMillisecondsAt44100)
{
    fx::ParamSmoother s;
    s.setSampleRate(44100.0f);
    EXPECT_EQ(s.coeff, fpm::exp(-0.0035618963f));
    EXPECT_EQ(s.coeff, fx::ParamSmoother().coeff);
    EXPECT_EQ(s.coeffComplement, 1.0f - s.coeff);
    EXPECT_EQ(s.process(0.0f), 0.0f); // the jump
    int half = 0, settled = 0;
    for (int frame = 1; frame <= 3000 && !settled; ++frame) {
        const float m = s.process(1.0f);
        if (!half && m >= 0.5f)
            half = frame;
        if (m > 0.999f)
            settled = frame;
    }
    EXPECT_EQ(half, 195);
    EXPECT_EQ(settled, 1940);

    fx::ParamSmoother at48k;
    at48k.setSampleRate(48000.0f);
    EXPECT_EQ(at48k.coeff, fpm::exp(-0.0032724924f));
}

TEST(Smoother, JumpsOnRequestAndNeverHoldsADenormal)
{
    fx::ParamSmoother s;
    EXPECT_EQ(s.process(0.75f), 0.75f); // a new smoother jumps
    EXPECT_LT(s.process(0.0f), 0.75f);
    s.requestJump();
    EXPECT_EQ(s.process(0.25f), 0.25f);

    s.value = 1e-18f;
    int frames = 0;
    while (s.value != 0.0f && frames < 100000) {
        s.process(0.0f);
        ++frames;
        ASSERT_TRUE(s.value == 0.0f || std::fabs(s.value) >= 1e-20f) << s.value;
    }
    EXPECT_EQ(s.value, 0.0f);
    EXPECT_LT(frames, 100000);
}

// restsToward(t) is true exactly where process(t) would answer the value without a
// step: once a glide toward t has come to rest, and not after a jump is requested or
// toward another target.
TEST(Smoother, RestsTowardATargetOnlyWhereProcessWouldNotStep)
{
    fx::ParamSmoother s;
    EXPECT_FALSE(s.restsToward(0.0f)) << "a new smoother jumps first";
    s.process(0.75f);
    int frames = 0;
    while (!s.restsToward(0.25f) && frames < 100000) {
        s.process(0.25f);
        ++frames;
    }
    ASSERT_LT(frames, 100000);
    const float rest = s.value;
    EXPECT_EQ(s.process(0.25f), rest);
    EXPECT_TRUE(s.restsToward(0.25f));
    EXPECT_FALSE(s.restsToward(0.5f));
    s.requestJump();
    EXPECT_FALSE(s.restsToward(0.25f));
    EXPECT_EQ(s.process(0.25f), 0.25f);
}

// The bypass crossfade through the road: Gain 0 makes the wet signal a tenth of the
// dry one, so the output shows the crossfade's m.
TEST_F(Params, BypassCrossfadesWhileGainsJump)
{
    e->setParameter(e, fxtest::kGain, 0.0f);
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    const std::vector<float> ones(1, 1.0f);
    const float wet = run(ones, ones)[0];
    EXPECT_NEAR(wet, 0.1f, 1e-6f);

    auto mOf = [wet](float out) { return (out - wet) / (1.0f - wet); };
    e->setParameter(e, fxtest::kBypass, 1.0f);
    const std::vector<float> dc(2000, 1.0f);
    const std::vector<float> out = run(dc, dc);
    EXPECT_LT(mOf(out[193]), 0.5f);
    EXPECT_GE(mOf(out[194]), 0.5f - 1e-6f);
    EXPECT_GT(mOf(out[1939]), 0.999f - 1e-6f);

    // After a sample-rate change the first frame takes the targets at once.
    dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(run(ones, ones)[0], 1.0f);

    // Any bypass value but 0 counts as on, NaN included.
    e->setParameter(e, fxtest::kBypass, std::numeric_limits<float>::quiet_NaN());
    dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(run(ones, ones)[0], 1.0f);

    // Initialize: the gain jumps to its default (unity) while the bypass, now
    // switching off, glides.
    e->setParameter(e, fxtest::kBypass, 1.0f);
    e->setParameter(e, fxtest::kGain, 0.0f);
    run(dc, dc);
    e->setParameter(e, fx::kMenuActionTag, 3.0f);
    run(ones, ones);
    EXPECT_EQ(plugin->gain.value, 1.0f) << "the gain jumped";
    EXPECT_LT(plugin->bypass.value, 1.0f) << "the bypass glides";
    EXPECT_GT(plugin->bypass.value, 0.99f);
}

// A reload may come from the user-interface thread while a block runs: the resets it
// asks for touch what only the audio thread runs, so they wait for the start of the
// next block; with no audio running they happen at once.
TEST_F(Params, AReloadResetsAtOnceWithoutAudioAndElseAtTheNextBlockStart)
{
    const std::vector<float> ones(4, 1.0f);
    const int atResume = plugin->resets; // the fixture's resume reset at once
    EXPECT_EQ(plugin->blocksBegunAtReset, 0);

    plugin->setProgram(0);
    e->setParameter(e, fx::kMenuActionTag, 3.0f); // Initialize
    EXPECT_EQ(plugin->resets, atResume) << "audio runs: nothing reset on this thread";
    run(ones, ones);
    EXPECT_EQ(plugin->resets, atResume + 1) << "one reset for both requests";
    EXPECT_EQ(plugin->blocksBegunAtReset, 0) << "before the block began";
    run(ones, ones);
    EXPECT_EQ(plugin->resets, atResume + 1);

    dispatch(effMainsChanged, 0, 0); // suspend: reset at once, and from then on
    EXPECT_EQ(plugin->resets, atResume + 2);
    plugin->setProgram(0);
    EXPECT_EQ(plugin->resets, atResume + 3);
    dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(plugin->resets, atResume + 4);

    // A host that runs blocks without switching the effect on first: they count as audio.
    fxtest::Plugin unswitched(hostCallback);
    unswitched.setProgram(0);
    EXPECT_EQ(unswitched.resets, 1);
    std::vector<float> left(ones), right(ones);
    float* io[4] = {left.data(), right.data(), left.data(), right.data()};
    unswitched.processReplacing(io, io, 4);
    unswitched.setProgram(0);
    EXPECT_EQ(unswitched.resets, 1);
    unswitched.processReplacing(io, io, 4);
    EXPECT_EQ(unswitched.resets, 2);
}

} // namespace
} // namespace fxtests
