// A small effect on the framework, for the framework's tests: a smoothed gain, a
// switch that adds the auxiliary (sidechain) samples, a row without a preset key,
// the bypass crossfade, the transport watch, and an editor stand-in that records
// what the plug-in shows it. The sidechain variant has four inputs.
#pragma once

#include "effects/framework/param_smoother.h"
#include "effects/framework/plugin_base.h"
#include "effects/framework/road.h"

#include <utility>
#include <vector>

namespace fxtest {

enum Param { kBypass, kGain, kCut, kSpare, kAuxMix, kNumParams };

inline constexpr fx::EffectInfo kInfo{
    kNumParams, vstFourCC('-', 'Q', '^', 'x'), "MF FxTest", "qft", "FxTest (*.qft)", 2};
inline constexpr fx::EffectInfo kSidechainInfo{
    kNumParams, vstFourCC('-', 'Q', '^', 'y'), "MF FxTest Sidechain", "qfs", "FxTest Sidechain (*.qfs)", 4};

inline constexpr fx::ParamInfo kParams[] = {
    {kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch},
    {kGain, "Gain", L"Gain", 0.5f, fx::formatGainDb},       // -20..+20 dB, smoothed
    {kCut, "Cut", L"Cut", 0.25f, fx::formatHpfFreq},        // shown only
    {kSpare, "Spare", nullptr, 0.3f, nullptr},              // no preset key, percent text
    {kAuxMix, "AuxMix", L"AuxMix", 0.0f, fx::formatSwitch}, // adds aux1/aux2 to the outputs
};
static_assert(fx::isValidTable(kInfo, kParams));
static_assert(fx::isValidTable(kSidechainInfo, kParams));

// Stands in for an effect's Editor: records what the plug-in shows in it.
class TestEditor : public AEffEditor, public fx::EditorLink
{
public:
    explicit TestEditor(AudioEffect* effect) : AEffEditor(effect) {}
    bool getRect(ERect** rect) override
    {
        *rect = &bounds;
        return true;
    }
    bool open(void* parent) override
    {
        systemWindow = parent;
        return true;
    }
    void setParameter(VstInt32 index, float value) override { shown.emplace_back(index, value); }
    os::WindowHandle parentWindow() override { return systemWindow; }

    std::vector<std::pair<VstInt32, float>> shown;

private:
    ERect bounds{0, 0, 100, 200};
};

class Plugin : public fx::PluginBase
{
public:
    explicit Plugin(audioMasterCallback audioMaster, const fx::EffectInfo& info = kInfo);

    void setSampleRate(float sampleRate) override;
    void resetRunningState() override;
    void onTransportStart() override;
    void beginBlock(int sampleFrames) override;
    void processSample(float* left, float* right, float* aux1, float* aux2, int frame) override;
    void endBlock() override;

    TestEditor* testEditor() { return static_cast<TestEditor*>(getEditor()); }

    // What the road did, for the tests.
    int transportStarts = 0;
    int blocksBegun = 0;
    int blocksEnded = 0;
    int lastBlockFrames = -1;
    int framesSeen = 0;
    int resets = 0;              // resetRunningState calls
    int blocksBegunAtReset = -1; // blocksBegun when the last one ran

    fx::ParamSmoother bypass;
    fx::ParamSmoother gain;
};

class SidechainPlugin : public Plugin
{
public:
    explicit SidechainPlugin(audioMasterCallback audioMaster) : Plugin(audioMaster, kSidechainInfo) {}
};

// The same effect on the road compiled for it, for the tests that hold it to the
// virtual road's samples.
class RoadPlugin final : public fx::Road<RoadPlugin, Plugin>
{
public:
    RoadPlugin(audioMasterCallback audioMaster, const fx::EffectInfo& info) : Road(audioMaster, info) {}
};

} // namespace fxtest
