/*
 * Draws the knob, button and lock glyph with GDI+, building on roundLine, drawText and
 * softEllipse. Each control opens a DrawingState, so the transforms and clips it sets are undone
 * when it returns. The knob is drawn in a fixed frame scaled to the requested radius. Knob angles
 * run from 225° at the minimum down to −45° at the maximum, and a ColorRole picks the rim or
 * button colours from small switch tables.
 */
#include "design/win/drawing_kit.h"
#include "design/win/drawing_state.h"

#include <algorithm>
#include <cmath>

using namespace Gdiplus;

namespace norvel::design::win {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct RimColors {
    ARGB light, dark;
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
    ARGB top, bottom;
    // Refers to namespace-scope Colors, which outlive any ButtonColors returned.
    const Color& accent;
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
PointF knobDirection(double degrees) {
    const double radians = degrees * (kPi / 180.0);
    // Screen y grows downwards, so the sine is negated: 90° gives (0, −1), straight up.
    return PointF(static_cast<float>(std::cos(radians)), -static_cast<float>(std::sin(radians)));
}

PointF along(const PointF& direction, float radius) {
    return PointF(direction.X * radius, direction.Y * radius);
}

void addRoundedRect(GraphicsPath& path, float x, float y, float w, float h, float r) {
    // Each corner arc sits in a d×d box, so r must not exceed half of w or h; drawButton caps it
    // with its min.
    const float d = 2.0f * r;
    path.AddArc(x, y, d, d, 180.0f, 90.0f);
    path.AddArc(x + w - d, y, d, d, 270.0f, 90.0f);
    path.AddArc(x + w - d, y + h - d, d, d, 0.0f, 90.0f);
    path.AddArc(x, y + h - d, d, d, 90.0f, 90.0f);
    path.CloseFigure();
}

} // namespace

void drawKnob(Graphics& g, float cx, float cy, float radius, double value, ColorRole role, bool large) {
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return;
    detail::DrawingState state(g);

    // Everything below is in the knob's own frame: origin at its centre, body radius s.
    const float s = large ? 60.0f : 40.0f;
    g.TranslateTransform(cx, cy);
    // Scaling by radius / s maps the body radius s onto the requested radius; radius 30 on a small
    // knob scales by 0.75, putting the tick ends at 55 × 0.75 = 41.25 pixels.
    g.ScaleTransform(radius / s, radius / s);

    // The shadow is 9 units wider than the body on each side, starts 4 units below its top and
    // reaches 22 below its bottom, darkest at (2, 8), so it falls below and to the right.
    detail::softEllipse(g, RectF(-s - 9.0f, 4.0f - s, 2.0f * s + 18.0f, 2.0f * s + 18.0f), Color(0xAA000000),
                        Color(0x00000000), PointF(2.0f, 8.0f));

    LinearGradientBrush bezel(PointF(-s, -s), PointF(s, s), Color(0xFF1E2021), Color(0xFF020303));
    g.FillEllipse(&bezel, RectF(-s - 1.0f, -s - 1.0f, 2.0f * s + 2.0f, 2.0f * s + 2.0f));

    const RectF bodyBox(-s, -s, 2.0f * s, 2.0f * s);
    LinearGradientBrush body(PointF(-0.7f * s, -s), PointF(0.5f * s, s), Color(0xFF252728), Color(0xFF030404));
    const Color bodyStops[] = {Color(0xFF252728), Color(0xFF181A1B), Color(0xFF080A0B), Color(0xFF030404)};
    const REAL bodyPositions[] = {0.0f, 0.28f, 0.72f, 1.0f};
    body.SetInterpolationColors(bodyStops, bodyPositions, 4);
    g.FillEllipse(&body, bodyBox);

    const RimColors rim = rimColors(role);
    LinearGradientBrush rimFill(PointF(-s, -s), PointF(s, s), Color(rim.light), Color(rim.dark));
    Pen rimPen(&rimFill, large ? 2.35f : 1.75f);
    g.DrawEllipse(&rimPen, bodyBox);

    Pen sheen(Color(0x26EAF0F0), 0.65f);
    // The arc covers 195° to 305° in GDI+'s clockwise angles, the upper part of the body just
    // inside the rim.
    g.DrawArc(&sheen, RectF(2.0f - s, 2.0f - s, 2.0f * s - 4.0f, 2.0f * s - 4.0f), 195.0f, 110.0f);

    const float tickOuter = large ? 78.0f : 55.0f;
    for (int i = 0; i <= 10; ++i) {
        const bool major = i % 5 == 0;
        // i / −10.0 runs from 0 to −1, so the ticks sweep from 225° at i = 0 through 90° at i = 5
        // to −45° at i = 10; those three are major and 10 units long, the rest 6.
        const PointF direction = knobDirection(225.0 + (i / -10.0) * 270.0);
        roundLine(g, along(direction, tickOuter - (major ? 10.0f : 6.0f)), along(direction, tickOuter),
                  Color(major ? 0xF5E5E9E9 : 0xE0E5E9E9), major ? 1.7f : 1.25f);
    }

    // A non-finite value parks the pointer at the minimum; otherwise t = 0.5 points at 90°,
    // straight up.
    const double t = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    const PointF pointer = knobDirection(225.0 - 270.0 * t);
    const PointF inner = along(pointer, 0.57f * s);
    const PointF outer = along(pointer, s - 5.0f);
    // The wider dark stroke goes first and the narrower light one over it, leaving a dark outline.
    roundLine(g, inner, outer, Color(0x78000000), large ? 4.9f : 3.8f);
    roundLine(g, inner, outer, Color(0xFFF5F6F4), large ? 3.5f : 2.6f);
}

void drawButton(Graphics& g, const RectF& rect, const wchar_t* text, ColorRole role, bool active) {
    const float x = rect.X, y = rect.Y, w = rect.Width, h = rect.Height;
    if (!(w >= 16.0f && h >= 16.0f) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return;
    detail::DrawingState state(g);
    // The clip lets the shadow and glow reach 5 units past the rect but no further.
    g.IntersectClip(RectF(x - 5.0f, y - 5.0f, w + 10.0f, h + 10.0f));

    GraphicsPath outline;
    // The outline is one unit short so the shadow copy, shifted down one unit, shows below it; a
    // 16×16 button gets radius min(8, 7.5, 7) = 7.
    addRoundedRect(outline, x, y, w, h - 1.0f, std::min({w / 2.0f, (h - 1.0f) / 2.0f, 7.0f}));

    GraphicsPath shadow;
    // The shadow is filled before the body, so only its bottom strip stays visible.
    shadow.AddPath(&outline, FALSE);
    Matrix down;
    down.Translate(0.0f, 1.0f);
    shadow.Transform(&down);
    SolidBrush shadowFill(Color(0x64000000));
    g.FillPath(&shadowFill, &shadow);

    const ButtonColors colors = buttonColors(role);
    // Inactive buttons share one neutral gradient; there the role tints only the faint accent bar.
    LinearGradientBrush body(PointF(x, y), PointF(x, y + h - 1.0f), Color(active ? colors.top : 0xFF25292A),
                             Color(active ? colors.bottom : 0xFF141718));
    g.FillPath(&body, &outline);

    const PointF barFrom(x + 6.0f, y + h - 1.8f);
    const PointF barTo(x + w - 6.0f, y + h - 1.8f);
    if (active) {
        const struct {
            float width;
            BYTE alpha;
        } glow[] = {{9.0f, 46}, {6.0f, 87}, {3.8f, 140}, {2.0f, 255}};
        for (const auto& stroke : glow)
            roundLine(g, barFrom, barTo, detail::withAlpha(colors.accent, stroke.alpha), stroke.width);
    } else {
        roundLine(g, barFrom, barTo, detail::withAlpha(colors.accent, 120), 1.3f);
    }

    // Because light is passed as false, the text is always in the regular face, made bold only
    // when active.
    drawText(g, text, RectF(x + 3.0f, y + 1.0f, w - 6.0f, h - 4.0f), 14.0f, Color(active ? 0xFFFFFFFF : 0xFFCFD5D6),
             false, active);
}

void drawLock(Graphics& g, float x, float y, bool locked, bool underline) {
    detail::DrawingState state(g);
    g.TranslateTransform(x, y);

    Pen pen(Color(locked ? 0xFF9A8554 : 0xFF71996B), 1.5f);
    const RectF body(4.0f, 17.0f, 17.0f, 13.0f);
    if (!locked) {
        SolidBrush fill(Color(0xFF1B261C));
        g.FillRectangle(&fill, body);
    }
    g.DrawRectangle(&pen, body);

    // Open, the shackle loses its right leg.
    GraphicsPath shackle;
    shackle.AddLine(7.0f, 17.0f, 7.0f, 13.5f);
    // The arc's box spans x 7 to 18, so its ends meet both legs at y 13.5, the box's middle
    // height.
    shackle.AddArc(RectF(7.0f, 7.0f, 11.0f, 13.0f), 180.0f, 180.0f);
    if (locked)
        shackle.AddLine(18.0f, 13.5f, 18.0f, 17.0f);
    g.DrawPath(&pen, &shackle);

    if (underline)
        roundLine(g, PointF(1.0f, 34.0f), PointF(27.0f, 34.0f), Color(0xDCDADEE0), 1.1f);
}

} // namespace norvel::design::win
