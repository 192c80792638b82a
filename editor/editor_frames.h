#pragma once
// The editor's frames, kept between paints. A frame is the controls layer with the meter reading
// on top; the controls layer is redrawn from the background layer only when a control changes,
// and the background only when the size or scale does. While audio plays and nothing is touched,
// a paint copies one layer and draws the needle and the readout. Platform-neutral: the layers are
// drawn through the platform's canvas over their pixels.

#include "editor/editor_picture.h"

#include <cstdint>
#include <vector>

namespace kt514::vst3 {

class EditorFrames {
public:
    // The finished frame for the picture: width x height pixels, 32-bit premultiplied ARGB, top row first;
    // null when the layers for that size cannot be allocated.
    const std::uint32_t* render(int width, int height, double scale, const EditorPicture& picture);

private:
    using Pixels = std::vector<std::uint32_t>;

    bool allocate(int newWidth, int newHeight);

    void drawInto(Pixels& pixels, void (*draw)(norvel::design::Canvas&, const EditorPicture&),
                  const EditorPicture& picture) const;

    int width = 0;
    int height = 0;
    double scale = 0;
    bool controlsValid = false;
    EditorPicture drawnControls;
    Pixels background, controls, frame;
};

} // namespace kt514::vst3
