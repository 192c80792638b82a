/*
 * Pixel tests for the knob, button and lock routines: each case draws onto a fresh Canvas, often
 * black, and then checks single pixels, ink bounds or colours at coordinates worked out from the
 * call's geometry. Colour expectations allow a small per-channel tolerance, and unknown roles are
 * made by casting out-of-range integers to ColorRole.
 */
#include "pixel_canvas.h"
#include "support/non_finite.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Gdiplus;
using namespace norvel::design::win;
using kit_test::Canvas;
using kit_test::colorNear;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The pixel at `distance` from (cx, cy) along a knob angle (degrees counter-clockwise, y up).
Color onRay(const Canvas& canvas, float cx, float cy, double degrees, double distance) {
    // Degrees become radians, and the sine is subtracted because canvas rows grow downward while
    // knob angles count y up; floor picks the pixel holding the point, e.g. 90 degrees at distance
    // 39 from (120, 120) reads pixel (120, 81).
    const double a = degrees * kPi / 180.0;
    return canvas.at(static_cast<int>(std::floor(cx + distance * std::cos(a))),
                     static_cast<int>(std::floor(cy - distance * std::sin(a))));
}

// The smallest channel, so only a near-white or grey pixel scores high; a saturated colour with
// one dark channel scores low.
int brightness(const Color& c) {
    return std::min({c.GetRed(), c.GetGreen(), c.GetBlue()});
}

// Expected angles sweep 270 degrees clockwise from 225 at 0 to -45 at 1: 0.5 gives 225 - 135 = 90,
// 0.25 gives 157.5 and 0.8 gives 9; values above 1 sit at -45, while negative, NaN and infinite
// values sit at 225.
TEST(Knob, PointerShowsTheClampedValue) {
    const struct {
        double value;
        bool large;
        double degrees; // expected pointer direction
    } cases[] = {
        {0.0, true, 225},  {0.5, true, 90},   {1.0, true, -45},     {1.7, true, -45}, {-0.2, true, 225},
        {kNaN, true, 225}, {kInf, true, 225}, {0.25, false, 157.5}, {0.8, false, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "value " << c.value << (c.large ? " large" : " small"));
        Canvas canvas(240, 240, 0xFF000000);
        drawKnob(canvas.graphics(), 120, 120, 60, c.value, ColorRole::Cyan, c.large);
        const double s = 60; // the body radius, whatever the proportions
        // Two bright samples along the pointer, and dark ones opposite and at right angles, show a
        // single pointer in that one direction.
        EXPECT_GT(brightness(onRay(canvas, 120, 120, c.degrees, 0.65 * s)), 150);
        EXPECT_GT(brightness(onRay(canvas, 120, 120, c.degrees, 0.85 * s)), 150);
        EXPECT_LT(onRay(canvas, 120, 120, c.degrees + 180, 0.75 * s).GetRed(), 60);
        EXPECT_LT(onRay(canvas, 120, 120, c.degrees + 90, 0.75 * s).GetRed(), 60);
    }
}

// Red, Green and unknown roles wear the cyan rim; the rest of the knob does not depend on the role.
TEST(Knob, RimColourByRole) {
    const auto render = [](ColorRole role) {
        Canvas canvas(240, 240, 0xFF000000);
        drawKnob(canvas.graphics(), 120, 120, 60, 0.4, role, true);
        return canvas;
    };
    const Canvas cyanKnob = render(ColorRole::Cyan);
    const auto cyanPixels = cyanKnob.pixels();
    // Each of these roles must match the cyan knob pixel for pixel.
    for (ColorRole role : {ColorRole::Red, ColorRole::Green, static_cast<ColorRole>(7), static_cast<ColorRole>(-1)})
        EXPECT_EQ(render(role).pixels(), cyanPixels) << static_cast<int>(role);

    // The rim's gradient runs from the light colour at the upper left to the dark at the lower right.
    const struct {
        ColorRole role;
        ARGB light, dark;
    } rims[] = {{ColorRole::Cyan, 0xFF00E9EF, 0xFF00B1CB},
                {ColorRole::Amber, 0xFFFFCB52, 0xFFDC9922},
                {ColorRole::Magenta, 0xFFEA42B9, 0xFFD218A0}};
    for (const auto& rim : rims) {
        SCOPED_TRACE(static_cast<int>(rim.role));
        const Canvas knob = render(rim.role);
        // Samples on the rim's right edge and top edge, each held near the mix of light and dark
        // expected at that point of the gradient.
        EXPECT_TRUE(colorNear(knob.at(179, 120), kit_test::mix(rim.light, rim.dark, 0.75), 12));
        EXPECT_TRUE(colorNear(knob.at(120, 60), kit_test::mix(rim.light, rim.dark, 0.254), 12));
    }
}

// For the same radius the large knob's ticks end at 1.3 radii, the small knob's at 1.375.
TEST(Knob, TickReachFollowsProportions) {
    // With radius 40, 1.3 radii is 52 rows and 1.375 is 55, lying between lastInked and
    // firstClear; value 0 turns the pointer to 225 so it stays off the top tick.
    const struct {
        bool large;
        int lastInked, firstClear; // rows above the centre along the top tick
    } cases[] = {{true, 51, 54}, {false, 54, 57}};
    for (const auto& c : cases) {
        Canvas canvas(160, 160);
        drawKnob(canvas.graphics(), 80, 80, 40, 0.0, ColorRole::Cyan, c.large);
        // Large case: row 80 - 51 = 29 beside x 80 must hold ink above alpha 100, and rows above
        // 27 (54 rows up) must hold none.
        EXPECT_TRUE(canvas.inkIn(79, 80 - c.lastInked, 81, 81 - c.lastInked, 100)) << c.large;
        EXPECT_FALSE(canvas.inkIn(70, 0, 90, 80 - c.firstClear + 1)) << c.large;
    }
}

TEST(Knob, NoRadiusDrawsNothing) {
    // Zero, negative, NaN and infinite radii all count as no knob.
    for (float radius : {0.0f, -3.0f, kNaNf, kInff}) {
        Canvas canvas(100, 100);
        drawKnob(canvas.graphics(), 50, 50, radius, 0.5, ColorRole::Amber, true);
        EXPECT_FALSE(canvas.inkIn(0, 0, 100, 100)) << radius;
    }
}

TEST(Button, TooSmallDrawsNothing) {
    // Widths or heights of 15, a negative height, a NaN origin or an infinite height draw nothing,
    // while 16 by 16 with null text still draws.
    const RectF rects[] = {
        {10, 10, 15, 40}, {10, 10, 80, 15}, {10, 10, 80, -34}, {kNaNf, 10, 80, 34}, {10, 10, 80, kInff}};
    for (const RectF& r : rects) {
        Canvas canvas(120, 80);
        drawButton(canvas.graphics(), r, L"IN", ColorRole::Cyan, true);
        EXPECT_FALSE(canvas.inkIn(0, 0, 120, 80)) << r.X << " " << r.Width << " x " << r.Height;
    }
    Canvas smallest(120, 80);
    drawButton(smallest.graphics(), RectF(10, 10, 16, 16), nullptr, ColorRole::Cyan, true);
    EXPECT_TRUE(smallest.inkIn(10, 10, 26, 26));
}

TEST(Button, FillAndAccentByRole) {
    const struct {
        ColorRole role;
        ARGB top, accent;
    } cases[] = {
        {ColorRole::Cyan, 0xFF20565B, 0xFF00E1E9},    {ColorRole::Amber, 0xFF655022, 0xFFFFC143},
        {ColorRole::Magenta, 0xFF64264D, 0xFFE831A5}, {ColorRole::Red, 0xFF642A2A, 0xFFFF4B4B},
        {ColorRole::Green, 0xFF24543A, 0xFF4DDE82},   {static_cast<ColorRole>(9), 0xFF20565B, 0xFF00E1E9},
    };
    // The role's own top fill and accent bar are checked when active; role 9 gets the cyan values,
    // and every inactive button shares one grey top.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.role));
        Canvas active(120, 60, 0xFF000000);
        drawButton(active.graphics(), RectF(20, 10, 80, 34), nullptr, c.role, true);
        EXPECT_TRUE(colorNear(active.at(30, 11), c.top, 6));
        EXPECT_TRUE(colorNear(active.at(60, 42), c.accent, 6)); // the bar's core, y 42.2

        Canvas inactive(120, 60, 0xFF000000);
        drawButton(inactive.graphics(), RectF(20, 10, 80, 34), nullptr, c.role, false);
        EXPECT_TRUE(colorNear(inactive.at(30, 11), 0xFF25292A, 6));
    }
}

TEST(Button, GlowSpillsBelowTheRectangleInsideTheCallersClip) {
    // The active glow reaches rows 45 and 46 but not 47 and adds nothing above the rectangle; an
    // inactive button leaves no ink below its bottom edge.
    const RectF rect(20, 10, 80, 34); // bottom edge at y 44
    Canvas active(120, 70);
    drawButton(active.graphics(), rect, L"GR", ColorRole::Cyan, true);
    EXPECT_GT(active.at(60, 45).GetAlpha(), 30); // the widest glow reaches y 46.7
    EXPECT_GT(active.at(60, 46).GetAlpha(), 0);
    EXPECT_FALSE(active.inkIn(0, 47, 120, 70));
    EXPECT_FALSE(active.inkIn(0, 0, 120, 10));

    Canvas inactive(120, 70);
    drawButton(inactive.graphics(), rect, L"GR", ColorRole::Cyan, false);
    EXPECT_FALSE(inactive.inkIn(0, 45, 120, 70));

    // The button narrows the caller's clip; it never widens it.
    Canvas clipped(120, 70);
    // A caller clip ending at row 44 still shows ink above it and none below, so the button's own
    // clip lies inside the caller's.
    clipped.graphics().SetClip(RectF(0, 0, 120, 44));
    drawButton(clipped.graphics(), rect, L"GR", ColorRole::Cyan, true);
    EXPECT_TRUE(clipped.inkIn(0, 40, 120, 44));
    EXPECT_FALSE(clipped.inkIn(0, 44, 120, 70));
}

// The lock is drawn at (10, 10), so the local coordinates in the trailing comments sit 10 pixels
// further in on the canvas: x 4 is column 14, y 7 is row 17.
TEST(Lock, ClosedAndOpen) {
    const struct {
        bool locked;
        ARGB pen;
    } cases[] = {{true, 0xFF9A8554}, {false, 0xFF71996B}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locked ? "locked" : "open");
        Canvas canvas(60, 60);
        drawLock(canvas.graphics(), 10, 10, c.locked, false);
        EXPECT_TRUE(canvas.hasColor(13, 33, 16, 34, c.pen, 8));  // left side of the body, x 4
        EXPECT_TRUE(canvas.hasColor(22, 16, 24, 18, c.pen, 8));  // shackle's top, y 7
        // Only the closed lock shows the shackle's right leg at this pixel.
        EXPECT_EQ(canvas.at(27, 25).GetAlpha() > 128, c.locked); // shackle's right leg, x 18
        if (c.locked)
            EXPECT_EQ(canvas.at(22, 33).GetAlpha(), 0); // a hollow body
        else
            EXPECT_TRUE(colorNear(canvas.at(22, 33), 0xFF1B261C, 2));
        // All ink of either state stays within columns 13 to 31 and rows 16 to 40.
        const Canvas::Box ink = canvas.inkBounds(0, 0, 60, 60);
        EXPECT_GE(ink.left, 13);
        EXPECT_LE(ink.right, 31);
        EXPECT_GE(ink.top, 16);
        EXPECT_LE(ink.bottom, 40);
        EXPECT_FALSE(canvas.inkIn(0, 42, 60, 46)); // no underline
    }
    // With the underline flag, ink appears near column 24 in rows 43 to 44, while rows 41 and 42
    // stay clear to keep it apart from the body.
    Canvas underlined(60, 60);
    drawLock(underlined.graphics(), 10, 10, true, true);
    EXPECT_TRUE(underlined.inkIn(24, 43, 25, 45, 100));
    EXPECT_FALSE(underlined.inkIn(0, 41, 60, 43)); // clear of the body
}

} // namespace
