// kit-gallery OUT.png: draws every routine of the drawing kit in its states into one picture,
// for review by eye.

#include "design/win/drawing_kit.h"
#include "tools/common/png_file.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <string>

using namespace Gdiplus;
using namespace norvel::design::win;

namespace {

// The bitmap's size, also passed to drawSurface and drawHeader; the fixed coordinates below fit
// it, the meter captions ending at y 1189.
constexpr int kWidth = 1040;
constexpr int kHeight = 1200;

struct Role {
    ColorRole role;
    const wchar_t* name;
};
// Knob rows run top to bottom and button columns left to right in this order; drawButtons indexes
// entries 0 to 4, so five are required.
const Role kRoles[] = {{ColorRole::Cyan, L"CYAN"},
                       {ColorRole::Amber, L"AMBER"},
                       {ColorRole::Magenta, L"MAGENTA"},
                       {ColorRole::Red, L"RED"},
                       {ColorRole::Green, L"GREEN"}};

void caption(Graphics& g, const wchar_t* text, float x, float y, float width) {
    drawText(g, text, RectF(x, y, width, 18), 11, scaleColor, false, false);
}

// Non-finite values print as "NaN", others with two decimals, such as 1.7 as "1.70", in an 80-wide
// box centred on cx.
void valueText(Graphics& g, double value, float cx, float y) {
    wchar_t text[32];
    if (std::isfinite(value))
        std::swprintf(text, 32, L"%.2f", value);
    else
        std::swprintf(text, 32, L"NaN");
    drawText(g, text, RectF(cx - 40, y, 80, 20), 15, valueColor, true, false);
}

void drawKnobs(Graphics& g) {
    const double largeValues[] = {0.0, 0.25, 0.5, 1.0};
    const double smallValues[] = {0.1, 0.7, 1.7, std::numeric_limits<double>::quiet_NaN()};
    drawText(g, L"LARGE, RADIUS 42", RectF(130, 76, 480, 20), 12, labelColor, false, true);
    drawText(g, L"SMALL, RADIUS 22.4", RectF(610, 76, 340, 20), 12, labelColor, false, true);
    // Rows step 128 from 160, so five roles give centres 160 to 672; the last value text starts at
    // 722, clear of the buttons' heading at 790.
    float cy = 160;
    for (const Role& r : kRoles) {
        drawText(g, r.name, RectF(10, cy - 12, 100, 24), 14, labelColor, false, false);
        for (int i = 0; i < 4; ++i) {
            const float cx = 190 + 120 * i;
            drawKnob(g, cx, cy, 42, largeValues[i], r.role, true);
            valueText(g, largeValues[i], cx, cy + 50);
        }
        for (int i = 0; i < 4; ++i) {
            const float cx = 660 + 85 * i;
            drawKnob(g, cx, cy, 22.4f, smallValues[i], r.role, false);
            valueText(g, smallValues[i], cx, cy + 34);
        }
        cy += 128;
    }
}

void drawButtons(Graphics& g) {
    drawText(g, L"BUTTONS: ACTIVE, INACTIVE", RectF(20, 790, 600, 20), 12, labelColor, false, true);
    // Five entries to match the five roles; the last is null and goes to drawButton as is.
    const wchar_t* labels[] = {L"IN", L"GR", L"OUT", L"LO-FI", nullptr};
    for (int i = 0; i < 5; ++i) {
        const float x = 40 + 110 * i;
        drawButton(g, RectF(x, 820, 80, 34), labels[i], kRoles[i].role, true);
        drawButton(g, RectF(x, 868, 80, 34), labels[i], kRoles[i].role, false);
        caption(g, kRoles[i].name, x, 906, 80);
    }
}

void drawLocks(Graphics& g) {
    drawText(g, L"LOCK", RectF(620, 790, 380, 20), 12, labelColor, false, true);
    const struct {
        bool locked, underline;
        const wchar_t* name;
    } locks[] = {{true, false, L"LOCKED"}, {false, false, L"OPEN"}, {true, true, L"UNDERLINED"}};
    for (int i = 0; i < 3; ++i) {
        const float x = 660 + 110 * i;
        drawLock(g, x, 830, locks[i].locked, locks[i].underline);
        caption(g, locks[i].name, x - 30, 870, 88);
    }
}

void drawMeters(Graphics& g) {
    const ArcVUMark levels[] = {{210, L"-24"}, {234, L"-12"}, {258, L"0"}, {282, L"+4"}, {306, L"+8"}, {330, L"+12"}};
    const ArcVUMark reduction[] = {{210, L"0"}, {234, L"4"}, {258, L"8"}, {282, L"12"}, {306, L"16"}, {330, L"20"}};
    const RectF left(43, 930, 434, 237);
    const RectF right(560, 930, 434, 237);
    drawArcVUFace(g, left);
    drawArcVUScale(g, left, levels, 6);
    // With 24 degrees from the -12 mark at 234 to the 0 mark at 258, one dB is 2 degrees, so -0.04
    // dB is 257.92.
    drawArcVUNeedle(g, left, 257.92); // -0.04 dB
    drawArcVUFace(g, right);
    drawArcVUScale(g, right, reduction, 6);
    // On the reduction scale 4 dB spans 24 degrees, so 10 dB lies 12 degrees past the 8 mark at
    // 258.
    drawArcVUNeedle(g, right, 270); // 10 dB of reduction
    caption(g, L"INPUT / OUTPUT, NEEDLE AT 0 dB", left.X, left.GetBottom() + 4, left.Width);
    caption(g, L"GAIN REDUCTION, NEEDLE AT 10 dB", right.X, right.GetBottom() + 4, right.Width);
}

int render(const std::wstring& path) {
    Bitmap bitmap(kWidth, kHeight, PixelFormat32bppPARGB);
    {
        Graphics g(&bitmap);
        g.Clear(Color(0xFF08090A));
        drawSurface(g, kWidth, kHeight);
        drawHeader(g, kWidth, L"Varn", L"Tesk", 0.8f);
        drawKnobs(g);
        drawButtons(g);
        drawLocks(g);
        drawMeters(g);
    }
    if (!norvel::tools::savePng(bitmap, path.c_str())) {
        std::fprintf(stderr, "kit-gallery: cannot write %ls\n", path.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kit-gallery OUT.png\n");
        return 2;
    }
    // With -1 the count includes the terminating null, so the string is sized one less and the
    // second call writes that null into the string's own terminator slot; if conversion fails,
    // length is 0, path stays empty and the zero-size second call writes nothing.
    const int length = MultiByteToWideChar(CP_ACP, 0, argv[1], -1, nullptr, 0);
    std::wstring path(length > 0 ? length - 1 : 0, L'\0');
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, path.data(), length);

    GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // GDI+ must be running before render makes its Bitmap and Graphics; the exit code is 1 here
    // and for a failed write, 2 for wrong usage.
    if (GdiplusStartup(&token, &input, nullptr) != Ok) {
        std::fprintf(stderr, "kit-gallery: GDI+ did not start\n");
        return 1;
    }
    const int result = render(path);
    // render's GDI+ objects are locals, already destroyed by the time GDI+ shuts down.
    GdiplusShutdown(token);
    return result;
}
