#include "design/manual_detent.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace norvel::design {

double clamp01(double value) {
    if (!std::isfinite(value) || value < 0.0)
        return 0.0;
    return value > 1.0 ? 1.0 : value;
}

namespace {

// Whether the host's value is the one handed out, as far as the host's precision tells: a host that keeps
// values as single-precision floats hands back the nearest float or one cut toward zero, at most one float
// step (FLT_EPSILON relative) away. Anyone who really moved the value moved it farther.
bool heldByHost(double current, double handedOut) {
    return std::fabs(current - handedOut) <= handedOut * FLT_EPSILON;
}

} // namespace

double ManualDetent::drag(double current, double delta, bool fine) {
    const double c = clamp01(current);
    if (delta == 0.0 || !std::isfinite(delta))
        return c;

    // While the host still holds what we handed out, continue from the hidden position so that
    // small steps add up across a detent; anything else moved the value, so restart from it.
    const double base = engaged && heldByHost(c, last) ? raw : c;
    const double step = fine ? 0.0005 : 0.005;
    raw = clamp01(base + delta * step);

    // max() turns a -0 from a vanishing step into +0; round() takes halves away from zero.
    const double result = engaged ? std::round(std::max(0.0, raw) * 10.0) / 10.0 : raw;
    last = result;
    return result;
}

} // namespace norvel::design
