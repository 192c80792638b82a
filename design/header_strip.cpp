#include "design/drawing_kit.h"
#include "design/drawing_state.h"

namespace norvel::design {
namespace {

constexpr float kMonogramStroke = 3.3f;
constexpr Argb kInk = 0xFFE9EDEE;

// The maker's monogram, N, V and R: the cyan N's right stem is drawn by the amber V, whose left
// arm stands upright, so the two letters share one stroke; the magenta R's leg springs from
// where its bowl meets the stem.
void drawMonogram(Canvas& c) {
    roundLine(c, {47.0f, 34.0f}, {47.0f, 16.0f}, cyan, kMonogramStroke);
    roundLine(c, {47.0f, 16.0f}, {69.0f, 34.0f}, cyan, kMonogramStroke);
    roundLine(c, {69.0f, 16.0f}, {69.0f, 34.0f}, amber, kMonogramStroke);
    roundLine(c, {69.0f, 34.0f}, {88.0f, 16.0f}, amber, kMonogramStroke);

    Path r;
    r.line({95.0f, 34.0f}, {95.0f, 16.0f});
    r.line({95.0f, 16.0f}, {100.0f, 16.0f});
    r.bezier({100.0f, 16.0f}, {112.0f, 16.0f}, {112.0f, 25.5f}, {95.0f, 25.5f});
    r.line({95.0f, 25.5f}, {112.0f, 34.0f});
    c.drawPath({Brush::color(magenta), kMonogramStroke, true, true}, r);
}

void drawMakerName(Canvas& c) {
    const Font font{Face::Regular, 12.0f, false};
    // Letter-spaced by hand: each capital is measured alone and followed by 1.3 units.
    float x = 152.0f;
    for (const wchar_t* letter = L"NORVEL"; *letter; ++letter) {
        c.drawTextAt(letter, 1, font, {x, 17.8f}, kInk);
        x += c.textWidth(letter, 1, font) + 1.3f;
    }
}

void drawTitle(Canvas& c, float width, const wchar_t* firstWord, const wchar_t* secondWord, float gap) {
    Path first, second;
    first.text(firstWord ? firstWord : L"", {Face::Regular, 27.0f, true});
    second.text(secondWord ? secondWord : L"", {Face::Light, 27.0f, false});
    const Rect b1 = c.bounds(first);
    const Rect b2 = c.bounds(second);

    // Set by ink, not by advance widths: the second word ends exactly 28 units short of the edge.
    const float g0 = gap > 0.0f ? gap : 0.0f;
    const float x0 = width - 28.0f - b1.width - b2.width - g0;
    c.fillPath(first.moved(x0 - b1.x, 9.0f), Brush::color(kInk));
    c.fillPath(second.moved(x0 + b1.width + g0 - b2.x, 9.0f), Brush::color(kInk));
}

} // namespace

void drawHeader(Canvas& c, float width, const wchar_t* firstWord, const wchar_t* secondWord, float gap) {
    detail::DrawingState state(c);

    drawMonogram(c);
    c.drawLine({Brush::color(0xDCAAAFB1), 0.85f}, {132.0f, 15.0f}, {132.0f, 35.0f});
    drawMakerName(c);
    drawTitle(c, width, firstWord, secondWord, gap);

    const ColorStop stops[] = {{cyan, 0.0f}, {cyan, 0.25f}, {amber, 0.49f}, {magenta, 0.75f}, {magenta, 1.0f}};
    c.fillRect({30.0f, 49.0f, width - 58.0f, 1.6f}, Brush::blend({30.0f, 49.5f}, {width - 28.0f, 49.5f}, stops, 5));
}

} // namespace norvel::design
