// The project's own transcendental functions against quadruple-precision references: the error in units in the
// last place over dense sweeps of the ranges the processor and the plug-in use, over their whole domains more
// sparsely, and at the edges, where they must also give the values a reader expects.

#include "dsp/portable_math.h"

#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <vector>

namespace {

namespace portable = kt514::portable;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();
constexpr double kMaxDouble = std::numeric_limits<double>::max();

// |computed - exact| in units of the last place of a double at the exact value (subnormal spacing below the
// normal range).
double ulpError(double computed, __float128 exact) {
    if (std::isinf(computed) && exact > static_cast<__float128>(kMaxDouble) + scalbnq(1, 1023 - 53))
        return 0.0;
    const __float128 magnitude = fabsq(exact);
    const int exponent = magnitude == 0 ? -1074 : std::max(ilogbq(magnitude), -1022);
    return static_cast<double>(fabsq(static_cast<__float128>(computed) - exact) / scalbnq(1, exponent - 52));
}

struct Range {
    const char* name;
    double from, to;
    int points;
    bool logarithmic; // evenly spaced in log |x| (from and to of one sign)
};

struct Function {
    const char* name;
    double (*ours)(double);
    __float128 (*exact)(__float128);
    std::vector<Range> ranges;
};

// Every point of a sweep, both ends, and the doubles next to each end.
std::vector<double> sweep(const Range& range) {
    std::vector<double> x;
    for (int i = 0; i <= range.points; ++i) {
        const double t = static_cast<double>(i) / range.points;
        x.push_back(range.logarithmic ? range.from * std::pow(range.to / range.from, t)
                                      : range.from + (range.to - range.from) * t);
    }
    for (double end : {range.from, range.to})
        for (double next : {std::nextafter(end, -kInf), end, std::nextafter(end, kInf)})
            x.push_back(next);
    return x;
}

double pow1_2(double x) {
    return portable::pow(x, 1.2);
}
__float128 pow1_2Exact(__float128 x) {
    return powq(x, static_cast<__float128>(1.2));
}
double powInverse1_2(double x) {
    return portable::pow(x, 1.0 / 1.2);
}
__float128 powInverse1_2Exact(__float128 x) {
    return powq(x, static_cast<__float128>(1.0 / 1.2));
}
double pow3000(double y) {
    return portable::pow(3000.0, y);
}
__float128 pow3000Exact(__float128 y) {
    return powq(3000, y);
}

TEST(PortableMath, WithinOneUlpOverTheRangesUsedAndTheWholeDomains) {
    // Used: exp on -96..+36 dB times ln 10 / 20 and on -2 pi f / fs and -1000 / (fs ms) for rates from 1 kHz;
    // pow for the gain law (x^1.2 and its inverse on [0, 1]) and the slay bias (3000^y on [0, 1]); log10 for
    // meter readings; sin and cos of filter design angles up to 0.9 pi.
    const Function functions[] = {
        {"exp", portable::exp, expq, {{"used", -12.0, 5.0, 300000, false}, {"domain", -745.0, 709.7, 50000, false}}},
        {"pow(x, 1.2)",
         pow1_2,
         pow1_2Exact,
         {{"used", 0.0, 1.0, 200000, false}, {"domain", 1e-300, 1e300, 50000, true}}},
        {"pow(x, 1/1.2)",
         powInverse1_2,
         powInverse1_2Exact,
         {{"used", 0.0, 1.0, 200000, false}, {"domain", kMinSubnormal, 1e300, 50000, true}}},
        {"pow(3000, y)", pow3000, pow3000Exact, {{"used", 0.0, 1.0, 200000, false}}},
        {"log10",
         portable::log10,
         log10q,
         {{"used", 0.0, 2.0, 200000, false},
          {"used", 1e-6, 1e3, 200000, true},
          {"domain", kMinSubnormal, kMaxDouble, 50000, true}}},
        {"sin",
         portable::sin,
         sinq,
         {{"used", 0.0, 2.827433388230814, 200000, false}, {"domain", -1e6, 1e6, 50000, false}}},
        {"cos",
         portable::cos,
         cosq,
         {{"used", 0.0, 2.827433388230814, 200000, false}, {"domain", -1e6, 1e6, 50000, false}}},
    };
    for (const Function& f : functions) {
        for (const Range& range : f.ranges) {
            double worst = 0.0, worstAt = 0.0;
            for (double x : sweep(range)) {
                const double error = ulpError(f.ours(x), f.exact(x));
                if (!(error <= worst))
                    worst = error, worstAt = x;
            }
            std::cout << f.name << " on [" << range.from << ", " << range.to << "] (" << range.name
                      << "): largest error " << worst << " ulp at " << worstAt << '\n';
            EXPECT_LE(worst, 1.0) << f.name << " at " << worstAt;
        }
    }
}

TEST(PortableMath, ExactValuesAndEdges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double computed, expected;
    } cases[] = {
        {"exp(0)", portable::exp(0.0), 1.0},
        {"exp(-inf)", portable::exp(-kInf), 0.0},
        {"exp(inf)", portable::exp(kInf), kInf},
        {"exp(710)", portable::exp(710.0), kInf},
        {"exp(-746)", portable::exp(-746.0), 0.0},
        {"exp(nan)", portable::exp(nan), nan},
        {"pow(0, 1.2)", portable::pow(0.0, 1.2), 0.0},
        {"pow(1, 1.2)", portable::pow(1.0, 1.2), 1.0},
        {"pow(3000, 0)", portable::pow(3000.0, 0.0), 1.0},
        {"pow(3000, 1)", portable::pow(3000.0, 1.0), 3000.0},
        {"pow(-1, 1.2)", portable::pow(-1.0, 1.2), nan},
        {"pow(nan, 1.2)", portable::pow(nan, 1.2), nan},
        {"pow(inf, 1.2)", portable::pow(kInf, 1.2), kInf},
        {"log10(1)", portable::log10(1.0), 0.0},
        {"log10(10)", portable::log10(10.0), 1.0},
        {"log10(1e-6)", portable::log10(1e-6), -6.0},
        {"log10(0)", portable::log10(0.0), -kInf},
        {"log10(inf)", portable::log10(kInf), kInf},
        {"log10(-1)", portable::log10(-1.0), nan},
        {"log10(nan)", portable::log10(nan), nan},
        {"sin(0)", portable::sin(0.0), 0.0},
        {"cos(0)", portable::cos(0.0), 1.0},
        {"sin(2^20)", portable::sin(1048576.0), nan},
        {"cos(-inf)", portable::cos(-kInf), nan},
        {"sin(nan)", portable::sin(nan), nan},
    };
    for (const auto& c : cases) {
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(c.computed)) << c.what;
        else
            EXPECT_EQ(c.computed, c.expected) << c.what;
    }
}

} // namespace
