// Runs every shared effect block through fixed set-ups (frequency sweeps past Nyquist,
// moving thresholds, two limiter rates, a moving crossover) and writes the samples as raw
// bytes. The Linux and Windows builds must write identical files.
#include "effects/dsp/biquad.h"
#include "effects/dsp/crossover.h"
#include "effects/dsp/crossover_lanes.h"
#include "effects/dsp/dynamics.h"
#include "effects/dsp/eq_bands.h"
#include "effects/dsp/feedback_delay_line.h"
#include "effects/dsp/lfo.h"
#include "effects/dsp/limiter.h"
#include "effects/dsp/modulated_delay.h"
#include "effects/dsp/tempo_sync.h"
#include "render_dump.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace dsp;

// Every setup renders this many frames per channel, so each dump holds 2 * 8192 floats with L and
// R interleaved, and ramp() divides by 8191 so the first and last frames land exactly on 0 and 1.
constexpr int kFrames = 8192;

// Input built from exact arithmetic only (no library maths), so both builds feed the
// blocks the same bits: noise under a triangular level swing from silence to +6 dB.
struct Input {
    std::vector<float> left, right;
    Input() : left(kFrames), right(kFrames)
    {
        // The xorshift state must start nonzero because a zero state stays zero forever; the fixed
        // seed makes each build produce the same sequence.
        uint32_t s = 12345;
        for (int n = 0; n < kFrames; ++n) {
            // These three shift-xor steps advance the 32-bit state, and unsigned wrap-around
            // behaves the same on every platform.
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            // Dividing by the uint32 maximum maps s onto [0, 1], and the double-precision scale
            // and shift map that onto [-1, 1] before one rounding to float.
            const float u = static_cast<float>(s / 4294967295.0 * 2.0 - 1.0);
            const int phase = n % 2048;
            // Phase cycles every 2048 frames, and the swing rises and falls on a triangle: phase 0
            // gives 0 (silence), phase 512 gives 1.0, phase 1024 gives 2.0 (about +6 dB), and
            // phase 1536 gives 1.0 again. Dividing by a power of two is exact.
            const float swing = static_cast<float>(phase < 1024 ? phase : 2048 - phase) / 512.0f;
            left[n] = u * swing;
            // The right channel is an inverted, scaled copy of the same noise plus a small offset
            // that tracks the swing, so the two channels are related but never equal.
            right[n] = -0.6f * u * swing + 0.001f * swing;
        }
    }
};

// 0 at the first frame to 1 at the last.
float ramp(int n)
{
    // For example, n = 0 gives 0, n = 8191 gives exactly 1, and n = 4095 gives about 0.49994.
    return static_cast<float>(n) / static_cast<float>(kFrames - 1);
}

struct Setup {
    std::string name;
    // render() calls this once per frame with n counting up from 0; it reads the input frame from
    // L and R and overwrites both with the output.
    std::function<void(int n, float& L, float& R)> frame;
};

// Blocks are held through shared_ptr because std::function needs a copyable callable; every copy
// of a Setup therefore steps the same block state.
template <typename Block> std::shared_ptr<Block> make()
{
    return std::make_shared<Block>();
}

std::vector<Setup> setups()
{
    std::vector<Setup> s;
    s.push_back({"high-pass and low-pass sweep past Nyquist",
                 [hp = make<BiquadHighPass>(), lp = make<BiquadLowPass>()](int n, float& L, float& R) {
                     // The argument to frequencyTerm runs from 0.0005 on the first frame to 1.3005
                     // on the last. The low-pass takes the reciprocal of the high-pass term as its
                     // c, while its damping falls from 1.2 to 0.2.
                     const float K = frequencyTerm(0.0005f + 1.3f * ramp(n));
                     hp->c = K;
                     hp->damping = 0.3f;
                     lp->c = 1.0f / K;
                     lp->damping = 1.2f - ramp(n);
                     L = hp->process(L);
                     R = lp->process(R);
                 }});
    // The sections and the lanes built from their addresses share one heap object, so the pointers
    // passed to from() stay valid as long as the lambda holds st.
    struct Lanes {
        BiquadHighPass hp1, hp2;
        BiquadLowPass lp1, lp2;
        BiquadLanes lanes;
    };
    s.push_back({"four sections in lanes, stepped and ahead in turn",
                 [st = make<Lanes>()](int n, float& L, float& R) {
                     if (n == 0) {
                         st->hp1.c = frequencyTerm(0.001f);
                         st->hp2.c = frequencyTerm(0.3f);
                         st->lp1.c = 1.0f / frequencyTerm(0.9f);
                         st->lp2.c = 1.0f / frequencyTerm(0.02f);
                         st->lp2.damping = 0.2f;
                         // Each section takes one step of silence before from() reads it, so the
                         // lanes start from state that process() has already touched.
                         st->hp1.process(0.0f);
                         st->hp2.process(0.0f);
                         st->lp1.process(0.0f);
                         st->lp2.process(0.0f);
                         st->lanes = BiquadLanes::from({&st->hp1, &st->lp1, &st->hp2, &st->lp2});
                     }
                     // _mm_store_ps requires a 16-byte aligned destination.
                     alignas(16) float y[4];
                     const __m128 x = _mm_setr_ps(L, R, 0.5f * L, -R);
                     // In each 512-frame period, the first 256 frames use step() and the rest use
                     // stepAhead(). From n = 512 onward, finishAhead() closes the previous ahead
                     // run before the next step(). At n = 0 nothing has run ahead yet, so the call
                     // is skipped.
                     if (n % 512 < 256) {
                         if (n % 512 == 0 && n > 0)
                             st->lanes.finishAhead();
                         _mm_store_ps(y, st->lanes.step(x));
                     } else {
                         // missed is zeroed on every frame, and nothing reads it after the call.
                         __m128 missed = _mm_setzero_ps();
                         _mm_store_ps(y, st->lanes.stepAhead(x, missed));
                     }
                     // Lanes 0 and 2 (fed L and 0.5L) sum into the left output, and lanes 1 and 3
                     // (fed R and -R) sum into the right.
                     L = y[0] + y[2];
                     R = y[1] + y[3];
                 }});
    s.push_back({"band split and notch sweep",
                 [a = make<BandSplit>(), b = make<BandSplit>()](int n, float& L, float& R) {
                     // The term falls from frequencyTerm(0.9) to frequencyTerm(0.02). Only a has
                     // its damping set; b keeps the default the notch path uses.
                     const float K = frequencyTerm(0.9f - 0.88f * ramp(n));
                     a->damping = 0.7f;
                     L = a->process(L, K);
                     R = b->processNotch(R, K);
                 }});
    s.push_back({"low corners across the double-precision threshold",
                 [hp = make<BiquadHighPass>(), lp = make<BiquadLowPass>(),
                  bell = make<PeakingBand>()](int n, float& L, float& R) {
                     // f runs from 2e-5 to 4.2e-4. The bell receives four times f, from 8e-5 to
                     // 1.68e-3.
                     const float f = 2e-5f + 4e-4f * ramp(n);
                     const float K = frequencyTerm(f);
                     hp->c = K;
                     hp->damping = 0.1f;
                     lp->c = 1.0f / K;
                     L = lp->process(hp->process(L));
                     R = bell->process(R, 4.0f * f, 1.0f, 1.0f);
                 }});
    s.push_back({"bells", [l = make<PeakingBand>(), r = make<PeakingBand>()](int n, float& L, float& R) {
                     // The second and third arguments cross-fade, one rising with ramp() while the
                     // other falls, and the right channel takes the opposite pairing at a fixed
                     // first argument.
                     L = l->process(L, 0.01f + 0.9f * ramp(n), ramp(n), 1.0f - ramp(n));
                     R = r->process(R, 0.3f, 1.0f - ramp(n), ramp(n));
                 }});
    s.push_back({"shelves", [l = make<LowShelf>(), h = make<HighShelf>()](int n, float& L, float& R) {
                     L = l->process(L, 0.002f + 0.1f * ramp(n), ramp(n), 1.0f - ramp(n));
                     R = h->process(R, 0.9f - 0.5f * ramp(n), 1.0f - ramp(n), ramp(n));
                 }});
    s.push_back({"gate", [g = make<GateEnvelope>()](int n, float& L, float& R) {
                     // The attack argument grows from 0.1 to 20.1 across the run while hold and
                     // release stay fixed.
                     g->attack = timeCoefficient(0.1f + 20.0f * ramp(n), 44100.0f);
                     g->holdSamples = holdLength(3.3f, 44100.0f);
                     g->release = timeCoefficient(50.0f, 44100.0f);
                     // The magnitude comes from a comparison instead of a library call, keeping
                     // the same exact-arithmetic rule as Input.
                     const float level = L > -L ? L : -L;
                     // The threshold argument climbs from -30 to -5 in dB before conversion, so
                     // the gate opens on ever fewer of the noise peaks.
                     g->process(L, R, dbToLinear(-30.0f + 25.0f * ramp(n)), 0.05f, level);
                 }});
    s.push_back({"compressor", [c = make<CompressorGain>()](int n, float& L, float& R) {
                     c->attack = timeCoefficient(2.0f, 96000.0f);
                     c->release = timeCoefficient(80.0f, 96000.0f);
                     const float level = (L > -L ? L : -L) + (R > -R ? R : -R);
                     // The third argument falls from 0 to -35 and the fourth from 1 to 0.1. The
                     // returned gain is folded into R at 1e-3 so its bits reach the dump.
                     const float gain = c->process(L, R, -35.0f * ramp(n), 1.0f - 0.9f * ramp(n), level);
                     R = R + gain * 1e-3f;
                 }});
    // Each rate gets its own limiter, configured once. The lambda captures the pointer and the
    // rate by value, so the two entries never share state.
    for (float rate : {44100.0f, 96000.0f}) {
        auto limiter = make<LookaheadLimiter>();
        limiter->setSampleRate(rate);
        s.push_back({"limiter at " + std::to_string(static_cast<int>(rate)),
                     [limiter, rate](int n, float& L, float& R) {
                         limiter->release = limiterCoefficient(50.0f + 950.0f * ramp(n), rate);
                         const float gain =
                             limiter->process(L, R, 0.1f + 0.8f * ramp(n), 0.5f, n % 3000 > 2500);
                         L = L + gain * 1e-3f;
                     }});
    }
    s.push_back({"crossover", [x = make<ThreeBandCrossover>()](int n, float& L, float& R) {
                     // The first argument falls from 0.5 to 0.05 while the second rises from 0.01
                     // to 0.61. The two cross near ramp 0.467, around frame 3822, so the pair
                     // passes through equal and swapped order.
                     x->setFrequencies(0.5f - 0.45f * ramp(n), 0.01f + 0.6f * ramp(n));
                     CrossoverBands b;
                     b.lowL = L;
                     b.lowR = R;
                     x->process(b);
                     // Distinct weights per band let any mix-up between bands show in the dump.
                     L = b.lowL + 2.0f * b.midL + 0.5f * b.highL;
                     R = 0.25f * b.lowR + b.midR + 3.0f * b.highR;
                 }});
    // The crossover in lanes runs whole chunks, so it hears each chunk once the chunk's
    // last frame has come in and gives its bands one chunk later.
    struct InLanes {
        ThreeBandCrossover crossover;
        // left and right collect the current chunk's input frames. bands holds the previous
        // chunk's interleaved output, 2 * kChunk floats.
        std::vector<float> left, right, bands;
    };
    s.push_back(
        {"crossover in lanes, a chunk late", [st = make<InLanes>()](int n, float& L, float& R) {
             constexpr int kChunk = CrossoverLanes::kMaxFrames, h = CrossoverLanes::kHistory;
             st->left.push_back(L);
             st->right.push_back(R);
             // at is the position within the chunk. Each frame outputs the previous chunk's result
             // at the same position, and outputs silence throughout the first chunk while bands is
             // still empty.
             const int at = n % kChunk;
             L = st->bands.empty() ? 0.0f : st->bands[static_cast<std::size_t>(2 * at)];
             R = st->bands.empty() ? 0.0f : st->bands[static_cast<std::size_t>(2 * at + 1)];
             // Only a chunk's last frame does the work, when left and right hold exactly kChunk
             // frames.
             if (at != kChunk - 1)
                 return;
             // A new pair every eight chunks: the first chunk after a move steps frame by frame.
             const float step = static_cast<float>(n / (8 * kChunk));
             st->crossover.setFrequencies(0.3f - 0.05f * step, 0.02f + 0.002f * step);
             // Each of the three buffers reserves h history slots ahead of the kChunk frames, and
             // x points just past the history.
             alignas(16) __m128 store[3][h + kChunk];
             __m128* const x = store[0] + h;
             for (int k = 0; k < kChunk; k += 2)
                 framePairs(_mm_setr_ps(st->left[k], st->right[k], st->left[k + 1], st->right[k + 1]), x + k);
             st->bands.assign(2 * kChunk, 0.0f);
             // When runsInLanes() refuses, the loop below falls back to per-frame process() on the
             // same crossover.
             const bool inLanes = st->crossover.runsInLanes(kChunk);
             if (inLanes) {
                 CrossoverLanes lanes = CrossoverLanes::from(st->crossover);
                 lanes.runChunk(kChunk, x, store[1] + h, store[2] + h);
                 // storeTo() writes the lane state back so the next chunk or a per-frame fallback
                 // continues from it.
                 lanes.storeTo(st->crossover);
                 st->crossover.countLaneFrames(kChunk);
             }
             for (int k = 0; k < kChunk; ++k) {
                 alignas(16) float hi[4], lo[4];
                 if (inLanes) {
                     _mm_store_ps(hi, store[1][h + k]);
                     _mm_store_ps(lo, store[2][h + k]);
                 } else {
                     CrossoverBands b;
                     b.lowL = st->left[k];
                     b.lowR = st->right[k];
                     st->crossover.process(b);
                     // The fallback fills hi and lo in the lane path's layout: lanes 0 and 1 carry
                     // high L/R in hi and mid L/R in lo, and lanes 2 and 3 carry low L/R in hi
                     // with zeros in lo.
                     hi[0] = b.highL, hi[1] = b.highR, lo[0] = b.midL, lo[1] = b.midR;
                     hi[2] = b.lowL, hi[3] = b.lowR, lo[2] = lo[3] = 0.0f;
                 }
                 // Low is hi[2] + lo[2] and mid is lo[0], giving the same weights as the per-frame
                 // crossover setup: L = low + 2 mid + 0.5 high, R = 0.25 low + mid + 3 high.
                 st->bands[static_cast<std::size_t>(2 * k)] = (hi[2] + lo[2]) + 2.0f * lo[0] + 0.5f * hi[0];
                 st->bands[static_cast<std::size_t>(2 * k + 1)] =
                     0.25f * (hi[3] + lo[3]) + lo[1] + 3.0f * hi[1];
             }
             // Clearing both vectors makes the next chunk's indices start at 0 again.
             st->left.clear();
             st->right.clear();
         }});
    s.push_back({"lfo shapes at synced and free rates", [lfo = make<Lfo>()](int n, float& L, float& R) {
                     // Tempo rises from 90 to 150, and the denominator is 4 in the first half and
                     // 8 in the second.
                     const TempoInfo t{90.0f + 60.0f * ramp(n), n < kFrames / 2 ? 4 : 8};
                     // Sync is on for the first 1024 of every 2048 frames.
                     const float rate = syncedLfoRate<kAutoFilterRate>(ramp(n), n % 2048 < 1024, t);
                     lfo->increment = lfoIncrement(rate * 40.0f, 44100.0f);
                     // The shape moves to the next of six every 512 frames and wraps every 3072.
                     // Bipolar toggles every 512 frames.
                     lfo->shape = static_cast<LfoShape>((n / 512) % 6);
                     lfo->bipolar = n % 1024 < 512;
                     lfo->min = -0.3f;
                     lfo->max = 0.8f;
                     const float m = lfo->next();
                     L = L * m;
                     R = R + 0.1f * m;
                 }});
    s.push_back({"modulated delays",
                 [l = make<ModulatedDelay>(), r = make<ModulatedDelay>()](int n, float& L, float& R) {
                     if (n == 0) {
                         // init() runs once, on the first frame, and each side gets its own rate
                         // and second argument.
                         l->init(44100.0f, 10.0f);
                         r->init(48000.0f, 50.0f);
                     }
                     const float rate = syncedLfoRate<kFlangerRate>(ramp(n), false, TempoInfo{});
                     l->lfo.increment = lfoIncrement(rate * 0.707f, l->lfoSampleRate);
                     r->lfo.increment = lfoIncrement(rate, r->lfoSampleRate);
                     // Milliseconds times 0.001 times the sample rate gives samples. The left
                     // delay grows from 0.1 to 10 ms, which is 441 samples at 44100.
                     l->baseDelay = (0.1f + 9.9f * ramp(n)) * 0.001f * l->sampleRate;
                     r->baseDelay = 25.0f * 0.001f * r->sampleRate;
                     // Range falls from 1 to 0 on both sides. Only the left delay's feedback is
                     // set, rising from 0 to 0.99.
                     l->range = r->range = 1.0f - ramp(n);
                     l->feedback = 0.99f * ramp(n);
                     L = l->process(L);
                     R = r->process(R);
                 }});
    s.push_back({"feedback delay lines at synced lengths",
                 [l = make<FeedbackDelayLine>(), r = make<FeedbackDelayLine>()](int n, float& L, float& R) {
                     if (n == 0) {
                         l->init(44100.0f, 100.0f);
                         r->init(96000.0f, 100.0f);
                     }
                     // Tempo climbs from 2400 to 4400.
                     const TempoInfo t{2400.0f + 2000.0f * ramp(n), 4};
                     l->setLengthMs(syncedDelayTime(ramp(n), true, t));
                     // The right value starts at 0.01 and rises by 0.001 every 1000 frames.
                     r->setLengthMs(syncedDelayTime(0.01f + 0.001f * static_cast<float>(n / 1000), false, t));
                     l->feedback = 0.9f;
                     r->feedback = 0.5f;
                     L = l->process(L);
                     R = r->process(R);
                 }});
    return s;
}

std::vector<float> render(const Setup& setup)
{
    // The static Input is built on the first call, and every setup after that reads the same
    // samples.
    static const Input input;
    std::vector<float> out;
    // The reserve matches the 2 * kFrames floats pushed below, so the vector never reallocates.
    out.reserve(kFrames * 2);
    for (int n = 0; n < kFrames; ++n) {
        float L = input.left[n], R = input.right[n];
        setup.frame(n, L, R);
        out.push_back(L);
        out.push_back(R);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<testsupport::DumpCase> cases;
    for (const Setup& setup : setups())
        cases.push_back({setup.name, [setup] { return testsupport::asBytes(render(setup)); }});
    return testsupport::renderDumpMain(argc, argv, cases);
}
