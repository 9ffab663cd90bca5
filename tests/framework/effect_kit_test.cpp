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

// A smoother that has come to rest at a target returns its value without stepping: the
// same bits as the step would give, through glides that settle, jumps, rate changes,
// recovery, both zeros, tiny values and non-finite targets.
TEST(SmootherBank, ValuesAtRestAreTheStepsBitForBit)
{
    fx::SmootherBank<1> bank;
    fx::ParamSmoother& s = bank[0];
    // The plain step, kept beside it.
    float value = 0.0f, coeff = s.coeff, complement = s.coeffComplement;
    bool jump = true;
    const auto step = [&](float target) {
        value = jump ? target : coeff * value + complement * target;
        jump = false;
        if (std::fabs(value) < 1e-20f)
            value = 0.0f;
        return value;
    };
    // At 44100 Hz a glide toward 0.50891 leaves a value of 0.50891 where it is not: two
    // reloads in a row jump onto it and must not take it for a resting value.
    constexpr float kNoRest = 0.50891f;
    const float targets[] = {0.0f,  1.0f, 0.25f, kNoRest, -0.0f,  1e-21f,
                             -3.0f, kNaN, 0.5f,  kInf,    7e-20f, 0.0f};
    int steps = 0;
    for (const float target : targets) {
        // Long enough to come to rest; a reload now and then.
        for (int n = 0; n < 12000; ++n, ++steps) {
            if (steps == 30000 || (target == kNoRest && n < 2)) {
                s.requestJump();
                jump = true;
            }
            if (steps == 60000) { // a new rate
                bank.setSampleRate(96000.0f);
                coeff = s.coeff;
                complement = s.coeffComplement;
                value = 0.0f;
                jump = true;
            }
            const float want = step(target);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(s.process(target)), std::bit_cast<std::uint32_t>(want))
                << "target " << target << ", step " << n;
        }
        if (!std::isfinite(value)) { // the end of a block
            bank.restoreNonFinite();
            value = 0.0f;
            jump = true;
        }
    }
}

// rests says whether follow would only give the value back: not while a glide still moves
// it, from the frame it comes to rest on, and not after another stored value, a jump
// request or a new rate.
TEST_F(Kit, RestsWhereFollowOnlyGivesTheValueBack)
{
    const auto same = [](float v) { return v; };
    fx::SmootherBank<2> bank;
    plugin->setParameter(fxtest::kGain, 0.8f);
    bank.follow(1, *plugin, fxtest::kGain, same); // the first step jumps
    plugin->setParameter(fxtest::kGain, 0.3f);
    int restsFrom = -1, stillAt = -1;
    for (int frame = 0; frame < 6000; ++frame) {
        const bool rests = bank.restsAt(1, *plugin, fxtest::kGain);
        const float before = bank[1].value;
        const float now = bank.follow(1, *plugin, fxtest::kGain, same);
        if (restsFrom < 0 && rests)
            restsFrom = frame;
        ASSERT_EQ(rests, restsFrom >= 0) << "frame " << frame;
        const bool still = std::bit_cast<std::uint32_t>(now) == std::bit_cast<std::uint32_t>(before);
        if (stillAt < 0 && still)
            stillAt = frame;
        ASSERT_TRUE(still || !rests) << "frame " << frame;
    }
    // From the frame after the first step that leaves the value as it was.
    EXPECT_EQ(restsFrom, stillAt + 1);
    EXPECT_GT(restsFrom, 1000);
    plugin->setParameter(fxtest::kGain, 0.30001f);
    EXPECT_FALSE(bank.restsAt(1, *plugin, fxtest::kGain));
    plugin->setParameter(fxtest::kGain, 0.3f);
    EXPECT_TRUE(bank.restsAt(1, *plugin, fxtest::kGain));
    bank.jumpAllButBypass();
    EXPECT_FALSE(bank.restsAt(1, *plugin, fxtest::kGain));
    bank.follow(1, *plugin, fxtest::kGain, same);
    bank.follow(1, *plugin, fxtest::kGain, same);
    EXPECT_TRUE(bank.restsAt(1, *plugin, fxtest::kGain));
    bank.setSampleRate(48000.0f);
    EXPECT_FALSE(bank.restsAt(1, *plugin, fxtest::kGain));
}

// follow forms a parameter's law only when the stored value changes (and after a new
// rate) and steps as the smoother would toward law(lawValue); LawCache::of likewise
// without the smoother.
TEST_F(Kit, FollowAndOfFormTheLawOnlyWhenTheStoredValueChanges)
{
    const auto law = [](float v) { return v * v * 3.0f + 0.25f; };
    int formed = 0;
    const auto counted = [&](float v) {
        ++formed;
        return law(v);
    };
    fx::SmootherBank<2> followed, stepped;
    // Held values, a return to an earlier one, both zeros, out of range, a NaN held.
    const float stored[] = {0.3f, 0.3f, 0.7f, 0.3f, 0.0f, -0.0f, 7.0f, kNaN, kNaN, 0.7f};
    const int formedAfter[] = {1, 1, 2, 3, 4, 5, 6, 7, 7, 8};
    for (std::size_t i = 0; i < std::size(stored); ++i) {
        plugin->setParameter(fxtest::kGain, stored[i]);
        for (int frame = 0; frame < 3000; ++frame) { // long enough to come to rest
            const float want = stepped.process(1, law(plugin->lawValue(fxtest::kGain)));
            ASSERT_EQ(std::bit_cast<std::uint32_t>(followed.follow(1, *plugin, fxtest::kGain, counted)),
                      std::bit_cast<std::uint32_t>(want))
                << stored[i] << ", frame " << frame;
        }
        EXPECT_EQ(formed, formedAfter[i]) << stored[i];
    }
    followed.setSampleRate(48000.0f);
    followed.follow(1, *plugin, fxtest::kGain, counted);
    EXPECT_EQ(formed, 9) << "a new rate forms it again";

    // A reload reaches a smoother at rest: 0.50891 is not where a glide toward it rests
    // at 44100 Hz, but where a jump lands.
    fx::SmootherBank<2> resting;
    const auto same = [](float v) { return v; };
    plugin->setParameter(fxtest::kGain, 0.50891f);
    resting.follow(1, *plugin, fxtest::kGain, same);
    plugin->setParameter(fxtest::kGain, 0.0f);
    for (int frame = 0; frame < 5000; ++frame)
        resting.follow(1, *plugin, fxtest::kGain, same);
    plugin->setParameter(fxtest::kGain, 0.50891f);
    for (int frame = 0; frame < 5000; ++frame)
        resting.follow(1, *plugin, fxtest::kGain, same);
    const float rest = resting[1].value;
    EXPECT_EQ(resting.follow(1, *plugin, fxtest::kGain, same), rest);
    ASSERT_NE(rest, 0.50891f);
    resting.jumpAllButBypass();
    EXPECT_EQ(resting.follow(1, *plugin, fxtest::kGain, same), 0.50891f);

    formed = 0;
    fx::LawCache cache;
    for (const float value : {0.3f, 0.3f, -0.0f, 0.0f, 0.0f}) {
        plugin->setParameter(fxtest::kGain, value);
        EXPECT_EQ(cache.of(*plugin, fxtest::kGain, counted), law(value));
    }
    EXPECT_EQ(formed, 3);
    cache.forget();
    cache.of(*plugin, fxtest::kGain, counted);
    EXPECT_EQ(formed, 4) << "forget forms it again";
}

// Settled off, the crossfade gives the full mix's bits: (1 - 0) * wet + 0 * dry, with
// signed zeros, infinities and quiet and signalling NaNs on either side. (Where two NaNs
// meet, which comes out is the compiler's choice of operand order: only NaN-ness counts.)
TEST(SmootherBank, SettledOffCrossfadeGivesTheFullMixBitForBit)
{
    const float sNaN = std::numeric_limits<float>::signaling_NaN();
    const float values[] = {0.5f, -0.25f, 0.0f, -0.0f, kInf, -kInf, kNaN, -kNaN, sNaN, 1e-40f};
    fx::SmootherBank<1> bank;
    for (int i = 0; i < 3; ++i)
        bank.crossfadeBypass(0.0f, 0.0f, 0.0f, &bank[0].value, &bank[0].value); // to rest at +0
    volatile float zero = 0.0f; // the full mix, computed at run time
    for (const float wet : values) {
        for (const float dry : values) {
            float left = wet, right = wet;
            bank.crossfadeBypass(0.0f, dry, dry, &left, &right);
            const float full = (1.0f - zero) * wet + zero * dry;
            if (std::isnan(wet) && std::isnan(zero * dry))
                EXPECT_TRUE(std::isnan(left)) << "wet " << wet << ", dry " << dry;
            else
                EXPECT_EQ(std::bit_cast<std::uint32_t>(left), std::bit_cast<std::uint32_t>(full))
                    << "wet " << wet << ", dry " << dry;
        }
    }
    EXPECT_EQ(std::bit_cast<std::uint32_t>(bank[0].value), 0u);
}

} // namespace
} // namespace fxtests
