// What the value texts are checked over, and how a cut text shows: the values of
// 0..1 finely (and down to the smallest floats, where level laws write their
// longest texts), and a text that fills its bound without ending in a whole unit.
#pragma once

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace testsupport {

// Every step of 1/20000 over 0..1, and every power of two from 1/2 down to the
// smallest subnormal float.
inline std::vector<float> valuesOverTheRange()
{
    std::vector<float> values;
    constexpr int kSteps = 20000;
    for (int k = 0; k <= kSteps; ++k)
        values.push_back(static_cast<float>(k) / static_cast<float>(kSteps));
    for (int e = -1; e >= -149; --e)
        values.push_back(std::ldexp(1.0f, e));
    return values;
}

// Texts are cut from the end, so a cut one fills its bound and has lost (part of)
// its unit; a text that fills the bound must end in a whole unit.
inline bool wasCut(std::string_view text, std::size_t bound)
{
    if (text.size() < bound)
        return false;
    for (std::string_view unit : {" Hz", " ms", " dB", " %", ":1", " dB/oct"})
        if (text.ends_with(unit))
            return false;
    return true;
}

} // namespace testsupport
