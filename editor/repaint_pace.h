#pragma once
// How often an open editor looks for something new to show. Every 40 ms keeps a moving meter and
// automated values smooth; once the meter has had no reading (no audio is processed) and nothing has
// changed for a second, every 200 ms, because under some window systems the tick itself is most of
// what an editor at rest costs. The first change a look finds brings the quick pace back.
// Platform-neutral, so that it is tested everywhere.

#include <cstdint>

namespace kt514::vst3 {

class RepaintPace {
public:
    static constexpr int kLivelyMs = 40;
    static constexpr int kRestingMs = 200;
    static constexpr std::int64_t kRestAfterMs = 1000;

    // After a look at nowMs (steady-clock milliseconds) that found the picture changed or not, and the
    // meter with a reading or not: the interval to the next look.
    int next(bool changed, bool meterLive, std::int64_t nowMs) {
        if (changed || meterLive || !looked)
            lastMoveMs = nowMs;
        looked = true;
        return nowMs - lastMoveMs >= kRestAfterMs ? kRestingMs : kLivelyMs;
    }

private:
    bool looked = false;
    std::int64_t lastMoveMs = 0;
};

} // namespace kt514::vst3
