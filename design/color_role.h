#pragma once
// A control's accent colour in the drawing kit. Free of any graphics header, so that layouts which
// name roles build on every platform.

#include <cstdint>

namespace norvel::design {

// Values outside the enumeration draw as Cyan; the knob's rim knows only Cyan, Amber and Magenta
// and shows Red and Green as Cyan.
enum class ColorRole : std::int32_t { Cyan = 0, Amber = 1, Magenta = 2, Red = 3, Green = 4 };

} // namespace norvel::design
