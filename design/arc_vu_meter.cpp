/*
 * Draws a VU meter in three layers (face, labelled scale marks and needle), each in a fixed
 * 334×182 design box mapped into the caller's bounds. Each entry point rejects non-finite or empty
 * bounds, opens a DrawingState on the canvas, maps the box with enterBox, then draws. So the
 * layers line up when given the same bounds, and one can be redrawn alone, such as the needle.
 * Angles are in degrees with y downward: 210 to 330 spans the arc, and 270 points straight up from
 * the pivot.
 */
#include "design/drawing_kit.h"
#include "design/drawing_state.h"

#include <algorithm>
#include <cmath>

namespace norvel::design {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kBoxWidth = 334.0f;
constexpr float kBoxHeight = 182.0f;
// The pivot is the centre of the 256-unit arc box (39 + 128, 44 + 128), low in the box so the
// upward arc fits.
constexpr float kPivotX = 167.0f;
constexpr float kPivotY = 172.0f;

bool usable(const Rect& b) {
    return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.width) && std::isfinite(b.height) &&
           b.width > 0.0f && b.height > 0.0f;
}

// Maps the meter box into bounds, proportions kept and centred.
void enterBox(Canvas& c, const Rect& b) {
    // For bounds of 668×182, s = min(2, 1) = 1 and the box is shifted (668 − 334) / 2 = 167 to the
    // right, centred.
    const float s = std::min(b.width / kBoxWidth, b.height / kBoxHeight);
    c.translate(b.x + (b.width - kBoxWidth * s) / 2.0f, b.y + (b.height - kBoxHeight * s) / 2.0f);
    c.scale(s, s);
}

// A point on the ray at `radians`, snapped to whole units so ticks and labels sit on pixels.
Point scalePoint(double radians, double radius) {
    // Rounding happens before the whole-numbered pivot is added, so the result stays on whole
    // units.
    return {static_cast<float>(std::round(radius * std::cos(radians))) + kPivotX,
            static_cast<float>(std::round(radius * std::sin(radians))) + kPivotY};
}

} // namespace

void drawArcVUFace(Canvas& c, const Rect& bounds) {
    if (!usable(bounds))
        return;
    detail::DrawingState state(c);
    enterBox(c, bounds);

    c.fillRect({0.0f, 0.0f, kBoxWidth, kBoxHeight},
               Brush::linear({0.0f, 0.0f}, {kBoxWidth, kBoxHeight}, 0xFF0E1214, 0xFF050708));
    c.drawRect({Brush::color(0xFF343D41), 0.9f}, {0.5f, 0.5f, kBoxWidth - 1.0f, kBoxHeight - 1.0f});

    // One unbroken arc from 210 to 330 degrees in three colours.
    const Rect arc{39.0f, 44.0f, 256.0f, 256.0f};
    // The three arcs share one box, and each starts where the last ends: 210–270, 270–290 and
    // 290–330 degrees.
    c.drawArc({Brush::color(cyan), 3.5f}, arc, 210.0f, 60.0f);
    c.drawArc({Brush::color(amber), 3.5f}, arc, 270.0f, 20.0f);
    c.drawArc({Brush::color(magenta), 3.5f}, arc, 290.0f, 40.0f);
}

void drawArcVUScale(Canvas& c, const Rect& bounds, const ArcVUMark* marks, std::uint64_t count) {
    if (!marks || count == 0 || !usable(bounds))
        return;
    detail::DrawingState state(c);
    enterBox(c, bounds);

    for (const ArcVUMark* mark = marks; mark != marks + count; ++mark) {
        // Marks outside the arc, or not finite, are skipped rather than clamped.
        if (!std::isfinite(mark->angle) || mark->angle < 210.0 || mark->angle > 330.0)
            continue;
        const double theta = mark->angle * (kPi / 180.0);
        // The tick runs from radius 119 to 139, across the arc at radius 128, and the label is
        // centred at radius 155 in a 36×18 box.
        roundLine(c, scalePoint(theta, 119.0), scalePoint(theta, 139.0), 0xFFCDD8DC, 1.0f);
        const Point at = scalePoint(theta, 155.0);
        drawText(c, mark->label, {at.x - 18.0f, at.y - 9.0f, 36.0f, 18.0f}, 11.0f, 0xFFBECACF, false, false);
    }
}

void drawArcVUNeedle(Canvas& c, const Rect& bounds, double angle) {
    if (!usable(bounds))
        return;
    detail::DrawingState state(c);
    enterBox(c, bounds);

    // Out-of-range angles pin the needle to an end, and a non-finite angle stands it upright at
    // 270.
    const double a = std::isfinite(angle) ? std::clamp(angle, 210.0, 330.0) : 270.0;
    const double theta = a * (kPi / 180.0);
    // The tip is not snapped to whole units as ticks are, so the needle moves smoothly.
    const Point tip{static_cast<float>(kPivotX + 142.0 * std::cos(theta)),
                    static_cast<float>(kPivotY + 142.0 * std::sin(theta))};
    roundLine(c, {kPivotX, kPivotY}, tip, 0xFFF2F5F4, 1.8f);
    c.fillEllipse({kPivotX - 3.0f, kPivotY - 3.0f, 6.0f, 6.0f}, Brush::color(0xFFD2DBDE));
}

} // namespace norvel::design
