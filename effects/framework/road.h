// The processing road compiled for one effect: the frame loop of every process call
// runs the effect's own processSample directly, inlined, instead of through one
// virtual call per frame.
#pragma once

#include "effects/framework/plugin_base.h"

#include <algorithm>

namespace fx {

// An effect derives its Plugin through this, naming itself and the base it would
// otherwise derive from (fx::PluginBase, fx::MeteredPlugin, a channel strip):
//
//   class Plugin final : public fx::Road<Plugin>                        // on PluginBase
//   class Plugin final : public fx::Road<Plugin, fx::MeteredPlugin>
//
// and constructs it with the base's arguments. processSample stays the virtual hook
// that tests and hosts of single frames call; the samples are the same either way.
//
// An effect whose whole call can run faster than frame by frame (its knobs at rest, the
// same work at every frame) also defines
//
//   template <class T> bool processCall(T** inputs, T** outputs, VstInt32 sampleFrames);
//
// which either runs every frame of the call, giving the samples, meters and state that
// the frames through processSample would give, and answers true; or changes nothing
// and answers false, and the frames run through processSample. It reads each parameter
// once for the whole call: a value that another thread writes in the middle of a call
// takes effect at the next call (a host's own automation comes between calls).
template <class Effect, class Base = PluginBase> class Road : public Base
{
public:
    using Base::Base;

    // The frames of a call in chunks of at most this many, for processCall: each chunk's
    // samples as floats in arrays of the chunk's own, which the effect works on in place.
    static constexpr int kChunkFrames = 256;

protected:
    void processFrames(float** inputs, float** outputs, VstInt32 sampleFrames) final
    {
        run(inputs, outputs, sampleFrames);
    }
    void processFrames(double** inputs, double** outputs, VstInt32 sampleFrames) final
    {
        run(inputs, outputs, sampleFrames);
    }

    // For processCall: chunk(left, right, aux1, aux2, count, first) for every chunk of
    // the call, with `count` frames from frame `first` rounded to float (as the frame loop
    // rounds them) in the arrays, aux1 and aux2 the sidechain inputs (zeros without a
    // sidechain); what the chunk leaves in left and right goes out, rounded back to T.
    // Every input of a chunk is read before its outputs are written, so a host that hands
    // the same buffers for input and output gets what the frame loop gives it. The
    // framework's hard clip is the chunk's own last step, as it is processSample's.
    template <class T, class Chunk>
    void forEachChunk(T** inputs, T** outputs, VstInt32 sampleFrames, Chunk&& chunk)
    {
        alignas(16) float left[kChunkFrames], right[kChunkFrames];
        alignas(16) float aux1[kChunkFrames], aux2[kChunkFrames];
        const bool sidechain = this->effectInfo().numInputs == 4;
        for (VstInt32 first = 0; first < sampleFrames; first += kChunkFrames) {
            const int count = static_cast<int>(std::min<VstInt32>(kChunkFrames, sampleFrames - first));
            for (int i = 0; i < count; ++i) {
                left[i] = static_cast<float>(inputs[0][first + i]);
                right[i] = static_cast<float>(inputs[1][first + i]);
                aux1[i] = sidechain ? static_cast<float>(inputs[2][first + i]) : 0.0f;
                aux2[i] = sidechain ? static_cast<float>(inputs[3][first + i]) : 0.0f;
            }
            chunk(left, right, aux1, aux2, count, static_cast<int>(first));
            for (int i = 0; i < count; ++i) {
                outputs[0][first + i] = static_cast<T>(left[i]);
                outputs[1][first + i] = static_cast<T>(right[i]);
            }
        }
    }

private:
    // Instantiated where the effect's processSample is defined (its vtable's home), so
    // the whole frame is compiled into the loop.
    template <class T> [[gnu::flatten]] void run(T** inputs, T** outputs, VstInt32 sampleFrames)
    {
        Effect& effect = static_cast<Effect&>(*this);
        if constexpr (requires { effect.processCall(inputs, outputs, sampleFrames); }) {
            if (effect.processCall(inputs, outputs, sampleFrames))
                return;
        }
        this->forEachFrame(inputs, outputs, sampleFrames,
                           [&effect](float* l, float* r, float* a1, float* a2, int i) {
                               effect.Effect::processSample(l, r, a1, a2, i);
                           });
    }
};

} // namespace fx
