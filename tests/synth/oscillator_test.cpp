// Oscillators: pitch measured from rendered audio, table choice against Nyquist,
// button gains, the shared noise generator and free-running phases.
#include "engine_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace synth;
using synthtest::EngineRig;

// Frequency from the rising zero crossings of a steady signal (linear interpolation
// between the samples around each crossing).
double MeasureHz(const std::vector<double>& x, double sampleRate, size_t skip)
{
    // The first and last crossing times bound the measured span, and the count of crossings gives
    // how many whole cycles fit between them.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = skip + 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0 && x[i] >= 0.0) {
            // Because x[i-1] < 0 <= x[i], the fraction lies in [0, 1). For example, -0.2 then 0.6
            // puts the crossing 0.25 of a sample past i - 1.
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // (crossings - 1) cycles took (last - first) samples. For example, 11 crossings spread over
    // 100 samples at 44100 Hz give 10 × 44100 / 100 = 4410 Hz. With fewer than two crossings the
    // result is 0.
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

// A plain voice: one button, filter wide open, full sustain, no drive colour.
std::unique_ptr<EngineRig> PlainRig(double rate = 44100.0)
{
    // Square 8' is switched off here, so each case can turn on just the one button it tests.
    auto rig = EngineRig::Make(rate);
    rig->Set(kParamSquare16 + 1, 0); // Square 8' off
    rig->Set(kParamFilterPoles, 0);
    rig->Set(kParamFilterKeyb, 0);
    rig->Set(kParamFilterFreq, 1.0);
    return rig;
}

TEST(Oscillators, SoundAtTheirFootageAndTuning)
{
    struct Case {
        const char* what;
        int32_t button;
        int32_t key;
        int32_t masterTune, intervalTune;
        double bend;
        int32_t bendChoice;
        double hz;
    };
    const double semitone = std::pow(2.0, 1.0 / 12.0);
    // One octave per footage step: 16' at A4 gives 220 Hz, 4' gives 880 Hz, and 2' on key 57 gives
    // two octaves up, also 880 Hz. 896 interval units are 7 semitones at 128 each. Bending key 57
    // up 12 semitones, or key 71 down 2, lands on 440 Hz.
    const Case cases[] = {
        {"square 8' at A4", kParamSquare16 + 1, 69, 0, 0, 0.0, 0, 440.0},
        {"square 16' an octave down", kParamSquare16, 69, 0, 0, 0.0, 0, 220.0},
        {"square 4'", kParamSquare16 + 2, 69, 0, 0, 0.0, 0, 880.0},
        {"square 2'", kParamSquare16 + 3, 57, 0, 0, 0.0, 0, 880.0},
        {"pulse 8'", kParamPulse16 + 1, 45, 0, 0, 0.0, 0, 110.0},
        {"pulse 2' high", kParamPulse16 + 3, 93, 0, 0, 0.0, 0, 7040.0},
        {"master tune +64 (half a semitone)", kParamSquare16 + 1, 69, 64, 0, 0.0, 0,
         440.0 * std::sqrt(semitone)},
        {"interval 8' a fifth up", kParamInterval16 + 1, 60, 0, 896, 0.0, 0, 261.626 * std::pow(semitone, 7)},
        {"interval 16' a fifth down", kParamInterval16, 72, 0, -896, 0.0, 0,
         261.626 * std::pow(semitone, -7)},
        {"bend up 12 semitones", kParamSquare16 + 1, 57, 0, 0, 1.0, 4, 440.0},
        {"bend down 2 semitones", kParamSquare16 + 1, 71, 0, 0, -1.0, 0, 440.0},
    };
    for (const Case& c : cases) {
        auto rig = PlainRig();
        rig->Set(c.button, 1);
        rig->Set(kParamMasterTune, c.masterTune);
        rig->Set(kParamIntervalTune, c.intervalTune);
        rig->Set(kParamBendRange, c.bendChoice);
        rig->pitchBend = c.bend;
        rig->NoteOn(0, c.key);
        // One second of audio. The first 2000 samples are skipped in the measure while the note
        // settles.
        std::vector<double> out(44100);
        rig->Render(out.data(), static_cast<int32_t>(out.size()));
        // Table entries are rounded to 0.001 Hz and stepped linearly: 0.05 % covers both.
        EXPECT_NEAR(MeasureHz(out, 44100.0, 2000) / c.hz, 1.0, 5e-4) << c.what;
    }
}

// The check runs over a wide range of rates and pitches, including pitches outside the usual key
// range. The increment must be the table entry one octave (1536 = 12 × 128) below the pitch. Each
// footage must use the table with the most harmonics that still stays under half the rate.
TEST(Oscillators, ChooseTheRichestTableBelowNyquist)
{
    for (double rate : {8000.0, 22050.0, 44100.0, 96000.0, 192000.0}) {
        VoiceContext context;
        context.increments.Rebuild(rate);
        Voice voice;
        voice.Connect(&context, nullptr, nullptr, nullptr);
        voice.SetSampleRate(rate);
        for (int32_t pitch = -3000; pitch <= 20000; pitch += 37) {
            voice.UpdatePitch(pitch);
            const int32_t index = pitch - 1536;
            ASSERT_EQ(voice.increment[0], static_cast<uint32_t>(context.increments.Lookup(index)));
            for (int32_t j = 0; j < kFootages; ++j) {
                const int32_t t = voice.octaveTable[0][j];
                ASSERT_GE(t, 0);
                ASSERT_LE(t, 10);
                // Table samples stepped per output sample; harmonic h of the table lies
                // at h * step / 4096 of the rate.
                const double step = std::ldexp(static_cast<double>(context.increments.Lookup(index)), j - 16);
                const double limit = WavetableSet::HarmonicLimit(t);
                // Every table below 10 must keep its highest harmonic under 2048, that is, under
                // half the rate.
                if (t < 10) {
                    ASSERT_LT(limit * step, 2048.0)
                        << "rate " << rate << " pitch " << pitch << " footage " << j;
                }
                // Every table above 0 must be one where twice its harmonic limit would reach half
                // the rate.
                if (t > 0) {
                    ASSERT_GE(2 * limit * step, 2048.0)
                        << "rate " << rate << " pitch " << pitch << " footage " << j;
                }
            }
        }
    }
}

// Whatever reaches the pitch sum (runaway modulation, NaN, settings beyond their
// ranges), the increments come from the ends of the table.
TEST(Oscillators, OutOfRangeValuesStayInsideTheTables)
{
    VoiceContext context;
    Voice voice;
    voice.Connect(&context, nullptr, nullptr, nullptr);
    voice.SetSampleRate(44100.0);
    // Settings far out of range clamp to their ends: master tune to 64, interval tune to -896 and
    // bend range to 256, while a NaN detune falls back to 0.
    voice.SetParameter(kParamMasterTune, 1e12);
    voice.SetParameter(kParamIntervalTune, -1e12);
    voice.SetParameter(kParamDetune, NAN);
    voice.SetParameter(kParamBendRange, 1e9);
    EXPECT_EQ(voice.masterTune, 64);
    EXPECT_EQ(voice.intervalTune, -896);
    EXPECT_EQ(voice.detune, 0);
    EXPECT_EQ(voice.bendRange, 256);
    const uint32_t lowest = static_cast<uint32_t>(context.increments.entries[0]);
    const uint32_t highest = static_cast<uint32_t>(context.increments.entries[kPitchMax]);
    struct Case {
        double fmAmount, fm, pitch;
        uint32_t increment;
    };
    // Huge modulation in either direction, huge or infinite pitches, and a NaN modulation value
    // all pick the first or the last entry. The NaN case picks the lowest entry even though the
    // pitch is 6000.
    const Case cases[] = {{1e300, 1.0, 0.0, highest}, {1e300, -1.0, 0.0, lowest},
                          {1.0, NAN, 6000.0, lowest}, {0.0, 0.0, 1e20, highest},
                          {0.0, 0.0, -1e20, lowest},  {0.0, 0.0, INFINITY, highest}};
    for (const Case& c : cases) {
        voice.SetParameter(kParamFmAmount, c.fmAmount);
        voice.fmMod = c.fm;
        voice.UpdatePitch(c.pitch);
        EXPECT_EQ(voice.increment[0], c.increment) << c.fmAmount << " " << c.fm << " " << c.pitch;
        // The table index must also stay at or below 10 in every case.
        for (int32_t j = 0; j < kFootages; ++j)
            EXPECT_LE(voice.octaveTable[0][j], 10);
    }
}

TEST(Oscillators, NewRateTakesEffectAtTheNextPitchUpdate)
{
    VoiceContext context;
    Voice voice;
    voice.Connect(&context, nullptr, nullptr, nullptr);
    voice.SetSampleRate(44100.0);
    voice.UpdatePitch(69 * 128);
    const uint32_t at44 = voice.increment[0];
    // Rebuilding the table is a separate step from the voice's own rate change. The increment
    // follows the new rate only when the pitch is updated.
    context.increments.Rebuild(48000.0);
    voice.SetSampleRate(48000.0);
    voice.UpdatePitch(69 * 128);
    EXPECT_EQ(voice.increment[0], static_cast<uint32_t>(context.increments.Lookup(69 * 128 - 1536)));
    // The same pitch at the higher rate steps proportionally less: 44100 / 48000 = 0.91875.
    EXPECT_NEAR(static_cast<double>(voice.increment[0]) / at44, 44100.0 / 48000.0, 1e-6);
}

// Gain law: every enabled button scales the whole sum by 0.92; a three-oscillator
// footage counts once and sums its three oscillators at 0.66 each.
TEST(Oscillators, ButtonsShareOneGain)
{
    VoiceContext context;
    // Each call builds a new voice on the shared context and renders 500 samples at middle C.
    auto render = [&](std::initializer_list<int32_t> buttons, int32_t detune) {
        Voice voice;
        voice.Connect(&context, nullptr, nullptr, nullptr);
        voice.SetSampleRate(44100.0);
        voice.SetParameter(kParamDetune, detune);
        for (int32_t b : buttons)
            voice.SetParameter(b, 1.0);
        voice.UpdatePitch(60 * 128);
        std::vector<double> x(500);
        voice.RenderOscillators(x.data(), 500);
        return x;
    };
    const auto silent = render({}, 0);
    const auto square = render({kParamSquare16 + 1}, 0);
    const auto pulse = render({kParamPulse16 + 1}, 0);
    const auto both = render({kParamSquare16 + 1, kParamPulse16 + 1}, 0);
    const auto multi = render({kParamSquare16 + 1, kParamMulti16 + 1}, 0);
    const auto all = render({kParamSquare16, kParamSquare16 + 1, kParamSquare16 + 2, kParamSquare16 + 3,
                             kParamMulti16, kParamMulti16 + 1, kParamMulti16 + 2, kParamMulti16 + 3},
                            0);
    const auto each = [&](int32_t button) { return render({button}, 0); };
    const auto s16 = each(kParamSquare16), s8 = each(kParamSquare16 + 1), s4 = each(kParamSquare16 + 2),
               s2 = each(kParamSquare16 + 3);
    for (size_t i = 0; i < 500; ++i) {
        EXPECT_EQ(silent[i], 0.0);
        EXPECT_NEAR(both[i], 0.92 * (square[i] + pulse[i]), 1e-12);
        // Square and multi on the same footage count as one button. Three equal oscillators at
        // 0.66 make 1.98 times the single square.
        EXPECT_NEAR(multi[i], 1.98 * square[i], 1e-12); // detune 0: three equal squares
        // Each single-button render carries one factor of 0.92, which is divided out here.
        const double sumOfSingles = (s16[i] + s8[i] + s4[i] + s2[i]) / 0.92;
        // Four footages, each counting once, give 0.92^4. Each footage also sums three oscillators
        // at 0.66, giving 1.98.
        EXPECT_NEAR(all[i], 0.92 * 0.92 * 0.92 * 0.92 * 1.98 * sumOfSingles, 1e-12);
    }
    // With detune the companions move apart from the main oscillator.
    const auto detuned = render({kParamSquare16 + 1, kParamMulti16 + 1}, 20);
    double difference = 0.0;
    for (size_t i = 0; i < 500; ++i)
        difference = std::max(difference, std::fabs(detuned[i] - multi[i]));
    EXPECT_GT(difference, 0.1);
}

// White noise: one 32-bit generator per instance, drawn by its voices in turn, and
// a cross-fade from the oscillators at the noise mix.
TEST(Oscillators, NoiseRunsThroughTheInstanceGenerator)
{
    // Voices a, b and a again each draw 100 samples from the context's generator. Together the 300
    // samples must form one unbroken sequence, with no voice restarting it.
    VoiceContext context;
    Voice a, b;
    for (Voice* v : {&a, &b}) {
        v->Connect(&context, nullptr, nullptr, nullptr);
        v->SetSampleRate(44100.0);
        v->SetParameter(kParamNoiseMix, 0.25);
        v->UpdatePitch(60 * 128);
    }
    std::vector<double> x(300);
    a.RenderOscillators(x.data(), 100);
    b.RenderOscillators(x.data() + 100, 100);
    a.RenderOscillators(x.data() + 200, 100);
    uint64_t seed = 1;
    for (size_t i = 0; i < x.size(); ++i) {
        // The seed is multiplied by 16807 and kept to 32 bits, then read as a signed value for the
        // sample. The expected sequence starts from a seed of 1.
        seed = (seed * 16807) & 0xffffffffu;
        const double v = static_cast<int32_t>(static_cast<uint32_t>(seed)) * 4.6566129e-10;
        // With no buttons on, each sample is the negated noise value scaled by the 0.25 mix.
        ASSERT_EQ(x[i], -v * 0.25) << i;
    }
    // Mixed with a square, the oscillators fade out as the noise fades in.
    Voice c;
    c.Connect(&context, nullptr, nullptr, nullptr);
    c.SetSampleRate(44100.0);
    c.SetParameter(kParamSquare16 + 1, 1);
    c.SetParameter(kParamNoiseMix, 1.0);
    c.UpdatePitch(60 * 128);
    // The sample uses the seed after the draw. At full mix the square drops out completely, but
    // its one-button gain of 0.92 still scales the noise.
    const int32_t before = context.noiseSeed;
    c.RenderOscillators(x.data(), 1);
    const double v = context.noiseSeed * 4.6566129e-10;
    EXPECT_NE(context.noiseSeed, before);
    EXPECT_NEAR(x[0], -0.92 * v, 1e-15);
}

TEST(Oscillators, RunFreelyWhileTheVoiceIsSilent)
{
    auto rig = PlainRig();
    rig->Set(kParamSquare16 + 1, 1);
    rig->Set(kParamMulti16 + 1, 1);
    rig->Set(kParamInterval16 + 1, 1);
    Voice& voice = rig->voices[0];
    rig->NoteOn(0, 60);
    std::vector<double> out(1000);
    rig->Render(out.data(), 44); // one tick sets the increments
    uint32_t expected[kAccumulators];
    for (int32_t k = 0; k < kAccumulators; ++k)
        expected[k] = (voice.phase[k] + 956u * voice.increment[k]) & kPhaseMask;
    rig->Set(kParamVolume, 0.0);
    // 956 more samples fill out the 1000. At zero volume every output sample is silent, yet each
    // accumulator must still reach the expected phase exactly.
    rig->Render(out.data(), 956); // rendered silent, phases still advance
    for (int32_t k = 0; k < kAccumulators; ++k)
        EXPECT_EQ(voice.phase[k], expected[k]) << k;
    for (size_t i = 0; i < 956; ++i)
        ASSERT_EQ(out[i], 0.0);
}

} // namespace
