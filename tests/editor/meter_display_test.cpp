/*
 * Tests the pure meter display helpers. meterDisplayMode turns the meter-mode parameter value into
 * display mode 0, 1 or 2. meterReading decides from a snapshot whether there is anything to show.
 * meterNeedleAngle and meterReadoutText turn that reading into a needle angle in degrees and a
 * readout string.
 */
#include "editor/meter_display.h"
#include "support/non_finite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace kt514::vst3;

TEST(MeterDisplay, ModeFromMeterModeValue) {
    const struct {
        double value;
        int mode;
    } cases[] = {{0.0, 0}, {0.2499, 0}, {0.25, 1}, {0.5, 1}, {0.7499, 1}, {0.75, 2}, {1.0, 2}, {kNaN, 0}, {-1.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(meterDisplayMode(c.value), c.mode);
    }
}

TEST(MeterDisplay, ReadingIsShownOnlyWhenCurrentAndOfTheDisplayedSource) {
    // A reading is valid only when the read was consistent, the snapshot's mode equals the
    // displayed mode, and it is at most 500 ms old. A time of 0 counts as far too old, and
    // snapshot mode -1 matches no display mode.
    constexpr std::int64_t kNow = 1'000'000;
    const struct {
        const char* what;
        bool consistent;
        std::int32_t snapshotMode;
        std::int64_t timeMs;
        int displayMode;
        bool valid;
    } cases[] = {
        {"fresh", true, 2, kNow, 2, true},
        {"500 ms old", true, 2, kNow - 500, 2, true},
        {"501 ms old", true, 2, kNow - 501, 2, false},
        {"never written", true, 2, 0, 2, false},
        {"torn read", false, 2, kNow, 2, false},
        {"other source", true, 1, kNow, 2, false},
        {"bypassed level", true, -1, kNow, 0, false},
        {"gain reduction", true, 1, kNow - 100, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MeterReading r = meterReading(c.consistent, c.snapshotMode, c.timeMs, -7.5, c.displayMode, kNow);
        EXPECT_EQ(r.valid, c.valid);
        // An invalid reading carries 0 dB, not the snapshot's -7.5.
        EXPECT_EQ(r.decibels, c.valid ? -7.5 : 0.0);
    }
}

TEST(MeterDisplay, NeedleAngle) {
    const struct {
        int mode;
        bool valid;
        double decibels, angle;
    } cases[] = {
        // Levels: each scale mark a fifth of the 120-degree arc, linear in between.
        {2, true, -0.04, 257.92},
        {2, true, -30.0, 210.0},
        {2, true, -24.0, 210.0},
        {2, true, -18.0, 222.0},
        {0, true, -12.0, 234.0},
        {0, true, 0.0, 258.0},
        {0, true, 4.0, 282.0},
        {2, true, 6.0, 294.0},
        {2, true, 8.0, 306.0},
        {2, true, 12.0, 330.0},
        {2, true, 15.0, 330.0},
        {0, true, kNaN, 210.0},
        {0, true, kInf, 330.0},
        {0, true, -kInf, 210.0},
        // Gain reduction: 0 to 20 dB over the whole arc.
        {1, true, 10.0, 270.0},
        {1, true, 0.0, 210.0},
        {1, true, -3.0, 210.0},
        {1, true, 25.0, 330.0},
        {1, true, kNaN, 210.0},
        // No reading: the needle rests whatever the stored value.
        {2, false, 6.0, 210.0},
        {1, false, 10.0, 210.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", " << c.decibels << " dB, valid " << c.valid);
        // The tolerance is relative to the expected angle, at one part in 10^12.
        EXPECT_NEAR(meterNeedleAngle(c.mode, {c.valid, c.decibels}), c.angle, 1e-12 * c.angle);
    }
}

TEST(MeterDisplay, ReadoutText) {
    const struct {
        bool valid;
        double decibels;
        const wchar_t* text;
    } cases[] = {
        {true, -0.04, L"0.0 dB"}, // never "-0.0"
        {true, -0.0, L"0.0 dB"},     {true, 0.04, L"0.0 dB"},    {true, 10.0, L"10.0 dB"},
        {true, -12.34, L"-12.3 dB"}, {true, -0.06, L"-0.1 dB"},  {true, kNaN, L"0.0 dB"},
        {true, -kInf, L"0.0 dB"},    {false, 0.0, L"\u2014 dB"}, {false, 10.0, L"\u2014 dB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.decibels << " dB, valid " << c.valid);
        wchar_t text[64];
        meterReadoutText({c.valid, c.decibels}, text);
        EXPECT_EQ(std::wstring(text), std::wstring(c.text));
    }
}

} // namespace
