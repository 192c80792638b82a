#pragma once
// What a host may observe of the component's ten parameter values: each one is the last of a state load,
// a controller edit and the final point of a parameter queue. The processor takes a loaded set before its
// next block, so bypass follows the queues and the loads only.

#include "pluginterfaces/vst/vsttypes.h"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace randomhost {

using Steinberg::Vst::ParamID;

constexpr int kSlots = 10;
using Values = std::array<double, kSlots>;

constexpr ParamID kPresetId = 0x70727374; // 'prst'
constexpr ParamID kBypassId = 0x62706173; // 'bpas'
constexpr std::array<ParamID, kSlots> kIds = {kPresetId, kBypassId, 0, 1, 2, 3, 4, 5, 6, 7};
constexpr Values kDefaults = {0, 0, 0.7868361902876972, 0.8250095620788229, 1, 0, 1, 1, 0.8, 0.5};
constexpr int kBypassSlot = 1;
constexpr std::size_t kStateSize = 132;

inline int slotOf(ParamID id) {
    for (int slot = 0; slot < kSlots; ++slot)
        if (kIds[slot] == id)
            return slot;
    return -1;
}

// NaN and both infinities give 0.
inline double clamp01(double x) {
    return std::isfinite(x) ? std::fmin(std::fmax(x, 0.0), 1.0) : 0.0;
}

// The saved state: magic "KT54", version 1, count 10, then (32-bit ID, 64-bit value) entries, little-endian.
std::vector<unsigned char> encodeState(const Values& values, const std::array<int, kSlots>& order);
// The values a stream holds, or none when a reader must refuse it.
std::optional<Values> decodeState(const std::vector<unsigned char>& bytes);

class Model {
public:
    const Values& reported() const { return reported_; }
    bool bypassed() const { return applied[kBypassSlot] >= 0.5; }

    void load(const Values& values) {
        reported_ = values;
        pending = values;
    }
    void edit(int slot, double value) { reported_[slot] = clamp01(value); }
    // The host takes these for the values before it has seen any.
    void assume(const Values& values) { reported_ = values; }
    // Start of a block: a loaded set reaches the processor.
    void takeLoad() {
        if (pending)
            applied = *pending;
        pending.reset();
    }
    void latch(int slot, double value) { applied[slot] = reported_[slot] = clamp01(value); }

private:
    Values reported_ = kDefaults;
    Values applied = kDefaults;
    std::optional<Values> pending;
};

} // namespace randomhost
