#pragma once
// The sizes the editor view serves and how it scales the design into them, free of any window
// system so that the view of every platform answers the host alike.

#include "editor/editor_layout.h"

#include "pluginterfaces/gui/iplugview.h"

namespace kt514::vst3 {

// The largest view served is the design at the largest content scale; that bounds what the cached
// layers of a frame take (about 25 MB each).
constexpr float kLargestContentScale = 4.0f;
constexpr int kLargestWidth = static_cast<int>(kDesignWidth * kLargestContentScale);
constexpr int kLargestHeight = static_cast<int>(kDesignHeight * kLargestContentScale);

// kResultOk for a size the view serves, kInvalidArgument for an empty rectangle, kResultFalse for
// one larger than the largest view.
Steinberg::tresult sizeFits(const Steinberg::ViewRect& size);

// The uniform scale that fits the design into a size.
double scaleForSize(const Steinberg::ViewRect& size);

// checkSizeConstraint: the proposal keeps its top-left corner and takes the design's size at scale; a
// corner too close to the largest coordinate for that size moves back.
void constrainToScale(Steinberg::ViewRect& proposal, double scale);

// The view's size for a host's content scale factor; false for a factor outside 0.5 to 4 (or NaN).
bool sizeForContentScale(float factor, Steinberg::ViewRect& size);

} // namespace kt514::vst3
