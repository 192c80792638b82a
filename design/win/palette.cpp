#include "design/win/drawing_kit.h"

namespace norvel::design::win {

// Defined here once and initialised while the module loads, before anything can draw.
const Gdiplus::Color cyan(0xFF00E1E9);
const Gdiplus::Color amber(0xFFFFC143);
const Gdiplus::Color magenta(0xFFE831A5);
const Gdiplus::Color red(0xFFFF4B4B);
const Gdiplus::Color green(0xFF4DDE82);
const Gdiplus::Color labelColor(0xFFEBEDEC);
const Gdiplus::Color valueColor(0xFFD4D8D8);
const Gdiplus::Color scaleColor(0xFFCDD2D2);

} // namespace norvel::design::win
