// The saved state: 132 bytes, little-endian. Magic "KT54", version 1, count 10, then ten
// (32-bit parameter ID, 64-bit normalized value) entries in the order of kVersion1Entries. Readers accept
// any entry order.
//
// The layout of a version is frozen once it has shipped: saved projects and the factory presets hold it,
// and the fixtures in tests/plugin/fixtures/v1/ are its 1.0.0 bytes. A new parameter row therefore never
// changes version 1. To save a new parameter, a later version gets its own list (version 1's entries plus
// the new IDs); the writer writes the newest version, and the reader accepts each version with its own
// count and list, leaving every slot that the stream's version does not hold at its runtime default.

#include "plugin/component.h"

#include "base/source/fstreamer.h"

#include <cmath>

namespace kt514::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {
constexpr int32 kStateMagic = 0x4B543534; // "KT54"
constexpr int32 kStateVersion = 1;

// Version 1's entries, in the order the writer puts them.
constexpr ParamID kVersion1Entries[] = {kPresetId, kBypassId,   kGainId, kBodyId,      kSlayId,
                                        kLoFiId,   kModuleOnId, kMixId,  kInputGainId, kMeterModeId};
constexpr int32 kVersion1Count = static_cast<int32>(std::size(kVersion1Entries));

constexpr bool eachEntryIsADistinctParameter() {
    bool seen[kParameterCount] = {};
    for (ParamID id : kVersion1Entries) {
        const int slot = slotOf(id);
        if (slot < 0 || seen[slot])
            return false;
        seen[slot] = true;
    }
    return true;
}
static_assert(eachEntryIsADistinctParameter(), "a saved entry must name a parameter, once");

// The entry's place in the version-1 list, or -1.
int version1Index(ParamID id) {
    for (int index = 0; index < kVersion1Count; ++index)
        if (kVersion1Entries[index] == id)
            return index;
    return -1;
}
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
    if (!out.writeInt32(kStateMagic) || !out.writeInt32(kStateVersion) || !out.writeInt32(kVersion1Count))
        return kResultFalse;
    for (ParamID id : kVersion1Entries) {
        if (!out.writeInt32u(id) || !out.writeDouble(controllerValues[slotOf(id)].load(std::memory_order_relaxed)))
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
        version != kStateVersion || count != kVersion1Count)
        return kResultFalse;

    // Stage everything first: a stream rejected anywhere changes nothing.
    StateHandoff::Values staged = kRuntimeDefaults;
    bool seen[kVersion1Count] = {};
    for (int entry = 0; entry < kVersion1Count; ++entry) {
        uint32 id = 0;
        double value = 0;
        if (!in.readInt32u(id) || !in.readDouble(value))
            return kResultFalse;
        const int index = version1Index(id);
        if (!std::isfinite(value) || value < 0.0 || value > 1.0 || index < 0 || seen[index])
            return kResultFalse;
        seen[index] = true;
        staged[slotOf(id)] = value;
    }

    // As many distinct valid entries as the list holds cover the whole list.
    reportValues(staged);
    // The audio thread may be processing: it applies the set to the processor before its next block.
    loadedState.publishFromUiThread(staged);
    return kResultOk;
}

} // namespace kt514::vst3
