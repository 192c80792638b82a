/*
 * Declares GdiplusCanvas, the Canvas implementation that draws on a caller's GDI+ Graphics. It
 * keeps only a reference to that Graphics, which must therefore outlive the canvas, plus a stack
 * of saved states that save pushes and restore pops. Every drawing call creates and frees its own
 * GDI+ objects.
 */
#pragma once

// The drawing kit's canvas on a GDI+ Graphics.

#include "design/canvas.h"

#include <windows.h>

#include <gdiplus.h>

#include <vector>

namespace norvel::design::win {

class GdiplusCanvas final : public Canvas {
public:
    explicit GdiplusCanvas(Gdiplus::Graphics& g) : g_(g) {}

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
    Gdiplus::Graphics& g_;
    // One entry per save not yet restored; the top entry is what restore goes back to.
    std::vector<Gdiplus::GraphicsState> saved_;
};

} // namespace norvel::design::win
