/*
 * Small drawing helpers the kit's widgets share: a panel background with edge lines, text centred
 * in a box, round-capped lines and an ellipse with a radial gradient, each a thin call on Canvas.
 */
#include "design/drawing_kit.h"
#include "design/drawing_state.h"

#include <cmath>

namespace norvel::design {

void drawSurface(Canvas& c, float width, float height) {
    // The negated test also rejects NaN sizes.
    if (!(width > 0.0f && height > 0.0f) || !std::isfinite(width) || !std::isfinite(height))
        return;
    detail::DrawingState state(c);

    c.fillRect({0.0f, 0.0f, width, height}, Brush::linear({0.0f, 0.0f}, {width, height}, 0xFF161718, 0xFF08090A));
    c.drawLine({Brush::color(0x5A747A7D), 0.7f}, {0.5f, 0.5f}, {width - 0.5f, 0.5f});
    c.drawLine({Brush::color(0xFF010203), 1.0f}, {0.5f, height - 0.5f}, {width - 0.5f, height - 0.5f});
}

void drawText(Canvas& c, const wchar_t* text, const Rect& rect, float size, Argb color, bool light, bool bold) {
    if (!text)
        return;
    detail::DrawingState state(c);
    // The light face is used only when the text is not bold. A length of −1 means the text runs to
    // its terminating null.
    c.drawText(text, -1, {light && !bold ? Face::Light : Face::Regular, size, bold}, rect, color);
}

void roundLine(Canvas& c, Point from, Point to, Argb color, float width) {
    c.drawLine({Brush::color(color), width, true}, from, to);
}

namespace detail {

void softEllipse(Canvas& c, const Rect& bounds, Argb centerColor, Argb edgeColor, Point center) {
    c.fillEllipseGradient(bounds, center, centerColor, edgeColor);
}

} // namespace detail
} // namespace norvel::design
