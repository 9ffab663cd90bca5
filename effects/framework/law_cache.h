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
//   const float g = smoothers.process(kSmoothGain, gainCache(lawValue(kGain), gainLaw));
//   attack = attackCache(lawValue(kAttack), [this](float v) { return timeCoefficient(v, rate); });
class LawCache
{
public:
    template <class Law> float operator()(float v, Law&& law)
    {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
        if (!valid || bits != key) {
            key = bits;
            result = law(v);
            valid = true;
        }
        return result;
    }
    // The law of parameter `index` of the plug-in, law(lawValue(index)), formed again
    // only when the stored value changes; a cache serves either this or the call above.
    //   increment = rateIncrement.of(*this, kRate, [this](float v) { return ...; });
    template <class Plugin, class Law> float of(const Plugin& plugin, int index, Law&& law)
    {
        const float stored = plugin.param(index);
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(stored);
        if (!valid || bits != key) {
            key = bits;
            result = law(plugin.lawValueOf(index, stored));
            valid = true;
        }
        return result;
    }
    // Laws that depend on something besides the value (the sample rate) are formed
    // again after it changes.
    void forget() { valid = false; }

private:
    std::uint32_t key = 0;
    float result = 0.0f;
    bool valid = false;
};

} // namespace fx
