// The bundle's snapshots are the editor as it draws today: a fresh component (defaults, meter at rest) at
// content scale 1 and 2, pixel for pixel. When a drawing change is meant, render them again with
// `editor-shot --no-audio` (see README) and look at them before committing.

#include "editor_fixture.h"

#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace kt514::vst3::test {
namespace {

// The picture's pixels as 0xAARRGGBB, top row first; empty when the file cannot be read.
Shot loadPng(const std::wstring& path) {
    Shot shot;
    Gdiplus::Bitmap bitmap(path.c_str());
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return shot;
    shot.width = static_cast<int>(bitmap.GetWidth());
    shot.height = static_cast<int>(bitmap.GetHeight());
    Gdiplus::Rect all(0, 0, shot.width, shot.height);
    Gdiplus::BitmapData data{};
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return Shot{};
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(data.Scan0) + y * data.Stride);
        std::copy(row, row + shot.width, shot.pixels.begin() + static_cast<size_t>(y) * shot.width);
    }
    bitmap.UnlockBits(&data);
    return shot;
}

std::wstring widen(const char* s) {
    return std::wstring(s, s + std::strlen(s));
}

TEST_F(EditorTest, DrawsExactlyTheBundleSnapshots) {
    IPlugViewContentScaleSupport* scaling = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)), kResultOk);
    const struct {
        float scale;
        const char* file;
    } snapshots[] = {{1.0f, "editor-1x.png"}, {2.0f, "editor-2x.png"}};
    for (const auto& snapshot : snapshots) {
        SCOPED_TRACE(snapshot.file);
        ASSERT_EQ(scaling->setContentScaleFactor(snapshot.scale), kResultOk);
        const Shot expected = loadPng(widen(VARNTESK_SNAPSHOT_DIR) + widen(snapshot.file));
        ASSERT_FALSE(expected.pixels.empty()) << "cannot read the snapshot";
        const Shot drawn = shoot(child);
        ASSERT_EQ(drawn.width, expected.width);
        ASSERT_EQ(drawn.height, expected.height);
        int differing = 0;
        Area box{drawn.width, drawn.height, -1, -1};
        for (int y = 0; y < drawn.height; ++y)
            for (int x = 0; x < drawn.width; ++x)
                if (drawn.rgb(x, y) != expected.rgb(x, y)) {
                    ++differing;
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                           std::max(box.bottom, y + 1)};
                }
        EXPECT_EQ(differing, 0) << "pixels differ in x " << box.left << " to " << box.right << ", y " << box.top
                                << " to " << box.bottom;
    }
    scaling->release();
}

} // namespace
} // namespace kt514::vst3::test
