#pragma once
// The X server reports single presses only; the view pairs them into double-clicks the way Windows
// does, so a gesture means the same on both: a second press of the left button less than 500 ms
// after the first and at most 2 pixels away from it in each direction. The press that completes a
// double-click starts no new one, so a triple click is a double-click and a click.

#include <cstdint>
#include <cstdlib>

namespace kt514::vst3 {

class DoubleClick {
public:
    static constexpr std::uint32_t kMaxMs = 500;
    static constexpr int kMaxDistance = 2;

    // A left-button press at server time `timeMs` (wrapping milliseconds) and window pixel x, y;
    // true when it completes a double-click.
    bool press(std::uint32_t timeMs, int x, int y) {
        const bool completes = pending && timeMs - time < kMaxMs && std::abs(x - lastX) <= kMaxDistance &&
                               std::abs(y - lastY) <= kMaxDistance;
        pending = !completes;
        time = timeMs;
        lastX = x;
        lastY = y;
        return completes;
    }

private:
    bool pending = false;
    std::uint32_t time = 0;
    int lastX = 0, lastY = 0;
};

} // namespace kt514::vst3
