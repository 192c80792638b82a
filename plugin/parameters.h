#pragma once
// The ten host parameters: their IDs in registration (slot) order and the values a new instance runs with.
// Every other file takes the list from here.

#include "pluginterfaces/vst/vsttypes.h"

#include <array>
#include <cmath>

namespace kt514::vst3 {

using Steinberg::Vst::ParamID;

constexpr ParamID kPresetId = 0x70727374; // 'prst'
constexpr ParamID kBypassId = 0x62706173; // 'bpas'

constexpr int kParameterCount = 10;

constexpr std::array<ParamID, kParameterCount> kParameterOrder = {kPresetId, kBypassId, 0, 1, 2, 3, 4, 5, 6, 7};

constexpr std::array<double, kParameterCount> kRuntimeDefaults = {
    0, 0, 0.7868361902876972, 0.8250095620788229, 1, 0, 1, 1, 0.8, 0.5};

constexpr int kBypassSlot = 1;
constexpr int kModuleOnSlot = 6; // ID 4

// The slot of a parameter ID, or -1 for an ID that is not one of ours.
constexpr int slotOf(ParamID id) {
    if (id == kPresetId)
        return 0;
    if (id == kBypassId)
        return 1;
    if (id <= 7)
        return static_cast<int>(id) + 2;
    return -1;
}

// Clamp to [0, 1]; NaN and both infinities give 0, so a hostile value never reads as "full".
inline double clamp01(double x) {
    if (!std::isfinite(x) || x < 0.0)
        return 0.0;
    return x > 1.0 ? 1.0 : x;
}

} // namespace kt514::vst3
