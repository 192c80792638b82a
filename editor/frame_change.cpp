/*
 * Works out what to repaint between two pictures of the editor frame. frameChange marks every part
 * that looks different and returns an empty change when the only difference is a needle step below
 * kNeedleStepPixels. Otherwise it collects the old and new boxes of changed Controls parts into
 * `controls`, then grows them over every Controls part they touch. `frame` starts as a copy of
 * `controls` and takes the same treatment for the Reading layer. Controls must be settled first,
 * because the reading layer is restored from the controls layer and so must cover every rectangle
 * redrawn there.
 */
#include "editor/frame_change.h"

#include <algorithm>
#include <cmath>

namespace kt514::vst3 {

namespace {

constexpr EditorParts bit(int i) {
    return EditorParts{1} << i;
}

void add(std::vector<PixelRect>& rects, const PixelRect& r) {
    if (!r.empty())
        rects.push_back(r);
}

bool meetsAny(const std::vector<PixelRect>& rects, const PixelRect& r) {
    return std::any_of(rects.begin(), rects.end(), [&](const PixelRect& q) { return q.meets(r); });
}

// Adds to `drawn` every part of the layer whose box meets the rectangles, and its box to them, until
// no more do: a part drawn again must find all of its pixels restored.
void close(std::vector<PixelRect>& rects, EditorParts& drawn, EditorLayer layer, const EditorPicture& next,
           double scale, int width, int height) {
    // Repeats until a pass adds nothing, because a box added late in one pass can meet a part
    // already skipped earlier in that pass.
    for (bool grown = true; grown;) {
        grown = false;
        for (int i = 0; i < kEditorPartCount; ++i) {
            if ((drawn & bit(i)) || kEditorParts[i].layer() != layer)
                continue;
            const PixelRect box = pixelsOf(kEditorParts[i].box(next), scale, width, height);
            if (meetsAny(rects, box)) {
                drawn |= bit(i);
                rects.push_back(box);
                grown = true;
            }
        }
    }
}

// Adds where each changed part of the layer was and will be.
void addChanged(std::vector<PixelRect>& rects, EditorParts changed, EditorLayer layer, const EditorPicture& shown,
                const EditorPicture& next, double scale, int width, int height) {
    for (int i = 0; i < kEditorPartCount; ++i) {
        if (!(changed & bit(i)) || kEditorParts[i].layer() != layer)
            continue;
        // Both boxes are needed: a part whose box moves, such as the needle, must clear the pixels
        // it leaves as well as draw where it lands.
        add(rects, pixelsOf(kEditorParts[i].box(shown), scale, width, height));
        add(rects, pixelsOf(kEditorParts[i].box(next), scale, width, height));
    }
}

bool needleStepShows(const EditorPicture& shown, const EditorPicture& next, double scale) {
    const norvel::design::Point a = needleTip(shown), b = needleTip(next);
    // For example, a tip moving 0.3 units at scale 2 covers 0.6 pixels, which reaches 0.5 and so
    // shows.
    return std::hypot(a.x - b.x, a.y - b.y) * scale >= kNeedleStepPixels;
}

} // namespace

PixelRect PixelRect::united(const PixelRect& o) const {
    if (empty())
        return o;
    // Empty rectangles are skipped, so a default (0,0,0,0) never stretches a union towards the
    // origin.
    if (o.empty())
        return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

PixelRect pixelsOf(const Region& region, double scale, int width, int height) {
    const auto low = [&](float v, int limit) {
        // For example, x = 10.2 at scale 2 gives floor(20.4) - 1 = 19, and a right edge of 15.2
        // gives ceil(30.4) + 1 = 32; both are clamped into the frame.
        return std::clamp(static_cast<int>(std::floor(v * scale)) - 1, 0, limit);
    };
    const auto high = [&](float v, int limit) {
        return std::clamp(static_cast<int>(std::ceil(v * scale)) + 1, 0, limit);
    };
    return {low(region.x, width), low(region.y, height), high(region.x + region.width, width),
            high(region.y + region.height, height)};
}

PixelRect FrameChange::bounds() const {
    PixelRect all;
    for (const PixelRect& r : frame)
        all = all.united(r);
    return all;
}

FrameChange frameChange(const EditorPicture& shown, const EditorPicture& next, double scale, int width, int height) {
    EditorParts changed = 0;
    bool shows = false;
    for (int i = 0; i < kEditorPartCount; ++i) {
        const EditorPart& part = kEditorParts[i];
        if (!part.changed(shown, next))
            continue;
        changed |= bit(i);
        // A change in any other part always shows; a needle change shows only if its tip moves far
        // enough.
        shows = shows || part.kind != EditorPart::Needle || needleStepShows(shown, next, scale);
    }
    FrameChange change;
    // The returned change is empty here, so its frame is empty and empty() reports true.
    if (!shows)
        return change;

    addChanged(change.controls, changed, EditorLayer::Controls, shown, next, scale, width, height);
    close(change.controls, change.controlParts, EditorLayer::Controls, next, scale, width, height);

    // Copying the control rectangles makes the reading pass redraw every Reading part that lies
    // over a redrawn control.
    change.frame = change.controls;
    addChanged(change.frame, changed, EditorLayer::Reading, shown, next, scale, width, height);
    close(change.frame, change.readingParts, EditorLayer::Reading, next, scale, width, height);
    return change;
}

} // namespace kt514::vst3
