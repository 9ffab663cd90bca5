// The two delay lines: delay of an impulse in samples, feedback decay per pass, linear
// interpolation of a fractional delay, the length rules, and no read outside the buffer
// or non-finite output whatever the owner's values.
#include "effects/dsp/feedback_delay_line.h"
#include "effects/dsp/modulated_delay.h"

#include "signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using dsp::FeedbackDelayLine;
using dsp::FeedbackDelayPair;
using dsp::ModulatedDelay;
using dsp::PairedLfoSteps;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kTwoPi = 6.283185307179586;

template <typename Line> std::vector<float> run(Line& line, const std::vector<float>& x)
{
    std::vector<float> y;
    y.reserve(x.size());
    for (float v : x)
        y.push_back(line.process(v));
    return y;
}

// Indices of the non-zero samples.
std::vector<int> nonZero(const std::vector<float>& y)
{
    std::vector<int> at;
    for (size_t n = 0; n < y.size(); ++n)
        if (y[n] != 0.0f)
            at.push_back(static_cast<int>(n));
    return at;
}

// ---- FeedbackDelayLine ----

FeedbackDelayLine makeLine(float rate = 44100.0f, float capacityMs = 100.0f)
{
    FeedbackDelayLine line;
    line.init(rate, capacityMs);
    return line;
}

// What the lines store, four lanes at a time, is what they store one at a time: at and
// around both bounds, on either side of zero, for denormals, infinities and NaNs.
TEST(StorableSamples, EachLaneGivesTheScalarBits)
{
    const float lowest = 1e-20f, highest = dsp::kStateLimit;
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1e-45f,
                                 1e-40f,
                                 std::nextafter(lowest, 0.0f),
                                 lowest,
                                 std::nextafter(lowest, 1.0f),
                                 0.5f,
                                 std::nextafter(highest, 0.0f),
                                 highest,
                                 std::nextafter(highest, kInf),
                                 3e38f,
                                 std::numeric_limits<float>::max(),
                                 kInf,
                                 kNaN,
                                 std::bit_cast<float>(0x7f800001u), // a signalling NaN
                                 std::bit_cast<float>(0x7fffffffu)};
    const std::size_t n = values.size();
    for (std::size_t i = 0; i < n; ++i)
        values.push_back(-values[i]);
    while (values.size() % 4 != 0)
        values.push_back(1.0f);
    for (std::size_t i = 0; i < values.size(); i += 4) {
        alignas(16) float out[4];
        _mm_store_ps(out, dsp::storableSamples(_mm_loadu_ps(values.data() + i)));
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(std::bit_cast<uint32_t>(out[k]),
                      std::bit_cast<uint32_t>(dsp::storableSample(values[i + k])))
                << values[i + k];
    }
}

TEST(FeedbackDelayLine, CapacityFromTheRateAndDelayOfAnImpulse)
{
    EXPECT_EQ(makeLine(44100.0f, 6000.0f).capacity, 264600);
    EXPECT_EQ(makeLine(48000.0f, 6000.0f).capacity, 288000);

    // Length 0 and 1 both delay by one sample; the capacity is the longest delay.
    for (int32_t length : {0, 1, 2, 441, 4410}) {
        FeedbackDelayLine line = makeLine();
        line.setLength(length);
        const auto y = run(line, testsig::impulse(5000, 0, 0.75f));
        EXPECT_EQ(nonZero(y), std::vector<int>{std::max(length, 1)}) << length;
        EXPECT_EQ(y[std::max(length, 1)], 0.75f) << length;
    }
}

TEST(FeedbackDelayLine, FeedbackRecirculatesTheOutputOncePerPass)
{
    FeedbackDelayLine line = makeLine();
    line.setLength(100);
    line.feedback = 0.5f;
    const auto y = run(line, testsig::impulse(450));
    EXPECT_EQ(nonZero(y), (std::vector<int>{100, 200, 300, 400}));
    EXPECT_EQ(y[100], 1.0f);
    EXPECT_EQ(y[200], 0.5f);
    EXPECT_EQ(y[300], 0.25f);
    EXPECT_EQ(y[400], 0.125f);
}

TEST(FeedbackDelayLine, LengthChangesEmptyTheLineAndEqualLengthsKeepIt)
{
    FeedbackDelayLine line = makeLine();
    line.setLength(100);
    line.feedback = 0.5f;
    run(line, testsig::impulse(150));

    // The same length (a knob moved by less than a sample) keeps the echo due at 200.
    line.setLength(100);
    auto y = run(line, std::vector<float>(60, 0.0f));
    EXPECT_EQ(y[50], 0.5f);

    // A new length empties the line: nothing more comes out. The write position (10) was
    // past the new length and restarts at 0.
    line.setLength(5);
    EXPECT_EQ(line.writeIndex, 0);
    y = run(line, std::vector<float>(500, 0.0f));
    EXPECT_TRUE(nonZero(y).empty());

    // A write position within the new length is kept.
    line.setLength(50);
    run(line, std::vector<float>(20, 0.0f));
    line.setLength(60);
    EXPECT_EQ(line.writeIndex, 20);

    // A length of 0 reads and writes slot 0, which is emptied as well.
    FeedbackDelayLine shortest = makeLine();
    shortest.setLength(10);
    shortest.process(1.0f);
    shortest.setLength(0);
    EXPECT_EQ(shortest.process(0.0f), 0.0f);
}

// The time the length was last set from sets nothing new, but a length set since by
// setLength or a rebuilt line takes that time again.
TEST(FeedbackDelayLine, RepeatedTimesKeepTheLengthAndOtherLengthsBetweenAreUndone)
{
    FeedbackDelayLine line = makeLine();
    line.setLengthMs(10.0f); // 441
    line.setLength(100);
    line.setLengthMs(10.0f);
    EXPECT_EQ(line.length, 441) << "after setLength";
    line.setLengthMs(10.0f);
    EXPECT_EQ(line.length, 441);
    line.init(44100.0f, 100.0f);
    line.setLengthMs(10.0f);
    EXPECT_EQ(line.length, 441) << "after init";
}

TEST(FeedbackDelayLine, LengthRequestsOutsideTheLineAreHeldWithinIt)
{
    const int32_t capacity = makeLine().capacity; // 4410
    struct Case {
        float ms;
        int32_t length;
    } cases[] = {{10.0f, 441}, {100.0f, capacity}, {6000.0f, capacity}, {kInf, capacity}, {1e30f, capacity},
                 {0.0f, 0},    {-5.0f, 0},         {-kInf, 0},          {kNaN, 0},        {0.01f, 0}};
    for (const Case& c : cases) {
        FeedbackDelayLine line = makeLine();
        line.setLengthMs(c.ms);
        EXPECT_EQ(line.length, c.length) << c.ms;
    }
    for (int32_t n : {-1, -2147483647 - 1, capacity + 1, 2147483647}) {
        FeedbackDelayLine line = makeLine();
        line.setLength(n);
        EXPECT_EQ(line.length, n < 0 ? 0 : capacity) << n;
    }

    // A request above the capacity clears once, then leaves the line at its capacity.
    FeedbackDelayLine line = makeLine();
    line.setLengthMs(1e6f);
    run(line, testsig::impulse(10));
    line.setLengthMs(2e6f);
    const auto y = run(line, std::vector<float>(capacity, 0.0f));
    EXPECT_EQ(nonZero(y), std::vector<int>{capacity - 10});
}

TEST(FeedbackDelayLine, LinesWithoutMemoryAreSilent)
{
    FeedbackDelayLine unset; // before init
    unset.setLength(100);
    EXPECT_EQ(unset.length, 0);
    EXPECT_EQ(unset.process(1.0f), 0.0f);
    for (float rate : {0.0f, -44100.0f, kNaN, kInf}) {
        FeedbackDelayLine line = makeLine(rate);
        EXPECT_EQ(line.capacity, 0) << rate;
        line.setLengthMs(10.0f);
        EXPECT_EQ(line.process(1.0f), 0.0f) << rate;
    }
}

TEST(FeedbackDelayLine, NonFiniteInputIsNotKeptAndDecayEndsInZeros)
{
    for (float poison : {kNaN, kInf, -kInf}) {
        FeedbackDelayLine line = makeLine();
        line.setLength(50);
        line.feedback = 0.9f;
        auto x = testsig::noise(200, 3, 0.5);
        x[20] = poison;
        x.resize(20000, 0.0f);
        const auto y = run(line, x);
        EXPECT_TRUE(testsig::allFinite(y.data(), static_cast<int>(y.size()))) << poison;
    }
    // Feedback 0.99 over silence: the echoes fall through the denormal range as zeros.
    FeedbackDelayLine line = makeLine();
    line.setLength(10);
    line.feedback = 0.99f;
    auto x = testsig::noise(100, 5);
    x.resize(100000, 0.0f);
    const auto y = run(line, x);
    EXPECT_TRUE(testsig::noDenormals(y.data(), static_cast<int>(y.size())));
    EXPECT_EQ(y.back(), 0.0f);
}

// ---- FeedbackDelayPair ----

// Bits of a float, so that signed zeros and NaNs compare too.
uint32_t bits(float v)
{
    return std::bit_cast<uint32_t>(v);
}

// The pair against two scalar lines over noise with poison, tiny and huge values, through
// changes of each lane's length and feedback (lanes apart, then together, above the
// capacity, at 0), stepped as two independent lines and as Slapback's loop where lane 1
// takes what lane 0 gave.
TEST(FeedbackDelayPair, EachLaneGivesTheBitsOfAScalarLine)
{
    auto x = testsig::noise(6000, 21, 0.8);
    const float specials[] = {kNaN, kInf, -kInf, 0.0f, -0.0f, 1e-21f, -1e-19f, 3e38f, -2e20f, 1e-40f};
    for (size_t i = 0; i < std::size(specials); ++i)
        x[700 + 13 * i] = specials[i];
    struct Step {
        int at;
        int32_t length0, length1;
        float feedback0, feedback1;
    } steps[] = {{0, 100, 37, 0.5f, 0.9f},        {900, 100, 100, 0.99f, 1.0f},
                 {1800, 0, 1, 0.3f, 0.0f},        {2500, 5000, 4410, 1.0f, 0.7f},
                 {3300, 4410, 4410, -0.8f, 0.6f}, {4200, 250, 250, 0.0f, 0.0f}};
    for (const bool loop : {false, true}) {
        FeedbackDelayLine a = makeLine(), b = makeLine();
        FeedbackDelayPair pair;
        pair.init(44100.0f, 100.0f);
        ASSERT_EQ(pair.capacity, a.capacity);
        size_t next = 0;
        float lastB = 0.0f;
        for (int n = 0; n < static_cast<int>(x.size()); ++n) {
            if (next < std::size(steps) && steps[next].at == n) {
                const Step& s = steps[next++];
                a.setLength(s.length0);
                b.setLength(s.length1);
                pair.setLength(0, s.length0);
                pair.setLength(1, s.length1);
                a.feedback = pair.feedback[0] = s.feedback0;
                b.feedback = pair.feedback[1] = s.feedback1;
            }
            float ya, yb, y0, y1;
            if (loop) {
                ya = a.process(0.5f * lastB + x[n]);
                yb = b.process(0.5f * ya);
                const __m128 y = pair.read();
                y0 = dsp::lanes::first(y);
                y1 = dsp::lanes::second(y);
                pair.write(y, dsp::lanes::pair(0.5f * lastB + x[n], 0.5f * y0));
                lastB = yb;
            } else {
                ya = a.process(x[n]);
                yb = b.process(-0.25f * x[n]);
                pair.process(x[n], -0.25f * x[n], y0, y1);
            }
            ASSERT_EQ(bits(y0), bits(ya)) << n << (loop ? " loop" : "");
            ASSERT_EQ(bits(y1), bits(yb)) << n << (loop ? " loop" : "");
            ASSERT_EQ(pair.lane(0).writeIndex, a.writeIndex);
            ASSERT_EQ(pair.lane(1).writeIndex, b.writeIndex);
        }
    }
}

// Runs of steps at once (all reads, then the writes of what write would store) read and
// leave behind what the steps one at a time do: lanes in step and apart, in step again
// after being apart, one lane wrapping inside a run, and lengths of 0 and 1, where a run
// is one step. Runs of every size up to stepsApart, over noise with poison and tiny
// values.
TEST(FeedbackDelayPair, RunsOfStepsGiveTheStepsBits)
{
    auto x = testsig::noise(3000, 27, 0.8);
    const float specials[] = {kNaN, kInf, 1e-21f, -1e-19f, 3e38f, -0.0f};
    for (size_t i = 0; i < std::size(specials); ++i)
        x[100 + 151 * i] = specials[i];
    struct Segment {
        int steps;
        int32_t length0, length1;
        float feedback0, feedback1;
    } segments[] = {{400, 100, 37, 0.5f, -0.9f}, {500, 100, 100, 1.0f, 0.7f}, {30, 0, 1, 0.3f, 0.0f},
                    {600, 64, 64, 0.9f, 0.9f},   {300, 5, 300, 0.6f, 1.0f},   {400, 300, 300, 0.0f, 0.5f}};
    FeedbackDelayPair steps, runs;
    steps.init(44100.0f, 100.0f);
    runs.init(44100.0f, 100.0f);
    int n = 0, sizeTurn = 0;
    for (const Segment& s : segments) {
        for (FeedbackDelayPair* p : {&steps, &runs}) {
            p->setLength(0, s.length0);
            p->setLength(1, s.length1);
            p->feedback[0] = s.feedback0;
            p->feedback[1] = s.feedback1;
        }
        ASSERT_EQ(runs.stepsApart(), std::max(std::min(s.length0, s.length1), int32_t{1}));
        for (int end = n + s.steps; n < end;) {
            const int most = runs.stepsApart();
            const int sizes[] = {most, 1, 3, 17, most - 1};
            const int count = std::min({std::max(sizes[sizeTurn++ % 5], 1), most, end - n});
            std::vector<float> due(2 * static_cast<size_t>(count)), stored(due.size());
            runs.readSteps(due.data(), count);
            for (int i = 0; i < count; ++i, ++n) {
                const float in0 = x[static_cast<size_t>(n)], in1 = -0.5f * in0;
                float y0, y1;
                steps.process(in0, in1, y0, y1);
                const auto k = 2 * static_cast<size_t>(i);
                ASSERT_EQ(bits(due[k]), bits(y0)) << "step " << n;
                ASSERT_EQ(bits(due[k + 1]), bits(y1)) << "step " << n;
                stored[k] = dsp::storableSample(due[k] * s.feedback0 + in0);
                stored[k + 1] = dsp::storableSample(due[k + 1] * s.feedback1 + in1);
            }
            runs.writeSteps(stored.data(), count);
            ASSERT_EQ(runs.lane(0).writeIndex, steps.lane(0).writeIndex) << "step " << n;
            ASSERT_EQ(runs.lane(1).writeIndex, steps.lane(1).writeIndex) << "step " << n;
        }
        for (size_t i = 0; i < steps.buffer.size(); ++i)
            ASSERT_EQ(bits(runs.buffer[i]), bits(steps.buffer[i]))
                << "slot " << i / 2 << " of lane " << i % 2;
    }
}

TEST(FeedbackDelayPair, LanesTakeTimesApartAndWithoutMemoryAreSilent)
{
    FeedbackDelayPair pair;
    pair.init(44100.0f, 100.0f);
    pair.setLengthMs(0, 10.0f);
    pair.setLengthMs(1, kNaN);
    EXPECT_EQ(pair.lane(0).length, 441);
    EXPECT_EQ(pair.lane(1).length, 0);
    pair.setLengthMs(1, 1e9f);
    EXPECT_EQ(pair.lane(1).length, pair.capacity);

    FeedbackDelayPair unset; // before init
    unset.setLength(0, 100);
    for (float rate : {0.0f, kNaN}) {
        FeedbackDelayPair none;
        none.init(rate, 100.0f);
        EXPECT_EQ(none.capacity, 0) << rate;
        for (FeedbackDelayPair* p : {&unset, &none}) {
            p->feedback[0] = p->feedback[1] = 0.5f;
            for (int n = 0; n < 3; ++n) {
                float y0, y1;
                p->process(1.0f, -1.0f, y0, y1);
                EXPECT_EQ(bits(y0), 0u) << rate;
                EXPECT_EQ(bits(y1), 0u) << rate;
                const __m128 y = p->read();
                p->write(y, dsp::lanes::pair(1.0f, -1.0f));
                EXPECT_EQ(bits(dsp::lanes::first(y)), 0u) << rate;
                EXPECT_EQ(bits(dsp::lanes::second(y)), 0u) << rate;
            }
        }
    }
}

// ---- ModulatedDelay ----

ModulatedDelay makeDelay(float baseDelay, float range = 0.0f, float feedback = 0.0f, float maxMs = 10.0f)
{
    ModulatedDelay d;
    d.init(44100.0f, maxMs);
    d.baseDelay = baseDelay;
    d.range = range;
    d.feedback = feedback;
    return d;
}

// The pair's increments: the left at 0.707 of the rate, both at the lines' own rate,
// formed again when either changes.
TEST(ModulatedDelay, PairedStepsFollowTheRateAndTheLinesRate)
{
    ModulatedDelay left, right;
    PairedLfoSteps steps;
    for (const float fs : {44100.0f, 96000.0f}) {
        left.init(fs, 10.0f);
        right.init(fs, 10.0f);
        for (const float rate : {0.5f, 0.5f, 3.0f}) {
            steps.set(left, right, rate);
            EXPECT_EQ(left.lfo.increment, dsp::lfoIncrement(rate * 0.707f, fs)) << rate << " at " << fs;
            EXPECT_EQ(right.lfo.increment, dsp::lfoIncrement(rate, fs)) << rate << " at " << fs;
        }
    }
}

// Both lines stepped at once against each stepped alone, bit for bit in every output and
// state: sweeps at two rates, settings that change every few hundred frames (the laws'
// ends, values beyond them, NaN), poison and tiny values in the input, and pairs that
// must take the scalar steps (another size, no memory).
TEST(ModulatedDelay, BothLinesAtOnceGiveEachLinesBits)
{
    auto x = testsig::noise(4000, 17, 0.9);
    const float specials[] = {kNaN, kInf, -kInf, -0.0f, 1e-21f, 3e38f, 1e-40f};
    for (size_t i = 0; i < std::size(specials); ++i)
        x[1500 + 7 * i] = specials[i];
    struct Setting {
        float baseDelay, range, feedback;
    } settings[] = {{100.0f, 0.5f, 0.0f}, {441.0f, 1.0f, 0.99f}, {0.0f, 0.3f, 0.5f},  {2000.0f, 1.0f, 0.8f},
                    {kNaN, 0.5f, 0.5f},   {300.0f, -3.0f, 2.0f}, {10.4f, kNaN, kNaN}, {kInf, 1.0f, 0.5f}};
    struct Pair {
        float rate0, rate1, ms0, ms1;
    } pairs[] = {{44100.0f, 44100.0f, 10.0f, 10.0f},
                 {48000.0f, 48000.0f, 50.0f, 50.0f},
                 {44100.0f, 44100.0f, 10.0f, 50.0f},
                 {0.0f, 44100.0f, 10.0f, 10.0f}};
    for (const Pair& p : pairs) {
        ModulatedDelay a, b, l, r;
        a.init(p.rate0, p.ms0);
        l.init(p.rate0, p.ms0);
        b.init(p.rate1, p.ms1);
        r.init(p.rate1, p.ms1);
        a.lfo.increment = l.lfo.increment = dsp::lfoIncrement(0.707f * 7.0f, 44100.0f);
        b.lfo.increment = r.lfo.increment = dsp::lfoIncrement(7.0f, 44100.0f);
        for (int n = 0; n < static_cast<int>(x.size()); ++n) {
            const Setting& s0 = settings[(n / 500) % std::size(settings)];
            const Setting& s1 = settings[(n / 300 + 3) % std::size(settings)];
            a.baseDelay = l.baseDelay = s0.baseDelay;
            a.range = l.range = s0.range;
            a.feedback = l.feedback = s0.feedback;
            b.baseDelay = r.baseDelay = s1.baseDelay;
            b.range = r.range = s1.range;
            b.feedback = r.feedback = s1.feedback;
            const float y0 = a.process(x[n]), y1 = b.process(-0.5f * x[n]);
            const __m128 y = dsp::processBoth(l, r, dsp::lanes::pair(x[n], -0.5f * x[n]));
            ASSERT_EQ(bits(dsp::lanes::first(y)), bits(y0)) << n << " at " << p.rate0 << " " << p.ms1;
            ASSERT_EQ(bits(dsp::lanes::second(y)), bits(y1)) << n << " at " << p.rate0 << " " << p.ms1;
            for (const auto& [one, both] : {std::pair{&a, &l}, std::pair{&b, &r}}) {
                ASSERT_EQ(both->writeIndex, one->writeIndex) << n;
                ASSERT_EQ(both->readIndex, one->readIndex) << n;
                ASSERT_EQ(bits(both->delaySamples), bits(one->delaySamples)) << n;
                ASSERT_EQ(bits(both->frac), bits(one->frac)) << n;
                ASSERT_EQ(bits(both->fracComplement), bits(one->fracComplement)) << n;
                ASSERT_EQ(bits(both->lastRead), bits(one->lastRead)) << n;
                ASSERT_EQ(bits(both->lastOut), bits(one->lastOut)) << n;
                ASSERT_EQ(bits(both->lfo.phase), bits(one->lfo.phase)) << n;
            }
        }
        EXPECT_EQ(l.buffer, a.buffer);
        EXPECT_EQ(r.buffer, b.buffer);
    }
}

TEST(ModulatedDelay, CapacityIsTwiceTheLongestBaseDelay)
{
    EXPECT_EQ(makeDelay(0.0f, 0.0f, 0.0f, 10.0f).capacity, 882);
    EXPECT_EQ(makeDelay(0.0f, 0.0f, 0.0f, 50.0f).capacity, 4410);
    EXPECT_EQ(makeDelay(0.0f).maxDelaySamples(), 881.0f);
}

TEST(ModulatedDelay, AveragesTheInputWithItsDelayedCopy)
{
    // Whole delays: half the impulse at once and half at the delay; 0 returns the input.
    for (float delay : {0.0f, 1.0f, 5.0f, 300.0f, 881.0f}) {
        ModulatedDelay d = makeDelay(delay);
        const auto y = run(d, testsig::impulse(1000));
        const int at = static_cast<int>(delay);
        if (at == 0) {
            EXPECT_EQ(nonZero(y), std::vector<int>{0});
            EXPECT_EQ(y[0], 1.0f);
        } else {
            EXPECT_EQ(nonZero(y), (std::vector<int>{0, at})) << delay;
            EXPECT_EQ(y[0], 0.5f);
            EXPECT_EQ(y[at], 0.5f) << delay;
        }
    }
}

TEST(ModulatedDelay, FractionalDelaysInterpolateBetweenNeighbours)
{
    struct Case {
        float delay;
        int below;
        float weightBelow; // share at floor(delay); the rest one sample later
    } cases[] = {{2.25f, 2, 0.75f}, {2.5f, 2, 0.5f}, {10.75f, 10, 0.25f}, {0.5f, 0, 0.5f}};
    for (const Case& c : cases) {
        ModulatedDelay d = makeDelay(c.delay);
        std::vector<float> x = testsig::impulse(20);
        std::vector<float> v;
        for (float s : x) {
            d.process(s);
            v.push_back(d.lastRead);
        }
        EXPECT_NEAR(v[c.below], c.weightBelow, 1e-6f) << c.delay;
        EXPECT_NEAR(v[c.below + 1], 1.0f - c.weightBelow, 1e-6f) << c.delay;
        EXPECT_NEAR(v[c.below] + v[c.below + 1], 1.0f, 1e-6f) << c.delay;
    }

    // A slow sine through 10.4 samples lines up with the sine 10.4 samples later.
    ModulatedDelay d = makeDelay(10.4f);
    const auto x = testsig::sine(400, 200.0, 44100.0);
    for (size_t n = 0; n < x.size(); ++n) {
        d.process(x[n]);
        if (n > 20) {
            EXPECT_NEAR(d.lastRead, std::sin(kTwoPi * 200.0 * (n - 10.4) / 44100.0), 2e-4) << n;
        }
    }
}

TEST(ModulatedDelay, FeedbackDecaysPerPass)
{
    ModulatedDelay d = makeDelay(10.0f, 0.0f, 0.5f);
    std::vector<float> v;
    for (float s : testsig::impulse(45)) {
        d.process(s);
        v.push_back(d.lastRead);
    }
    // What is read now is fed back with the next write, so each pass adds one sample.
    EXPECT_EQ(nonZero(v), (std::vector<int>{10, 21, 32, 43}));
    EXPECT_EQ(v[10], 1.0f);
    EXPECT_EQ(v[21], 0.5f);
    EXPECT_EQ(v[32], 0.25f);
    EXPECT_EQ(v[43], 0.125f);
}

TEST(ModulatedDelay, TheLfoSweepsAroundTheBaseDelay)
{
    struct Case {
        float range;
        float lo, hi;
    } cases[] = {{0.0f, 100.0f, 100.0f}, {0.5f, 50.0f, 150.0f}, {1.0f, 0.0f, 200.0f}};
    for (const Case& c : cases) {
        ModulatedDelay d = makeDelay(100.0f, c.range);
        d.lfo.increment = dsp::lfoIncrement(50.0f, d.lfoSampleRate);
        float lo = 1e9f, hi = -1e9f;
        for (int n = 0; n < 882; ++n) {
            d.process(0.0f);
            lo = std::min(lo, d.delaySamples);
            hi = std::max(hi, d.delaySamples);
        }
        EXPECT_NEAR(lo, c.lo, 0.01f) << c.range;
        EXPECT_NEAR(hi, c.hi, 0.01f) << c.range;
    }
}

TEST(ModulatedDelay, ValuesOutsideTheLawsNeverReadOutsideTheBuffer)
{
    struct Case {
        float baseDelay, range, feedback;
    } cases[] = {
        {1e9f, 0.0f, 0.5f},   {2000.0f, 1.0f, 0.99f}, {441.0f, -3.0f, 0.5f},
        {441.0f, 5.0f, 2.0f}, {-50.0f, 0.0f, 0.0f},   {kNaN, 0.5f, 0.5f},
        {100.0f, kNaN, kNaN}, {kInf, 1.0f, 0.5f},     {100.0f, -kInf, 0.5f},
    };
    const auto x = testsig::noise(3000, 9);
    for (const Case& c : cases) {
        ModulatedDelay d = makeDelay(c.baseDelay, c.range, c.feedback);
        d.lfo.increment = dsp::lfoIncrement(30.0f, d.lfoSampleRate);
        for (float s : x) {
            const float y = d.process(s);
            ASSERT_TRUE(std::isfinite(y)) << c.baseDelay << " " << c.range;
            ASSERT_GE(d.delaySamples, 0.0f);
            ASSERT_LE(d.delaySamples, d.maxDelaySamples());
            ASSERT_GE(d.readIndex, 0);
            ASSERT_LT(d.readIndex, d.capacity);
            ASSERT_LT(d.writeIndex, d.capacity);
        }
    }

    // No buffer before init: the input comes back halved.
    ModulatedDelay unset;
    unset.baseDelay = 10.0f;
    EXPECT_EQ(unset.process(1.0f), 0.5f);
    EXPECT_EQ(unset.tick(1.0f), 0.0f);
}

TEST(ModulatedDelay, NonFiniteInputPassesOnceAndFeedbackDecaysToZeros)
{
    ModulatedDelay d = makeDelay(50.0f, 0.3f, 0.9f);
    d.lfo.increment = dsp::lfoIncrement(2.0f, d.lfoSampleRate);
    auto x = testsig::noise(500, 11);
    x[100] = kNaN;
    x.resize(60000, 0.0f);
    const auto y = run(d, x);
    EXPECT_FALSE(std::isfinite(y[100]));
    EXPECT_TRUE(testsig::allFinite(y.data() + 101, static_cast<int>(y.size()) - 101));
    EXPECT_TRUE(testsig::noDenormals(y.data() + 101, static_cast<int>(y.size()) - 101));
    EXPECT_EQ(y.back(), 0.0f);
}

TEST(ModulatedDelay, ResetEmptiesTheLineAndRestartsTheLfo)
{
    ModulatedDelay d = makeDelay(20.0f, 0.5f, 0.7f);
    d.lfo.increment = dsp::lfoIncrement(3.0f, d.lfoSampleRate);
    run(d, testsig::noise(700, 4));
    d.reset();
    EXPECT_EQ(d.lfo.phase, 0.0f);
    const auto y = run(d, std::vector<float>(1000, 0.0f));
    EXPECT_TRUE(nonZero(y).empty());
    // Settings survive.
    EXPECT_EQ(d.feedback, 0.7f);
    EXPECT_EQ(d.baseDelay, 20.0f);
}

} // namespace
