// The saved state: 132 bytes, little-endian. Magic "KT54", version 1, count 10, then ten
// (32-bit parameter ID, 64-bit normalized value) entries in slot order. Readers accept any entry order.

#include "plugin/component.h"

#include "base/source/fstreamer.h"

#include <cmath>

namespace kt514::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {
constexpr int32 kStateMagic = 0x4B543534; // "KT54"
constexpr int32 kStateVersion = 1;
} // namespace

tresult PLUGIN_API Component::getState(IBStream* stream) {
    return writeState(stream);
}

tresult PLUGIN_API Component::setState(IBStream* stream) {
    return readState(stream);
}

tresult PLUGIN_API Component::setComponentState(IBStream* stream) {
    return readState(stream);
}

tresult Component::writeState(IBStream* stream) const {
    if (!stream)
        return kInvalidArgument;
    IBStreamer out(stream, kLittleEndian);
    if (!out.writeInt32(kStateMagic) || !out.writeInt32(kStateVersion) || !out.writeInt32(kParameterCount))
        return kResultFalse;
    for (int slot = 0; slot < kParameterCount; ++slot) {
        if (!out.writeInt32u(kParameterOrder[slot]) ||
            !out.writeDouble(controllerValues[slot].load(std::memory_order_relaxed)))
            return kResultFalse;
    }
    return kResultOk;
}

tresult Component::readState(IBStream* stream) {
    if (!stream)
        return kInvalidArgument;
    IBStreamer in(stream, kLittleEndian);
    int32 magic = 0, version = 0, count = 0;
    if (!in.readInt32(magic) || !in.readInt32(version) || !in.readInt32(count) || magic != kStateMagic ||
        version != kStateVersion || count != kParameterCount)
        return kResultFalse;

    // Stage everything first: a stream rejected anywhere changes nothing.
    StateHandoff::Values staged{};
    bool seen[kParameterCount] = {};
    for (int entry = 0; entry < kParameterCount; ++entry) {
        uint32 id = 0;
        double value = 0;
        if (!in.readInt32u(id) || !in.readDouble(value))
            return kResultFalse;
        const int slot = slotOf(id);
        if (!std::isfinite(value) || value < 0.0 || value > 1.0 || slot < 0 || seen[slot])
            return kResultFalse;
        seen[slot] = true;
        staged[slot] = value;
    }

    // Ten distinct valid entries cover every slot, so the set is complete.
    reportValues(staged);
    // The audio thread may be processing: it applies the set to the processor before its next block.
    loadedState.publish_ui(staged);
    return kResultOk;
}

} // namespace kt514::vst3
