// The Linux editor, drawn with Cairo into its X11 window and read back from the server, against the
// reviewed GDI+ snapshots of the same defaults with the meter at rest.

#include "x11_editor_fixture.h"

#include "editor/editor_layout.h"
#include "support/picture_similarity.h"

#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace kt514::vst3::test {
namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

TEST_P(X11EditorTest, LooksLikeTheWindowsSnapshots) {
    IPlugViewContentScaleSupport* scaling = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)), kResultOk);
    // Measured: 98.67 % overall and 84.3 % in the worst tile at scale 1, 99.23 % and 61.4 % at scale 2;
    // the worst tiles hold the product name, whose outlines GDI+ and Pango shape differently. The
    // thresholds sit just below: the LO-FI button left out already fails them (98.57 %, 99.11 %).
    const struct {
        float scale;
        const char* file;
        double overall, worstTile;
    } snapshots[] = {{1.0f, "editor-1x.png", 0.986, 0.83}, {2.0f, "editor-2x.png", 0.992, 0.6}};
    for (const auto& snapshot : snapshots) {
        SCOPED_TRACE(snapshot.file);
        ASSERT_EQ(scaling->setContentScaleFactor(snapshot.scale), kResultOk);
        host->loop.runFor(std::chrono::milliseconds(100)); // a few repaints
        host->window.sync();
        const X11Window::Picture drawn = host->window.capture(child);
        const Surface expected(
            cairo_image_surface_create_from_png((std::string(VARNTESK_SNAPSHOT_DIR) + snapshot.file).c_str()),
            cairo_surface_destroy);
        ASSERT_EQ(cairo_surface_status(expected.get()), CAIRO_STATUS_SUCCESS);
        const int width = cairo_image_surface_get_width(expected.get());
        const int height = cairo_image_surface_get_height(expected.get());
        ASSERT_EQ(drawn.width, width);
        ASSERT_EQ(drawn.height, height);
        ASSERT_EQ(cairo_image_surface_get_stride(expected.get()), width * 4);
        const norvel::test::Similarity similar = norvel::test::pictureSimilarity(
            drawn.pixels.data(), reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(expected.get())),
            width, height);
        std::printf("%s: %.3f %% of pixels match, %.3f %% in the worst tile\n", snapshot.file, 100.0 * similar.overall,
                    100.0 * similar.worstTile);
        EXPECT_GE(similar.overall, snapshot.overall);
        EXPECT_GE(similar.worstTile, snapshot.worstTile);
    }
    scaling->release();
}

// Input repaints only what it changed, at the next paint.
TEST_P(X11EditorTest, EditsShowInTheWindow) {
    const auto shot = [&] {
        host->loop.runFor(std::chrono::milliseconds(60));
        host->window.sync();
        return host->window.capture(child);
    };
    // A button's active underline reaches 3 units below it; the meter mode changes the scale too.
    const struct {
        const char* what;
        int x, y;        // where to click
        Region expected; // where the picture changes
    } clicks[] = {
        {"lock", 470, 670, kLockRegion}, {"LO-FI", 100, 660, {60, 649, 80, 37}}, {"OUT", 360, 350, {43, 78, 434, 292}}};
    X11Window::Picture before = shot();
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.what);
        click(c.x, c.y);
        const X11Window::Picture after = shot();
        ASSERT_EQ(after.pixels.size(), before.pixels.size());
        int inside = 0, outside = 0;
        for (int y = 0; y < after.height; ++y)
            for (int x = 0; x < after.width; ++x)
                if (after.rgb(x, y) != before.rgb(x, y))
                    ++(c.expected.contains(static_cast<float>(x), static_cast<float>(y)) ? inside : outside);
        EXPECT_GT(inside, 20);
        EXPECT_EQ(outside, 0);
        before = after;
    }
}

} // namespace
} // namespace kt514::vst3::test
