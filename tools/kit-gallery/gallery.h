#pragma once

#include "design/canvas.h"

namespace norvel::tools {

constexpr int kGalleryWidth = 1040;
constexpr int kGalleryHeight = 1200;
// The picture's background, under the kit's surface.
constexpr design::Argb kGalleryBackground = 0xFF08090A;

// Draws every routine of the drawing kit in its states on a canvas of the gallery's size that
// has been cleared to kGalleryBackground.
void drawGallery(design::Canvas& c);

} // namespace norvel::tools
