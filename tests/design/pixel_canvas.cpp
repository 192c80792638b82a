/*
 * Provides off-screen GDI+ drawing targets for the drawing kit's pixel tests, and assertions that
 * compare colours read back from them. A global gtest environment starts GDI+ before the first
 * test and shuts it down after the last, so every Canvas is built and destroyed inside that
 * window. A Canvas owns a premultiplied bitmap and a Graphics that draws on it. pixels flushes
 * pending drawing and copies the stored buffer, which inkBounds and inkIn scan by alpha, while at
 * and hasColor read single pixels. colorNear and rgbNear share one channel-by-channel comparison
 * that reports both values in hex when it fails.
 */
#include "pixel_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Gdiplus;

namespace kit_test {
namespace {

// GDI+ runs for the whole test program, as it does for an open editor.
class GdiplusEnvironment : public ::testing::Environment {
public:
    // The ASSERT records a fatal failure in the environment if GDI+ does not start, and gtest then
    // does not run the tests.
    void SetUp() override {
        GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
    }
    void TearDown() override { GdiplusShutdown(token_); }

private:
    // Filled by GdiplusStartup and handed back to GdiplusShutdown; the two calls must pair through
    // this value.
    ULONG_PTR token_ = 0;
};

// gtest takes ownership of the environment. The variable exists only so that the registration runs
// during static initialisation, before main runs the tests.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

// Shift selects the channel: 24 alpha, 16 red, 8 green, 0 blue. The shift binds tighter than the
// mask, so 0x80FF2010 with shift 16 gives 0xFF = 255.
int channel(ARGB c, int shift) {
    return static_cast<int>(c >> shift & 0xFF);
}

::testing::AssertionResult channelsNear(const Color& actual, ARGB expected, int tolerance, bool withAlpha) {
    const ARGB a = actual.GetValue();
    for (int shift : {24, 16, 8, 0}) {
        // Alpha is skipped for rgbNear. Otherwise the first channel that is out of tolerance ends
        // the check.
        if (shift == 24 && !withAlpha)
            continue;
        if (std::abs(channel(a, shift) - channel(expected, shift)) > tolerance) {
            // 64 bytes hold two 8-digit hex values, the fixed text and the tolerance.
            char text[64];
            std::snprintf(text, sizeof text, "0x%08lX, expected 0x%08lX +- %d", static_cast<unsigned long>(a),
                          static_cast<unsigned long>(expected), tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// Members are initialised in declaration order, so bitmap_ exists before graphics_ is made on it.
// They are destroyed in reverse, so the Graphics goes before its bitmap.
Canvas::Canvas(int width, int height, ARGB background)
    : width_(width), height_(height), bitmap_(new Bitmap(width, height, PixelFormat32bppPARGB)),
      graphics_(new Graphics(bitmap_.get())) {
    graphics_->Clear(Color(background));
}

Color Canvas::at(int x, int y) const {
    Color c;
    bitmap_->GetPixel(x, y, &c);
    return c;
}

std::vector<ARGB> Canvas::pixels() const {
    // Queued drawing has to reach the bitmap before it is copied, or the copy could miss recent
    // strokes.
    graphics_->Flush(FlushIntentionSync);
    // The product is taken in size_t so that large canvases do not overflow int.
    std::vector<ARGB> out(static_cast<size_t>(width_) * height_);
    Rect all(0, 0, width_, height_);
    BitmapData data{};
    data.Width = width_;
    data.Height = height_;
    // Each row is 4 bytes per pixel with no padding, matching the vector's row-by-row layout.
    data.Stride = width_ * 4;
    data.PixelFormat = PixelFormat32bppPARGB;
    data.Scan0 = out.data();
    // ImageLockModeUserInputBuf makes LockBits copy the bitmap into the caller's buffer at Scan0,
    // which here is the vector itself.
    bitmap_->LockBits(&all, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat32bppPARGB, &data);
    bitmap_->UnlockBits(&data);
    return out;
}

Canvas::Box Canvas::inkBounds(int x0, int y0, int x1, int y1, int threshold) const {
    const std::vector<ARGB> all = pixels();
    // Starts inverted, for example 10 > -1 for a region from 0 to 10, so the box stays empty
    // unless a pixel raises it.
    Box box{x1, y1, x0 - 1, y0 - 1};
    // The region is clipped to the bitmap, so regions that reach past the edges are allowed.
    for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x)
            if (channel(all[static_cast<size_t>(y) * width_ + x], 24) > threshold) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

bool Canvas::inkIn(int x0, int y0, int x1, int y1, int threshold) const {
    return !inkBounds(x0, y0, x1, y1, threshold).empty();
}

// Reads each pixel through at, so it compares un-premultiplied colour. It stops at the first
// match, and alpha of 128 or more counts as mostly opaque.
bool Canvas::hasColor(int x0, int y0, int x1, int y1, ARGB expected, int tolerance) const {
    for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) {
            const Color c = at(x, y);
            if (c.GetAlpha() >= 128 && channelsNear(c, expected, tolerance, false))
                return true;
        }
    return false;
}

::testing::AssertionResult colorNear(const Color& actual, ARGB expected, int tolerance) {
    return channelsNear(actual, expected, tolerance, true);
}

::testing::AssertionResult rgbNear(const Color& actual, ARGB expected, int tolerance) {
    return channelsNear(actual, expected, tolerance, false);
}

// Alpha is forced to opaque. With a = 0xFF000000, b = 0xFFFF0000 and t = 0.5, red is 127.5, which
// rounds to 128, giving 0xFF800000.
ARGB mix(ARGB a, ARGB b, double t) {
    ARGB out = 0xFF000000;
    for (int shift : {16, 8, 0}) {
        const double v = channel(a, shift) + (channel(b, shift) - channel(a, shift)) * t;
        out |= static_cast<ARGB>(std::lround(v)) << shift;
    }
    return out;
}

} // namespace kit_test
