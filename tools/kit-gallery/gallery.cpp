// Every routine of the drawing kit in its states, in one picture for review by eye.

#include "tools/kit-gallery/gallery.h"

#include "design/drawing_kit.h"

#include <cmath>
#include <cwchar>
#include <limits>

using namespace norvel::design;

namespace norvel::tools {
namespace {

// Pairs a color role with its label; the order of kRoles sets the knob rows top to bottom and the
// button columns left to right, and drawButtons reads entries 0 to 4, so five are needed.
struct Role {
    ColorRole role;
    const wchar_t* name;
};
const Role kRoles[] = {{ColorRole::Cyan, L"CYAN"},
                       {ColorRole::Amber, L"AMBER"},
                       {ColorRole::Magenta, L"MAGENTA"},
                       {ColorRole::Red, L"RED"},
                       {ColorRole::Green, L"GREEN"}};

void caption(Canvas& c, const wchar_t* text, float x, float y, float width) {
    drawText(c, text, Rect{x, y, width, 18}, 11, scaleColor, false, false);
}

// Any non-finite value, NaN or infinite, prints as "NaN"; others get two decimals, so 1.7 shows as
// "1.70", in an 80-wide box centred on cx.
void valueText(Canvas& c, double value, float cx, float y) {
    wchar_t text[32];
    if (std::isfinite(value))
        std::swprintf(text, 32, L"%.2f", value);
    else
        std::swprintf(text, 32, L"NaN");
    drawText(c, text, Rect{cx - 40, y, 80, 20}, 15, valueColor, true, false);
}

void drawKnobs(Canvas& c) {
    const double largeValues[] = {0.0, 0.25, 0.5, 1.0};
    // Besides values inside the large row's 0 to 1 span, the small row passes 1.7 and a quiet NaN,
    // so the picture shows what drawKnob draws for both.
    const double smallValues[] = {0.1, 0.7, 1.7, std::numeric_limits<double>::quiet_NaN()};
    drawText(c, L"LARGE, RADIUS 42", Rect{130, 76, 480, 20}, 12, labelColor, false, true);
    drawText(c, L"SMALL, RADIUS 22.4", Rect{610, 76, 340, 20}, 12, labelColor, false, true);
    // Each role takes a row 128 high, with centres at 160, 288, 416, 544 and 672, so the last
    // value text, at 722, starts above the button heading at 790.
    float cy = 160;
    for (const Role& r : kRoles) {
        drawText(c, r.name, Rect{10, cy - 12, 100, 24}, 14, labelColor, false, false);
        for (int i = 0; i < 4; ++i) {
            const float cx = 190 + 120 * i;
            drawKnob(c, cx, cy, 42, largeValues[i], r.role, true);
            valueText(c, largeValues[i], cx, cy + 50);
        }
        for (int i = 0; i < 4; ++i) {
            const float cx = 660 + 85 * i;
            drawKnob(c, cx, cy, 22.4f, smallValues[i], r.role, false);
            valueText(c, smallValues[i], cx, cy + 34);
        }
        cy += 128;
    }
}

void drawButtons(Canvas& c) {
    drawText(c, L"BUTTONS: ACTIVE, INACTIVE", Rect{20, 790, 600, 20}, 12, labelColor, false, true);
    // The fifth label is null and is passed as is, so the GREEN column's buttons get a null label.
    const wchar_t* labels[] = {L"IN", L"GR", L"OUT", L"LO-FI", nullptr};
    for (int i = 0; i < 5; ++i) {
        const float x = 40 + 110 * i;
        drawButton(c, Rect{x, 820, 80, 34}, labels[i], kRoles[i].role, true);
        drawButton(c, Rect{x, 868, 80, 34}, labels[i], kRoles[i].role, false);
        caption(c, kRoles[i].name, x, 906, 80);
    }
}

void drawLocks(Canvas& c) {
    drawText(c, L"LOCK", Rect{620, 790, 380, 20}, 12, labelColor, false, true);
    const struct {
        bool locked, underline;
        const wchar_t* name;
    } locks[] = {{true, false, L"LOCKED"}, {false, false, L"OPEN"}, {true, true, L"UNDERLINED"}};
    for (int i = 0; i < 3; ++i) {
        const float x = 660 + 110 * i;
        drawLock(c, x, 830, locks[i].locked, locks[i].underline);
        caption(c, locks[i].name, x - 30, 870, 88);
    }
}

void drawMeters(Canvas& c) {
    const ArcVUMark levels[] = {{210, L"-24"}, {234, L"-12"}, {258, L"0"}, {282, L"+4"}, {306, L"+8"}, {330, L"+12"}};
    const ArcVUMark reduction[] = {{210, L"0"}, {234, L"4"}, {258, L"8"}, {282, L"12"}, {306, L"16"}, {330, L"20"}};
    const Rect left{43, 930, 434, 237};
    const Rect right{560, 930, 434, 237};
    drawArcVUFace(c, left);
    drawArcVUScale(c, left, levels, 6);
    // From the -12 mark at 234 to the 0 mark at 258 is 24 degrees for 12 dB, 2 degrees per dB, so
    // -0.04 dB lies at 258 - 0.08 = 257.92.
    drawArcVUNeedle(c, left, 257.92); // -0.04 dB
    drawArcVUFace(c, right);
    drawArcVUScale(c, right, reduction, 6);
    // From the 8 mark at 258 to the 12 mark at 282 is 6 degrees per dB, so 10 dB lies at 258 + 12
    // = 270.
    drawArcVUNeedle(c, right, 270); // 10 dB of reduction
    caption(c, L"INPUT / OUTPUT, NEEDLE AT 0 dB", left.x, left.y + left.height + 4, left.width);
    caption(c, L"GAIN REDUCTION, NEEDLE AT 10 dB", right.x, right.y + right.height + 4, right.width);
}

} // namespace

void drawGallery(Canvas& c) {
    drawSurface(c, kGalleryWidth, kGalleryHeight);
    drawHeader(c, kGalleryWidth, L"Varn", L"Tesk", 0.8f);
    drawKnobs(c);
    drawButtons(c);
    drawLocks(c);
    drawMeters(c);
}

} // namespace norvel::tools
