/*
 * Pixel tests for drawHeader on a 530-unit strip, drawn onto a canvas 10 pixels wider and 60 tall
 * so any ink past the strip's width would show. header builds each canvas, and title measures only
 * the band right of x 300 above row 45, where the title words are expected. The tests pin the
 * monogram's box and colours, the accent rule's span, that title words change nothing outside
 * their band, and the flush-right setting with its gap.
 */
#include "pixel_canvas.h"

using namespace Gdiplus;
using namespace norvel::design::win;
using kit_test::Canvas;
using kit_test::rgbNear;

namespace {

constexpr int kWidth = 530;

Canvas header(const wchar_t* first, const wchar_t* second, float gap) {
    Canvas canvas(kWidth + 10, 60);
    drawHeader(canvas.graphics(), kWidth, first, second, gap);
    return canvas;
}

// Ink of the title, which stands right of everything else in the strip's upper band.
Canvas::Box title(const Canvas& canvas) {
    return canvas.inkBounds(300, 0, kWidth + 10, 45);
}

TEST(Header, MonogramStaysInItsBoxInThreeColours) {
    const Canvas canvas = header(L"", L"", 0.8f);
    const Canvas::Box ink = canvas.inkBounds(0, 0, 125, 45);
    // Stroke ends lie within x 45..113 and y 16..34; round caps add 1.65.
    EXPECT_GE(ink.left, 43);
    EXPECT_LE(ink.right, 114);
    EXPECT_GE(ink.top, 14);
    EXPECT_LE(ink.bottom, 35);
    EXPECT_TRUE(canvas.hasColor(46, 24, 48, 26, cyan.GetValue(), 8));    // the N's stem, x 47
    EXPECT_TRUE(canvas.hasColor(57, 24, 59, 26, cyan.GetValue(), 8));    // its diagonal
    EXPECT_TRUE(canvas.hasColor(68, 24, 70, 26, amber.GetValue(), 8));   // the shared stem, x 69
    EXPECT_TRUE(canvas.hasColor(94, 28, 96, 30, magenta.GetValue(), 8)); // the R's stem, x 95
    // Divider, then the maker's name from x 152.
    EXPECT_TRUE(canvas.inkIn(131, 25, 134, 26, 60));
    EXPECT_FALSE(canvas.inkIn(134, 0, 152, 45));
    EXPECT_TRUE(canvas.inkIn(152, 17, 240, 36));
}

TEST(Header, AccentRuleSpansThirtyToWidthLessTwentyEight) {
    const Canvas canvas = header(L"Varn", L"Tesk", 0.8f);
    // The rule lies on row 49 from column 30 to column 530 - 29 = 501, blending from cyan through
    // amber to magenta; columns 29 and 502 stay clear.
    EXPECT_TRUE(rgbNear(canvas.at(30, 49), cyan.GetValue(), 4));
    EXPECT_TRUE(rgbNear(canvas.at(261, 49), amber.GetValue(), 8));
    EXPECT_TRUE(rgbNear(canvas.at(kWidth - 29, 49), magenta.GetValue(), 4));
    EXPECT_EQ(canvas.at(29, 49).GetAlpha(), 0);
    EXPECT_EQ(canvas.at(kWidth - 28, 49).GetAlpha(), 0);
    EXPECT_FALSE(canvas.inkIn(0, 51, kWidth + 10, 60));
}

TEST(Header, TitleWordsDoNotDisturbTheRest) {
    const Canvas bare = header(L"", L"", 0.8f);
    const Canvas titled = header(L"Varn", L"Tesk", 0.8f);
    const auto a = bare.pixels(), b = titled.pixels();
    // Every pixel left of column 300 or from row 45 down must be identical with and without title
    // words.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < kWidth + 10; ++x)
            if (x < 300 || y >= 45) {
                ASSERT_EQ(a[y * (kWidth + 10) + x], b[y * (kWidth + 10) + x]) << x << ", " << y;
            }
    EXPECT_FALSE(title(bare).empty() == title(titled).empty());
    // Null words draw the same as empty ones.
    EXPECT_EQ(header(nullptr, nullptr, 0.8f).pixels(), a);
}

TEST(Header, TitleIsSetFlushRightByItsInk) {
    const Canvas::Box shortTitle = title(header(L"Varn", L"Tesk", 0.8f));
    const Canvas::Box longTitle = title(header(L"Varnish", L"Tesk", 0.8f));
    ASSERT_FALSE(shortTitle.empty());
    // The title's last inked column stays at 500 or 501 whatever its length, so a longer first
    // word only pushes the left edge further left.
    EXPECT_GE(shortTitle.right, kWidth - 30);
    EXPECT_LE(shortTitle.right, kWidth - 29);
    EXPECT_EQ(longTitle.right, shortTitle.right);
    EXPECT_LT(longTitle.left, shortTitle.left - 20);
    EXPECT_GT(shortTitle.top, 9); // the words' layout origin is 9 units down
}

TEST(Header, NegativeGapCountsAsZero) {
    const Canvas touching = header(L"Varn", L"Tesk", 0.0f);
    EXPECT_EQ(header(L"Varn", L"Tesk", -5.0f).pixels(), touching.pixels());
    // The second word is kept flush right, so a 12-unit gap moves the left edge 12 columns left of
    // the touching case.
    EXPECT_EQ(title(header(L"Varn", L"Tesk", 12.0f)).left, title(touching).left - 12);
}

} // namespace
