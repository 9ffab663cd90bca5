// The kit's parameter record: range, step, shape of the normalised law, default and
// display texts, with the conversions between the host's 0..1 and the value.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace iplug {

class Parameter
{
public:
    enum class Kind { Unset, Continuous, Integer, Choice };
    // Writes the text shown for a value (at most size - 1 characters and a terminator).
    using DisplayFunction = void (*)(double value, char* text, std::size_t size);

    static constexpr int kMaxNameLength = 31;
    static constexpr int kMaxPrecision = 6;

    // Set-up. Continuous and integer parameters take their range and step; a choice
    // parameter of n texts spans 0..n-1 in steps of 1 with the texts numbered 0..n-1.
    void InitContinuous(std::string_view name, double defaultValue, double min, double max, double step,
                        double shape = 1.0);
    void InitInteger(std::string_view name, double defaultValue, double min, double max);
    void InitChoice(std::string_view name, double defaultValue, std::span<const char* const> texts);
    void SetDisplayFunction(DisplayFunction function) { displayFunction = function; }

    // The value a normalised n gives: n is taken into 0..1 (NaN as 0), then
    // min + (max - min) * n^shape, snapped to the step for integer and choice kinds,
    // and kept at or below max.
    double FromNormalized(double n) const;
    // The normalised form of a value, which is first clamped to min..max.
    double ToNormalized(double v) const;
    double GetNormalized() const { return ToNormalized(value); }
    void SetNormalized(double n) { value = FromNormalized(n); }
    // A value from stored data (a state image, a typed-in number): clamped to min..max,
    // not snapped. NaN counts as 0, infinities go to the nearer end.
    void SetClamped(double v);
    double Clamp(double v) const;

    // The text shown for a value: the display function's, else the display text
    // numbered int(x), else the number with the step's precision.
    std::string DisplayText(double x) const;
    std::string DisplayText() const { return DisplayText(value); }
    // Number of the display text equal to text, or -1.
    int FindDisplayText(std::string_view text) const;
    bool HasDisplayTexts() const { return !displayTexts.empty(); }

    Kind kind = Kind::Unset;
    double value = 0.0;
    double min = 0.0;
    double max = 1.0;
    double step = 1.0;
    double shape = 1.0;
    double defaultValue = 0.0;
    int precision = 0;
    std::string name;
    std::string label;
    std::vector<std::pair<int, std::string>> displayTexts;
    DisplayFunction displayFunction = nullptr;
    bool automatable = true;

private:
    void Init(Kind k, std::string_view n, double defaultValue, double lo, double hi, double stepSize,
              double shapeExponent);
};

} // namespace iplug
