// The value-to-text converters against their laws, their bound on long texts, and
// the locale-free number formatting and reading beneath them.
#include "effects/framework/converters.h"
#include "effects/framework/number_text.h"
#include "value_texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

// Fills the whole buffer with 'x' before the call, so the result never depends on what the stack
// held before; the returned string ends at the first terminator the converter writes.
std::string convert(fx::ValueToText converter, float value)
{
    char text[64];
    std::memset(text, 'x', sizeof text);
    converter(value, text);
    return text;
}

std::string onOff(float value, char* text)
{
    fx::formatOnOff(value > 0.0f, text);
    return text;
}

// One row of the table: the converter applied to value must yield expected exactly, and name is
// printed when it does not.
struct Case {
    const char* name;
    fx::ValueToText converter;
    float value;
    const char* expected;
};

// Expected texts computed in single precision outside the code under test
// (Python, rounding each operation to float), printed as "%.nf" does.
const Case kCases[] = {
    {"percent", fx::formatPercent, 0.3f, "30.0 %"},
    {"percent beyond 1", fx::formatPercent, 1.7f, "170.0 %"},
    {"gain 0.5", fx::formatGainDb, 0.5f, "0.0 dB"},
    {"gain 0.75", fx::formatGainDb, 0.75f, "+10.0 dB"},
    {"gain 0", fx::formatGainDb, 0.0f, "-20.0 dB"},
    {"gain 1", fx::formatGainDb, 1.0f, "+20.0 dB"},
    {"gain 0.3", fx::formatGainDb, 0.3f, "-8.0 dB"},
    {"hpf 0", fx::formatHpfFreq, 0.0f, "10 Hz"},
    {"hpf 1", fx::formatHpfFreq, 1.0f, "1500 Hz"},
    {"hpf 0.25", fx::formatHpfFreq, 0.25f, "103 Hz"},
    {"lpf 0.25 (2343.75)", fx::formatLpfFreq, 0.25f, "2344 Hz"},
    {"lpf 1", fx::formatLpfFreq, 1.0f, "15000 Hz"},
    {"lf 0.5 is exactly 172.5: half to even", fx::formatLfFreq, 0.5f, "172 Hz"},
    {"lmf 0.7", fx::formatLmfFreq, 0.7f, "1056 Hz"},
    {"hmf 0.7", fx::formatHmfFreq, 0.7f, "4124 Hz"},
    {"hf 0.25 (2656.25)", fx::formatHfFreq, 0.25f, "2656 Hz"},
    {"hf 1", fx::formatHfFreq, 1.0f, "20000 Hz"},
    {"eq 0", fx::formatEqGain, 0.0f, "-12.0 dB"},
    {"eq 0.25", fx::formatEqGain, 0.25f, "-4.1 dB"},
    {"eq 0.5 takes the upper branch", fx::formatEqGain, 0.5f, "0.0 dB"},
    {"eq 1", fx::formatEqGain, 1.0f, "+12.0 dB"},
    {"hold 1", fx::formatHoldTime, 1.0f, "1000.0 ms"},
    {"hold 0.25", fx::formatHoldTime, 0.25f, "62.5 ms"},
    {"ratio 0", fx::formatRatio, 0.0f, "1.0:1"},
    {"ratio 0.125", fx::formatRatio, 0.125f, "1.8:1"},
    {"ratio 0.5", fx::formatRatio, 0.5f, "3.5:1"},
    {"ratio 1", fx::formatRatio, 1.0f, "10.0:1"},
    {"release 0.25 (109.375)", fx::formatReleaseTime, 0.25f, "109.4 ms"},
    {"release 1", fx::formatReleaseTime, 1.0f, "1000.0 ms"},
    {"makeup 0.5", fx::formatMakeup, 0.5f, "14.8 dB"},
    {"makeup 1", fx::formatMakeup, 1.0f, "20.0 dB"},
    {"threshold 1", fx::formatThreshold, 1.0f, "0.0 dB"},
    {"threshold 0.99999", fx::formatThreshold, 0.99999f, "0.0 dB"},
    {"threshold 0.999", fx::formatThreshold, 0.999f, "-0.0 dB"},
    {"threshold 0", fx::formatThreshold, 0.0f, "-40.0 dB"},
    {"clip 0", fx::formatClipLevel, 0.0f, "-40.0 dB"},
    {"clip 0.5", fx::formatClipLevel, 0.5f, "0.0 dB"},
    {"clip 1", fx::formatClipLevel, 1.0f, "+3.0 dB"},
    {"order 0.32", fx::formatGceOrder, 0.32f, "G-C-E"},
    {"order 0.33", fx::formatGceOrder, 0.33f, "G-E-C"},
    {"order 0.66", fx::formatGceOrder, 0.66f, "E-G-C"},
    {"attack 0", fx::formatAttackTime, 0.0f, "0.1 ms"},
    {"attack 1", fx::formatAttackTime, 1.0f, "200.0 ms"},
    {"switch 0.5", fx::formatSwitch, 0.5f, "true"},
    {"switch 0", fx::formatSwitch, 0.0f, "false"},
    {"switch -1", fx::formatSwitch, -1.0f, "false"},
    {"switch NaN", fx::formatSwitch, std::numeric_limits<float>::quiet_NaN(), "false"},
    {"bipolar 0.5", fx::formatBipolarPercent, 0.5f, "0.0 %"},
    {"bipolar 1", fx::formatBipolarPercent, 1.0f, "+100.0 %"},
    {"bipolar 0", fx::formatBipolarPercent, 0.0f, "-100.0 %"},
    {"square law 2 decimals", fx::formatSquareLaw<49.0f, 1.0f, fx::kMs2>, 1.0f, "50.00 ms"},
    {"cubic law 0.5", fx::formatCubicLaw<19990.0f, 10.0f>, 0.5f, "2509 Hz"},
    {"cubic law 1", fx::formatCubicLaw<19990.0f, 10.0f>, 1.0f, "20000 Hz"},
    {"level v*v at 0", fx::formatLevel<fx::LevelLaw::square>, 0.0f, "-inf"},
    {"level v*v at 1", fx::formatLevel<fx::LevelLaw::square>, 1.0f, "0.0 dB"},
    {"level v*v at 0.5", fx::formatLevel<fx::LevelLaw::square>, 0.5f, "-12.0 dB"},
    {"level v*v, 2 decimals, at 0.001", fx::formatLevel<fx::LevelLaw::square, fx::kDb2>, 0.001f,
     "-120.00 dB"},
    {"level v*v, 2 decimals, at 1e-20", fx::formatLevel<fx::LevelLaw::square, fx::kDb2>, 1e-20f,
     "-800.00 dB"},
    {"level 2v at 0.1", fx::formatLevel<fx::LevelLaw::doubled, fx::kDb2>, 0.1f, "-13.98 dB"},
    {"level 2v at 1", fx::formatLevel<fx::LevelLaw::doubled, fx::kDb2>, 1.0f, "6.02 dB"},
    {"free rate", fx::formatSquareLaw<19.99f, 0.01f, fx::kHz3>, 1.0f, "20.000 Hz"},
};

// Runs every row of kCases through convert, then checks formatOnOff through onOff, because it
// takes a bool and has no ValueToText signature.
TEST(Converters, TextsFollowTheLaws)
{
    for (const Case& c : kCases)
        EXPECT_EQ(convert(c.converter, c.value), c.expected) << c.name;
    char text[16];
    EXPECT_EQ(onOff(1.0f, text), "true");
    EXPECT_EQ(onOff(0.0f, text), "false");
}

// Every named converter and an instance of every shape and format.
const fx::ValueToText kConverters[] = {fx::formatPercent,
                                       fx::formatGainDb,
                                       fx::formatEqGain,
                                       fx::formatRatio,
                                       fx::formatMakeup,
                                       fx::formatThreshold,
                                       fx::formatClipLevel,
                                       fx::formatGceOrder,
                                       fx::formatSwitch,
                                       fx::formatBipolarPercent,
                                       fx::formatHpfFreq,
                                       fx::formatLpfFreq,
                                       fx::formatLfFreq,
                                       fx::formatLmfFreq,
                                       fx::formatHmfFreq,
                                       fx::formatHfFreq,
                                       fx::formatHoldTime,
                                       fx::formatReleaseTime,
                                       fx::formatAttackTime,
                                       fx::formatLowCut,
                                       fx::formatSquareLaw<49.0f, 1.0f, fx::kMs2>,
                                       fx::formatCubicLaw<19990.0f, 10.0f>,
                                       fx::formatLevel<fx::LevelLaw::square>,
                                       fx::formatLevel<fx::LevelLaw::square, fx::kDb2>,
                                       fx::formatLevel<fx::LevelLaw::doubled, fx::kDb2>,
                                       fx::formatSquareLaw<19.99f, 0.01f, fx::kHz3>};

// No text of a value in 0..1 is cut, down to the smallest floats where the level
// laws write their longest texts.
TEST(Converters, NoTextOfAValueInZeroToOneIsCut)
{
    // Each converter in kConverters is tried at each value; the ASSERT stops at the first failing
    // pair and prints the converter's index in kConverters, the value and the text.
    const std::vector<float> values = testsupport::valuesOverTheRange();
    for (std::size_t c = 0; c < std::size(kConverters); ++c)
        for (float v : values) {
            const std::string text = convert(kConverters[c], v);
            ASSERT_FALSE(testsupport::wasCut(text, fx::kMaxTextChars))
                << "converter " << c << " at " << v << ": " << text;
        }
}

// Values far outside 0..1 reach the converters only from direct calls (the host and
// the editor hand them the law's input); no text may grow beyond kMaxTextChars,
// whatever the value.
TEST(Converters, NoTextOutgrowsItsBound)
{
    // A reference to the array keeps its size, so the range-for below walks every converter.
    const auto& all = kConverters;
    const float inf = std::numeric_limits<float>::infinity();
    // Values beyond any law's input: magnitudes near the float maximum, both infinities, NaN,
    // negatives and a tiny positive value.
    const float values[] = {1e30f,
                            -1e30f,
                            3.4e38f,
                            -3.4e38f,
                            1e10f,
                            -7.5f,
                            -1234.5f,
                            1.7f,
                            inf,
                            -inf,
                            std::numeric_limits<float>::quiet_NaN(),
                            1e-30f};
    for (fx::ValueToText converter : all) {
        for (float value : values) {
            // The buffer is filled with '#' so that every byte from kTextSize to the end must
            // still be '#' after the call, showing nothing was written past the converter's
            // kTextSize bytes; the text length is checked separately against kMaxTextChars.
            char text[32];
            std::memset(text, '#', sizeof text);
            converter(value, text);
            const std::size_t length = std::strlen(text);
            EXPECT_LE(length, fx::kMaxTextChars) << text;
            for (std::size_t i = fx::kTextSize; i < sizeof text; ++i)
                ASSERT_EQ(text[i], '#') << "wrote beyond the bound at " << i << " for " << value;
        }
    }
    // Negative input is not clamped: -12 times 100 gives -1200.0, still printed with one decimal
    // and the unit.
    EXPECT_EQ(convert(fx::formatPercent, -12.0f), "-1200.0 %");
    // The table's cases 0, 0.25 and 1 giving 10, 103 and 1500 fit 10 + 1490·v², so 1000 gives
    // 1.49e9 plus 10, which float rounding absorbs; the ten digits are kept and the " Hz" is
    // dropped.
    EXPECT_EQ(convert(fx::formatHpfFreq, 1000.0f), "1490000000"); // cut: the unit goes first
    // Infinity keeps its sign and the unit, and is written as "inf" rather than as digits.
    EXPECT_EQ(convert(fx::formatGainDb, inf), "+inf dB");
}

// formatFixed rounds an exact half to the even digit: 172.5 goes down to 172 and 173.5 up to 174.
// The negative sign survives a result that rounds to zero, and large values are written out in
// full without an exponent.
TEST(NumberText, FixedDecimalsRoundHalvesToEven)
{
    struct Fixed {
        double x;
        int decimals;
        const char* text;
    };
    // 0.125 and 0.375 are exact in binary, so their halves really are halves (0.12 and 0.38). 0.3f
    // widened to double is slightly above 0.3, yet still prints as 0.300000 at six decimals. -2.25
    // rounds on its magnitude to -2.2.
    const Fixed cases[] = {
        {172.5, 0, "172"},
        {173.5, 0, "174"},
        {2.5, 0, "2"},
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {-0.04, 1, "-0.0"},
        {-0.0, 1, "-0.0"},
        {0.3f, 6, "0.300000"},
        {1.7f, 6, "1.700000"},
        {1e20, 0, "100000000000000000000"},
        {-2.25, 1, "-2.2"},
        {std::numeric_limits<double>::infinity(), 1, "inf"},
        {-std::numeric_limits<double>::infinity(), 1, "-inf"},
    };
    for (const Fixed& c : cases)
        EXPECT_EQ(fx::formatFixed(c.x, c.decimals), c.text) << c.x;
    // NaN is checked outside the table and is written as "nan" with no decimals.
    EXPECT_EQ(fx::formatFixed(std::numeric_limits<double>::quiet_NaN(), 2), "nan");
}

// parseFloat reads the longest number at the start of the text, after leading blanks, and ignores
// whatever follows. It returns the fallback only when no number starts there.
TEST(NumberText, ParseFloatReadsTheLeadingNumber)
{
    // The fallback is a value that no text in the table parses to, so wrongly returning it shows
    // up as a mismatch.
    const float fallback = 0.625f;
    const float inf = std::numeric_limits<float>::infinity();
    struct Parse {
        const char* text;
        float value;
    };
    // "1e" reads as 1, with the dangling exponent left unread, and "1,5" stops at the comma. "0x"
    // and "0xg" read only the leading 0, and hex floats with a binary exponent are accepted.
    // Overflow gives a signed infinity and underflow gives 0, including the long run of zeros
    // whose e5 cannot lift it back.
    const Parse cases[] = {
        {"1.5", 1.5f},
        {" \t1.5xyz", 1.5f},
        {"0.5 dB", 0.5f},
        {"-0.25", -0.25f},
        {"+2", 2.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e3", 1000.0f},
        {"1e", 1.0f},
        {"1,5", 1.0f},
        {"0x10", 16.0f},
        {"0x1.8p1", 3.0f},
        {"0x", 0.0f},
        {"0xg", 0.0f},
        {"-0x10", -16.0f},
        {"inf", inf},
        {"-Infinity", -inf},
        {"1e999", inf},
        {"-1e999", -inf},
        {"1e-999", 0.0f},
        {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000001e5",
         0.0f},
        {"1.000000", 1.0f},
        {"0.123457", 0.123457f},
        // No number at the start: the fallback.
        {"", fallback},
        {"abc", fallback},
        {"  ", fallback},
        {"+-1", fallback},
        {"- 1", fallback},
        {".", fallback},
        {"e5", fallback},
    };
    // Exact float equality, since each expected value is the float nearest to its text, as
    // "0.123457" and 0.123457f both are.
    for (const Parse& c : cases)
        EXPECT_EQ(fx::parseFloat(c.text, fallback), c.value) << '"' << c.text << '"';
    // NaN never compares equal, not even to itself, so these two cases are tested with isnan,
    // including a signed NaN with a payload in parentheses.
    EXPECT_TRUE(std::isnan(fx::parseFloat("nan", fallback)));
    EXPECT_TRUE(std::isnan(fx::parseFloat("-nan(123)", fallback)));
}

// Whatever locale the host runs the process in, numbers use ".". Skipped where no
// locale with a decimal comma is installed.
TEST(NumberText, ALocaleWithADecimalCommaChangesNothing)
{
    // POSIX and Windows spellings of the same locale, tried in order until setlocale accepts one.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252", "de-DE"};
    // The current locale's name is copied into a std::string before switching, because the pointer
    // setlocale returns may be overwritten by later setlocale calls.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* found = nullptr;
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name)) {
            found = name;
            break;
        }
    }
    if (!found)
        GTEST_SKIP() << "no German locale here";
    // Every result is produced while the locale is in effect, and the locale is restored before
    // any check, so later tests run in the previous locale whatever the checks find.
    char printed[32];
    // A control through the C library: under a decimal-comma locale "%.1f" of 1.5 prints "1,5",
    // which proves the switch took effect.
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    const std::string fixed = fx::formatFixed(2.25, 2);
    const float parsed = fx::parseFloat("0.75", -1.0f);
    const std::string hold = convert(fx::formatHoldTime, 0.25f);
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_STREQ(printed, "1,5") << "the locale " << found << " is not in effect";
    EXPECT_EQ(fixed, "2.25");
    EXPECT_EQ(parsed, 0.75f);
    EXPECT_EQ(hold, "62.5 ms");
}

} // namespace
