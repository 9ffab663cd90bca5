// Every block under the same trials: silence after signal decays without denormals, a
// NaN, infinite or huge input is cleared by sanitize at the block end, and sanitize leaves
// a healthy block bit for bit as it was.
#include "effects/dsp/biquad.h"
#include "effects/dsp/crossover.h"
#include "effects/dsp/dynamics.h"
#include "effects/dsp/eq_bands.h"
#include "effects/dsp/feedback_delay_line.h"
#include "effects/dsp/limiter.h"
#include "effects/dsp/modulated_delay.h"

#include "signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace dsp;

// This rate feeds the time, hold and limiter coefficients, the delay init() calls and the LFO
// increment.
constexpr float kRate = 48000.0f;

// A block set up as an effect would use it: one step per frame (left output returned)
// and the owner's end-of-block sanitize.
struct Probe {
    // step and sanitize capture the same shared_ptr, so sanitize() clears the very state that
    // step() advanced.
    std::function<float(float)> step;
    std::function<void()> sanitize;
};

// probe() adapts a block and a per-sample call into a Probe. Because the template argument is
// written out explicitly, callers can pass plain lambdas.
template <typename Block> Probe probe(std::shared_ptr<Block> b, std::function<float(Block&, float)> step)
{
    return {[b, step](float x) { return step(*b, x); }, [b] { b->sanitize(); }};
}

struct BlockCase {
    const char* name;
    // Each make() call builds a fresh block, so a test can run two independent instances side by
    // side.
    std::function<Probe()> make;
};

std::vector<BlockCase> blocks()
{
    // The low-pass cases take 1/K where the high-pass cases take K.
    const float K = frequencyTerm(0.05f);
    return {
        {"BiquadHighPass",
         [K] {
             auto b = std::make_shared<BiquadHighPass>();
             b->c = K;
             b->damping = 0.2f;
             return probe<BiquadHighPass>(b, [](BiquadHighPass& s, float x) { return s.process(x); });
         }},
        {"BiquadLowPass",
         [K] {
             auto b = std::make_shared<BiquadLowPass>();
             b->c = 1.0f / K;
             return probe<BiquadLowPass>(b, [](BiquadLowPass& s, float x) { return s.process(x); });
         }},
        {"ButterworthLowPass",
         [K] {
             return probe<ButterworthLowPass>(
                 std::make_shared<ButterworthLowPass>(),
                 [K](ButterworthLowPass& s, float x) { return s.process(x, 1.0f / K); });
         }},
        {"ButterworthHighPass",
         [K] {
             return probe<ButterworthHighPass>(
                 std::make_shared<ButterworthHighPass>(),
                 [K](ButterworthHighPass& s, float x) { return s.process(x, K); });
         }},
        {"BandSplit",
         [K] {
             return probe<BandSplit>(std::make_shared<BandSplit>(),
                                     [K](BandSplit& s, float x) { return s.process(x, K); });
         }},
        {"PeakingBand",
         [] {
             return probe<PeakingBand>(std::make_shared<PeakingBand>(), [](PeakingBand& s, float x) {
                 return s.process(x, 0.05f, 0.7f, 0.9f);
             });
         }},
        {"LowShelf",
         [] {
             return probe<LowShelf>(std::make_shared<LowShelf>(),
                                    [](LowShelf& s, float x) { return s.process(x, 0.05f, 0.2f, 1.0f); });
         }},
        {"HighShelf",
         [] {
             return probe<HighShelf>(std::make_shared<HighShelf>(),
                                     [](HighShelf& s, float x) { return s.process(x, 0.05f, 0.2f, 0.0f); });
         }},
        {"GateEnvelope",
         [] {
             auto b = std::make_shared<GateEnvelope>();
             b->attack = timeCoefficient(1.0f, kRate);
             b->holdSamples = holdLength(5.0f, kRate);
             b->release = timeCoefficient(50.0f, kRate);
             return probe<GateEnvelope>(b, [](GateEnvelope& g, float x) {
                 float L = x, R = -0.5f * x;
                 // The right channel is -0.5x, so the max of the two magnitudes equals |x|.
                 return g.process(L, R, 0.2f, 0.1f, std::fmax(std::fabs(L), std::fabs(R)));
             });
         }},
        {"CompressorGain",
         [] {
             auto b = std::make_shared<CompressorGain>();
             b->attack = timeCoefficient(1.0f, kRate);
             b->release = timeCoefficient(50.0f, kRate);
             return probe<CompressorGain>(b, [](CompressorGain& c, float x) {
                 float L = x, R = -0.5f * x;
                 // The returned gain is discarded, and the probe returns L as it stands after
                 // process().
                 c.process(L, R, -12.0f, 0.25f, std::fmax(std::fabs(L), std::fabs(R)));
                 return L;
             });
         }},
        {"LookaheadLimiter",
         [] {
             auto b = std::make_shared<LookaheadLimiter>();
             b->setSampleRate(kRate);
             b->release = limiterCoefficient(100.0f, kRate);
             return probe<LookaheadLimiter>(b, [](LookaheadLimiter& l, float x) {
                 float L = x, R = -0.5f * x;
                 l.process(L, R, 0.3f, 0.9f, false);
                 return L;
             });
         }},
        {"ThreeBandCrossover",
         [] {
             return probe<ThreeBandCrossover>(
                 std::make_shared<ThreeBandCrossover>(), [](ThreeBandCrossover& c, float x) {
                     // The frequencies are set again on every step, always to the same pair.
                     c.setFrequencies(0.3f, 0.02f);
                     CrossoverBands b;
                     b.lowL = x;
                     b.lowR = -x;
                     c.process(b);
                     // All six band outputs are summed with unequal weights, so a fault in any
                     // band changes the probe's output.
                     return b.lowL + b.midL + b.highL + b.lowR + 0.5f * b.midR + 2.0f * b.highR;
                 });
         }},
        {"FeedbackDelayLine",
         [] {
             auto b = std::make_shared<FeedbackDelayLine>();
             b->init(kRate, 50.0f);
             b->setLength(300);
             b->feedback = 0.8f;
             return probe<FeedbackDelayLine>(b, [](FeedbackDelayLine& d, float x) { return d.process(x); });
         }},
        {"ModulatedDelay",
         [] {
             auto b = std::make_shared<ModulatedDelay>();
             b->init(kRate, 10.0f);
             // baseDelay, range, feedback and the LFO increment are all set before the first step,
             // since the probe never touches them again.
             b->baseDelay = 200.0f;
             b->range = 0.7f;
             b->feedback = 0.8f;
             b->lfo.increment = lfoIncrement(1.3f, kRate);
             return probe<ModulatedDelay>(b, [](ModulatedDelay& d, float x) { return d.process(x); });
         }},
    };
}

TEST(BlockHealth, SilenceAfterSignalEndsInExactZerosWithoutDenormals)
{
    for (const BlockCase& c : blocks()) {
        Probe p = c.make();
        // After 5000 frames of noise come 145000 zeros, and the very last output must be exactly
        // 0.0f.
        auto x = testsig::noise(5000, 13);
        x.resize(150000, 0.0f);
        std::vector<float> y;
        for (float v : x)
            y.push_back(p.step(v));
        EXPECT_TRUE(testsig::allFinite(y.data(), static_cast<int>(y.size()))) << c.name;
        EXPECT_TRUE(testsig::noDenormals(y.data(), static_cast<int>(y.size()))) << c.name;
        EXPECT_EQ(y.back(), 0.0f) << c.name;
    }
}

TEST(BlockHealth, SanitizeRecoversFromNonFiniteInput)
{
    const float poisons[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    // Probe blocks are 256 frames long, so sanitize() runs after frames 255, 511, 767, and so on.
    const auto x = testsig::noise(4096, 17, 0.5);
    for (const BlockCase& c : blocks()) {
        for (float poison : poisons) {
            Probe p = c.make();
            // Blocks of 256 frames, the poison in the middle of the second one.
            int lastBad = -1;
            for (int n = 0; n < 4096; ++n) {
                // With the poison at frame 300, non-finite output may last through frame 1023,
                // across the end of its own block and the two blocks after it, but no further.
                if (!std::isfinite(p.step(n == 300 ? poison : x[n])))
                    lastBad = n;
                if (n % 256 == 255)
                    p.sanitize();
            }
            EXPECT_LT(lastBad, 1024) << c.name << " input " << poison;
        }
    }
}

// A frame no audio reaches (finite, near the float range) as the last before the block
// end: the clean-up forgets what it left like a NaN, so nothing overflows later, no huge
// peak holds a gain near 0 for seconds, and no line plays it back. After the ordinary
// settling of a follower (a compressor rightly reacts to the frame) the block sounds like
// a run that never saw it.
TEST(BlockHealth, SanitizeForgetsStateNoAudioReaches)
{
    // The huge frame is the last of the 2048 before sanitize(). RMS is then compared over the
    // final 2048 of the 12048 frames that follow.
    constexpr int kBefore = 2048, kAfter = 12048, kSettled = 10000;
    const auto x = testsig::noise(kBefore + kAfter, 29, 0.5);
    for (const BlockCase& c : blocks()) {
        for (float huge : {3e38f, -1e30f}) {
            Probe hit = c.make(), clean = c.make();
            for (int n = 0; n < kBefore; ++n) {
                hit.step(n == kBefore - 1 ? huge : x[n]);
                // The clean twin gets 0 in the huge frame's place and the same input everywhere
                // else.
                clean.step(n == kBefore - 1 ? 0.0f : x[n]);
            }
            hit.sanitize();
            clean.sanitize();
            std::vector<float> a, b;
            for (int n = kBefore; n < kBefore + kAfter; ++n) {
                a.push_back(hit.step(x[n]));
                b.push_back(clean.step(x[n]));
            }
            if (!testsig::allFinite(a.data(), kAfter)) {
                ADD_FAILURE() << c.name << " after " << huge << ": not finite";
                // A non-finite run skips the RMS check, since that comparison would be
                // meaningless.
                continue;
            }
            const int tail = kAfter - kSettled;
            // The two tail levels must agree within 0.5 dB.
            EXPECT_NEAR(testsig::toDb(testsig::rms(a.data() + kSettled, tail)),
                        testsig::toDb(testsig::rms(b.data() + kSettled, tail)), 0.5)
                << c.name << " after " << huge;
        }
    }
}

TEST(BlockHealth, SanitizeLeavesAHealthyBlockUntouched)
{
    // Odd block lengths, sanitized at each end, against one long block: bit for bit the same.
    auto x = testsig::noise(6000, 19, 1.5);
    // 6000 frames of noise at level 1.5 are followed by 3000 zeros, which also covers the decay
    // into silence.
    x.resize(9000, 0.0f);
    for (const BlockCase& c : blocks()) {
        Probe whole = c.make(), pieces = c.make();
        const int lengths[] = {1, 37, 513};
        int left = 0, piece = 0;
        for (size_t n = 0; n < x.size(); ++n) {
            const float a = whole.step(x[n]);
            const float b = pieces.step(x[n]);
            // ASSERT_EQ ends the test at the first differing frame, so the report shows where the
            // outputs first part.
            ASSERT_EQ(a, b) << c.name << " frame " << n;
            // Pieces cycle through lengths 1, 37 and 513, so sanitize() runs after frames 0, 37,
            // 550, 551 and so on, landing on varied offsets.
            if (++left == lengths[piece % 3]) {
                pieces.sanitize();
                left = 0;
                ++piece;
            }
        }
    }
}

} // namespace
