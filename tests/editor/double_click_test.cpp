/*
 * Checks that DoubleClick pairs presses by time and distance: 1499 ms and 2 pixels apart completes
 * a pair, while 500 ms or 3 pixels apart does not. A completed pair is forgotten, so the next
 * press starts a new one, and a press too late for the previous one becomes the first of its own
 * pair.
 */
#include "editor/x11/double_click.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kt514::vst3 {
namespace {

TEST(DoubleClick, PairsPressesAsWindowsDoes) {
    struct Press {
        std::uint32_t timeMs;
        int x, y;
        bool completes;
    };
    // In the wrap case the clock goes from 0xFFFFFF00 to 0x10, a difference of 0x110 (272 ms) in
    // unsigned 32-bit arithmetic, so that pair completes.
    const struct {
        const char* what;
        std::vector<Press> presses;
    } cases[] = {
        {"quick and close", {{1000, 10, 10, false}, {1499, 12, 8, true}}},
        {"500 ms apart", {{1000, 10, 10, false}, {1500, 10, 10, false}}},
        {"3 pixels apart", {{1000, 10, 10, false}, {1100, 13, 10, false}, {1200, 13, 13, false}}},
        {"a third press starts over", {{0, 5, 5, false}, {100, 5, 5, true}, {200, 5, 5, false}, {300, 5, 5, true}}},
        {"a late second press starts a pair of its own", {{0, 5, 5, false}, {900, 5, 5, false}, {1000, 5, 5, true}}},
        {"across the server clock's wrap", {{0xFFFFFF00u, 5, 5, false}, {0x10, 5, 5, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh DoubleClick, so no press carries over from one case into the
        // next.
        DoubleClick clicks;
        for (const Press& p : c.presses)
            EXPECT_EQ(clicks.press(p.timeMs, p.x, p.y), p.completes) << "at " << p.timeMs;
    }
}

} // namespace
} // namespace kt514::vst3
