#include "editor/editor_frames.h"

#include "design/draw_on_pixels.h"

#include <algorithm>
#include <new>

namespace kt514::vst3 {

namespace {
constexpr std::uint32_t kClearColor = 0xFF08090A; // opaque, so premultiplied as it stands
// Below this scale the parts' boxes are a few pixels, and the pens' and texts' smallest sizes outgrow
// them: a change there redraws the whole (small) frame.
constexpr double kSmallestPartScale = 0.25;
} // namespace

// Sizes the three layers. When memory runs out all of them are released and the size is forgotten,
// so the next update starts over.
bool EditorFrames::allocate(int newWidth, int newHeight) {
    const std::size_t count = static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight);
    try {
        background_.assign(count, kClearColor);
        controls_.resize(count);
        frame_.resize(count);
    } catch (const std::bad_alloc&) {
        background_ = Pixels();
        controls_ = Pixels();
        frame_ = Pixels();
        width_ = height_ = 0;
        return false;
    }
    width_ = newWidth;
    height_ = newHeight;
    return true;
}

void EditorFrames::copy(const Pixels& from, Pixels& to, const std::vector<PixelRect>& rects) const {
    for (const PixelRect& r : rects)
        for (int y = r.top; y < r.bottom; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * width_;
            std::copy(from.begin() + row + r.left, from.begin() + row + r.right, to.begin() + row + r.left);
        }
}

void EditorFrames::draw(Pixels& pixels, const std::function<void(norvel::design::Canvas&)>& design) const {
    norvel::design::drawOnPixels(pixels.data(), width_, height_, [&](norvel::design::Canvas& c) {
        c.scale(static_cast<float>(scale_), static_cast<float>(scale_));
        design(c);
    });
}

void EditorFrames::draw(Pixels& pixels, const EditorPicture& picture, EditorParts parts) const {
    if (parts)
        draw(pixels, [&](norvel::design::Canvas& c) { drawEditorParts(c, picture, parts); });
}

PixelRect EditorFrames::redrawAll(const EditorPicture& picture) {
    controls_ = background_;
    draw(controls_, picture, partsOf(EditorLayer::Controls));
    frame_ = controls_;
    draw(frame_, picture, partsOf(EditorLayer::Reading));
    shown_ = picture;
    return {0, 0, width_, height_};
}

PixelRect EditorFrames::update(int newWidth, int newHeight, double newScale, const EditorPicture& picture) {
    if (newWidth != width_ || newHeight != height_ || newScale != scale_) {
        if (!allocate(newWidth, newHeight))
            return {};
        scale_ = newScale;
        draw(background_, drawEditorBackground);
        return redrawAll(picture);
    }
    const FrameChange change = frameChange(shown_, picture, scale_, width_, height_);
    if (change.empty())
        return {};
    if (scale_ < kSmallestPartScale)
        return redrawAll(picture);
    copy(background_, controls_, change.controls);
    draw(controls_, picture, change.controlParts);
    copy(controls_, frame_, change.frame);
    draw(frame_, picture, change.readingParts);
    shown_ = picture;
    return change.bounds();
}

} // namespace kt514::vst3
