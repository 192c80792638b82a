#pragma once

// The plug-in's drawing kit: free functions that paint controls on a Canvas (design/canvas.h),
// written once for every backend.
//
// Conventions, for every routine below:
// - The canvas to draw on comes first; nothing is returned and backend failures are ignored, so a
//   failed operation (a missing font, say) leaves its part undrawn and drawing goes on.
// - Coordinates, sizes and pen widths are world units of the caller's transform, y downwards.
//   Pixel centres lie at half-integers: a 1-unit line at y = 0.5 fills the first pixel row.
// - Angles are degrees, clockwise on screen from the positive x axis (arcs, the meter), except
//   the knob's scale, which is described where it is drawn.
// - Colours are 32-bit ARGB, alpha in the top byte.
// - Each routine except roundLine and detail::softEllipse saves the canvas state with the kit's
//   quality settings, draws and restores the state, so transforms and clips it sets vanish. Those
//   two draw with the caller's settings and change none.
// - Where a routine has a smallest size (surface, knob, button, meter), a size below it or one that
//   is not finite draws nothing and leaves the state untouched.

#include "design/canvas.h"
#include "design/color_role.h"

#include <cstdint>

namespace norvel::design {

constexpr Argb cyan = 0xFF00E1E9;
constexpr Argb amber = 0xFFFFC143;
constexpr Argb magenta = 0xFFE831A5;
constexpr Argb red = 0xFFFF4B4B;
constexpr Argb green = 0xFF4DDE82;
constexpr Argb labelColor = 0xFFEBEDEC; // editor captions
constexpr Argb valueColor = 0xFFD4D8D8; // editor value readouts
constexpr Argb scaleColor = 0xFFCDD2D2; // editor small captions

// Background of a width x height area at the origin: a dark diagonal gradient with a faint
// highlight along the top edge and a shade along the bottom edge.
void drawSurface(Canvas& c, float width, float height);

// One line of text centred in rect and clipped to it, never wrapped or trimmed. size is the em
// size in world units. The face is Light when light and not bold, else Regular. A null text
// draws nothing.
void drawText(Canvas& c, const wchar_t* text, const Rect& rect, float size, Argb color, bool light, bool bold);

// A straight line with round caps.
void roundLine(Canvas& c, Point from, Point to, Argb color, float width);

namespace detail {
// Fills the ellipse in bounds with colours running from centerColor at center (which may lie off
// the ellipse's centre) to edgeColor on the outline, linearly along each ray.
void softEllipse(Canvas& c, const Rect& bounds, Argb centerColor, Argb edgeColor, Point center);
} // namespace detail

// Rotary knob of body radius `radius` centred on (cx, cy): a 270-degree scale of eleven ticks
// and a pointer from the lower left (value 0) over the top (0.5) to the lower right (1). Values
// are clamped to [0, 1]; a non-finite value shows as 0. large selects the large proportions
// (ticks out to 1.3 radii instead of 1.375, thinner strokes).
void drawKnob(Canvas& c, float cx, float cy, float radius, double value, ColorRole role, bool large);

// Rounded switch button filling rect, with a caption and an accent bar along its bottom that
// glows when active. The glow may spill up to 5 units out of rect. Below 16 units wide or high
// nothing is drawn. A null text draws body and bar only.
void drawButton(Canvas& c, const Rect& rect, const wchar_t* text, ColorRole role, bool active);

// Padlock icon, closed when locked, whose frame has its origin at (x, y): the lock lies within
// x 3 to 22 and y 6 to 31 of it, the optional underline at y 34.
void drawLock(Canvas& c, float x, float y, bool locked, bool underline);

// Title strip in its own frame (origin at its top-left corner): monogram within x 45 to 113 and
// y 16 to 34, divider at x 132, the maker's name from x 152, the two title words set flush right
// 28 units short of width with gap between them (negative counts as 0; null words are empty),
// and the accent rule at y 49 from x 30 to width - 28. Each element has a fixed place so that a
// caller may show one alone through a clip.
void drawHeader(Canvas& c, float width, const wchar_t* firstWord, const wchar_t* secondWord, float gap);

// One scale mark of the arc meter: angle in screen degrees, drawn only from 210 to 330; label
// shown outside the tick, or null for none.
struct ArcVUMark {
    double angle;
    const wchar_t* label;
};

// Arc VU meter. The three routines draw, in this order, into the same bounds a 334 x 182 box
// fitted and centred with its proportions kept. The needle pivots at (167, 172) of the box and
// swings from 210 degrees (upper left) over 270 (straight up) to 330 (upper right).
void drawArcVUFace(Canvas& c, const Rect& bounds);
void drawArcVUScale(Canvas& c, const Rect& bounds, const ArcVUMark* marks, std::uint64_t count);
// The angle is clamped to the arc; a non-finite angle points straight up.
void drawArcVUNeedle(Canvas& c, const Rect& bounds, double angle);

} // namespace norvel::design
