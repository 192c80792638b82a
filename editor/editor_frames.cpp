#include "editor/editor_frames.h"

#include "design/pixel_canvas.h"

#include <algorithm>
#include <new>

namespace kt514::vst3 {

namespace {
constexpr std::uint32_t kClearColor = 0xFF08090A; // opaque, so premultiplied as it stands

void drawBackground(norvel::design::Canvas& c, const EditorPicture&) {
    drawEditorBackground(c);
}
} // namespace

void EditorFrames::drawInto(Pixels& pixels, void (*draw)(norvel::design::Canvas&, const EditorPicture&),
                            const EditorPicture& picture) const {
    norvel::design::drawOnPixels(pixels.data(), width, height, [&](norvel::design::Canvas& c) {
        c.scale(static_cast<float>(scale), static_cast<float>(scale));
        draw(c, picture);
    });
}

// Sizes the three layers. When memory runs out all of them are released and the size is forgotten,
// so the next paint starts over.
bool EditorFrames::allocate(int newWidth, int newHeight) {
    const std::size_t count = static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight);
    try {
        background.assign(count, kClearColor);
        controls.resize(count);
        frame.resize(count);
    } catch (const std::bad_alloc&) {
        background = Pixels();
        controls = Pixels();
        frame = Pixels();
        width = height = 0;
        return false;
    }
    width = newWidth;
    height = newHeight;
    return true;
}

const std::uint32_t* EditorFrames::render(int newWidth, int newHeight, double newScale, const EditorPicture& picture) {
    if (newWidth != width || newHeight != height || newScale != scale) {
        if (!allocate(newWidth, newHeight))
            return nullptr;
        scale = newScale;
        drawInto(background, drawBackground, picture);
        controlsValid = false;
    }
    if (!controlsValid || !picture.sameControls(drawnControls)) {
        controls = background;
        drawInto(controls, drawEditorControls, picture);
        drawnControls = picture;
        controlsValid = true;
    }
    frame = controls;
    drawInto(frame, drawEditorReading, picture);
    return frame.data();
}

} // namespace kt514::vst3
