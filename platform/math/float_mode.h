// The floating-point mode of the effects' audio road, set for each process call and
// the host's own mode put back after it.
#pragma once

#include <xmmintrin.h>

namespace fpm {

// While one lives: round to nearest, no exception traps and subnormal results flushed
// to zero, whatever mode the host's thread runs in. A recursion that decays toward
// silence would otherwise crawl through subnormal numbers, each operation on them many
// times dearer, for seconds of its tail; and a host that runs its thread in another
// rounding mode would change the samples. Only results in the subnormal range (below
// 1.2e-38) are touched: they become 0, so none can arise inside the effects. Subnormal
// operands (a host's input) are left as they are: reading them as zero (DAZ) would not
// be needed for that, and it slows some processors' conversions and stores of every
// sample.
class AudioFloatMode
{
public:
    AudioFloatMode() : hostMode(_mm_getcsr()), changed(((hostMode & ~kStatus) != kControl))
    {
        // The host's status flags stay as they are: a write that changes them costs
        // several times one that does not.
        if (changed)
            _mm_setcsr((hostMode & kStatus) | kControl);
    }
    ~AudioFloatMode()
    {
        if (changed)
            _mm_setcsr(hostMode);
    }
    AudioFloatMode(const AudioFloatMode&) = delete;
    AudioFloatMode& operator=(const AudioFloatMode&) = delete;

    // Every exception masked (0x1F80), round to nearest (0), flush to zero (0x8000); not
    // denormals-are-zero (0x0040).
    static constexpr unsigned kControl = 0x1F80u | 0x8000u;
    // The sticky exception flags, bits 0 to 5.
    static constexpr unsigned kStatus = 0x3Fu;

private:
    unsigned hostMode;
    bool changed;
};

} // namespace fpm
