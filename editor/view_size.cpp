#include "editor/view_size.h"

#include <algorithm>
#include <cmath>

namespace kt514::vst3 {

using namespace Steinberg;

tresult sizeFits(const ViewRect& size) {
    const int64 width = int64(size.right) - size.left, height = int64(size.bottom) - size.top;
    if (width <= 0 || height <= 0)
        return kInvalidArgument;
    return width <= kLargestWidth && height <= kLargestHeight ? kResultOk : kResultFalse;
}

double scaleForSize(const ViewRect& size) {
    const int width = size.right - size.left, height = size.bottom - size.top;
    return std::min(width / static_cast<double>(kDesignWidth), height / static_cast<double>(kDesignHeight));
}

void constrainToScale(ViewRect& proposal, double scale) {
    proposal.right = proposal.left + static_cast<int32>(std::round(scale * kDesignWidth));
    proposal.bottom = proposal.top + static_cast<int32>(std::round(scale * kDesignHeight));
}

bool sizeForContentScale(float factor, ViewRect& size) {
    if (!std::isfinite(factor) || factor < 0.5f || factor > kLargestContentScale)
        return false;
    size = ViewRect(0, 0, static_cast<int32>(std::round(kDesignWidth * factor)),
                    static_cast<int32>(std::round(kDesignHeight * factor)));
    return true;
}

} // namespace kt514::vst3
