#include "design/manual_detent.h"

#include <algorithm>
#include <cmath>

namespace norvel::design {

double clamp01(double value) {
    if (!std::isfinite(value) || value < 0.0)
        return 0.0;
    return value > 1.0 ? 1.0 : value;
}

double ManualDetent::drag(double current, double delta, bool fine) {
    const double c = clamp01(current);
    if (delta == 0.0 || !std::isfinite(delta))
        return c;

    // While the host still holds what we handed out, continue from the hidden position so that
    // small steps add up across a detent; anything else moved the value, so restart from it.
    const double base = engaged && c == last ? raw : c;
    const double step = fine ? 0.0005 : 0.005;
    raw = clamp01(base + delta * step);

    // max() turns a -0 from a vanishing step into +0; round() takes halves away from zero.
    const double result = engaged ? std::round(std::max(0.0, raw) * 10.0) / 10.0 : raw;
    last = result;
    return result;
}

} // namespace norvel::design
