#include "pixel_canvas.h"
#include "support/non_finite.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace Gdiplus;
using namespace norvel::design::win;
using kit_test::Canvas;
using kit_test::colorNear;

namespace {

TEST(Surface, DiagonalGradientWithTopHighlightAndBottomShade) {
    Canvas canvas(120, 82, 0xFFFF00FF); // two rows of room below the surface
    drawSurface(canvas.graphics(), 120, 80);
    // Colour follows the projection onto the diagonal (0, 0) -> (120, 80).
    const auto expected = [](double x, double y) {
        return kit_test::mix(0xFF161718, 0xFF08090A, (x * 120 + y * 80) / (120.0 * 120 + 80.0 * 80));
    };
    EXPECT_TRUE(colorNear(canvas.at(3, 3), expected(3.5, 3.5), 2));
    EXPECT_TRUE(colorNear(canvas.at(116, 76), expected(116.5, 76.5), 2));
    EXPECT_TRUE(colorNear(canvas.at(60, 40), expected(60.5, 40.5), 2));
    // The faint highlight brightens the top edge; the shade darkens the bottom edge.
    EXPECT_GT(std::max(canvas.at(60, 0).GetRed(), canvas.at(60, 1).GetRed()), canvas.at(60, 3).GetRed() + 10);
    EXPECT_TRUE(canvas.hasColor(60, 79, 61, 81, 0xFF010203, 2));
    EXPECT_TRUE(colorNear(canvas.at(60, 81), 0xFFFF00FF, 0));
}

TEST(Surface, UnusableSizeLeavesTargetUntouched) {
    const struct { float width, height; } sizes[] = {{0, 50}, {50, 0}, {-10, 50}, {50, -1}, {kNaNf, 50}, {50, kInff}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        Canvas canvas(60, 60, 0xFF336699);
        const auto before = canvas.pixels();
        drawSurface(canvas.graphics(), size.width, size.height);
        EXPECT_EQ(canvas.pixels(), before);
    }
}

// Total alpha of the ink a text leaves: a proxy for how heavy the face is.
long inkWeight(const wchar_t* text, bool light, bool bold) {
    Canvas canvas(200, 40);
    drawText(canvas.graphics(), text, RectF(0, 0, 200, 40), 24, Color(0xFFFFFFFF), light, bold);
    long sum = 0;
    for (ARGB p : canvas.pixels())
        sum += p >> 24;
    return sum;
}

TEST(Text, FaceFollowsLightAndBold) {
    const long light = inkWeight(L"VARNTESK", true, false);
    const long regular = inkWeight(L"VARNTESK", false, false);
    const long bold = inkWeight(L"VARNTESK", false, true);
    EXPECT_GT(light, 0);
    EXPECT_LT(light, regular);
    EXPECT_LT(regular, bold);
    // Bold wins over light: the regular family in bold.
    EXPECT_EQ(inkWeight(L"VARNTESK", true, true), bold);
    EXPECT_EQ(inkWeight(nullptr, false, false), 0);
}

// On Windows an overlong line is cut by the rectangle on both sides; Wine's GDI+ drops the
// glyphs that overflow instead. Either way it stays one centred line inside the rectangle.
TEST(Text, CentredOnOneLineInsideItsRectangle) {
    Canvas canvas(200, 60);
    const RectF rect(70, 10, 60, 30);
    drawText(canvas.graphics(), L"A MUCH TOO LONG CAPTION FOR ITS BOX", rect, 14, Color(0xFFFFFFFF), false, false);
    const Canvas::Box ink = canvas.inkBounds(0, 0, 200, 60);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, 70);
    EXPECT_LE(ink.right, 129);
    EXPECT_NEAR((ink.left + ink.right + 1) / 2.0, 100.0, 2.0);
    EXPECT_LE(ink.bottom - ink.top, 14); // a single line of capitals

    Canvas small(200, 60);
    drawText(small.graphics(), L"IN", rect, 14, Color(0xFFFFFFFF), false, false);
    const Canvas::Box word = small.inkBounds(0, 0, 200, 60);
    EXPECT_NEAR((word.left + word.right + 1) / 2.0, 100.0, 1.5);
    EXPECT_NEAR((word.top + word.bottom + 1) / 2.0, 25.0, 3.0);
}

TEST(RoundLine, CapsAreRound) {
    Canvas canvas(60, 40);
    roundLine(canvas.graphics(), PointF(20, 20), PointF(40, 20), Color(0xFFFFFFFF), 8);
    EXPECT_EQ(canvas.at(17, 19).GetAlpha(), 255); // inside the cap, 3 units before the start
    EXPECT_EQ(canvas.at(30, 16).GetAlpha(), 255);
    // Where a square cap would reach but a round one does not.
    EXPECT_EQ(canvas.at(16, 16).GetAlpha(), 0);
    EXPECT_EQ(canvas.at(43, 23).GetAlpha(), 0);
}

TEST(SoftEllipse, ColourRunsFromCentrePointToOutline) {
    Canvas centred(100, 100, 0xFF000000);
    detail::softEllipse(centred.graphics(), RectF(0, 0, 100, 100), Color(0xFFFFFFFF), Color(0xFF000000),
                        PointF(50, 50));
    // A plain radial gradient: bright middle, equal values at equal distances, dark rim.
    EXPECT_GT(centred.at(49, 49).GetRed(), 240);
    for (auto [x, y] : {std::pair{74, 49}, {49, 74}, {24, 49}, {49, 24}})
        EXPECT_NEAR(centred.at(x, y).GetRed(), 128, 8) << x << ", " << y;
    EXPECT_LT(centred.at(97, 49).GetRed(), 20);

    Canvas offset(100, 100, 0xFF000000);
    detail::softEllipse(offset.graphics(), RectF(0, 0, 100, 100), Color(0xFFFFFFFF), Color(0xFF000000), PointF(30, 50));
    EXPECT_GT(offset.at(29, 49).GetRed(), 240);
    // Left of the centre point the outline is closer, so the colour falls faster.
    EXPECT_LT(offset.at(14, 49).GetRed(), offset.at(46, 49).GetRed());
}

// Every routine leaves the caller's graphics state as it found it; the two helpers draw with
// the caller's settings and change none either.
TEST(GraphicsState, EveryRoutineLeavesTheCallersStateAlone) {
    static const ArcVUMark marks[] = {{210, L"-24"}, {270, L"0"}, {330, L"+12"}};
    const struct {
        const char* name;
        std::function<void(Graphics&)> draw;
    } routines[] = {
        {"drawSurface", [](Graphics& g) { drawSurface(g, 100, 80); }},
        {"drawText", [](Graphics& g) { drawText(g, L"GAIN", RectF(0, 0, 80, 20), 16, labelColor, false, false); }},
        {"roundLine", [](Graphics& g) { roundLine(g, PointF(1, 1), PointF(50, 30), cyan, 3); }},
        {"softEllipse",
         [](Graphics& g) { detail::softEllipse(g, RectF(0, 0, 60, 40), Color(0xAA000000), Color(0), PointF(2, 8)); }},
        {"drawKnob", [](Graphics& g) { drawKnob(g, 60, 60, 40, 0.3, ColorRole::Amber, true); }},
        {"drawButton", [](Graphics& g) { drawButton(g, RectF(10, 10, 80, 34), L"OUT", ColorRole::Cyan, true); }},
        {"drawLock", [](Graphics& g) { drawLock(g, 10, 10, false, true); }},
        {"drawHeader", [](Graphics& g) { drawHeader(g, 300, L"Varn", L"Tesk", 0.8f); }},
        {"drawArcVUFace", [](Graphics& g) { drawArcVUFace(g, RectF(0, 0, 200, 120)); }},
        {"drawArcVUScale", [](Graphics& g) { drawArcVUScale(g, RectF(0, 0, 200, 120), marks, 3); }},
        {"drawArcVUNeedle", [](Graphics& g) { drawArcVUNeedle(g, RectF(0, 0, 200, 120), 250); }},
    };
    for (const auto& routine : routines) {
        SCOPED_TRACE(routine.name);
        Canvas canvas(160, 120);
        Graphics& g = canvas.graphics();
        g.SetSmoothingMode(SmoothingModeNone);
        g.SetPixelOffsetMode(PixelOffsetModeNone);
        g.SetTextRenderingHint(TextRenderingHintSingleBitPerPixel);
        g.TranslateTransform(3, 4);
        g.ScaleTransform(1.25f, 0.75f);
        g.SetClip(RectF(5, 6, 70, 50));

        routine.draw(g);

        EXPECT_EQ(g.GetSmoothingMode(), SmoothingModeNone);
        EXPECT_EQ(g.GetPixelOffsetMode(), PixelOffsetModeNone);
        EXPECT_EQ(g.GetTextRenderingHint(), TextRenderingHintSingleBitPerPixel);
        Matrix transform;
        g.GetTransform(&transform);
        REAL m[6];
        transform.GetElements(m);
        EXPECT_FLOAT_EQ(m[0], 1.25f);
        EXPECT_FLOAT_EQ(m[1], 0.0f);
        EXPECT_FLOAT_EQ(m[2], 0.0f);
        EXPECT_FLOAT_EQ(m[3], 0.75f);
        EXPECT_FLOAT_EQ(m[4], 3.0f);
        EXPECT_FLOAT_EQ(m[5], 4.0f);
        RectF clip;
        g.GetClipBounds(&clip);
        EXPECT_NEAR(clip.X, 5, 1e-3);
        EXPECT_NEAR(clip.Y, 6, 1e-3);
        EXPECT_NEAR(clip.Width, 70, 1e-3);
        EXPECT_NEAR(clip.Height, 50, 1e-3);
        // Whatever was drawn stayed inside the caller's clip (device 9.25..96.75 by 8.5..46).
        EXPECT_FALSE(canvas.inkIn(0, 0, 160, 8));
        EXPECT_FALSE(canvas.inkIn(98, 0, 160, 120));
        EXPECT_FALSE(canvas.inkIn(0, 47, 160, 120));
    }
}

} // namespace
