#pragma once

// The drawing kit's canvas on a Cairo context, with text set by Pango in Open Sans (the face that
// stands in for the Windows one).
//
// Where it differs from GDI+: the path-gradient ellipse becomes a radial gradient with its focus
// at the gradient's centre point, which is the same colour along each ray but anti-aliased
// differently at the rim; linear gradients pad instead of tiling past their ends (the kit never
// paints past them); text metrics are Pango's, so glyph placement and widths may differ by a
// fraction of a unit.

#include "design/canvas.h"

#include <cairo.h>

namespace norvel::design::cairo {

class CairoCanvas final : public Canvas {
public:
    // Draws through cr, which stays the caller's.
    explicit CairoCanvas(cairo_t* cr) : cr_(cr) {}

    void save() override;
    void restore() override;
    void translate(float dx, float dy) override;
    void scale(float sx, float sy) override;
    void intersectClip(const Rect& rect) override;

    void fillRect(const Rect& rect, const Brush& brush) override;
    void fillEllipse(const Rect& bounds, const Brush& brush) override;
    void fillPath(const Path& path, const Brush& brush) override;
    void fillEllipseGradient(const Rect& bounds, Point center, Argb centerColor, Argb edgeColor) override;

    void drawLine(const Pen& pen, Point from, Point to) override;
    void drawRect(const Pen& pen, const Rect& rect) override;
    void drawEllipse(const Pen& pen, const Rect& bounds) override;
    void drawArc(const Pen& pen, const Rect& box, float start, float sweep) override;
    void drawPath(const Pen& pen, const Path& path) override;

    void drawText(const wchar_t* text, int length, const Font& font, const Rect& rect, Argb color) override;
    void drawTextAt(const wchar_t* text, int length, const Font& font, Point at, Argb color) override;
    float textWidth(const wchar_t* text, int length, const Font& font) override;

    Rect bounds(const Path& path) override;

private:
    void trace(const Path& path);
    void stroke(const Pen& pen);

    cairo_t* cr_;
    int depth_ = 0;
};

// A width x height ARGB image cleared to background with draw's picture on it; the caller
// destroys the surface.
cairo_surface_t* renderImage(int width, int height, Argb background, void (*draw)(Canvas&));

} // namespace norvel::design::cairo
