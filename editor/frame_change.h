#pragma once
// What must be drawn again, and where, to take the editor's frame from the picture it shows to the
// next one: nothing while nothing visible changes, else the parts that changed and what they touch.
// Platform-neutral, so that every platform's view repaints only what changed.

#include "editor/editor_picture.h"

#include <vector>

namespace kt514::vst3 {

// Device pixels [left, right) x [top, bottom).
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    bool meets(const PixelRect& o) const {
        return !empty() && !o.empty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    // The smallest rectangle holding both.
    PixelRect united(const PixelRect& o) const;
};

// The pixels a region of design units touches at the scale, rounded outwards with one pixel more for
// anti-aliasing, within a frame of width x height.
PixelRect pixelsOf(const Region& region, double scale, int width, int height);

// A needle that moved less than this at its tip shows no change worth a repaint.
constexpr double kNeedleStepPixels = 0.5;

struct FrameChange {
    // Restored from the background, then controlParts drawn over them again.
    std::vector<PixelRect> controls;
    EditorParts controlParts = 0;
    // Restored from the controls layer (which holds the rectangles above), then readingParts drawn.
    std::vector<PixelRect> frame;
    EditorParts readingParts = 0;

    bool empty() const { return frame.empty(); }
    PixelRect bounds() const;
};

// For a frame of width x height pixels at the scale that shows `shown`: empty when `next` looks the
// same (parameters that nothing shows, a reading whose text is the same and whose needle moves less
// than kNeedleStepPixels), else every pixel in which the two pictures differ lies in `frame`.
FrameChange frameChange(const EditorPicture& shown, const EditorPicture& next, double scale, int width, int height);

} // namespace kt514::vst3
