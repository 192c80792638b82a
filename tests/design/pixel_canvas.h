#pragma once

// Off-screen GDI+ targets for the drawing kit's tests, and ways to read them back.

#include "design/win/drawing_kit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kit_test {

// A 32-bpp premultiplied bitmap and a graphics object on it, cleared to `background`
// (transparent by default, so that "untouched" and "inked" are easy to tell).
//
// Checks allow a pixel's slack at the edges of shapes: GDI+ on Windows anti-aliases with pixel
// centres at half-integers, while Wine's GDI+ draws paths without anti-aliasing and may put a
// thin stroke one pixel row further on.
class Canvas {
public:
    Canvas(int width, int height, Gdiplus::ARGB background = 0);

    Gdiplus::Graphics& graphics() { return *graphics_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The pixel covering [x, x + 1] x [y, y + 1], un-premultiplied.
    Gdiplus::Color at(int x, int y) const;
    // Every pixel as stored (premultiplied ARGB), row by row.
    std::vector<Gdiplus::ARGB> pixels() const;
    // Whether any pixel with x0 <= x < x1 and y0 <= y < y1 has alpha above `threshold`.
    bool inkIn(int x0, int y0, int x1, int y1, int threshold = 0) const;

    // Whether a pixel of the region is mostly opaque and within `tolerance` of `expected` in
    // red, green and blue. Lets a check allow for where a renderer puts a thin stroke's edge.
    bool hasColor(int x0, int y0, int x1, int y1, Gdiplus::ARGB expected, int tolerance) const;

    struct Box {
        int left, top, right, bottom; // inclusive; left > right when nothing is inked
        bool empty() const { return left > right; }
    };
    // Bounds of the pixels with alpha above `threshold` inside the same half-open region.
    Box inkBounds(int x0, int y0, int x1, int y1, int threshold = 0) const;

private:
    int width_, height_;
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
    std::unique_ptr<Gdiplus::Graphics> graphics_;
};

// Each of A, R, G, B within `tolerance` of `expected`.
::testing::AssertionResult colorNear(const Gdiplus::Color& actual, Gdiplus::ARGB expected, int tolerance);

// Red, green and blue within `tolerance` of `expected`, whatever the alpha.
::testing::AssertionResult rgbNear(const Gdiplus::Color& actual, Gdiplus::ARGB expected, int tolerance);

// Straight-alpha mix of two opaque colours, t = 0 giving a.
Gdiplus::ARGB mix(Gdiplus::ARGB a, Gdiplus::ARGB b, double t);

} // namespace kit_test
