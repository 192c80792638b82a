#pragma once
// Where everything sits in the editor's design space of 520 x 764 units (x right, y down).
// Painting and hit-testing both read these tables; no other file holds a coordinate of a control.
// Free of any window system, so the input logic that hit-tests builds everywhere.

#include "design/color_role.h"
#include "plugin/parameters.h"

namespace kt514::vst3 {

constexpr float kDesignWidth = 520.0f;
constexpr float kDesignHeight = 764.0f;

// A rectangle; as a hit area it includes its left and top edge and excludes its right and bottom edge.
struct Region {
    float x, y, width, height;
    constexpr bool contains(float px, float py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

struct KnobSpec {
    ParamID id;
    const wchar_t* label;
    float x, y; // centre
    float size; // side of the square hit area and base of the drawn size
    norvel::design::ColorRole role;

    constexpr Region region() const { return {x - size / 2, y - size / 2, size, size}; }
    constexpr Region captionRegion() const { return {x - size / 2 - 10, y - size / 2 - 15, size + 20, 24}; }
    constexpr Region valueRegion() const { return {x - size / 2 - 14, y + size / 2 - 5, size + 28, 25}; }
    constexpr bool large() const { return size > 120; }
    constexpr float radius() const { return (large() ? 60.0f : 40.0f) * size / 200.0f; }
};

constexpr KnobSpec knobs[] = {
    {kSlayId, parameterRow(kSlayId).caption, 100, 472, 140, norvel::design::ColorRole::Magenta},
    {kGainId, parameterRow(kGainId).caption, 420, 472, 140, norvel::design::ColorRole::Cyan},
    {kInputGainId, parameterRow(kInputGainId).caption, 239, 666, 112, norvel::design::ColorRole::Cyan},
    {kMixId, parameterRow(kMixId).caption, 398, 666, 112, norvel::design::ColorRole::Amber},
};

// The lock icon's frame starts at the region's corner.
constexpr Region kLockRegion{466, 666, 31, 37};
constexpr Region kLoFiButton{60, 649, 80, 34};

// The arc meter, its mode caption and its readout.
constexpr Region kMeterBounds{43, 78, 434, 237};
constexpr Region kMeterCaption{55, 285, 150, 20};
constexpr Region kMeterReadout{327, 278, 140, 32};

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
constexpr Region kBodyTrack{185, 491, 150, 4};
constexpr float kBodyTrackLeft = kBodyTrack.x;
constexpr float kBodyTrackLength = kBodyTrack.width;
constexpr float kBodyThumbCorner = 6; // side of each rounded corner's arc box
// The thumb for a normalized value: 25 x 30 units, centred on the track position of the value.
constexpr Region bodyThumb(double value) {
    return {static_cast<float>(value) * kBodyTrackLength + kBodyTrackLeft - 12.5f, 478, 25, 30};
}
constexpr Region kBodyCaption{180, 437, 160, 24};
constexpr Region kBodyValue{180, 537, 160, 25};

} // namespace kt514::vst3
