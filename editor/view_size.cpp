/*
 * Fits the view's rectangles to the fixed design size. It checks host sizes against the largest
 * view, derives the drawing scale from a size, snaps proposals to the design's aspect ratio and
 * turns content scale factors into sizes.
 */
#include "editor/view_size.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kt514::vst3 {

using namespace Steinberg;

tresult sizeFits(const ViewRect& size) {
    // The differences are taken in 64 bits, so extreme int32 corners cannot overflow.
    const int64 width = int64(size.right) - size.left, height = int64(size.bottom) - size.top;
    if (width <= 0 || height <= 0)
        return kInvalidArgument;
    return width <= kLargestWidth && height <= kLargestHeight ? kResultOk : kResultFalse;
}

double scaleForSize(const ViewRect& size) {
    const int width = size.right - size.left, height = size.bottom - size.top;
    // The smaller ratio keeps the whole design visible: 1040 x 764 gives min(2, 1) = 1.
    return std::min(width / static_cast<double>(kDesignWidth), height / static_cast<double>(kDesignHeight));
}

void constrainToScale(ViewRect& proposal, double scale) {
    // For example, scale 1.5 gives 780 x 1146.
    const auto width = static_cast<int32>(std::round(scale * kDesignWidth));
    const auto height = static_cast<int32>(std::round(scale * kDesignHeight));
    // A corner so far out that the size would run past the largest coordinate moves back just enough.
    proposal.left = std::min(proposal.left, std::numeric_limits<int32>::max() - width);
    proposal.top = std::min(proposal.top, std::numeric_limits<int32>::max() - height);
    // The clamped corner keeps left + width within int32.
    proposal.right = proposal.left + width;
    proposal.bottom = proposal.top + height;
}

bool sizeForContentScale(float factor, ViewRect& size) {
    // A factor of 4 gives exactly kLargestWidth x kLargestHeight, so sizeFits accepts it.
    if (!std::isfinite(factor) || factor < 0.5f || factor > kLargestContentScale)
        return false;
    size = ViewRect(0, 0, static_cast<int32>(std::round(kDesignWidth * factor)),
                    static_cast<int32>(std::round(kDesignHeight * factor)));
    return true;
}

} // namespace kt514::vst3
