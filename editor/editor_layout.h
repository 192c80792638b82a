#pragma once
// Where everything sits in the editor's design space of 520 x 764 units (x right, y down).
// Painting and hit-testing both read these tables; no other file holds a coordinate of a control.

#include "design/win/drawing_kit.h"
#include "plugin/parameters.h"

namespace kt514::vst3 {

constexpr float kDesignWidth = 520.0f;
constexpr float kDesignHeight = 764.0f;

// A hit area: includes its left and top edge, excludes its right and bottom edge.
struct Region {
    float x, y, width, height;
    constexpr bool contains(float px, float py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    Gdiplus::RectF rect() const { return {x, y, width, height}; }
};

struct KnobSpec {
    ParamID id;
    const wchar_t* label;
    float x, y; // centre
    float size; // side of the square hit area and base of the drawn size
    norvel::design::win::ColorRole role;

    constexpr Region region() const { return {x - size / 2, y - size / 2, size, size}; }
};

constexpr KnobSpec knobs[] = {
    {2, L"DRIVE", 100, 472, 140, norvel::design::win::ColorRole::Magenta},
    {0, L"GAIN", 420, 472, 140, norvel::design::win::ColorRole::Cyan},
    {6, L"INPUT", 239, 666, 112, norvel::design::win::ColorRole::Cyan},
    {5, L"MIX", 398, 666, 112, norvel::design::win::ColorRole::Amber},
};

// The lock icon's frame starts at the region's corner.
constexpr Region kLockRegion{466, 666, 31, 37};
constexpr Region kLoFiButton{60, 649, 80, 34};

struct MeterButton {
    Region region;
    const wchar_t* label;
    double value; // Meter Mode value it selects; display mode = its index
};
constexpr MeterButton kMeterButtons[] = {
    {{112, 333, 80, 34}, L"IN", 0.0},
    {{220, 333, 80, 34}, L"GR", 0.5},
    {{328, 333, 80, 34}, L"OUT", 1.0},
};

// The BODY slider: its thumb's centre runs along the track, 150 units for the full range.
constexpr Region kBodyRegion{177, 474, 166, 40};
constexpr float kBodyTrackLeft = 185;
constexpr float kBodyTrackLength = 150;

constexpr ParamID kGainId = 0, kBodyId = 1, kLoFiId = 3, kInputGainId = 6, kMeterModeId = 7;

} // namespace kt514::vst3
