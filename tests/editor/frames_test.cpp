// The views' shared core drawn through the Cairo canvas: the frames, and what a change of picture
// repaints.

#include "design/draw_on_pixels.h"
#include "editor/editor_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace kt514::vst3 {
namespace {

// The colour the frames keep outside the design; the first test requires every pixel right of x =
// 520 at scale 1 to equal it.
constexpr std::uint32_t kBackground = 0xFF08090A;

// Fills every slot with its runtime default, then derives meterMode from the meter-mode value so
// the two agree, as they must in any picture handed to the frames.
EditorPicture defaults() {
    EditorPicture p;
    for (int slot = 0; slot < kParameterCount; ++slot)
        p.values[slot] = kRuntimeDefaults[slot];
    p.meterMode = meterDisplayMode(p.value(kMeterModeId));
    return p;
}

// Writes one parameter through its slot and recomputes meterMode every time, so a change to
// kMeterModeId made here never leaves the derived mode stale.
void set(EditorPicture& p, ParamID id, double v) {
    p.values[slotOf(id)] = v;
    p.meterMode = meterDisplayMode(p.value(kMeterModeId));
}

using Pixels = std::vector<std::uint32_t>;

// Copies width × height pixels row after row from the frame; the product is taken in size_t, not
// int.
Pixels pixelsOf(const EditorFrames& frames) {
    return Pixels(frames.frame(), frames.frame() + static_cast<std::size_t>(frames.width()) * frames.height());
}

// Fresh frames drawn once give the full drawing of the picture, the reference that partial updates
// are compared against.
Pixels render(int width, int height, double scale, const EditorPicture& picture) {
    EditorFrames frames;
    frames.update(width, height, scale, picture);
    return pixelsOf(frames);
}

// Pixels of the area whose red, green and blue all exceed 0x80: text and highlights on the dark surface.
int brightPixels(const Pixels& pixels, int width, int left, int top, int right, int bottom) {
    // The area is half-open: columns left to right - 1, rows top to bottom - 1, each indexed as y
    // * width + x.
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const std::uint32_t p = pixels[y * width + x];
            // The three comparisons add one only when all pass; the top byte is not looked at.
            count += (p >> 16 & 0xFF) > 0x80 && (p >> 8 & 0xFF) > 0x80 && (p & 0xFF) > 0x80;
        }
    return count;
}

// Rectangles are half-open; with an empty list no point is inside, so every differing pixel counts
// as missed.
bool inside(const std::vector<PixelRect>& rects, int x, int y) {
    for (const PixelRect& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

// Every pixel that differs between the two lies in the rectangles.
::testing::AssertionResult covered(const Pixels& a, const Pixels& b, int width, const std::vector<PixelRect>& rects) {
    // Every differing pixel outside all rectangles is counted, but missed++ == 0 is true only for
    // the first, so firstX and firstY keep the first miss.
    int missed = 0, firstX = 0, firstY = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Index i maps to column i % width and row i / width; with width 520, i = 1041 is (1, 2).
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        if (a[i] != b[i] && !inside(rects, x, y) && missed++ == 0) {
            firstX = x;
            firstY = y;
        }
    }
    if (missed == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << missed << " changed pixels outside the change, the first at (" << firstX
                                         << ", " << firstY << ")";
}

::testing::AssertionResult same(const Pixels& a, const Pixels& b, int width) {
    // Stops at the first differing pixel; it does not count the rest.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return ::testing::AssertionFailure()
                   << "pixels differ, the first at (" << i % width << ", " << i / width << ")";
    return ::testing::AssertionSuccess();
}

// At scale 1 the design is 520 × 764, so in a 1040-wide frame the right half must be bare
// background, while the name and caption areas need bright text and x = 5 must already be surface.
TEST(EditorFrames, DrawTheDesignAtTheLeftOfAWiderFrame) {
    const Pixels pixels = render(1040, 764, 1.0, defaults());
    int off = 0;
    for (int y = 0; y < 764; ++y)
        for (int x = 520; x < 1040; ++x)
            off += pixels[y * 1040 + x] != kBackground;
    EXPECT_EQ(off, 0) << "pixels right of the design that are not the background";
    EXPECT_GT(brightPixels(pixels, 1040, 380, 10, 500, 55), 50) << "the product name";
    EXPECT_GT(brightPixels(pixels, 1040, 20, 387, 180, 411), 20) << "a knob caption";
    EXPECT_NE(pixels[400 * 1040 + 5], kBackground) << "the surface";
}

// Pixels with ink outside the rectangle.
int inkOutside(const Pixels& pixels, int width, const PixelRect& r) {
    // The frame is cleared to 0 before each part is drawn, so any nonzero pixel is ink; x or y
    // outside the half-open box counts it.
    int outside = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        outside += pixels[i] != 0 && (x < r.left || x >= r.right || y < r.top || y >= r.bottom);
    }
    return outside;
}

// A part is drawn again alone over its box, so it must never draw outside it: each part of pictures
// at the ends of every range, with the widest texts, in each meter mode, and at random, drawn alone
// onto a clear frame.
TEST(EditorParts, DrawOnlyWithinTheirBoxes) {
    std::vector<EditorPicture> pictures;
    // Each row puts every parameter at values and the meter mode at mode; the NaN row also leaves
    // the reading value-initialised.
    const struct {
        double values, mode;
        MeterReading reading;
    } ends[] = {
        {0.0, 0.0, {true, -100.0}}, {0.0, 0.5, {true, 100.0}}, {1.0, 1.0, {true, 100.0}},
        {1.0, 0.5, {true, -100.0}}, {std::nan(""), 0.0, {}},
    };
    for (const auto& e : ends) {
        EditorPicture p;
        for (int slot = 0; slot < kParameterCount; ++slot)
            set(p, kParameterOrder[slot], e.values);
        set(p, kMeterModeId, e.mode);
        p.reading = e.reading;
        // NaN > 0.5 is false, so the NaN picture is unlocked while the all-ones pictures are
        // locked.
        p.locked = e.values > 0.5;
        pictures.push_back(p);
    }
    // The fixed seed gives the same three random pictures on every run.
    std::mt19937 random(31);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 3; ++i) {
        EditorPicture p;
        for (int slot = 0; slot < kParameterCount; ++slot)
            set(p, kParameterOrder[slot], unit(random));
        // 50 * u - 30 with u in [0, 1) puts the reading in [-30, 20) dB.
        p.reading = {true, 50 * unit(random) - 30};
        pictures.push_back(p);
    }
    for (const double scale : {1.0, 1.5}) {
        // At 1.5 the frame is 780 × 1146 pixels.
        const int width = static_cast<int>(std::round(520 * scale)), height = static_cast<int>(std::round(764 * scale));
        Pixels pixels(static_cast<std::size_t>(width) * height);
        for (std::size_t n = 0; n < pictures.size(); ++n)
            for (int i = 0; i < kEditorPartCount; ++i) {
                SCOPED_TRACE(::testing::Message() << "scale " << scale << ", picture " << n << ", part " << i);
                // Cleared for every part, so ink left by the part before is not blamed on this
                // one.
                std::fill(pixels.begin(), pixels.end(), 0);
                norvel::design::drawOnPixels(pixels.data(), width, height, [&](norvel::design::Canvas& c) {
                    c.scale(static_cast<float>(scale), static_cast<float>(scale));
                    // EditorParts{1} << i is a mask holding part i alone.
                    drawEditorParts(c, pictures[n], EditorParts{1} << i);
                });
                // The part's box for this picture, taken from design units to pixels at this scale
                // and frame size.
                const PixelRect box = pixelsOf(kEditorParts[i].box(pictures[n]), scale, width, height);
                // ASSERT stops at the first escape, so the trace names the scale, picture and part
                // that drew outside.
                ASSERT_EQ(inkOutside(pixels, width, box), 0);
            }
    }
}

// The parts each kind of change draws again.
TEST(FrameChange, RedrawsThePartsThatChangedAndNothingAtRest) {
    // Returns the single-bit mask of the first part of that kind and knob, or an empty mask when
    // none matches.
    constexpr auto part = [](EditorPart::Kind kind, int knob = 0) {
        for (int i = 0; i < kEditorPartCount; ++i)
            if (kEditorParts[i].kind == kind && kEditorParts[i].knob == knob)
                return EditorParts{1} << i;
        return EditorParts{0};
    };
    const EditorParts needle = part(EditorPart::Needle), readout = part(EditorPart::Readout);
    // A 6 dB reading is the starting picture for the cases that move or end the reading.
    EditorPicture reading = defaults();
    reading.reading = {true, 6.0};
    // NaN compares unequal to itself, yet keeping it NaN is expected to redraw nothing.
    EditorPicture notANumber = defaults();
    set(notANumber, kGainId, std::nan(""));
    const struct {
        const char* what;
        EditorPicture from;
        std::function<void(EditorPicture&)> change;
        // controls is the expected controlParts mask and frame the expected readingParts mask.
        EditorParts controls, frame;
    } cases[] = {
        {"nothing", defaults(), [](EditorPicture&) {}, 0, 0},
        {"parameters nothing shows", defaults(),
         [](EditorPicture& p) {
             set(p, kBypassId, 1);
             set(p, kModuleOnId, 0);
             set(p, kPresetId, 0.5);
         },
         0, 0},
        {"a NaN value that stays NaN", notANumber, [](EditorPicture&) {}, 0, 0},
        {"GAIN", defaults(), [](EditorPicture& p) { set(p, kGainId, 0.3); },
         part(EditorPart::Knob, 1) | part(EditorPart::KnobValue, 1), 0},
        {"DRIVE within its shown percent", defaults(), [](EditorPicture& p) { set(p, kSlayId, 0.999); },
         part(EditorPart::Knob, 0), 0},
        {"BODY", defaults(), [](EditorPicture& p) { set(p, kBodyId, 0.0); },
         part(EditorPart::BodySlider) | part(EditorPart::BodyValue), 0},
        {"LO-FI on", defaults(), [](EditorPicture& p) { set(p, kLoFiId, 0.7); }, part(EditorPart::LoFi), 0},
        {"LO-FI value below the switch point", defaults(), [](EditorPicture& p) { set(p, kLoFiId, 0.4); }, 0, 0},
        {"the lock", defaults(), [](EditorPicture& p) { p.locked = false; }, part(EditorPart::Lock), 0},
        {"meter mode", defaults(), [](EditorPicture& p) { set(p, kMeterModeId, 1.0); }, part(EditorPart::MeterScale),
         needle | readout},
        {"a reading appears", defaults(),
         [](EditorPicture& p) {
             p.reading = {true, 10.0};
         },
         0, needle | readout},
        {"a reading ends", reading, [](EditorPicture& p) { p.reading = {}; }, 0, needle | readout},
        {"same text, the needle a pixel on", reading,
         [](EditorPicture& p) {
             // The needle moves about a pixel while the readout text stays the same, so only the
             // needle is expected again.
             p.reading = {true, 6.04};
         },
         0, needle},
        {"same text, the needle a tenth of a pixel on", reading,
         [](EditorPicture& p) {
             // Under a tenth of a pixel, with the same text, nothing is expected to be redrawn.
             p.reading = {true, 6.001};
         },
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditorPicture next = c.from;
        c.change(next);
        // Compared at scale 1 in a 520 × 764 frame, the design's own size.
        const FrameChange change = frameChange(c.from, next, 1.0, 520, 764);
        EXPECT_EQ(change.controlParts, c.controls);
        // The reading is drawn again where a control's box meets it.
        EXPECT_EQ(change.readingParts, c.frame);
        // A change is empty exactly when both masks are zero.
        EXPECT_EQ(change.empty(), c.controls == 0 && c.frame == 0);
        // A picture against itself must yield no rectangles at all, checked for every starting
        // picture.
        EXPECT_EQ(frameChange(c.from, c.from, 1.0, 520, 764).frame.size(), 0u) << "a picture against itself";
    }
}

// A random walk of pictures, each taken by the frames from the one before: the frames always hold
// exactly the full drawing of the picture they last took, and every pixel that the change altered
// lies in the rectangles reported. Small steps, as automation and the meter make, and large ones.
TEST(FrameChange, PartialUpdatesDrawWhatAFullDrawingDrawsAndReportEveryPixelTheyChange) {
    std::mt19937 random(2718);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const ParamID shown[] = {kGainId, kBodyId, kSlayId, kLoFiId, kMixId, kInputGainId, kMeterModeId};
    const ParamID hidden[] = {kBypassId, kModuleOnId, kPresetId};
    // Two in seven steps move a shown parameter, one a hidden one, one flips the lock, one ends
    // the reading and the other two move the meter.
    const auto step = [&](EditorPicture& p) {
        switch (random() % 7) {
        case 0:
        case 1: {
            const ParamID id = shown[random() % std::size(shown)];
            // Half the time a jump to a random value, otherwise a nudge of 0.003 * (u - 0.5),
            // within ±0.0015, clamped to [0, 1].
            const double v = random() % 2 ? unit(random) : p.value(id) + 0.003 * (unit(random) - 0.5);
            set(p, id, std::clamp(v, 0.0, 1.0));
            break;
        }
        case 2:
            set(p, hidden[random() % std::size(hidden)], unit(random));
            break;
        case 3:
            p.locked = !p.locked;
            break;
        case 4:
            p.reading = {false, 0.0};
            break;
        default: // the meter: a new level or a small move
            // With a valid reading, half the time it drifts by up to ±0.1 dB; otherwise a new
            // level in [-28, 12) dB.
            p.reading = {true, p.reading.valid && random() % 2 ? p.reading.decibels + 0.2 * (unit(random) - 0.5)
                                                               : 40 * unit(random) - 28};
        }
    };
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(::testing::Message() << "scale " << scale);
        const int width = static_cast<int>(std::round(520 * scale)), height = static_cast<int>(std::round(764 * scale));
        EditorFrames frames;
        EditorPicture current = defaults();
        // The frames under test take the first picture, and drawn holds the same picture drawn by
        // separate frames as the baseline.
        frames.update(width, height, scale, current);
        Pixels drawn = render(width, height, scale, current);
        for (int i = 0; i < 20; ++i) {
            SCOPED_TRACE(::testing::Message() << "step " << i);
            EditorPicture next = current;
            step(next);
            // One step in three makes two changes at once.
            if (random() % 3 == 0)
                step(next);
            const FrameChange change = frameChange(current, next, scale, width, height);
            // The frames report one rectangle for what the update repainted.
            const PixelRect reported = frames.update(width, height, scale, next);
            EXPECT_EQ(reported.empty(), change.empty());
            // A step that changes nothing is dropped, so current and drawn stay as they were.
            if (change.empty())
                continue;
            const Pixels expected = render(width, height, scale, next);
            // After the partial update the frames must match a full drawing of the new picture
            // exactly.
            ASSERT_TRUE(same(pixelsOf(frames), expected, width));
            // Every pixel the change altered must lie in the frameChange rectangles and also in
            // the one rectangle the frames reported.
            ASSERT_TRUE(covered(drawn, expected, width, change.frame));
            ASSERT_TRUE(covered(drawn, expected, width, {reported}));
            drawn = expected;
            current = next;
        }
        // After the walk the frames still hold exactly the full drawing of the last picture taken.
        EXPECT_TRUE(same(pixelsOf(frames), render(width, height, scale, current), width));
    }
}

} // namespace
} // namespace kt514::vst3
