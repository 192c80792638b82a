#include "editor_fixture.h"
#include "support/allocation_counter.h"

#include <gdiplus.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace kt514::vst3::test {
namespace {

constexpr std::uint32_t kBackground = 0x08090A; // 0xFF08090A without its alpha
constexpr Area kWhole{0, 0, 520, 764};

::testing::AssertionResult noDifference(const Area& box) {
    if (box.right < box.left)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixels differ in x " << box.left << " to " << box.right << ", y "
                                         << box.top << " to " << box.bottom;
}

// Every difference lies within `area` (one pixel of slack for anti-aliased edges), and there is one.
::testing::AssertionResult differencesWithin(const Area& box, const Area& area) {
    if (box.right < box.left)
        return ::testing::AssertionFailure() << "no pixel changed";
    if (box.left < area.left - 1 || box.top < area.top - 1 || box.right > area.right + 1 ||
        box.bottom > area.bottom + 1)
        return ::testing::AssertionFailure()
               << "pixels changed in x " << box.left << " to " << box.right << ", y " << box.top << " to " << box.bottom
               << ", outside x " << area.left << " to " << area.right << ", y " << area.top << " to " << area.bottom;
    return ::testing::AssertionSuccess();
}

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST_F(EditorTest, WiderWindowShowsTheDesignAtTheLeftOnTheBackground) {
    ViewRect wide(0, 0, 1040, 764);
    ASSERT_EQ(view->onSize(&wide), kResultOk);
    const Shot shot = shoot(child);
    ASSERT_EQ(shot.width, 1040);
    ASSERT_EQ(shot.height, 764);
    int off = 0;
    for (int y = 0; y < 764; ++y)
        for (int x = 520; x < 1040; ++x)
            off += shot.rgb(x, y) != kBackground;
    EXPECT_EQ(off, 0) << "pixels right of the design that are not the background";
    // The design itself: the header's product name and the knob captions are light on dark.
    EXPECT_GT(brightPixels(shot, {380, 10, 500, 55}), 50);
    EXPECT_GT(brightPixels(shot, {20, 387, 180, 411}), 20);
    EXPECT_NE(shot.rgb(5, 400), kBackground);
}

// Every text is drawn, those in the light face too, also where the Windows UI fonts are missing: the
// tests run once in a Wine prefix without them (cmake/wine-run --without-ui-fonts), which must really
// lack them.
TEST_F(EditorTest, EveryTextIsDrawn) {
    const bool withoutUiFonts = std::getenv("VARNTESK_WITHOUT_UI_FONTS") != nullptr;
    EXPECT_EQ(Gdiplus::FontFamily(L"Segoe UI Light").IsAvailable() != FALSE, !withoutUiFonts);
    const struct {
        const char* what;
        Area area;
    } texts[] = {
        {"product name, Varn", {374, 10, 434, 42}}, {"product name, Tesk", {440, 10, 497, 42}},
        {"DRIVE caption", {20, 387, 180, 411}},     {"DRIVE value", {16, 537, 184, 562}},
        {"BODY value", {180, 537, 340, 562}},       {"GAIN value", {336, 537, 504, 562}},
        {"INPUT value", {169, 717, 309, 742}},      {"MIX value", {328, 717, 468, 742}},
        {"meter readout", {327, 278, 467, 310}},
    };
    const Shot shot = shoot(child);
    for (const auto& text : texts)
        EXPECT_GT(brightPixels(shot, text.area), 10) << text.what;
}

// A host may size the window itself past the largest size the view serves (2080 x 3056): the view
// draws that much, so what it allocates stays bounded, and leaves the rest.
TEST_F(EditorTest, WindowSizedPastTheLargestViewIsDrawnUpToIt) {
    ASSERT_TRUE(SetWindowPos(child, nullptr, 0, 0, 2200, 3100, SWP_NOZORDER | SWP_NOACTIVATE));
    const Shot shot = shoot(child);
    ASSERT_EQ(shot.width, 2200);
    EXPECT_EQ(shot.rgb(2079, 3055), kBackground) << "drawn up to the largest size";
    EXPECT_EQ(shot.rgb(2080, 100), 0xFF00FFu) << "not drawn beyond it";
    EXPECT_EQ(shot.rgb(100, 3056), 0xFF00FFu);
}

// Out of memory, a paint that needs larger layers draws nothing and raises nothing; the next paint
// starts over at that size.
TEST_F(EditorTest, PaintWithoutMemoryDrawsNothingAndTheNextOneRecovers) {
    shoot(child); // layers for 520 x 764
    ViewRect larger(0, 0, 780, 1146), design(0, 0, 520, 764);
    ASSERT_EQ(view->onSize(&larger), kResultOk);

    PrintTarget target(780, 1146);
    ASSERT_TRUE(target.valid());
    {
        norvel::test::FailingAllocations outOfMemory(1 << 20); // a layer at 780 x 1146 takes 3.6 MB
        target.print(child);
    }
    EXPECT_EQ(std::count(target.pixels, target.pixels + 780 * 1146, PrintTarget::kUnpainted), 780 * 1146)
        << "nothing drawn";

    const Shot recovered = shoot(child);
    ASSERT_EQ(view->onSize(&design), kResultOk);
    shoot(child);
    ASSERT_EQ(view->onSize(&larger), kResultOk);
    EXPECT_TRUE(noDifference(differences(recovered, shoot(child), {0, 0, 780, 1146})));
}

TEST_F(EditorTest, BodyThumbSpansTwentyFiveUnitsAroundItsValue) {
    IPlugViewContentScaleSupport* scaling = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)), kResultOk);
    for (int scale : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "scale " << scale);
        ASSERT_EQ(scaling->setContentScaleFactor(static_cast<float>(scale)), kResultOk);
        setValue(kBodyId, 0.0);
        const Shot atZero = shoot(child);
        setValue(kBodyId, 1.0);
        const Shot atOne = shoot(child);
        // Rows of the thumb above the track, where only the thumb moves.
        const int top = 479 * scale, bottom = 490 * scale;
        const Area left = differences(atZero, atOne, {150 * scale, top, 260 * scale, bottom});
        const Area right = differences(atZero, atOne, {260 * scale, top, 370 * scale, bottom});
        // The thumb spans x 172.5 to 197.5 at value 0 and 322.5 to 347.5 at value 1; its 1-unit
        // outline straddles that edge, so the ink reaches half a unit further on each side.
        EXPECT_NEAR(left.left, 172 * scale, 1);
        EXPECT_NEAR(left.right, 198 * scale, 1);
        EXPECT_NEAR(right.left, 322 * scale, 1);
        EXPECT_NEAR(right.right, 348 * scale, 1);
    }
    scaling->release();
}

// A value change redraws its own control and value text and nothing else.
TEST_F(EditorTest, EachValueRedrawsOnlyItsControl) {
    const struct {
        const char* what;
        ParamID id;
        double a, b;
        Area control;
        Area text; // empty when the control shows no value text
    } cases[] = {
        {"DRIVE 80% and 100%", 2, 0.8, 1.0, {16, 402, 184, 562}, {16, 537, 184, 562}},
        {"GAIN", 0, 0.3, 0.7868361902876972, {336, 402, 504, 562}, {336, 537, 504, 562}},
        {"INPUT", 6, 0.1, 0.8, {169, 610, 309, 742}, {169, 717, 309, 742}},
        {"MIX 50% and 100%", 5, 0.5, 1.0, {328, 610, 468, 742}, {328, 717, 468, 742}},
        {"BODY", 1, 0.2, 0.9, {172, 478, 348, 562}, {180, 537, 340, 562}},
        {"LO-FI", 3, 0.0, 1.0, {55, 644, 145, 688}, {}},
        {"meter mode IN and OUT", 7, 0.0, 1.0, {43, 78, 477, 372}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setValue(c.id, c.a);
        const Shot a = shoot(child);
        setValue(c.id, c.b);
        const Shot b = shoot(child);
        EXPECT_TRUE(differencesWithin(differences(a, b, kWhole), c.control));
        if (c.text.right > c.text.left) {
            EXPECT_TRUE(differencesWithin(differences(a, b, c.text), c.text));
            EXPECT_GT(brightPixels(a, c.text), 10);
            EXPECT_GT(brightPixels(b, c.text), 10);
        }
        setValue(c.id, c.a);
        EXPECT_TRUE(noDifference(differences(a, shoot(child), kWhole))) << "back at the first value";
    }

    // The lock is drawn from the view's own state.
    const Shot closed = shoot(child);
    click(470, 670);
    EXPECT_TRUE(differencesWithin(differences(closed, shoot(child), kWhole), {466, 666, 497, 703}));
}

// What the window shows, read back from its device context, 0xAARRGGBB.
Shot onScreen(HWND window) {
    const SIZE size = clientSize(window);
    Shot shot;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, size.cx, size.cy, screen, 0, 0, SRCCOPY);
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        shot.width = size.cx;
        shot.height = size.cy;
        shot.pixels.assign(pixels, pixels + static_cast<size_t>(size.cx) * size.cy);
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return shot;
}

// The timer's repaints copy only what changed to the window; after many of them, of values, the
// lock, the mode and a moving meter, the window shows what a full drawing of the same state shows.
TEST_F(EditorTest, PartialRepaintsAddUpToTheFullPicture) {
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    UpdateWindow(child);
    norvel::host::Block<double> block(2, 1024);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const ParamID shown[] = {kGainId, kBodyId, kSlayId, kLoFiId, kMixId, kInputGainId, kMeterModeId};
    for (int i = 0; i < 40; ++i) {
        switch (i % 4) {
        case 0:
            setValue(shown[random() % std::size(shown)], unit(random));
            break;
        case 1:
            click(470, 670); // the lock
            break;
        default: // the meter on what it shows, louder or quieter
            const double level = unit(random);
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < 1024; ++n)
                    block.in[c][n] = level * std::sin(0.07 * n);
            ASSERT_EQ(run(block), kResultOk);
        }
        SendMessageW(child, WM_TIMER, 1, 0);
        UpdateWindow(child);
    }
    // A reading of another source shows none, exactly: the needle's last step may have been too
    // small to repaint.
    setValue(kMeterModeId, 0.0);
    SendMessageW(child, WM_TIMER, 1, 0);
    UpdateWindow(child);
    const Shot partial = onScreen(child);
    ASSERT_EQ(partial.width, 520);

    // A size change makes the frames start over.
    ViewRect other(0, 0, 521, 764), design(0, 0, 520, 764);
    ASSERT_EQ(view->onSize(&other), kResultOk);
    shoot(child);
    ASSERT_EQ(view->onSize(&design), kResultOk);
    EXPECT_TRUE(noDifference(differences(partial, shoot(child), kWhole)));
}

// The needle and readout show a snapshot only while it is current and of the displayed source.
TEST_F(EditorTest, MeterShowsOnlyCurrentReadingsOfTheDisplayedSource) {
    const Area readout{327, 278, 467, 310};
    const Area needle{43, 78, 327, 315}; // the meter left of the readout, where the needle swings

    // Without any snapshot: needle at rest and "— dB", in each display mode.
    setValue(kMeterModeId, 0.0);
    const Shot restIn = shoot(child);
    setValue(kMeterModeId, 1.0);
    const Shot restOut = shoot(child);
    EXPECT_GT(brightPixels(restOut, readout), 10) << "the dash readout is drawn";

    // The audio side measures the output.
    norvel::host::Block<double> block(2, 1024);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            block.in[c][i] = 0.5 * std::sin(0.07 * i);
    norvel::host::ParamChanges outputMode;
    outputMode.add(kMeterModeId, 1.0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(run(block, i == 0 ? &outputMode : nullptr), kResultOk);
    Component::MeterSnapshot snapshot;
    ASSERT_TRUE(component->readMeterSnapshot(snapshot));
    ASSERT_EQ(snapshot.mode, 2);
    ASSERT_GT(snapshot.decibels, -24.0) << "a level the needle shows off its rest";

    const Shot fresh = shoot(child);
    EXPECT_TRUE(differencesWithin(differences(restOut, fresh, readout), readout));
    EXPECT_GT(brightPixels(fresh, readout), 10);
    EXPECT_FALSE(noDifference(differences(restOut, fresh, needle))) << "the needle left its rest";
    EXPECT_TRUE(differencesWithin(differences(restOut, fresh, kWhole), {43, 78, 477, 315}));

    // The user picks IN; the host has not passed it on, so the audio side still measures the output.
    click(112, 333);
    ASSERT_EQ(run(block), kResultOk);
    const Shot mismatched = shoot(child);
    ASSERT_TRUE(component->readMeterSnapshot(snapshot));
    ASSERT_EQ(snapshot.mode, 2);
    ASSERT_LT(steadyMs() - snapshot.timeMs, 500) << "too slow to tell a mismatch from a stale reading";
    EXPECT_TRUE(noDifference(differences(restIn, mismatched, kWhole)));

    // Back to OUT, once the reading is older than 500 ms.
    click(328, 333);
    while (steadyMs() - snapshot.timeMs <= 501)
        Sleep(10);
    EXPECT_TRUE(noDifference(differences(restOut, shoot(child), kWhole)));
}

} // namespace
} // namespace kt514::vst3::test
