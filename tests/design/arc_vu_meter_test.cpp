/*
 * Draws the arc VU meter's face, scale and needle onto pixel canvases and checks where ink lands.
 * The reference box is 334 by 182 with the needle pivot at (167, 172). Angles are screen degrees,
 * so y grows downward, 270 points straight up and the arc runs from 210 to 330. Helpers turn an
 * angle and a radius into a canvas pixel. The last tests check fitting into other bounds and that
 * unusable bounds draw nothing.
 */
#include "pixel_canvas.h"
#include "support/non_finite.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace Gdiplus;
using namespace norvel::design::win;
using kit_test::Canvas;
using kit_test::colorNear;
using kit_test::rgbNear;

namespace {

constexpr double kPi = 3.14159265358979323846;
const RectF kBox(0, 0, 334, 182);

// Returns the whole canvas's pixels, so two angles can be compared for an identical drawing.
std::vector<ARGB> needle(double angle) {
    Canvas canvas(334, 182);
    drawArcVUNeedle(canvas.graphics(), kBox, angle);
    return canvas.pixels();
}

// The pixel at `radius` from the pivot along a screen angle.
Color onArc(const Canvas& canvas, double degrees, double radius) {
    const double a = degrees * kPi / 180.0;
    // Floors to the pixel that holds the point; 330 degrees at radius 100 lands near (253, 122).
    return canvas.at(static_cast<int>(std::floor(167 + radius * std::cos(a))),
                     static_cast<int>(std::floor(172 + radius * std::sin(a))));
}

// Ink within a pixel of that point.
bool inkNearArc(const Canvas& canvas, double degrees, double radius, int threshold) {
    const double a = degrees * kPi / 180.0;
    const int x = static_cast<int>(std::floor(167 + radius * std::cos(a)));
    const int y = static_cast<int>(std::floor(172 + radius * std::sin(a)));
    // Checks a 3 by 3 block around the point, so a needle a pixel off its ideal line still counts.
    return canvas.inkIn(x - 1, y - 1, x + 2, y + 2, threshold);
}

TEST(ArcVUNeedle, AngleIsClampedToTheArcAndNonFiniteIsUpright) {
    const struct {
        double angle, liesOn;
    } cases[] = {{400, 330}, {100, 210}, {-1e300, 210}, {kNaN, 270}, {kInf, 270}, {-kInf, 270}};
    for (const auto& c : cases)
        EXPECT_EQ(needle(c.angle), needle(c.liesOn)) << c.angle;

    for (double angle : {210.0, 257.92, 270.0, 330.0}) {
        SCOPED_TRACE(angle);
        Canvas canvas(334, 182);
        drawArcVUNeedle(canvas.graphics(), kBox, angle);
        EXPECT_TRUE(inkNearArc(canvas, angle, 100, 100));
        EXPECT_TRUE(inkNearArc(canvas, angle, 141, 100));   // beyond the ticks' ends
        EXPECT_EQ(onArc(canvas, angle, 146).GetAlpha(), 0); // short of the labels
        // There is no ink 20 degrees away at radius 100, so the needle lies along its own angle.
        EXPECT_EQ(onArc(canvas, angle + 20, 100).GetAlpha(), 0);
    }
    Canvas pivot(334, 182);
    drawArcVUNeedle(pivot.graphics(), kBox, 270);
    // Both pixels at the pivot carry the pivot colour, within a tolerance of 6.
    EXPECT_TRUE(colorNear(pivot.at(166, 171), 0xFFD2DBDE, 6));
    EXPECT_TRUE(colorNear(pivot.at(167, 172), 0xFFD2DBDE, 6));
}

TEST(ArcVUScale, MarksOutsideTheArcAreSkipped) {
    // Each mark lies just beyond an end or is not a number, so none is drawn; a null mark list and
    // a count of 0 draw nothing either.
    const ArcVUMark outside[] = {{209.9, L"-30"}, {330.1, L"+20"}, {kNaN, L"?"}, {-kInf, L"?"}};
    Canvas canvas(334, 182);
    drawArcVUScale(canvas.graphics(), kBox, outside, 4);
    drawArcVUScale(canvas.graphics(), kBox, nullptr, 6);
    drawArcVUScale(canvas.graphics(), kBox, outside, 0);
    EXPECT_FALSE(canvas.inkIn(0, 0, 334, 182));

    // A mark with a null label still draws its tick.
    const ArcVUMark ends[] = {{210, nullptr}, {330, L"+12"}};
    Canvas drawn(334, 182);
    drawArcVUScale(drawn.graphics(), kBox, ends, 2);
    EXPECT_TRUE(inkNearArc(drawn, 210, 129, 100));
    EXPECT_TRUE(inkNearArc(drawn, 330, 129, 100));
    EXPECT_TRUE(drawn.inkIn(283, 85, 319, 103)); // "+12" centred on (301, 94)
    EXPECT_FALSE(drawn.inkIn(15, 85, 45, 100));  // no label at 210, left of its tick
}

TEST(ArcVUScale, MarkGeometryIsSnappedToWholeUnits) {
    const ArcVUMark up[] = {{270, L"0"}};
    Canvas canvas(334, 182);
    drawArcVUScale(canvas.graphics(), kBox, up, 1);
    // Tick from (167, 53) to (167, 33), 1 unit wide with round caps.
    const Canvas::Box tick = canvas.inkBounds(150, 28, 184, 60);
    EXPECT_GE(tick.left, 166);
    EXPECT_LE(tick.right, 167);
    // The extra half unit above 33 is the round cap reaching past the tick's end.
    EXPECT_NEAR(tick.top, 32.5, 0.5);
    EXPECT_NEAR(tick.bottom, 53, 0.5);
    // Label centred on (167, 17).
    const Canvas::Box label = canvas.inkBounds(140, 0, 194, 28);
    ASSERT_FALSE(label.empty());
    // Bounds are inclusive pixel indices, so the centre is (left + right + 1) / 2.
    EXPECT_NEAR((label.left + label.right + 1) / 2.0, 167.0, 1.5);
    EXPECT_NEAR((label.top + label.bottom + 1) / 2.0, 17.0, 2.5);
}

TEST(ArcVUFace, ColouredArcFromTwoTenToThreeThirty) {
    Canvas canvas(334, 182);
    drawArcVUFace(canvas.graphics(), kBox);
    // Radius 128 lies next to the tick radius of 129; there the band is cyan at 240, amber at 280
    // and magenta at 310.
    EXPECT_TRUE(rgbNear(onArc(canvas, 240, 128), cyan.GetValue(), 10));
    EXPECT_TRUE(rgbNear(onArc(canvas, 280, 128), amber.GetValue(), 10));
    EXPECT_TRUE(rgbNear(onArc(canvas, 310, 128), magenta.GetValue(), 10));
    // Beyond either end only the dark background remains.
    EXPECT_LT(onArc(canvas, 200, 128).GetGreen(), 40);
    EXPECT_LT(onArc(canvas, 340, 128).GetRed(), 40);
    EXPECT_TRUE(canvas.hasColor(10, 0, 20, 2, 0xFF343D41, 8)); // border
}

// The 334 x 182 box keeps its proportions and is centred in the bounds.
// The 334 x 182 box keeps its proportions and is centred in the bounds.
TEST(ArcVUFace, BoxIsFittedAndCentred) {
    const struct {
        int canvasWidth, canvasHeight;
        RectF bounds;
        int left, top, right, bottom; // the box's edges on the canvas
    } cases[] = {
        {334, 364, RectF(0, 0, 334, 364), 0, 91, 334, 273},    // 91 units above and below
        {668, 182, RectF(0, 0, 668, 182), 167, 0, 501, 182},   // 167 units left and right
        {200, 200, RectF(10, 20, 167, 151), 10, 50, 177, 141}, // half size
    };
    // The scale is the smaller of width / 334 and height / 182, and the spare length is split
    // evenly. In the third case, 167 by 151 gives 0.5, a box of 167 by 91 and 30 units above and
    // below, so the top is 20 + 30 = 50.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bounds.Width << " x " << c.bounds.Height);
        Canvas canvas(c.canvasWidth, c.canvasHeight);
        drawArcVUFace(canvas.graphics(), c.bounds);
        // Right and bottom are inclusive, hence the + 1 in the checks below.
        const Canvas::Box face = canvas.inkBounds(0, 0, c.canvasWidth, c.canvasHeight, 128);
        EXPECT_NEAR(face.left, c.left, 1);
        EXPECT_NEAR(face.top, c.top, 1);
        EXPECT_NEAR(face.right + 1, c.right, 1);
        EXPECT_NEAR(face.bottom + 1, c.bottom, 1);
    }
    Canvas pivot(334, 364);
    drawArcVUNeedle(pivot.graphics(), RectF(0, 0, 334, 364), 270);
    // The pivot moves down by the same 91-unit offset as the face.
    EXPECT_TRUE(pivot.hasColor(166, 91 + 171, 168, 91 + 173, 0xFFD2DBDE, 6));
}

TEST(ArcVU, UnusableBoundsDrawNothing) {
    // NaN or infinite coordinates, a zero width and a negative height each make all three drawing
    // calls draw nothing.
    const RectF bounds[] = {{kNaNf, 0, 334, 182}, {0, kInff, 334, 182}, {0, 0, kInff, 182},
                            {0, 0, 334, kNaNf},   {0, 0, 0, 182},       {0, 0, 334, -1}};
    const ArcVUMark marks[] = {{270, L"0"}};
    for (const RectF& b : bounds) {
        Canvas canvas(334, 182);
        drawArcVUFace(canvas.graphics(), b);
        drawArcVUScale(canvas.graphics(), b, marks, 1);
        drawArcVUNeedle(canvas.graphics(), b, 250);
        EXPECT_FALSE(canvas.inkIn(0, 0, 334, 182)) << b.X << " " << b.Y << " " << b.Width << " " << b.Height;
    }
}

} // namespace
