// The editor's frames drawn through the Cairo canvas: the platform-neutral core on its own.

#include "editor/editor_frames.h"
#include "editor/editor_layout.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kt514::vst3 {
namespace {

constexpr std::uint32_t kBackground = 0xFF08090A;

EditorPicture defaults() {
    EditorPicture p;
    for (int slot = 0; slot < kParameterCount; ++slot)
        p.values[slot] = kRuntimeDefaults[slot];
    p.meterMode = meterDisplayMode(p.value(kMeterModeId));
    return p;
}

// Pixels of the area whose red, green and blue all exceed 0x80: text and highlights on the dark surface.
int brightPixels(const std::uint32_t* pixels, int width, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const std::uint32_t p = pixels[y * width + x];
            count += (p >> 16 & 0xFF) > 0x80 && (p >> 8 & 0xFF) > 0x80 && (p & 0xFF) > 0x80;
        }
    return count;
}

TEST(EditorFrames, DrawTheDesignAtTheLeftOfAWiderFrame) {
    EditorFrames frames;
    const std::uint32_t* pixels = frames.render(1040, 764, 1.0, defaults());
    ASSERT_NE(pixels, nullptr);
    int off = 0;
    for (int y = 0; y < 764; ++y)
        for (int x = 520; x < 1040; ++x)
            off += pixels[y * 1040 + x] != kBackground;
    EXPECT_EQ(off, 0) << "pixels right of the design that are not the background";
    EXPECT_GT(brightPixels(pixels, 1040, 380, 10, 500, 55), 50) << "the product name";
    EXPECT_GT(brightPixels(pixels, 1040, 20, 387, 180, 411), 20) << "a knob caption";
    EXPECT_NE(pixels[400 * 1040 + 5], kBackground) << "the surface";
}

} // namespace
} // namespace kt514::vst3
