#pragma once

// Two doubles side by side in one SSE2 register, for running the two channels' identical recursions with
// one instruction per operation. Each lane operation is the IEEE operation of the scalar code, so the
// results are bit-identical to it.

#include <immintrin.h>

#include <cstring>
#include <limits>
#include <type_traits>

// Each instruction set's runs include this in a file compiled with that set's flags: the inline namespace gives each
// build's copies their own names, so that the linker cannot give one build another's copy of a function.
#if defined(__AVX__)
#define KT514_LANES_BUILD avx
#else
#define KT514_LANES_BUILD baseline
#endif

namespace kt514::lanes {
inline namespace KT514_LANES_BUILD {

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

// flushSubnormal for recursions whose values are never negative (envelopes of magnitudes): their common case needs
// no magnitude, one vector operation less. A negative value only takes the full test.
inline Pair flushSubnormalOfNonNegative(Pair x) {
    if (__builtin_expect(_mm_movemask_pd(less(x, broadcast(2.2250738585072014e-308))) == 0, 1))
        return x;
    return flushSubnormal(x);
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
// usableInput for samples that were floats: no float lies beyond the bound, so only NaN and infinities change.
inline Pair finiteOrZero(Pair x) {
    return _mm_and_pd(lessOrEqual(magnitude(x), broadcast(1.7976931348623157e308)), x);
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

// minpd and maxpd(b, a) per element of a block, as above: (a < b) ? a : b and (b > a) ? b : a, NaN included.
template <typename Block> [[gnu::always_inline]] inline Block minimum(Block a, Block b) {
    return a < b ? a : b;
}
template <typename Block> [[gnu::always_inline]] inline Block maximum(Block a, Block b) {
    return b > a ? b : a;
}

// Blocks of frames: of a channel pair, frame k's channels in elements 2k and 2k + 1, or of one channel, frame k in
// element k. The steps of the chain that do not feed back on themselves run on blocks, one instruction per operation
// for the whole block: a Pair in the baseline build, a Two in the AVX build. Every element
// is computed by the IEEE operation of the scalar code, so the bits are the same.
using Two = double __attribute__((vector_size(32)));
using TwoMask = long long __attribute__((vector_size(32)));

template <typename Block> constexpr int kPairsIn = sizeof(Block) / sizeof(Pair);

// N samples of one channel side by side, as the host's buffers hold them, as doubles.
template <int N> struct Samples;
template <> struct Samples<2> { using type = double __attribute__((vector_size(16))); };
template <> struct Samples<4> { using type = double __attribute__((vector_size(32))); };

// N samples of one channel from the host's buffer, as doubles. Floats are widened by one conversion from registers:
// GCC 12 builds __builtin_convertvector of four floats from two halves that go through the stack.
template <int N> [[gnu::always_inline]] inline typename Samples<N>::type asDoubles(const double* samples) {
    typename Samples<N>::type d;
    std::memcpy(&d, samples, sizeof d);
    return d;
}
template <int N> typename Samples<N>::type asDoubles(const float* samples);
template <> [[gnu::always_inline]] inline Samples<2>::type asDoubles<2>(const float* samples) {
    return reinterpret_cast<Samples<2>::type>(
        _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples)))));
}
template <> [[gnu::target("avx")]] inline Samples<4>::type asDoubles<4>(const float* samples) {
    return reinterpret_cast<Samples<4>::type>(_mm256_cvtps_pd(_mm_loadu_ps(samples)));
}

// The floats of two and of four frames.
using FourFloats = float __attribute__((vector_size(16)));

// One channel's consecutive frames as floats, each element rounded as it would be on its own; a pair gives two.
inline FourFloats asFloats(Pair x) {
    return reinterpret_cast<FourFloats>(_mm_cvtpd_ps(x));
}

// The pair in every frame of a block.
template <typename Block> [[gnu::always_inline]] inline Block spread(Pair p) {
    if constexpr (kPairsIn<Block> == 1)
        return p;
    else
        return __builtin_shufflevector(p, p, 0, 1, 0, 1);
}
template <typename Block> [[gnu::always_inline]] inline Block spread(double x) {
    return spread<Block>(broadcast(x));
}

// The frame's channels swapped: adding it to the pair gives the channels' sum in both lanes.
[[gnu::always_inline]] inline Pair channelsSwapped(Pair p) {
    return __builtin_shufflevector(p, p, 1, 0);
}

// The pair versions above, for two frames. The subnormal flush has no branch: over two frames, testing costs as much
// as flushing.
[[gnu::always_inline]] inline Two magnitude(Two x) {
    return reinterpret_cast<Two>(reinterpret_cast<TwoMask>(x) & 0x7fffffffffffffffll);
}
[[gnu::always_inline]] inline Two flushSubnormal(Two x) {
    const Two m = magnitude(x);
    return ((m < 2.2250738585072014e-308) & (m != 0.0)) ? Two{} : x;
}
[[gnu::always_inline]] inline Two usableInput(Two x) {
    constexpr double kLargestInput = 1e100;
    const Two clamped = minimum(maximum(x, spread<Two>(-kLargestInput)), spread<Two>(kLargestInput));
    return magnitude(x) <= 1.7976931348623157e308 ? clamped : Two{};
}
[[gnu::always_inline]] inline Two finiteOrZero(Two x) {
    return magnitude(x) <= 1.7976931348623157e308 ? x : Two{};
}
[[gnu::always_inline]] inline Two withinFloatRange(Two x) {
    constexpr double kLargestFloat = std::numeric_limits<float>::max();
    return minimum(maximum(x, spread<Two>(-kLargestFloat)), spread<Two>(kLargestFloat));
}

// Two mono recursions side by side, so that one instruction advances both: where a pair's second lane only repeats
// its first, the two pairs' first lanes in one pair. `join` puts two pairs side by side; `first` and `second` give
// each back with its value in both lanes.
struct FirstLanesInPair {
    using Lanes = Pair;
    [[gnu::always_inline]] static Pair join(Pair first, Pair second) { return Pair{first[0], second[0]}; }
    [[gnu::always_inline]] static Pair first(Pair both) { return broadcast(both[0]); }
    [[gnu::always_inline]] static Pair second(Pair both) { return broadcast(both[1]); }
};

// flushSubnormal for a pair in a recursion: its common case only tests already.
inline Pair flushSubnormalInRecursion(Pair x) {
    return flushSubnormal(x);
}

// asFloats for four frames of one channel, in AVX code.
[[gnu::target("avx")]] inline FourFloats asFloats(Two x) {
    return reinterpret_cast<FourFloats>(_mm256_cvtpd_ps(reinterpret_cast<__m256d>(x)));
}

// The chain's subnormal flushes, done in software or left to the CPU. Where the CPU flushes every result that would be
// subnormal to zero itself (flush-to-zero with the underflow exception masked, as audio hosts run), no value that the
// chain computes is subnormal, every flush of one is an identity, and leaving them out gives the same bits.
template <bool ByTheCpu> struct Flushes {
    static constexpr bool kByTheCpu = ByTheCpu;
    template <typename L> [[gnu::always_inline]] static L subnormal(L x) {
        if constexpr (ByTheCpu)
            return x;
        else
            return flushSubnormal(x);
    }
    template <typename L> [[gnu::always_inline]] static L inRecursion(L x) {
        if constexpr (ByTheCpu)
            return x;
        else
            return flushSubnormalInRecursion(x);
    }
    template <typename L> [[gnu::always_inline]] static L ofNonNegative(L x) {
        if constexpr (ByTheCpu)
            return x;
        else
            return flushSubnormalOfNonNegative(x);
    }
};

} // namespace KT514_LANES_BUILD
} // namespace kt514::lanes
