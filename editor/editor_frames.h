#pragma once
// The editor's frame and the layers it is made from, kept between paints. The frame is the controls
// layer with the meter reading on top; the controls layer is the background with the controls. The
// background is drawn only when the size or scale changes; afterwards only the parts that changed
// are drawn again, over their rectangles restored from the layer below, so that a frame at rest costs
// a comparison of two pictures. Platform-neutral: the layers are drawn through the platform's canvas
// over their pixels.

#include "editor/frame_change.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kt514::vst3 {

class EditorFrames {
public:
    // Brings the frame to the picture at width x height pixels and the scale, and returns the pixels
    // that changed: all of them after a change of size or scale, none when nothing visible changed.
    // When the layers for a new size cannot be allocated, none, and frame() is null until an update
    // succeeds.
    PixelRect update(int width, int height, double scale, const EditorPicture& picture);

    // The frame: width x height pixels, 32-bit premultiplied ARGB, top row first.
    const std::uint32_t* frame() const { return frame_.empty() ? nullptr : frame_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    using Pixels = std::vector<std::uint32_t>;

    bool allocate(int newWidth, int newHeight);
    void copy(const Pixels& from, Pixels& to, const std::vector<PixelRect>& rects) const;
    // The design drawn at the scale.
    void draw(Pixels& pixels, const std::function<void(norvel::design::Canvas&)>& design) const;
    void draw(Pixels& pixels, const EditorPicture& picture, EditorParts parts) const;
    PixelRect redrawAll(const EditorPicture& picture);

    int width_ = 0;
    int height_ = 0;
    double scale_ = 0;
    EditorPicture shown_;
    Pixels background_, controls_, frame_;
};

} // namespace kt514::vst3
