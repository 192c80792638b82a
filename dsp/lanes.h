#pragma once

// Two doubles side by side in one SSE2 register, for running the two channels' identical recursions with
// one instruction per operation. Each lane operation is the IEEE operation of the scalar code, so the
// results are bit-identical to it.

#include <emmintrin.h>

#include <limits>

namespace kt514::lanes {

// Arithmetic and choices (`a < b ? x : y`) use the compilers' vector operators: the baseline build lowers a
// choice to and/andnot/or and the AVX build to one blend. Masks that are tested or combined with values bit by
// bit use SSE2 directly.
// (Not __m128d: that type may alias anything, which would keep the compiler from holding values in
// registers across stores.)
using Pair = double __attribute__((vector_size(16)));

inline Pair broadcast(double x) {
    return _mm_set1_pd(x);
}

// All bits set in the lanes where the comparison holds.
inline Pair less(Pair a, Pair b) {
    return _mm_cmplt_pd(a, b);
}
inline Pair lessOrEqual(Pair a, Pair b) {
    return _mm_cmple_pd(a, b);
}
inline Pair notEqual(Pair a, Pair b) {
    return _mm_cmpneq_pd(a, b);
}
inline Pair both(Pair a, Pair b) {
    return _mm_and_pd(a, b);
}

inline Pair magnitude(Pair x) {
    return _mm_andnot_pd(_mm_set1_pd(-0.0), x);
}

// flushSubnormal (dsp/primitives.h) per lane: zeros keep their sign. Subnormals are rare, so the common case only
// tests for them and leaves the value's own dependency chain untouched.
inline Pair flushSubnormal(Pair x) {
    const Pair tiny = less(magnitude(x), broadcast(2.2250738585072014e-308));
    if (__builtin_expect(_mm_movemask_pd(tiny) == 0, 1))
        return x;
    return _mm_andnot_pd(both(tiny, notEqual(x, Pair{})), x);
}

// Input samples as the chain hears them: NaN and infinities become 0, and finite samples beyond +-1e100 are
// clamped to it. That bound is far above any signal and far below where the chain's gains and squares could
// overflow, so no input can put a non-finite value into a recursive state.
inline Pair usableInput(Pair x) {
    constexpr double kLargestInput = 1e100;
    const Pair inRange = lessOrEqual(magnitude(x), broadcast(kLargestInput));
    if (__builtin_expect(_mm_movemask_pd(inRange) == 3, 1))
        return x;
    const Pair finite = lessOrEqual(magnitude(x), broadcast(1.7976931348623157e308));
    return _mm_and_pd(finite, _mm_min_pd(_mm_max_pd(x, broadcast(-kLargestInput)), broadcast(kLargestInput)));
}

// Both lanes bounded to the largest finite float, so that storing them as floats cannot overflow to
// infinity: the chain's gains can take a sample near the float limit beyond it, and the history of loud
// 64-bit blocks can carry far larger values into a 32-bit block. Values in the float range pass unchanged.
inline Pair withinFloatRange(Pair x) {
    constexpr double kLargestFloat = std::numeric_limits<float>::max();
    return _mm_min_pd(_mm_max_pd(x, broadcast(-kLargestFloat)), broadcast(kLargestFloat));
}

// std::max(a, b) per lane, NaN included: maxpd(b, a) is (b > a) ? b : a.
inline Pair maximum(Pair a, Pair b) {
    return _mm_max_pd(b, a);
}

} // namespace kt514::lanes
