/*
 * Runs a drawing callback on a GDI+ canvas over the caller's width×height buffer of 32-bit
 * premultiplied ARGB pixels, stride width×4, drawing into it in place.
 */
#include "design/draw_on_pixels.h"
#include "design/win/gdiplus_canvas.h"

namespace norvel::design {

void drawOnPixels(std::uint32_t* pixels, int width, int height, const std::function<void(Canvas&)>& draw) {
    Gdiplus::Bitmap bitmap(width, height, width * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels));
    Gdiplus::Graphics g(&bitmap);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    win::GdiplusCanvas canvas(g);
    draw(canvas);
}

} // namespace norvel::design
