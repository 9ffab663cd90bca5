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

    // The frames of a call in chunks of at most this many, for processCall (forEachChunk).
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

    // For processCall: chunk(left, right, count, first) for every chunk of the call, of
    // at most `most` frames (up to Most): the `count` frames from frame `first` rounded to
    // float as the frame loop rounds them, then zeros up to a whole group of four. Every
    // input of a chunk is read before chunk runs, which writes the chunk's outputs itself:
    // a host that hands the same buffers for input and output gets what the frame loop
    // gives it.
    template <int Most = kChunkFrames, class T, class Chunk>
    static void forEachChunk(T** inputs, VstInt32 sampleFrames, Chunk&& chunk, int most = Most)
    {
        static_assert(Most % 4 == 0);
        alignas(16) float left[Most], right[Most];
        for (VstInt32 first = 0; first < sampleFrames; first += most) {
            const int count = static_cast<int>(std::min<VstInt32>(most, sampleFrames - first));
            for (int i = 0; i < count; ++i) {
                left[i] = static_cast<float>(inputs[0][first + i]);
                right[i] = static_cast<float>(inputs[1][first + i]);
            }
            for (int i = count; i % 4 != 0; ++i)
                left[i] = right[i] = 0.0f;
            chunk(left, right, count, static_cast<int>(first));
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
