// The result of a parameter law with a costly formula (a power, an exponential),
// formed again only when the parameter value changes.
#pragma once

#include <bit>
#include <cstdint>

namespace fx {

// The effects read their parameters at every frame; this keeps a costly law to a
// compare of the value's bits. The same value always gives the same result, so the
// samples are those of forming the law at every frame. Held by value, one per law,
// used by the audio thread only:
//
//   attack = attackCache(lawValue(kAttack), [this](float v) { return timeCoefficient(v, rate); });
//   filter.g = cutoffTerm(smoothedCutoff, [](float f) { return dsp::frequencyTerm(f * 2.0f); });
class LawCache
{
public:
    template <class Law> float operator()(float v, Law&& law)
    {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
        if (bits != key) {
            result = law(v);
            key = bits;
        }
        return result;
    }
    // The law of parameter `index` of the plug-in, law(lawValue(index)), formed again
    // only when the stored value changes; a cache serves either this or the call above.
    //   carrier.increment = carrierStep.of(*this, kRate, [this](float v) { return ...; });
    template <class Plugin, class Law> float of(const Plugin& plugin, int index, Law&& law)
    {
        const float stored = plugin.param(index);
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(stored);
        if (bits != key) {
            result = law(plugin.lawValueOf(index, stored));
            key = bits;
        }
        return result;
    }
    // Laws that depend on something besides the value (the sample rate) are formed
    // again after it changes.
    void forget() { key = kNone; }

private:
    static constexpr std::uint64_t kNone = std::uint64_t{1} << 32; // the bits of no float
    std::uint64_t key = kNone;
    float result = 0.0f;
};

} // namespace fx
