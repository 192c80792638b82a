#include "dsp/portable_math.h"

#include <cstdint>
#include <cstring>
#include <limits>

// Values are carried as unevaluated sums hi + lo of two doubles where one double would lose the last bits
// (Dekker's exact sum and product, without fused multiply-add), and each result is rounded once at the end.
// The polynomials are Taylor series cut where the next term is below 2^-60 of the result.

namespace kt514::portable {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ln 2 split so that k * kLn2High is exact for |k| < 2^21.
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.9082149292705877e-10;
constexpr double kInverseLn2 = 1.4426950408889634;
// pi/2 in three parts, the first two exact when multiplied by |k| < 2^20.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.0222662487959506e-21;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kQuarterTurnsLimit = 1048576.0; // 2^20
// 1 / ln 10 to twice double precision.
constexpr double kInverseLn10High = 0.4342944819032518;
constexpr double kInverseLn10Low = 1.098319650216765e-17;

struct Double2 {
    double hi;
    double lo;
};

// a + b exactly, for |a| >= |b| or a = 0.
Double2 quickTwoSum(double a, double b) noexcept {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a + b exactly.
Double2 twoSum(double a, double b) noexcept {
    const double s = a + b;
    const double bPart = s - a;
    return {s, (a - (s - bPart)) + (b - bPart)};
}

// a split into two halves of 26 bits each (Veltkamp); |a| < 2^995.
Double2 split(double a) noexcept {
    const double c = 134217729.0 * a; // 2^27 + 1
    const double high = c - (c - a);
    return {high, a - high};
}

// a * b exactly (Dekker).
Double2 twoProduct(double a, double b) noexcept {
    const double p = a * b;
    const Double2 x = split(a);
    const Double2 y = split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

Double2 add(Double2 a, Double2 b) noexcept {
    const Double2 s = twoSum(a.hi, b.hi);
    return quickTwoSum(s.hi, s.lo + (a.lo + b.lo));
}

Double2 multiply(Double2 a, double b) noexcept {
    const Double2 p = twoProduct(a.hi, b);
    return quickTwoSum(p.hi, p.lo + a.lo * b);
}

Double2 multiply(Double2 a, Double2 b) noexcept {
    const Double2 p = twoProduct(a.hi, b.hi);
    return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// The nearest integer, halves away from zero; |x| < 2^31.
int roundToInt(double x) noexcept {
    return static_cast<int>(x < 0.0 ? x - 0.5 : x + 0.5);
}

// 2^k for -1022 <= k <= 1023.
double powerOfTwo(int k) noexcept {
    const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// m * 2^k for m near 1, rounded once: a result below the normal range is formed by one multiplication of an
// exact normal number.
double scale(double m, int k) noexcept {
    if (k > 1000)
        return m * powerOfTwo(k - 1000) * powerOfTwo(1000);
    if (k < -1000)
        return m * powerOfTwo(k + 1000) * powerOfTwo(-1000);
    return m * powerOfTwo(k);
}

// e^(x.hi + x.lo) = 2^k e^r with r = x - k ln 2, |r| <= ln 2 / 2.
double expOf(Double2 x) noexcept {
    if (!(x.hi <= 710.0))
        return x.hi > 0.0 ? kInfinity : kNaN;
    if (x.hi < -746.0)
        return 0.0;
    const int k = roundToInt(x.hi * kInverseLn2);
    const double kd = k;
    const Double2 kLow = twoProduct(kd, kLn2Low);
    const Double2 s = twoSum(x.hi - kd * kLn2High, -kLow.hi); // the first difference is exact
    const Double2 r = quickTwoSum(s.hi, (s.lo - kLow.lo) + x.lo);
    // e^r - 1 - r, from r^2 / 2! to r^15 / 15!.
    const double h = r.hi;
    const double series =
        h * h *
        (1.0 / 2 +
         h * (1.0 / 6 +
              h * (1.0 / 24 +
                   h * (1.0 / 120 +
                        h * (1.0 / 720 + h * (1.0 / 5040 +
                                              h * (1.0 / 40320 +
                                                   h * (1.0 / 362880 +
                                                        h * (1.0 / 3628800 +
                                                             h * (1.0 / 39916800 +
                                                                  h * (1.0 / 479001600 +
                                                                       h * (1.0 / 6227020800 +
                                                                            h * (1.0 / 87178291200 +
                                                                                 h * (1.0 / 1307674368000))))))))))))));
    // e^(h + l) = e^h (1 + l) to well below an ulp, as |l| < 2^-54.
    const Double2 one = quickTwoSum(1.0, h);
    const double rest = (r.lo + r.lo * h) + series;
    return scale(one.hi + (one.lo + rest), k);
}

// ln x to twice double precision for a positive finite x: x = 2^e m with m in [sqrt(1/2), sqrt(2)),
// ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| < 0.1716.
Double2 logOf(double x) noexcept {
    std::uint64_t bits;
    int exponentOffset = 0;
    if (x < 2.2250738585072014e-308) { // subnormal: make it normal first
        x *= 18014398509481984.0;      // 2^54
        exponentOffset = -54;
    }
    std::memcpy(&bits, &x, sizeof bits);
    int e = static_cast<int>(bits >> 52) - 1023 + exponentOffset;
    bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    double m;
    std::memcpy(&m, &bits, sizeof m);
    if (m > 1.4142135623730951) {
        m *= 0.5;
        ++e;
    }
    const double f = m - 1.0; // exact
    const Double2 u = twoSum(m, 1.0);
    const double sHigh = f / u.hi;
    const Double2 p = twoProduct(sHigh, u.hi);
    const double sLow = (((f - p.hi) - p.lo) - sHigh * u.lo) / u.hi;
    // 2 atanh s - 2 s, from 2 s^3 / 3 to 2 s^25 / 25.
    const double z = sHigh * sHigh;
    const double series =
        sHigh * z *
        (2.0 / 3 +
         z * (2.0 / 5 +
              z * (2.0 / 7 +
                   z * (2.0 / 9 +
                        z * (2.0 / 11 +
                             z * (2.0 / 13 +
                                  z * (2.0 / 15 +
                                       z * (2.0 / 17 +
                                            z * (2.0 / 19 + z * (2.0 / 21 + z * (2.0 / 23 + z * (2.0 / 25))))))))))));
    const Double2 lnM = quickTwoSum(2.0 * sHigh, 2.0 * sLow + series);
    const double ed = e;
    const Double2 eLn2 = quickTwoSum(ed * kLn2High, 0.0); // exact
    return add(add(eLn2, twoProduct(ed, kLn2Low)), lnM);
}

// x - k pi/2 to twice double precision, with k the nearest whole number of quarter turns; |x| < 2^20.
Double2 reduce(double x, int& k) noexcept {
    k = roundToInt(x * kTwoOverPi);
    const double kd = k;
    const Double2 s = twoSum(x - kd * kHalfPi1, -(kd * kHalfPi2)); // both products and the first difference exact
    return quickTwoSum(s.hi, s.lo - kd * kHalfPi3);
}

// sin r for |r| <= pi/4 (and a little beyond).
double sinOf(Double2 r) noexcept {
    const double h = r.hi;
    const double z = h * h;
    // sin h - h, from -h^3 / 3! to h^19 / 19!.
    const double series =
        h * z *
        (-1.0 / 6 +
         z * (1.0 / 120 +
              z * (-1.0 / 5040 +
                   z * (1.0 / 362880 + z * (-1.0 / 39916800 +
                                            z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000 +
                                                                         z * (1.0 / 355687428096000 +
                                                                              z * (-1.0 / 121645100408832000)))))))));
    // sin(h + l) = sin h + l cos h to well below an ulp.
    return h + (r.lo * (1.0 - 0.5 * z) + series);
}

// cos r for |r| <= pi/4 (and a little beyond).
double cosOf(Double2 r) noexcept {
    Double2 square = twoProduct(r.hi, r.hi);
    square.lo += 2.0 * r.hi * r.lo;
    const double z = square.hi;
    // cos r - 1 + r^2 / 2, from r^4 / 4! to r^20 / 20!.
    const double series =
        z * z *
        (1.0 / 24 +
         z * (-1.0 / 720 +
              z * (1.0 / 40320 +
                   z * (-1.0 / 3628800 + z * (1.0 / 479001600 + z * (-1.0 / 87178291200 +
                                                                     z * (1.0 / 20922789888000 +
                                                                          z * (-1.0 / 6402373705728000 +
                                                                               z * (1.0 / 2432902008176640000)))))))));
    const Double2 w = twoSum(1.0, -0.5 * square.hi);
    return w.hi + ((w.lo - 0.5 * square.lo) + series);
}

} // namespace

double exp(double x) noexcept {
    return expOf({x, 0.0});
}

double pow(double x, double y) noexcept {
    if (!(x > 0.0))
        return x == 0.0 ? 0.0 : kNaN;
    if (x == kInfinity)
        return kInfinity;
    return expOf(multiply(logOf(x), y));
}

double log10(double x) noexcept {
    if (!(x > 0.0))
        return x == 0.0 ? -kInfinity : kNaN;
    if (x == kInfinity)
        return kInfinity;
    const Double2 r = multiply(logOf(x), Double2{kInverseLn10High, kInverseLn10Low});
    return r.hi + r.lo;
}

double sin(double x) noexcept {
    if (!(x > -kQuarterTurnsLimit && x < kQuarterTurnsLimit))
        return kNaN;
    int k;
    const Double2 r = reduce(x, k);
    switch (k & 3) {
    case 0:
        return sinOf(r);
    case 1:
        return cosOf(r);
    case 2:
        return -sinOf(r);
    default:
        return -cosOf(r);
    }
}

double cos(double x) noexcept {
    if (!(x > -kQuarterTurnsLimit && x < kQuarterTurnsLimit))
        return kNaN;
    int k;
    const Double2 r = reduce(x, k);
    switch (k & 3) {
    case 0:
        return cosOf(r);
    case 1:
        return -sinOf(r);
    case 2:
        return -cosOf(r);
    default:
        return sinOf(r);
    }
}

} // namespace kt514::portable
