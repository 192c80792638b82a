/*
 * Gives the kit's GDI+ entry points by wrapping g in a GdiplusCanvas and forwarding each call to
 * the matching design:: routine. On the way, GDI+ RectF, PointF and Color values become the kit's
 * Rect, Point and packed ARGB values. The palette Colors here are built from the design:: colour
 * values. Each call makes its own canvas, which lives only until the call returns.
 */
#include "design/win/drawing_kit.h"

#include "design/win/gdiplus_canvas.h"

using namespace Gdiplus;

namespace norvel::design::win {
namespace {

Rect toRect(const RectF& r) {
    // The brace order x, y, width, height matches the kit Rect's fields as GdiplusCanvas reads
    // them back.
    return {r.X, r.Y, r.Width, r.Height};
}

Point toPoint(const PointF& p) {
    return {p.X, p.Y};
}

} // namespace

// Built from the design:: values during static initialisation.
const Color cyan(design::cyan);
const Color amber(design::amber);
const Color magenta(design::magenta);
const Color red(design::red);
const Color green(design::green);
const Color labelColor(design::labelColor);
const Color valueColor(design::valueColor);
const Color scaleColor(design::scaleColor);

void drawSurface(Graphics& g, float width, float height) {
    // A fresh canvas starts with an empty save stack, so each save the design routine makes must
    // be restored within this call.
    GdiplusCanvas c(g);
    design::drawSurface(c, width, height);
}

void drawText(Graphics& g, const wchar_t* text, const RectF& rect, float size, const Color& color, bool light,
              bool bold) {
    GdiplusCanvas c(g);
    // GetValue yields the packed ARGB word the kit's routines take.
    design::drawText(c, text, toRect(rect), size, color.GetValue(), light, bold);
}

void roundLine(Graphics& g, const PointF& from, const PointF& to, const Color& color, float width) {
    GdiplusCanvas c(g);
    design::roundLine(c, toPoint(from), toPoint(to), color.GetValue(), width);
}

void detail::softEllipse(Graphics& g, const RectF& bounds, const Color& centerColor, const Color& edgeColor,
                         const PointF& center) {
    GdiplusCanvas c(g);
    design::detail::softEllipse(c, toRect(bounds), centerColor.GetValue(), edgeColor.GetValue(), toPoint(center));
}

void drawKnob(Graphics& g, float cx, float cy, float radius, double value, ColorRole role, bool large) {
    GdiplusCanvas c(g);
    design::drawKnob(c, cx, cy, radius, value, role, large);
}

void drawButton(Graphics& g, const RectF& rect, const wchar_t* text, ColorRole role, bool active) {
    GdiplusCanvas c(g);
    design::drawButton(c, toRect(rect), text, role, active);
}

void drawLock(Graphics& g, float x, float y, bool locked, bool underline) {
    GdiplusCanvas c(g);
    design::drawLock(c, x, y, locked, underline);
}

void drawHeader(Graphics& g, float width, const wchar_t* firstWord, const wchar_t* secondWord, float gap) {
    GdiplusCanvas c(g);
    design::drawHeader(c, width, firstWord, secondWord, gap);
}

void drawArcVUFace(Graphics& g, const RectF& bounds) {
    GdiplusCanvas c(g);
    design::drawArcVUFace(c, toRect(bounds));
}

void drawArcVUScale(Graphics& g, const RectF& bounds, const ArcVUMark* marks, std::uint64_t count) {
    GdiplusCanvas c(g);
    design::drawArcVUScale(c, toRect(bounds), marks, count);
}

void drawArcVUNeedle(Graphics& g, const RectF& bounds, double angle) {
    GdiplusCanvas c(g);
    design::drawArcVUNeedle(c, toRect(bounds), angle);
}

} // namespace norvel::design::win
