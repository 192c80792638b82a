/*
 * Draws the arc VU meter with GDI+ in three passes: face, scale marks and needle. Each pass checks
 * bounds, saves the Graphics state and maps the 334 x 182 box into bounds with enterBox, so the
 * layers line up when drawn in that order. All geometry is in box units around the pivot.
 */
#include "design/win/drawing_kit.h"
#include "design/win/drawing_state.h"

#include <algorithm>
#include <cmath>

using namespace Gdiplus;

namespace norvel::design::win {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kBoxWidth = 334.0f;
constexpr float kBoxHeight = 182.0f;
constexpr float kPivotX = 167.0f;
constexpr float kPivotY = 172.0f;

bool usable(const RectF& b) {
    return std::isfinite(b.X) && std::isfinite(b.Y) && std::isfinite(b.Width) && std::isfinite(b.Height) &&
           b.Width > 0.0f && b.Height > 0.0f;
}

// Maps the meter box into bounds, proportions kept and centred.
void enterBox(Graphics& g, const RectF& b) {
    // Example: bounds of 668 x 182 give s = min(2, 1) = 1, and the box moves right by (668 - 334)
    // / 2 = 167.
    const float s = std::min(b.Width / kBoxWidth, b.Height / kBoxHeight);
    g.TranslateTransform(b.X + (b.Width - kBoxWidth * s) / 2.0f, b.Y + (b.Height - kBoxHeight * s) / 2.0f);
    g.ScaleTransform(s, s);
}

// A point on the ray at `radians`, snapped to whole units so ticks and labels sit on pixels.
PointF scalePoint(double radians, double radius) {
    // The offset is rounded before the whole-unit pivot is added, so the point stays whole.
    return PointF(static_cast<float>(std::round(radius * std::cos(radians))) + kPivotX,
                  static_cast<float>(std::round(radius * std::sin(radians))) + kPivotY);
}

} // namespace

void drawArcVUFace(Graphics& g, const RectF& bounds) {
    if (!usable(bounds))
        return;
    detail::DrawingState state(g);
    enterBox(g, bounds);

    LinearGradientBrush fill(PointF(0.0f, 0.0f), PointF(kBoxWidth, kBoxHeight), Color(0xFF0E1214), Color(0xFF050708));
    g.FillRectangle(&fill, RectF(0.0f, 0.0f, kBoxWidth, kBoxHeight));
    Pen border(Color(0xFF343D41), 0.9f);
    g.DrawRectangle(&border, RectF(0.5f, 0.5f, kBoxWidth - 1.0f, kBoxHeight - 1.0f));

    // One unbroken arc from 210 to 330 degrees in three colours.
    const RectF arc(39.0f, 44.0f, 256.0f, 256.0f);
    // The arc's box centres it on the pivot with radius 128. GDI+ angles run clockwise on screen,
    // so cyan spans 210 to 270, amber 270 to 290 and magenta 290 to 330.
    Pen cyanPen(cyan, 3.5f), amberPen(amber, 3.5f), magentaPen(magenta, 3.5f);
    g.DrawArc(&cyanPen, arc, 210.0f, 60.0f);
    g.DrawArc(&amberPen, arc, 270.0f, 20.0f);
    g.DrawArc(&magentaPen, arc, 290.0f, 40.0f);
}

void drawArcVUScale(Graphics& g, const RectF& bounds, const ArcVUMark* marks, std::uint64_t count) {
    if (!marks || count == 0 || !usable(bounds))
        return;
    detail::DrawingState state(g);
    enterBox(g, bounds);

    for (const ArcVUMark* mark = marks; mark != marks + count; ++mark) {
        // A mark that is not finite or lies off the arc is skipped, and the remaining marks still
        // draw.
        if (!std::isfinite(mark->angle) || mark->angle < 210.0 || mark->angle > 330.0)
            continue;
        const double theta = mark->angle * (kPi / 180.0);
        // The tick runs from radius 119 to 139, straddling the arc at 128. The label's 36 x 18 box
        // is centred at radius 155.
        roundLine(g, scalePoint(theta, 119.0), scalePoint(theta, 139.0), Color(0xFFCDD8DC), 1.0f);
        const PointF at = scalePoint(theta, 155.0);
        drawText(g, mark->label, RectF(at.X - 18.0f, at.Y - 9.0f, 36.0f, 18.0f), 11.0f, Color(0xFFBECACF), false,
                 false);
    }
}

void drawArcVUNeedle(Graphics& g, const RectF& bounds, double angle) {
    if (!usable(bounds))
        return;
    detail::DrawingState state(g);
    enterBox(g, bounds);

    const double a = std::isfinite(angle) ? std::clamp(angle, 210.0, 330.0) : 270.0;
    const double theta = a * (kPi / 180.0);
    // The tip is not rounded, so the needle moves smoothly between pixels.
    const PointF tip(static_cast<float>(kPivotX + 142.0 * std::cos(theta)),
                     static_cast<float>(kPivotY + 142.0 * std::sin(theta)));
    roundLine(g, PointF(kPivotX, kPivotY), tip, Color(0xFFF2F5F4), 1.8f);

    // The cap is drawn after the needle so it covers the needle's root at the pivot.
    SolidBrush cap(Color(0xFFD2DBDE));
    g.FillEllipse(&cap, RectF(kPivotX - 3.0f, kPivotY - 3.0f, 6.0f, 6.0f));
}

} // namespace norvel::design::win
