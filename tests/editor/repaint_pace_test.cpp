#include "editor/repaint_pace.h"

#include <gtest/gtest.h>

namespace {

using kt514::vst3::RepaintPace;

// One editor's looks in turn: quick while anything moves or the meter reads, slow after a second of rest.
TEST(RepaintPace, RestsAfterASecondWithoutChangeOrReading) {
    const struct {
        std::int64_t nowMs;
        bool changed, meterLive;
        int intervalMs;
    } looks[] = {
        {0, false, false, 40}, // the first look starts quick
        {40, false, false, 40},         {999, false, false, 40},
        {1000, false, false, 200},      {1200, false, false, 200},
        {1400, true, false, 40}, // a host's edit while resting
        {2399, false, false, 40},       {2400, false, false, 200},
        {2600, false, true, 40},                                 // audio starts: a steady reading keeps the pace quick
        {9000, false, true, 40},        {9040, true, false, 40}, // the reading ends ("— dB")
        {10039, false, false, 40},      {10040, false, false, 200},
        {1'000'000, false, false, 200}, // a clock that leapt (the machine slept)
    };
    RepaintPace pace;
    for (const auto& look : looks) {
        SCOPED_TRACE(look.nowMs);
        EXPECT_EQ(pace.next(look.changed, look.meterLive, look.nowMs), look.intervalMs);
    }
}

} // namespace
