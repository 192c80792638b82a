#include "design/win/drawing_kit.h"
#include "design/win/drawing_state.h"

#include <cmath>

using namespace Gdiplus;

namespace norvel::design::win {
namespace {

constexpr float kMonogramStroke = 3.3f;
const Color kInk(0xFFE9EDEE);

// The maker's monogram, N, V and R: the cyan N's right stem is drawn by the amber V, whose left
// arm stands upright, so the two letters share one stroke; the magenta R's leg springs from
// where its bowl meets the stem.
void drawMonogram(Graphics& g) {
    roundLine(g, PointF(47.0f, 34.0f), PointF(47.0f, 16.0f), cyan, kMonogramStroke);
    roundLine(g, PointF(47.0f, 16.0f), PointF(69.0f, 34.0f), cyan, kMonogramStroke);
    roundLine(g, PointF(69.0f, 16.0f), PointF(69.0f, 34.0f), amber, kMonogramStroke);
    roundLine(g, PointF(69.0f, 34.0f), PointF(88.0f, 16.0f), amber, kMonogramStroke);

    GraphicsPath r;
    r.AddLine(95.0f, 34.0f, 95.0f, 16.0f);
    r.AddLine(95.0f, 16.0f, 100.0f, 16.0f);
    r.AddBezier(100.0f, 16.0f, 112.0f, 16.0f, 112.0f, 25.5f, 95.0f, 25.5f);
    r.AddLine(95.0f, 25.5f, 112.0f, 34.0f);
    Pen pen(magenta, kMonogramStroke);
    pen.SetStartCap(LineCapRound);
    pen.SetEndCap(LineCapRound);
    pen.SetLineJoin(LineJoinRound);
    g.DrawPath(&pen, &r);
}

void drawMakerName(Graphics& g, const StringFormat& format) {
    FontFamily family(L"Segoe UI");
    Font font(&family, 12.0f, FontStyleRegular, UnitPixel);
    SolidBrush brush(kInk);
    // Letter-spaced by hand: each capital is measured alone and followed by 1.3 units.
    float x = 152.0f;
    for (const wchar_t* c = L"NORVEL"; *c; ++c) {
        g.DrawString(c, 1, &font, PointF(x, 17.8f), &format, &brush);
        RectF box;
        g.MeasureString(c, 1, &font, PointF(0.0f, 0.0f), &format, &box);
        x += box.Width + 1.3f;
    }
}

void drawTitle(Graphics& g, float width, const wchar_t* firstWord, const wchar_t* secondWord, float gap,
               const StringFormat& format) {
    FontFamily boldFamily(L"Segoe UI");
    FontFamily lightFamily(L"Segoe UI Light");
    GraphicsPath first, second;
    first.AddString(firstWord ? firstWord : L"", -1, &boldFamily, FontStyleBold, 27.0f, PointF(0.0f, 0.0f), &format);
    second.AddString(secondWord ? secondWord : L"", -1, &lightFamily, FontStyleRegular, 27.0f, PointF(0.0f, 0.0f),
                     &format);
    RectF b1, b2;
    first.GetBounds(&b1);
    second.GetBounds(&b2);

    // Set by ink, not by advance widths: the second word ends exactly 28 units short of the edge.
    const float g0 = gap > 0.0f ? gap : 0.0f;
    const float x0 = width - 28.0f - b1.Width - b2.Width - g0;
    Matrix moveFirst, moveSecond;
    moveFirst.Translate(x0 - b1.X, 9.0f);
    moveSecond.Translate(x0 + b1.Width + g0 - b2.X, 9.0f);
    first.Transform(&moveFirst);
    second.Transform(&moveSecond);

    SolidBrush brush(kInk);
    g.FillPath(&brush, &first);
    g.FillPath(&brush, &second);
}

} // namespace

void drawHeader(Graphics& g, float width, const wchar_t* firstWord, const wchar_t* secondWord, float gap) {
    detail::DrawingState state(g);

    drawMonogram(g);

    Pen divider(Color(0xDCAAAFB1), 0.85f);
    g.DrawLine(&divider, PointF(132.0f, 15.0f), PointF(132.0f, 35.0f));

    StringFormat format(StringFormatFlagsNoClip | StringFormatFlagsNoWrap | StringFormatFlagsMeasureTrailingSpaces |
                        StringFormatFlagsNoFitBlackBox);
    format.SetAlignment(StringAlignmentNear);
    format.SetLineAlignment(StringAlignmentNear);
    drawMakerName(g, format);
    drawTitle(g, width, firstWord, secondWord, gap, format);

    LinearGradientBrush rule(PointF(30.0f, 49.5f), PointF(width - 28.0f, 49.5f), cyan, magenta);
    const Color stops[] = {cyan, cyan, amber, magenta, magenta};
    const REAL positions[] = {0.0f, 0.25f, 0.49f, 0.75f, 1.0f};
    rule.SetInterpolationColors(stops, positions, 5);
    g.FillRectangle(&rule, RectF(30.0f, 49.0f, width - 58.0f, 1.6f));
}

} // namespace norvel::design::win
