// The base of the effects with level and gain meters: a PluginBase holding the
// meter bank, with the meter cycle that every metered effect shares.
//
// Header only: the meter bank is one of the shared processing blocks, so an effect
// built on this links effect_dsp (suite_add_effect(... LIBS effect_dsp)).
#pragma once

#include "effects/dsp/meter_bank.h"
#include "effects/framework/plugin_base.h"

#include <array>

namespace fx {

// The audio thread raises peaks and lowers gains into `meters` during a block
// (meters.raisePeak, meters.lowerGain) and publishes them at its end; the editor's
// idle fetches and resets them through getMeter. An effect that overrides a hook
// below calls this class's version in it: beginBlock and endBlock at any point
// (endBlock after putting back non-finite state is the habit), resetRunningState
// first.
class MeteredPlugin : public PluginBase
{
public:
    // resets: what each of the six entries shows when fetched or idle, 0 for a peak
    // meter and 1 for a gain meter (an entry the effect never writes: either).
    MeteredPlugin(audioMasterCallback audioMaster, const EffectInfo& info, ParamTable table,
                  const std::array<float, dsp::MeterBank::kCount>& resets)
        : PluginBase(audioMaster, info, table), meters(resets)
    {}

    // Every published value back to its reset value.
    void resetRunningState() override { meters.resetPublished(); }
    // Accumulation continues from the published values.
    void beginBlock(int sampleFrames) override { meters.beginBlock(); }
    // Publishes what the block accumulated.
    void endBlock() override { meters.endBlock(); }
    // The published value, or the reset value while Bypass is on; either way the
    // published value goes back to its reset value. 0 for an index outside 0..5.
    float getMeter(int index) override { return meters.fetch(index, isOn(kBypassIndex)); }

    dsp::MeterBank meters;
};

} // namespace fx
