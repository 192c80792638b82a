// The kit drawn by the Cairo backend against the reviewed GDI+ gallery picture.

#include "design/cairo/cairo_canvas.h"
#include "tools/kit-gallery/gallery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

std::uint32_t pixel(cairo_surface_t* s, int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 24)
            return false;
    return true;
}

TEST(CairoBackend, GalleryLooksLikeTheGdiplusOne) {
    const Surface drawn(norvel::design::cairo::renderImage(norvel::tools::kGalleryWidth, norvel::tools::kGalleryHeight,
                                                           norvel::tools::kGalleryBackground,
                                                           norvel::tools::drawGallery),
                        cairo_surface_destroy);
    const Surface reference(cairo_image_surface_create_from_png(KIT_GALLERY_PNG), cairo_surface_destroy);
    ASSERT_EQ(cairo_surface_status(reference.get()), CAIRO_STATUS_SUCCESS) << KIT_GALLERY_PNG;
    ASSERT_EQ(cairo_image_surface_get_width(reference.get()), norvel::tools::kGalleryWidth);
    ASSERT_EQ(cairo_image_surface_get_height(reference.get()), norvel::tools::kGalleryHeight);

    // A pixel matches when each channel is within 24/255 of the other picture's pixel at the same
    // place or one pixel away, both ways. The reference is rendered by Wine's GDI+, which draws paths without
    // anti-aliasing and thin strokes up to a pixel wider, so edges move by a pixel and the outer
    // pixels of strokes narrower than two units miss; text, fills and gradients match. A missing,
    // misplaced or miscoloured element leaves a block of misses in its 40 x 40 tile.
    const auto foundNear = [](cairo_surface_t* in, std::uint32_t p, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < norvel::tools::kGalleryWidth && ny < norvel::tools::kGalleryHeight &&
                    near(p, pixel(in, nx, ny)))
                    return true;
            }
        return false;
    };
    // Both ways, so that ink missing from either picture counts.
    const auto matches = [&](int x, int y) {
        return foundNear(reference.get(), pixel(drawn.get(), x, y), x, y) &&
               foundNear(drawn.get(), pixel(reference.get(), x, y), x, y);
    };
    constexpr int kTile = 40;
    long total = 0;
    double worstTile = 1.0;
    for (int ty = 0; ty < norvel::tools::kGalleryHeight; ty += kTile)
        for (int tx = 0; tx < norvel::tools::kGalleryWidth; tx += kTile) {
            int hits = 0, count = 0;
            for (int y = ty; y < std::min(ty + kTile, norvel::tools::kGalleryHeight); ++y)
                for (int x = tx; x < std::min(tx + kTile, norvel::tools::kGalleryWidth); ++x, ++count)
                    hits += matches(x, y);
            total += hits;
            worstTile = std::min(worstTile, static_cast<double>(hits) / count);
        }
    const double overall = static_cast<double>(total) / (norvel::tools::kGalleryWidth * norvel::tools::kGalleryHeight);
    std::printf("matching pixels: %.3f %% overall, %.3f %% in the worst tile\n", 100.0 * overall, 100.0 * worstTile);
    // Measured: 98.1 % overall, 86.3 % in the worst tile (a knob's rim and ticks); leaving out the
    // locks drops the worst tile to 77 %, leaving out the buttons to 43 %.
    EXPECT_GE(overall, 0.975);
    EXPECT_GE(worstTile, 0.80);
}

} // namespace
