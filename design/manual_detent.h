#pragma once

// Vertical knob drag with optional detents at tenths. Platform-neutral: the editor feeds it
// mouse motion and hands the result to the host.
//
// At the start of a gesture set raw and last to clamp01 of the parameter's value; after each
// drag, set last to clamp01 of the value the host then reports. While the host keeps the snapped
// value, raw carries the motion underneath it, so slow drags still cross detents; a host that keeps
// it as a float, and hands back the nearest float, still keeps it.

namespace norvel::design {

// Clamp to [0, 1] in which NaN and both infinities give 0: a broken value from a host or a
// mouse computation parks the control at its minimum instead of its maximum.
double clamp01(double value);

struct ManualDetent {
    bool engaged = true; // results snap to tenths
    double raw = 0.0;    // unsnapped position, the running sum of the motion
    double last = 0.0;   // value handed out last; the caller overwrites it with what the host holds

    // current: the host's normalized value; delta: design-unit pixels since the previous call,
    // positive upwards; fine: 10 times slower. Returns the new normalized value in [0, 1].
    double drag(double current, double delta, bool fine);
};

} // namespace norvel::design
