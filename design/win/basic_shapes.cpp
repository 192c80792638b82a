/*
 * Draws basic shapes directly with GDI+: a panel surface with a diagonal gradient and two edge
 * lines, centred single-line text, round-capped lines and a radially shaded ellipse. drawSurface
 * and drawText wrap their drawing in a DrawingState, so the caller's transform, clip and quality
 * settings come back afterwards; the pens, brushes and fonts are stack objects freed on return.
 */
#include "design/win/drawing_kit.h"
#include "design/win/drawing_state.h"

#include <cmath>

using namespace Gdiplus;

namespace norvel::design::win {

void drawSurface(Graphics& g, float width, float height) {
    // The negated comparison also rejects NaN, so zero, negative, NaN or infinite sizes draw
    // nothing.
    if (!(width > 0.0f && height > 0.0f) || !std::isfinite(width) || !std::isfinite(height))
        return;
    detail::DrawingState state(g);

    LinearGradientBrush fill(PointF(0.0f, 0.0f), PointF(width, height), Color(0xFF161718), Color(0xFF08090A));
    g.FillRectangle(&fill, RectF(0.0f, 0.0f, width, height));

    Pen highlight(Color(0x5A747A7D), 0.7f);
    // Half-unit offsets centre the lines on the first and last pixel rows; for a height of 40 the
    // shade runs at y = 39.5.
    g.DrawLine(&highlight, PointF(0.5f, 0.5f), PointF(width - 0.5f, 0.5f));
    Pen shade(Color(0xFF010203), 1.0f);
    g.DrawLine(&shade, PointF(0.5f, height - 0.5f), PointF(width - 0.5f, height - 0.5f));
}

void drawText(Graphics& g, const wchar_t* text, const RectF& rect, float size, const Color& color, bool light,
              bool bold) {
    if (!text)
        return;
    detail::DrawingState state(g);

    // No fallback family: a missing face leaves the text undrawn rather than drawn in a stranger.
    FontFamily family(light && !bold ? L"Segoe UI Light" : L"Segoe UI");
    Font font(&family, size, bold ? FontStyleBold : FontStyleRegular, UnitPixel);
    StringFormat format(StringFormatFlagsNoWrap);
    format.SetAlignment(StringAlignmentCenter);
    format.SetLineAlignment(StringAlignmentCenter);
    format.SetTrimming(StringTrimmingNone);
    SolidBrush brush(color);
    g.DrawString(text, -1, &font, rect, &format, &brush);
}

void roundLine(Graphics& g, const PointF& from, const PointF& to, const Color& color, float width) {
    Pen pen(color, width);
    pen.SetStartCap(LineCapRound);
    pen.SetEndCap(LineCapRound);
    g.DrawLine(&pen, from, to);
}

namespace detail {

void softEllipse(Graphics& g, const RectF& bounds, const Color& centerColor, const Color& edgeColor,
                 const PointF& center) {
    GraphicsPath path;
    path.AddEllipse(bounds);
    PathGradientBrush brush(&path);
    brush.SetCenterPoint(center);
    brush.SetCenterColor(centerColor);
    Color surround = edgeColor;
    // One surround colour serves every boundary point, so the fill fades from centreColor at
    // `center` to edgeColor at the rim.
    INT count = 1;
    brush.SetSurroundColors(&surround, &count);
    g.FillPath(&brush, &path);
}

} // namespace detail
} // namespace norvel::design::win
