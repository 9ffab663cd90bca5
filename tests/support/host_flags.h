// The floating-point flags a host may set around its process calls (denormals-are-zero,
// flush-to-zero, either alone or both), for a scope.
#pragma once

#include <xmmintrin.h>

namespace testsupport {

inline constexpr unsigned kDenormalsAreZero = 0x40u; // MXCSR.DAZ: denormal operands read as 0
inline constexpr unsigned kFlushToZero = 0x8000u;    // MXCSR.FTZ: denormal results become 0

class ScopedHostFlags
{
public:
    explicit ScopedHostFlags(unsigned flags) : saved(_mm_getcsr()) { _mm_setcsr(saved | flags); }
    ~ScopedHostFlags() { _mm_setcsr(saved); }
    ScopedHostFlags(const ScopedHostFlags&) = delete;
    ScopedHostFlags& operator=(const ScopedHostFlags&) = delete;

private:
    unsigned saved;
};

} // namespace testsupport
