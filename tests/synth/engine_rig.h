// A small stand-in for the instrument's render loop, for the engine's tests, the
// cross-build render and the benchmark: 64 voices on one instance context, the LFO,
// the drive and the bands, cut into 1 ms control ticks the way the plug-in does.
#pragma once

#include "synth/engine/global_lfo.h"
#include "synth/engine/output_stages.h"
#include "synth/engine/params.h"
#include "synth/engine/voice.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace synthtest {

using namespace synth;

// Parameter defaults in their own units, in index order.
inline std::array<double, kParamCount> Defaults()
{
    // Entries not set below stay 0 from the value initialisation.
    std::array<double, kParamCount> d{};
    d[kParamVolume] = 0.5;
    d[kParamDetune] = 5;
    d[kParamIntervalTune] = 896;
    d[kParamSquare16 + 1] = 1; // Square 8'
    d[kParamFilterMode] = 1;
    d[kParamFilterPoles] = 3;
    d[kParamFilterFreq] = 0.7071067811865476;
    d[kParamFilterKeyb] = 768.1;
    d[kParamLfoFreq] = 5.5;
    d[kParamGateLength] = 0.5;
    d[kParamAmpEnvMode + kEnvSustain] = 1;
    d[kParamSyncRate] = 15;
    return d;
}

// Voices hold pointers to this rig's members (context, pitch bend, mod wheel, LFO output), so the
// rig must stay at one address after Reset; Make keeps it on the heap.
struct EngineRig {
    static constexpr int32_t kVoiceCount = 64;

    VoiceContext context;
    Voice voices[kVoiceCount];
    GlobalLfo lfo;
    DriveStage drive;
    EqBand bands[kEqBandCount];
    bool bandActive[kEqBandCount] = {};
    std::array<double, kParamCount> values = Defaults();
    double pitchBend = 0.0;
    double modWheel = 0.0;
    double sampleRate = 44100.0;
    int32_t tickLength = 44;
    // Samples still owed to the control tick begun in an earlier Render call; 0 means the next
    // sample starts a new tick.
    int32_t samplesLeftInTick = 0;
    // Only the first voiceCount voices get parameter changes, ticks and rendering.
    int32_t voiceCount = 1;
    int32_t repeatMode = 0;
    double freePeriod = 0.0;
    double cutoff = 1.0; // "Flt Frq" 0..1, applied at once (no glide here)
    // Increases with each NoteOn, so the first note gets serial 1.
    int32_t noteSerial = 0;

    static std::unique_ptr<EngineRig> Make(double rate = 44100.0)
    {
        auto rig = std::make_unique<EngineRig>();
        // Reset comes before ApplyAll, so the voices are connected and set to the rate before any
        // parameter reaches them.
        rig->Reset(rate);
        rig->ApplyAll();
        return rig;
    }

    void Reset(double rate)
    {
        sampleRate = ClampSampleRate(rate);
        // Whole samples per millisecond, truncated: 44100 gives 44 and 48000 gives 48.
        tickLength = static_cast<int32_t>(static_cast<int64_t>(sampleRate) / 1000);
        samplesLeftInTick = 0;
        context.increments.Rebuild(sampleRate);
        // All 64 voices are connected and set to the rate, not just the playing ones.
        for (Voice& v : voices) {
            v.Connect(&context, &pitchBend, &modWheel, &lfo.output);
            v.SetSampleRate(sampleRate);
        }
        for (int32_t b = 0; b < kEqBandCount; ++b) {
            bands[b].SetSampleRate(sampleRate);
            bands[b].SetFrequency(kEqCentresHz[b]);
        }
    }

    void Set(int32_t index, double value)
    {
        // The stored value stays in the parameter's own units; only the copy sent to the voices
        // may differ.
        values[static_cast<size_t>(index)] = value;
        double voiceValue = value;
        switch (index) {
        case kParamVoices:
            // As in the plug-in: a new voice count re-applies every parameter to the
            // voices that now play.
            if (voiceCount != 1 << static_cast<int32_t>(value)) {
                voiceCount = 1 << static_cast<int32_t>(value);
                ApplyAll();
            }
            // The voice count itself is never passed to the voices.
            return;
        case kParamVolume:
            // Voices get half the volume: the default 0.5 reaches them as 0.25.
            voiceValue = value * 0.5;
            break;
        case kParamFilterFreq:
            cutoff = value;
            break;
        case kParamLfoFreq:
            lfo.SetFrequency(value);
            UpdateRepeatPeriod();
            break;
        case kParamRepeat:
            repeatMode = static_cast<int32_t>(value);
            UpdateRepeatPeriod();
            break;
        case kParamDrive:
            drive.SetDrive(value);
            break;
        default:
            if (index >= kParamEq100 && index < kParamEq100 + kEqBandCount) {
                bands[index - kParamEq100].SetGain(value);
                // A band with gain 0 is skipped in Render.
                bandActive[index - kParamEq100] = value != 0.0;
            }
            break;
        }
        for (int32_t v = 0; v < voiceCount; ++v)
            voices[v].SetParameter(index, voiceValue);
    }

    void ApplyAll()
    {
        for (int32_t i = 0; i < kParamCount; ++i)
            Set(i, values[static_cast<size_t>(i)]);
    }

    void UpdateRepeatPeriod()
    {
        if (repeatMode != kRepeatFree)
            return;
        // Only in free repeat mode: the period is the sample rate over the LFO frequency, for
        // example 44100 / 5.5, about 8018 samples. It is written to all 64 voices.
        freePeriod = sampleRate / values[kParamLfoFreq];
        for (Voice& v : voices)
            v.repeatPeriod = freePeriod;
    }

    // Note on for voice `v` (the voice allocation is the plug-in's; tests pick).
    void NoteOn(int32_t v, int32_t key, int32_t velocity = 100)
    {
        voices[v].Trigger(key, velocity, ++noteSerial, -1.0);
    }
    void NoteOff(int32_t v) { voices[v].Release(); }

    // Mono render of n samples into out (added to nothing: out is overwritten).
    template <typename Sample> void Render(Sample* out, int32_t n)
    {
        // The buffer is zeroed first because the voice render writes its output into out in place.
        for (int32_t i = 0; i < n; ++i)
            out[i] = 0;
        int32_t remaining = n;
        while (remaining > 0) {
            int32_t b;
            // A new tick starts: the LFO and then each playing voice advance once. The block is a
            // full tick unless fewer samples remain, in which case the rest is owed to the next
            // call. For example, with ticks of 44 samples, a call for 100 samples renders blocks
            // of 44, 44 and 12, leaving 32; a following call for 50 samples renders 32 without a
            // tick, then ticks and renders 18, leaving 26.
            if (samplesLeftInTick <= 0) {
                lfo.Tick(voices, voiceCount, repeatMode, freePeriod);
                // The 0..1 cutoff is scaled and truncated; the default 0.7071067811865476 gives
                // 12218.
                const int32_t baseCutoff = static_cast<int32_t>(cutoff * 17280);
                for (int32_t v = 0; v < voiceCount; ++v)
                    voices[v].Tick(baseCutoff);
                b = tickLength;
                if (remaining < tickLength) {
                    samplesLeftInTick = tickLength - remaining;
                    b = remaining;
                }
            } else if (samplesLeftInTick < remaining) {
                b = samplesLeftInTick;
                samplesLeftInTick = 0;
            } else {
                b = remaining;
                samplesLeftInTick -= remaining;
            }
            remaining -= b;
            // The choice of path is made by the sample's size, so any 8-byte type takes the double
            // path.
            if constexpr (sizeof(Sample) == sizeof(double))
                Voice::RenderVoicesDouble(voices, voiceCount, out, b);
            else
                Voice::RenderVoicesFloat(voices, voiceCount, out, b);
            // Drive and then the active bands process each block in place, after the voices.
            if constexpr (sizeof(Sample) == sizeof(double)) {
                drive.ProcessDouble(out, b);
                for (int32_t j = 0; j < kEqBandCount; ++j)
                    if (bandActive[j])
                        bands[j].ProcessDouble(out, b);
            } else {
                drive.ProcessFloat(out, b);
                for (int32_t j = 0; j < kEqBandCount; ++j)
                    if (bandActive[j])
                        bands[j].ProcessFloat(out, b);
            }
            out += b;
        }
    }
};

} // namespace synthtest
