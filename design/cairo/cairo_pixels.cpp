#include "design/cairo/cairo_canvas.h"
#include "design/draw_on_pixels.h"

namespace norvel::design {

// CAIRO_FORMAT_ARGB32 is the same layout: premultiplied, alpha in the top byte of a native word.
void drawOnPixels(std::uint32_t* pixels, int width, int height, const std::function<void(Canvas&)>& draw) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                                   CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    {
        cairo::CairoCanvas canvas(cr);
        draw(canvas);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

} // namespace norvel::design
