// Builds the wavetables from a windowed ramp series: a saw minus itself shifted by
// half a period is a square, shifted by three quarters a 25 % pulse.
#include "synth/engine/wavetables.h"

#include "platform/math/fpmath.h"

#include <atomic>
#include <thread>
#include <vector>

namespace synth {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

void Fill(WavetableSet& set)
{
    std::vector<double> saw(kWavetableLength);
    std::vector<double> amplitude;
    for (int32_t t = 0; t < kWavetableCount; ++t) {
        const int32_t harmonics = WavetableSet::HarmonicLimit(t);
        // 0.5/j is the ramp's series; the raised-cosine weight falls from 1 at the
        // fundamental to 0.54 at the last harmonic to soften the Gibbs ripple.
        amplitude.assign(static_cast<size_t>(harmonics) + 1, 0.0);
        amplitude[1] = 0.5;
        for (int32_t j = 2; j <= harmonics; ++j)
            amplitude[static_cast<size_t>(j)] =
                0.5 / j * (0.54 + 0.46 * fpm::cos((j - 1) * kHalfPi / (harmonics - 1)));
        for (int32_t k = 0; k < kWavetableLength; ++k) {
            double sum = 0.0;
            for (int32_t j = 1; j <= harmonics; ++j)
                sum += amplitude[static_cast<size_t>(j)] *
                       fpm::sin(static_cast<double>(k * j * 2) * kPi / 4096.0);
            saw[static_cast<size_t>(k)] = sum;
        }
        for (int32_t k = 0; k < kWavetableLength; ++k) {
            const double s = saw[static_cast<size_t>(k)];
            set.squareTables[t][k] = (s - saw[static_cast<size_t>((k + 2048) & 4095)]) * 0.5;
            set.pulseTables[t][k] = (s - saw[static_cast<size_t>((k + 3072) & 4095)]) * 0.5;
        }
    }
}

// Zero-initialised static storage, filled exactly once; concurrent first callers wait
// until it is done. Not a function-local static with a guarded initialiser: in a DLL
// with the static mingw run-time, that guard takes a thread-local storage slot at every
// load of the DLL and never gives it back.
WavetableSet theSet;
enum FillState { kEmpty, kFilling, kFilled };
std::atomic<int> fillState{kEmpty};

} // namespace

const WavetableSet& WavetableSet::Build()
{
    if (fillState.load(std::memory_order_acquire) != kFilled) {
        int empty = kEmpty;
        if (fillState.compare_exchange_strong(empty, kFilling, std::memory_order_acquire)) {
            Fill(theSet);
            fillState.store(kFilled, std::memory_order_release);
        } else {
            while (fillState.load(std::memory_order_acquire) != kFilled)
                std::this_thread::yield();
        }
    }
    return theSet;
}

} // namespace synth
