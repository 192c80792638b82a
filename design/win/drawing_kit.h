#pragma once

// The drawing kit (design/drawing_kit.h, whose conventions hold here) for callers that paint on
// a GDI+ Graphics: each routine draws through a GdiplusCanvas on g. Pens, brushes, paths, fonts
// and formats are made per operation and freed before it returns.

#include "design/drawing_kit.h"

#include <windows.h>

#include <gdiplus.h>

namespace norvel::design::win {

using design::ArcVUMark;
using design::ColorRole;

extern const Gdiplus::Color cyan;
extern const Gdiplus::Color amber;
extern const Gdiplus::Color magenta;
extern const Gdiplus::Color red;
extern const Gdiplus::Color green;
extern const Gdiplus::Color labelColor;
extern const Gdiplus::Color valueColor;
extern const Gdiplus::Color scaleColor;

void drawSurface(Gdiplus::Graphics& g, float width, float height);
void drawText(Gdiplus::Graphics& g, const wchar_t* text, const Gdiplus::RectF& rect, float size,
              const Gdiplus::Color& color, bool light, bool bold);
void roundLine(Gdiplus::Graphics& g, const Gdiplus::PointF& from, const Gdiplus::PointF& to,
               const Gdiplus::Color& color, float width);
namespace detail {
void softEllipse(Gdiplus::Graphics& g, const Gdiplus::RectF& bounds, const Gdiplus::Color& centerColor,
                 const Gdiplus::Color& edgeColor, const Gdiplus::PointF& center);
} // namespace detail
void drawKnob(Gdiplus::Graphics& g, float cx, float cy, float radius, double value, ColorRole role, bool large);
void drawButton(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, const wchar_t* text, ColorRole role, bool active);
void drawLock(Gdiplus::Graphics& g, float x, float y, bool locked, bool underline);
void drawHeader(Gdiplus::Graphics& g, float width, const wchar_t* firstWord, const wchar_t* secondWord, float gap);
void drawArcVUFace(Gdiplus::Graphics& g, const Gdiplus::RectF& bounds);
void drawArcVUScale(Gdiplus::Graphics& g, const Gdiplus::RectF& bounds, const ArcVUMark* marks, std::uint64_t count);
void drawArcVUNeedle(Gdiplus::Graphics& g, const Gdiplus::RectF& bounds, double angle);

} // namespace norvel::design::win
