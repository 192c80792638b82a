// kit-gallery OUT.png: draws every routine of the drawing kit in its states into one picture
// with Cairo and Pango, for review by eye beside the GDI+ one.

#include "design/cairo/cairo_canvas.h"
#include "tools/kit-gallery/gallery.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kit-gallery OUT.png\n");
        return 2;
    }
    cairo_surface_t* surface =
        norvel::design::cairo::renderImage(norvel::tools::kGalleryWidth, norvel::tools::kGalleryHeight,
                                           norvel::tools::kGalleryBackground, norvel::tools::drawGallery);
    const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "kit-gallery: cannot write %s: %s\n", argv[1], cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
