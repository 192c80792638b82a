#pragma once

// Drawing into a caller's pixel buffer through the platform's canvas (GDI+ on Windows, Cairo
// elsewhere), so that code which keeps its own pixels draws the same way on every platform.

#include "design/canvas.h"

#include <cstdint>
#include <functional>

namespace norvel::design {

// Runs draw on a canvas over width x height pixels of 32-bit premultiplied ARGB (alpha in the top
// byte, as a native-endian word), rows top first and width pixels apart. The canvas starts with
// the identity transform (one unit a pixel), no clip and the kit's quality settings; what draw
// leaves in the pixels stays when it returns.
void drawOnPixels(std::uint32_t* pixels, int width, int height, const std::function<void(Canvas&)>& draw);

} // namespace norvel::design
