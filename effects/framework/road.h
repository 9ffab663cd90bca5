// The processing road compiled for one effect: the frame loop of every process call
// runs the effect's own processSample directly, inlined, instead of through one
// virtual call per frame.
#pragma once

#include "effects/framework/plugin_base.h"

namespace fx {

// An effect derives its Plugin through this, naming itself and the base it would
// otherwise derive from (fx::PluginBase, fx::MeteredPlugin, a channel strip):
//
//   class Plugin final : public fx::Road<Plugin>                        // on PluginBase
//   class Plugin final : public fx::Road<Plugin, fx::MeteredPlugin>
//
// and constructs it with the base's arguments. processSample stays the virtual hook
// that tests and hosts of single frames call; the samples are the same either way.
template <class Effect, class Base = PluginBase> class Road : public Base
{
public:
    using Base::Base;

protected:
    void processFrames(float** inputs, float** outputs, VstInt32 sampleFrames) final
    {
        run(inputs, outputs, sampleFrames);
    }
    void processFrames(double** inputs, double** outputs, VstInt32 sampleFrames) final
    {
        run(inputs, outputs, sampleFrames);
    }

private:
    // Instantiated where the effect's processSample is defined (its vtable's home), so
    // the whole frame is compiled into the loop.
    template <class T> [[gnu::flatten]] void run(T** inputs, T** outputs, VstInt32 sampleFrames)
    {
        Effect& effect = static_cast<Effect&>(*this);
        this->forEachFrame(inputs, outputs, sampleFrames,
                           [&effect](float* l, float* r, float* a1, float* a2, int i) {
                               effect.Effect::processSample(l, r, a1, a2, i);
                           });
    }
};

} // namespace fx
