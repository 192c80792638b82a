/*
 * Paints the kit's knob, switch button and padlock on any Canvas. Each routine opens a
 * DrawingState, so the translate, scale and clip it sets vanish on return. It then layers fills
 * and strokes back to front, shadow first and details last, so later calls paint over earlier
 * ones. The anonymous helpers pick colours for each role and build the geometry.
 */
#include "design/drawing_kit.h"
#include "design/drawing_state.h"

#include <algorithm>
#include <cmath>

namespace norvel::design {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct RimColors {
    Argb light, dark;
};

// The knob knows three rims; Red, Green and anything unknown wear the cyan one.
RimColors rimColors(ColorRole role) {
    switch (role) {
    case ColorRole::Amber:
        return {0xFFFFCB52, 0xFFDC9922};
    case ColorRole::Magenta:
        return {0xFFEA42B9, 0xFFD218A0};
    default:
        return {0xFF00E9EF, 0xFF00B1CB};
    }
}

struct ButtonColors {
    Argb top, bottom, accent;
};

ButtonColors buttonColors(ColorRole role) {
    switch (role) {
    case ColorRole::Amber:
        return {0xFF655022, 0xFF33270E, amber};
    case ColorRole::Magenta:
        return {0xFF64264D, 0xFF331328, magenta};
    case ColorRole::Red:
        return {0xFF642A2A, 0xFF331515, red};
    case ColorRole::Green:
        return {0xFF24543A, 0xFF112B1C, green};
    default:
        return {0xFF20565B, 0xFF10292C, cyan};
    }
}

// Direction of a knob angle in degrees counter-clockwise with y upwards, as a screen vector.
// The trigonometry runs in double and is rounded to float before any radius multiplies it.
Point knobDirection(double degrees) {
    const double radians = degrees * (kPi / 180.0);
    return {static_cast<float>(std::cos(radians)), -static_cast<float>(std::sin(radians))};
}

Point along(Point direction, float radius) {
    return {direction.x * radius, direction.y * radius};
}

// Traces the corners clockwise on screen as quarter arcs of 2r boxes. Each arc continues from the
// previous one's end, which supplies the straight edges between them, and close() adds the left
// edge.
Path roundedRect(float x, float y, float w, float h, float r) {
    const float d = 2.0f * r;
    Path path;
    path.arc({x, y, d, d}, 180.0f, 90.0f);
    path.arc({x + w - d, y, d, d}, 270.0f, 90.0f);
    path.arc({x + w - d, y + h - d, d, d}, 0.0f, 90.0f);
    path.arc({x, y + h - d, d, d}, 90.0f, 90.0f);
    path.close();
    return path;
}

} // namespace

void drawKnob(Canvas& c, float cx, float cy, float radius, double value, ColorRole role, bool large) {
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return;
    detail::DrawingState state(c);

    // Everything below is in the knob's own frame: origin at its centre, body radius s.
    const float s = large ? 60.0f : 40.0f;
    c.translate(cx, cy);
    // Scaling by radius / s brings the body radius s onto radius, pen widths included: s = 40 and
    // radius 20 halve everything.
    c.scale(radius / s, radius / s);

    // Drop shadow. Its ellipse is centred 13 units below the body and reaches 9 units past it at
    // each side, and it is darkest at (2, 8).
    detail::softEllipse(c, {-s - 9.0f, 4.0f - s, 2.0f * s + 18.0f, 2.0f * s + 18.0f}, 0xAA000000, 0x00000000,
                        {2.0f, 8.0f});

    c.fillEllipse({-s - 1.0f, -s - 1.0f, 2.0f * s + 2.0f, 2.0f * s + 2.0f},
                  Brush::linear({-s, -s}, {s, s}, 0xFF1E2021, 0xFF020303));

    const Rect bodyBox{-s, -s, 2.0f * s, 2.0f * s};
    const ColorStop bodyStops[] = {{0xFF252728, 0.0f}, {0xFF181A1B, 0.28f}, {0xFF080A0B, 0.72f}, {0xFF030404, 1.0f}};
    c.fillEllipse(bodyBox, Brush::blend({-0.7f * s, -s}, {0.5f * s, s}, bodyStops, 4));

    const RimColors rim = rimColors(role);
    c.drawEllipse({Brush::linear({-s, -s}, {s, s}, rim.light, rim.dark), large ? 2.35f : 1.75f}, bodyBox);

    c.drawArc({Brush::color(0x26EAF0F0), 0.65f}, {2.0f - s, 2.0f - s, 2.0f * s - 4.0f, 2.0f * s - 4.0f}, 195.0f,
              110.0f);

    // Ticks end at 1.3 s on the large knob (78 / 60) and at 1.375 s on the small one (55 / 40).
    const float tickOuter = large ? 78.0f : 55.0f;
    for (int i = 0; i <= 10; ++i) {
        const bool major = i % 5 == 0;
        // The angle is 225 - 27 i. i = 0 is the lower left, i = 5 points straight up (90) and i =
        // 10 the lower right (-45); those three majors are 10 units long and the rest 6.
        const Point direction = knobDirection(225.0 + (i / -10.0) * 270.0);
        roundLine(c, along(direction, tickOuter - (major ? 10.0f : 6.0f)), along(direction, tickOuter),
                  major ? 0xF5E5E9E9 : 0xE0E5E9E9, major ? 1.7f : 1.25f);
    }

    // Example: value 0.5 gives 225 - 135 = 90 degrees, so the pointer points straight up.
    const double t = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    const Point pointer = knobDirection(225.0 - 270.0 * t);
    const Point inner = along(pointer, 0.57f * s);
    const Point outer = along(pointer, s - 5.0f);
    // The wider translucent black stroke goes down first, so the light pointer drawn over it keeps
    // a dark edge.
    roundLine(c, inner, outer, 0x78000000, large ? 4.9f : 3.8f);
    roundLine(c, inner, outer, 0xFFF5F6F4, large ? 3.5f : 2.6f);
}

void drawButton(Canvas& c, const Rect& rect, const wchar_t* text, ColorRole role, bool active) {
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    // w >= 16 is false for NaN, so a NaN size also returns here, before any state is saved.
    if (!(w >= 16.0f && h >= 16.0f) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return;
    detail::DrawingState state(c);
    // The clip reaches 5 units past rect, room for the widest glow stroke, which is 9 wide, or 4.5
    // each side of the bar.
    c.intersectClip({x - 5.0f, y - 5.0f, w + 10.0f, h + 10.0f});

    // The body is one unit short of rect, and its copy moved down one unit, painted first, shows
    // as a bottom shadow. For a 16 x 16 button the radius is min(8, 7.5, 7) = 7.
    const Path outline = roundedRect(x, y, w, h - 1.0f, std::min({w / 2.0f, (h - 1.0f) / 2.0f, 7.0f}));
    c.fillPath(outline.moved(0.0f, 1.0f), Brush::color(0x64000000));

    const ButtonColors colors = buttonColors(role);
    c.fillPath(outline, Brush::linear({x, y}, {x, y + h - 1.0f}, active ? colors.top : 0xFF25292A,
                                      active ? colors.bottom : 0xFF141718));

    const Point barFrom{x + 6.0f, y + h - 1.8f};
    const Point barTo{x + w - 6.0f, y + h - 1.8f};
    if (active) {
        const struct {
            float width;
            std::uint8_t alpha;
        } glow[] = {{9.0f, 46}, {6.0f, 87}, {3.8f, 140}, {2.0f, 255}};
        for (const auto& stroke : glow)
            roundLine(c, barFrom, barTo, detail::withAlpha(colors.accent, stroke.alpha), stroke.width);
    } else {
        roundLine(c, barFrom, barTo, detail::withAlpha(colors.accent, 120), 1.3f);
    }

    drawText(c, text, {x + 3.0f, y + 1.0f, w - 6.0f, h - 4.0f}, 14.0f, active ? 0xFFFFFFFF : 0xFFCFD5D6, false, active);
}

void drawLock(Canvas& c, float x, float y, bool locked, bool underline) {
    detail::DrawingState state(c);
    c.translate(x, y);

    const Pen pen{Brush::color(locked ? 0xFF9A8554 : 0xFF71996B), 1.5f};
    const Rect body{4.0f, 17.0f, 17.0f, 13.0f};
    if (!locked)
        c.fillRect(body, Brush::color(0xFF1B261C));
    c.drawRect(pen, body);

    // Open, the shackle loses its right leg.
    Path shackle;
    shackle.line({7.0f, 17.0f}, {7.0f, 13.5f});
    // The arc's box centres it at (12.5, 13.5), so its 180-degree start is the left leg's top at
    // (7, 13.5). It sweeps clockwise over y = 7 to (18, 13.5), where the locked shackle's right
    // leg continues down to the body.
    shackle.arc({7.0f, 7.0f, 11.0f, 13.0f}, 180.0f, 180.0f);
    if (locked)
        shackle.line({18.0f, 13.5f}, {18.0f, 17.0f});
    c.drawPath(pen, shackle);

    if (underline)
        roundLine(c, {1.0f, 34.0f}, {27.0f, 34.0f}, 0xDCDADEE0, 1.1f);
}

} // namespace norvel::design
