// What tells one effect deliverable from another: its constants (EffectInfo) and its
// parameter table (one ParamInfo row per host parameter), both constant data.
#pragma once

#include "effects/framework/converters.h"
#include "vst2_abi.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

namespace fx {

// The parameter index through which the editor's preset menu sends its choice, and
// the control tag of every overload lamp. Neither is a host parameter.
inline constexpr VstInt32 kMenuActionTag = 1000;
inline constexpr VstInt32 kOverloadDisplayTag = 1001;

// Shared by every effect.
inline constexpr const char* kVendorString = "Marrowfen Software";
inline constexpr VstInt32 kVendorVersion = 1600;
inline constexpr VstInt32 kNumOutputs = 2;

struct EffectInfo {
    int paramCount = 0;                 // kN, the size of the parameter table
    VstInt32 uniqueId = 0;              // vstFourCC('-', 'Q', '^', c)
    const char* effectName = "";        // "MF Sieve": effect name, product string, About caption
    const char* presetExtension = "";   // "q14", without the dot
    const char* presetFilterLabel = ""; // "Sieve (*.q14)"
    int numInputs = 2;                  // 4 with sidechain inputs
};

// One parameter. name and key may be null: such a row shows no host name and is
// neither saved in presets nor read from them.
struct ParamInfo {
    int index = 0;
    const char* name = nullptr;   // host name, up to 8 characters shown
    const wchar_t* key = nullptr; // preset-file key, compared exactly
    float defaultValue = 0.0f;
    ValueToText text = nullptr; // host display; null shows the value as a percentage
};

using ParamTable = std::span<const ParamInfo>;

// What a law takes from a stored value: the value limited to 0..1, the parameter's
// default when it is not finite (a hand-edited preset or a host may store anything).
// Texts and switch pictures show the same, so they say what is heard.
inline float lawInput(float v, float defaultValue)
{
    if (!std::isfinite(v)) [[unlikely]]
        return defaultValue;
    return std::clamp(v, 0.0f, 1.0f);
}

// For a static_assert beside each table: the rows stand in index order, their count
// is the effect's, the defaults lie in 0..1 and the input count is 2 or 4.
constexpr bool isValidTable(const EffectInfo& info, ParamTable table)
{
    if (info.paramCount < 1 || table.size() != static_cast<std::size_t>(info.paramCount))
        return false;
    if (info.numInputs != 2 && info.numInputs != 4)
        return false;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].index != static_cast<int>(i))
            return false;
        const float d = table[i].defaultValue;
        if (!(d >= 0.0f && d <= 1.0f))
            return false;
    }
    return true;
}

} // namespace fx
