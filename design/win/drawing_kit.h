#pragma once

// The plug-in's drawing kit: free functions that paint controls with GDI+.
//
// Conventions, for every routine below:
// - The Graphics to draw on comes first; nothing is returned and GDI+ status results are ignored,
//   so a failed operation (a missing font, say) leaves its part undrawn and drawing goes on.
// - Coordinates, sizes and pen widths are world units of the caller's transform, y downwards.
//   Pixel centres lie at half-integers (high-quality pixel offset): a 1-unit line at y = 0.5
//   fills the first pixel row.
// - Angles are degrees, clockwise on screen from the positive x axis (GDI+ arcs, the meter),
//   except the knob's scale, which is described where it is drawn.
// - Colours are 32-bit ARGB, alpha in the top byte. The palette below is initialised when the
//   module loads and never changes.
// - Each routine except roundLine and detail::softEllipse saves the graphics state, sets
//   anti-aliased smoothing, high-quality pixel offset and anti-aliased grid-fitted text, draws and
//   restores the state, so transforms and clips it sets vanish. Those two draw with the caller's
//   settings and change none.
// - Pens, brushes, paths, fonts and formats are made per call and freed before it returns.
// - Where a routine has a smallest size (surface, knob, button, meter), a size below it or one that
//   is not finite draws nothing and leaves the state untouched.

#include <windows.h>

#include <gdiplus.h>

#include "design/color_role.h"

#include <cstdint>

namespace norvel::design::win {

extern const Gdiplus::Color cyan;
extern const Gdiplus::Color amber;
extern const Gdiplus::Color magenta;
extern const Gdiplus::Color red;
extern const Gdiplus::Color green;
extern const Gdiplus::Color labelColor; // editor captions
extern const Gdiplus::Color valueColor; // editor value readouts
extern const Gdiplus::Color scaleColor; // editor small captions

// Background of a width x height area at the origin: a dark diagonal gradient with a faint
// highlight along the top edge and a shade along the bottom edge.
void drawSurface(Gdiplus::Graphics& g, float width, float height);

// One line of text centred in rect and clipped to it, never wrapped or trimmed. size is the em
// size in world units. The face is "Segoe UI Light" when light and not bold, else "Segoe UI".
// A null text draws nothing.
void drawText(Gdiplus::Graphics& g, const wchar_t* text, const Gdiplus::RectF& rect, float size,
              const Gdiplus::Color& color, bool light, bool bold);

// A straight line with round caps.
void roundLine(Gdiplus::Graphics& g, const Gdiplus::PointF& from, const Gdiplus::PointF& to,
               const Gdiplus::Color& color, float width);

namespace detail {
// Fills the ellipse in bounds with colours running from centerColor at center (which may lie off
// the ellipse's centre) to edgeColor on the outline, linearly along each ray.
void softEllipse(Gdiplus::Graphics& g, const Gdiplus::RectF& bounds, const Gdiplus::Color& centerColor,
                 const Gdiplus::Color& edgeColor, const Gdiplus::PointF& center);
} // namespace detail

// Rotary knob of body radius `radius` centred on (cx, cy): a 270-degree scale of eleven ticks
// and a pointer from the lower left (value 0) over the top (0.5) to the lower right (1). Values
// are clamped to [0, 1]; a non-finite value shows as 0. large selects the large proportions
// (ticks out to 1.3 radii instead of 1.375, thinner strokes).
void drawKnob(Gdiplus::Graphics& g, float cx, float cy, float radius, double value, ColorRole role, bool large);

// Rounded switch button filling rect, with a caption and an accent bar along its bottom that
// glows when active. The glow may spill up to 5 units out of rect. Below 16 units wide or high
// nothing is drawn. A null text draws body and bar only.
void drawButton(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, const wchar_t* text, ColorRole role, bool active);

// Padlock icon, closed when locked, whose frame has its origin at (x, y): the lock lies within
// x 3 to 22 and y 6 to 31 of it, the optional underline at y 34.
void drawLock(Gdiplus::Graphics& g, float x, float y, bool locked, bool underline);

// Title strip in its own frame (origin at its top-left corner): monogram within x 45 to 113 and
// y 16 to 34, divider at x 132, the maker's name from x 152, the two title words set flush right
// 28 units short of width with gap between them (negative counts as 0; null words are empty),
// and the accent rule at y 49 from x 30 to width - 28. Each element has a fixed place so that a
// caller may show one alone through a clip.
void drawHeader(Gdiplus::Graphics& g, float width, const wchar_t* firstWord, const wchar_t* secondWord, float gap);

// One scale mark of the arc meter: angle in screen degrees, drawn only from 210 to 330; label
// shown outside the tick, or null for none.
struct ArcVUMark {
    double angle;
    const wchar_t* label;
};

// Arc VU meter. The three routines draw, in this order, into the same bounds a 334 x 182 box
// fitted and centred with its proportions kept. The needle pivots at (167, 172) of the box and
// swings from 210 degrees (upper left) over 270 (straight up) to 330 (upper right).
void drawArcVUFace(Gdiplus::Graphics& g, const Gdiplus::RectF& bounds);
void drawArcVUScale(Gdiplus::Graphics& g, const Gdiplus::RectF& bounds, const ArcVUMark* marks, std::uint64_t count);
// The angle is clamped to the arc; a non-finite angle points straight up.
void drawArcVUNeedle(Gdiplus::Graphics& g, const Gdiplus::RectF& bounds, double angle);

} // namespace norvel::design::win
