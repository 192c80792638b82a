// The kit drawn by the Cairo backend against the reviewed GDI+ gallery picture.

#include "design/cairo/cairo_canvas.h"
#include "support/picture_similarity.h"
#include "tools/kit-gallery/gallery.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

TEST(CairoBackend, GalleryLooksLikeTheGdiplusOne) {
    const Surface drawn(norvel::design::cairo::renderImage(norvel::tools::kGalleryWidth, norvel::tools::kGalleryHeight,
                                                           norvel::tools::kGalleryBackground,
                                                           norvel::tools::drawGallery),
                        cairo_surface_destroy);
    const Surface reference(cairo_image_surface_create_from_png(KIT_GALLERY_PNG), cairo_surface_destroy);
    ASSERT_EQ(cairo_surface_status(reference.get()), CAIRO_STATUS_SUCCESS) << KIT_GALLERY_PNG;
    ASSERT_EQ(cairo_image_surface_get_width(reference.get()), norvel::tools::kGalleryWidth);
    ASSERT_EQ(cairo_image_surface_get_height(reference.get()), norvel::tools::kGalleryHeight);

    // The reference is rendered by Wine's GDI+, which draws paths without anti-aliasing and thin
    // strokes up to a pixel wider, so edges move by a pixel and the outer pixels of strokes narrower
    // than two units miss; text, fills and gradients match. A missing, misplaced or miscoloured
    // element leaves a block of misses in its 40 x 40 tile.
    const int width = norvel::tools::kGalleryWidth, height = norvel::tools::kGalleryHeight;
    const auto pixels = [](cairo_surface_t* s) {
        return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
    };
    ASSERT_EQ(cairo_image_surface_get_stride(drawn.get()), width * 4);
    ASSERT_EQ(cairo_image_surface_get_stride(reference.get()), width * 4);
    const norvel::test::Similarity similar =
        norvel::test::pictureSimilarity(pixels(drawn.get()), pixels(reference.get()), width, height);
    std::printf("matching pixels: %.3f %% overall, %.3f %% in the worst tile\n", 100.0 * similar.overall,
                100.0 * similar.worstTile);
    // Measured: 98.1 % overall, 86.3 % in the worst tile (a knob's rim and ticks); leaving out the
    // locks drops the worst tile to 77 %, leaving out the buttons to 43 %.
    EXPECT_GE(similar.overall, 0.975);
    EXPECT_GE(similar.worstTile, 0.80);
}

} // namespace
