#include "design/manual_detent.h"
#include "support/non_finite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using norvel::design::clamp01;
using norvel::design::ManualDetent;

struct DragCase {
    const char* what;
    ManualDetent before;
    double current, delta;
    bool fine;
    double result;
    ManualDetent after;
};

// Each row is one call from a given state; rows marked "then" continue the previous row's state.
const DragCase kDragCases[] = {
    {"zero delta", {true, 0.42, 0.4}, 0.4, 0.0, false, 0.4, {true, 0.42, 0.4}},
    {"negative zero delta", {true, 0.42, 0.4}, 0.7, -0.0, false, 0.7, {true, 0.42, 0.4}},
    {"NaN delta", {true, 0.42, 0.4}, 0.4, kNaN, false, 0.4, {true, 0.42, 0.4}},
    {"+inf delta", {false, 0.42, 0.4}, 0.3, kInf, false, 0.3, {false, 0.42, 0.4}},
    {"-inf delta", {true, 0.42, 0.4}, 1.7, -kInf, true, 1.0, {true, 0.42, 0.4}},
    {"NaN current counts as 0", {true, 0.42, 0.4}, kNaN, 0.0, false, 0.0, {true, 0.42, 0.4}},
    {"+inf current counts as 0", {false, 0.0, 0.0}, kInf, 20.0, false, 0.1, {false, 0.1, 0.1}},
    {"current above 1 counts as 1", {false, 0.0, 0.0}, 1.7, -20.0, false, 0.9, {false, 0.9, 0.9}},
    {"hidden position continues", {true, 0.42, 0.4}, 0.4, 2.0, false, 0.4, {true, 0.43, 0.4}},
    {"automation moved the value", {true, 0.42, 0.4}, 0.7, 2.0, false, 0.7, {true, 0.71, 0.7}},
    {"unlocked fine drag", {false, 0.1, 0.2}, 0.5, -40.0, true, 0.48, {false, 0.48, 0.48}},
    {"unlocked ignores last", {false, 0.9, 0.5}, 0.5, 10.0, false, 0.55, {false, 0.55, 0.55}},
    {"clamps at the top", {true, 0.999, 1.0}, 1.0, 100.0, false, 1.0, {true, 1.0, 1.0}},
    {"then a half rounds away from zero", {true, 1.0, 1.0}, 1.0, -10.0, false, 1.0, {true, 0.95, 1.0}},
    {"then one more step", {true, 0.95, 1.0}, 1.0, -1.0, false, 0.9, {true, 0.945, 0.9}},
    {"clamps at the bottom", {true, 0.02, 0.0}, 0.0, -30.0, false, 0.0, {true, 0.0, 0.0}},
    {"subnormal delta is not zero", {false, 0.1, 0.2}, 0.3, 5e-324, false, 0.3, {false, 0.3, 0.3}},
};

TEST(ManualDetent, DragTable) {
    for (const DragCase& c : kDragCases) {
        SCOPED_TRACE(c.what);
        ManualDetent d = c.before;
        EXPECT_NEAR(d.drag(c.current, c.delta, c.fine), c.result, 1e-12);
        EXPECT_EQ(d.engaged, c.after.engaged);
        EXPECT_NEAR(d.raw, c.after.raw, 1e-12);
        EXPECT_NEAR(d.last, c.after.last, 1e-12);
    }
}

// Snapped results are exactly k / 10, so a host that stores and returns them keeps the
// hidden position alive: the result must equal last bit for bit.
TEST(ManualDetent, SnappedResultsAreExactTenths) {
    ManualDetent d{true, 0.0, 0.0};
    double value = 0.0;
    for (int i = 0; i < 300; ++i) {
        value = d.drag(value, 1.0, false);
        EXPECT_EQ(value, std::round(value * 10.0) / 10.0);
        EXPECT_EQ(d.last, value);
    }
    EXPECT_EQ(value, 1.0);
}

// Pixel by pixel, the value must leave a detent after half a detent and then move one tenth
// per full detent, however small the steps: 10 then every 20 pixels, or 100 then 200 in fine mode.
// Hundreds of summed steps may land a hair short of a half-tenth, hence one pixel of slack.
TEST(ManualDetent, SmallStepsAccumulateAcrossDetents) {
    struct Mode {
        bool fine;
        int first, every;
    };
    for (const Mode m : {Mode{false, 10, 20}, Mode{true, 100, 200}}) {
        SCOPED_TRACE(m.fine ? "fine" : "normal");
        ManualDetent d{true, 0.4, 0.4};
        double host = 0.4;
        std::vector<int> changes;
        for (int pixel = 1; pixel <= m.first + 2 * m.every + 1; ++pixel) {
            const double next = d.drag(host, 1.0, m.fine);
            if (next != host)
                changes.push_back(pixel);
            host = next;
            d.last = clamp01(host);
        }
        ASSERT_EQ(changes.size(), 3u);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(changes[k], m.first + k * m.every, 1) << k;
        EXPECT_NEAR(host, 0.7, 1e-12);
    }
}

// Hosts that keep values in single precision hand back the nearest float below or above what the drag
// set, or one cut toward zero; the hidden position must survive that, or a slow drag stalls on the first
// detent that a float cannot hold exactly. Each move: the drag sets a value, the component reports it,
// and before the next move the host writes back what it keeps.
TEST(ManualDetent, SlowDragsCrossDetentsWhateverPrecisionTheHostKeeps) {
    const struct {
        const char* what;
        double (*keep)(double);
    } hosts[] = {
        {"double", [](double v) { return v; }},
        {"nearest float", [](double v) { return double(static_cast<float>(v)); }},
        {"float cut toward zero",
         [](double v) {
             const float f = static_cast<float>(v);
             return double(f) > v ? double(std::nextafter(f, 0.0f)) : double(f);
         }},
    };
    for (const auto& host : hosts) {
        SCOPED_TRACE(host.what);
        // GAIN from its default, 27.0 dB, 40 pixels up one at a time: 0.2 of travel reaches the top detent.
        const double start = host.keep(0.7868361902876972);
        ManualDetent d{true, start, start};
        double kept = start;
        for (int pixel = 0; pixel < 40; ++pixel) {
            const double set = d.drag(kept, 1.0, false);
            d.last = set;
            kept = host.keep(set);
        }
        EXPECT_EQ(kept, 1.0);
        // Down again in fine mode: every tenth on the way, at 100 pixels and then every 200.
        int crossed = 0;
        double previous = 1.0;
        for (int pixel = 0; pixel < 1750; ++pixel) {
            const double set = d.drag(kept, -1.0, true);
            crossed += set != previous;
            previous = d.last = set;
            kept = host.keep(set);
        }
        EXPECT_EQ(crossed, 9);
        EXPECT_EQ(kept, host.keep(0.1));
    }
}

// A value that differs from the one handed out by more than a float can round is someone else's: the
// drag restarts from it.
TEST(ManualDetent, AMovedValueIsNoticedAtAnyPrecision) {
    const float nearest = 0.4f;
    const double moved[] = {std::nextafter(std::nextafter(nearest, 1.0f), 1.0f),
                            std::nextafter(std::nextafter(nearest, 0.0f), 0.0f), 0.4 + 1e-6, 0.4 - 1e-6, 0.41};
    for (const double current : moved) {
        ManualDetent d{true, 0.44, 0.4};
        EXPECT_EQ(d.drag(current, 2.0, false), 0.4) << current;
        EXPECT_EQ(d.raw, clamp01(current + 0.01)) << current;
    }
    for (const double kept : {double(nearest), double(std::nextafter(nearest, 0.0f)), 0.4}) {
        ManualDetent d{true, 0.46, 0.4};
        EXPECT_EQ(d.drag(kept, 2.0, false), 0.5) << kept;
    }
}

TEST(ManualDetent, Clamp01) {
    const struct {
        double in, out;
    } cases[] = {{kNaN, 0.0}, {kInf, 0.0}, {-kInf, 0.0}, {-0.2, 0.0}, {1.7, 1.0}, {0.25, 0.25}, {1.0, 1.0}};
    for (const auto& c : cases)
        EXPECT_EQ(clamp01(c.in), c.out) << c.in;
}

} // namespace
