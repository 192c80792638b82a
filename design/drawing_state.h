#pragma once

#include "design/canvas.h"

namespace norvel::design::detail {

// Saves the caller's canvas state with the kit's quality settings; the state comes back when the
// scope ends, taking any transform and clip set in between with it.
class DrawingState {
public:
    explicit DrawingState(Canvas& c) : c_(c) { c.save(); }
    ~DrawingState() { c_.restore(); }
    DrawingState(const DrawingState&) = delete;
    DrawingState& operator=(const DrawingState&) = delete;

private:
    Canvas& c_;
};

// The colour with its alpha replaced.
constexpr Argb withAlpha(Argb color, std::uint8_t alpha) {
    return static_cast<Argb>(alpha) << 24 | (color & 0x00FFFFFF);
}

} // namespace norvel::design::detail
