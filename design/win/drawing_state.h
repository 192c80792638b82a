#pragma once

#include "design/win/drawing_kit.h"

namespace norvel::design::win::detail {

// Saves the caller's graphics state and sets the kit's quality settings; the state comes back
// when the scope ends, taking any transform and clip set in between with it.
class DrawingState {
public:
    explicit DrawingState(Gdiplus::Graphics& g) : g_(g), saved_(g.Save()) {
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    }
    ~DrawingState() { g_.Restore(saved_); }
    DrawingState(const DrawingState&) = delete;
    DrawingState& operator=(const DrawingState&) = delete;

private:
    Gdiplus::Graphics& g_;
    Gdiplus::GraphicsState saved_;
};

// The colour with its alpha replaced.
inline Gdiplus::Color withAlpha(const Gdiplus::Color& color, BYTE alpha) {
    return Gdiplus::Color(static_cast<Gdiplus::ARGB>(alpha) << 24 | (color.GetValue() & 0x00FFFFFF));
}

} // namespace norvel::design::win::detail
