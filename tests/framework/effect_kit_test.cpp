// The pieces every effect's processing shares: the laws' input (lawValue), the cache
// of costly laws, and the smoother bank's rate, reload and recovery rules.
#include "fixture.h"

#include "effects/framework/law_cache.h"
#include "effects/framework/param_smoother.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace fxtests {
namespace {

using Kit = EffectFixture<>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Limited to 0..1, the table's default (Gain: 0.5) when not finite; the stored value
// stays what the host or the preset gave, and its text shows what the law uses.
TEST_F(Kit, LawValueLimitsToTheRangeAndTakesTheDefaultForNonFiniteValues)
{
    const std::pair<float, float> cases[] = {{0.3f, 0.3f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-0.5f, 0.0f},
                                             {7.0f, 1.0f}, {kNaN, 0.5f}, {kInf, 0.5f}, {-kInf, 0.5f}};
    for (const auto& [stored, law] : cases) {
        plugin->setParameter(fxtest::kGain, stored);
        EXPECT_EQ(plugin->lawValue(fxtest::kGain), law) << stored;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(plugin->param(fxtest::kGain)),
                  std::bit_cast<std::uint32_t>(stored));
    }
    plugin->setParameter(fxtest::kGain, 7.0f);
    const std::string seven = text(effGetParamDisplay, fxtest::kGain);
    plugin->setParameter(fxtest::kGain, 1.0f);
    EXPECT_EQ(text(effGetParamDisplay, fxtest::kGain), seven) << "the text shows what the law uses";
    plugin->setParameter(fxtest::kGain, kNaN);
    EXPECT_EQ(text(effGetParamDisplay, fxtest::kGain), "0.0 dB") << "the default's text";
}

TEST(LawCache, FormsTheLawOnlyWhenTheValueChangesAndAlwaysGivesItsResult)
{
    int formed = 0;
    auto law = [&formed](float v) {
        ++formed;
        return v * v + 1.0f;
    };
    fx::LawCache cache;
    // Repeats, a return to an earlier value, a NaN held (equal bits), and both zeros.
    const float sequence[] = {0.5f, 0.5f, 0.25f, 0.25f, 0.5f, kNaN, kNaN, 0.0f, -0.0f, -0.0f};
    const int formedAfter[] = {1, 1, 2, 2, 3, 4, 4, 5, 6, 6};
    for (std::size_t i = 0; i < std::size(sequence); ++i) {
        const float got = cache(sequence[i], law);
        const float want = sequence[i] * sequence[i] + 1.0f;
        EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << i;
        EXPECT_EQ(formed, formedAfter[i]) << i;
    }
    cache.forget();
    cache(-0.0f, law);
    EXPECT_EQ(formed, 7) << "forget forms it again";
}

enum Smoother { kSmoothBypass, kSmoothA, kSmoothB, kNumSmoothers };

// One step from 1 towards 0 is the pole: exp(-2 pi / (rate * 40 ms)).
double pole(double rate)
{
    return std::exp(-2.0 * std::numbers::pi / (rate * 0.040));
}

TEST(SmootherBank, SampleRateRestartsEverySmootherWithItsPole)
{
    fx::SmootherBank<kNumSmoothers> bank;
    for (int s = 0; s < kNumSmoothers; ++s) {
        bank.process(s, 0.3f);
        bank.process(s, 0.9f);
    }
    bank.setSampleRate(48000.0f);
    for (int s = 0; s < kNumSmoothers; ++s) {
        EXPECT_EQ(bank.process(s, 1.0f), 1.0f) << "jumps after a rate change";
        EXPECT_NEAR(bank.process(s, 0.0f), pole(48000.0), 1e-6);
    }
}

TEST(SmootherBank, ReloadJumpsEveryoneButTheBypass)
{
    fx::SmootherBank<kNumSmoothers> bank;
    for (int s = 0; s < kNumSmoothers; ++s)
        bank.process(s, 0.0f);
    bank.jumpAllButBypass();
    EXPECT_NEAR(bank.process(kSmoothBypass, 1.0f), 1.0 - pole(44100.0), 1e-6) << "the bypass glides";
    EXPECT_EQ(bank.process(kSmoothA, 1.0f), 1.0f);
    EXPECT_EQ(bank.process(kSmoothB, 0.5f), 0.5f);

    // The crossfade reads the bypass smoother: its second step on.
    float left = 1.0f, right = -1.0f;
    bank.crossfadeBypass(1.0f, 0.0f, 0.0f, &left, &right);
    const float m = bank[kSmoothBypass].value;
    EXPECT_NEAR(m, 1.0 - pole(44100.0) * pole(44100.0), 1e-6);
    EXPECT_FLOAT_EQ(left, 1.0f - m);
    EXPECT_FLOAT_EQ(right, m - 1.0f);
}

TEST(SmootherBank, NonFiniteSmoothersStartAgainFromTheirNextTarget)
{
    fx::SmootherBank<kNumSmoothers> bank;
    bank.process(kSmoothBypass, 0.0f);
    bank.process(kSmoothBypass, 1.0f);
    const float gliding = bank[kSmoothBypass].value;
    bank.process(kSmoothA, 0.2f);
    bank.process(kSmoothA, kNaN);
    bank.process(kSmoothB, 0.2f);
    bank.process(kSmoothB, kInf);
    bank.restoreNonFinite();
    EXPECT_EQ(bank[kSmoothA].value, 0.0f);
    EXPECT_EQ(bank.process(kSmoothA, 0.25f), 0.25f);
    EXPECT_EQ(bank.process(kSmoothB, 0.75f), 0.75f);
    EXPECT_EQ(bank[kSmoothBypass].value, gliding) << "a finite smoother keeps its state";
    EXPECT_GT(bank.process(kSmoothBypass, 1.0f), gliding);
    EXPECT_LT(bank[kSmoothBypass].value, 1.0f);
}

} // namespace
} // namespace fxtests
