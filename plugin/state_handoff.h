#pragma once
// Hands a complete set of loaded parameter values from the user-interface thread to the audio thread
// without locks. The audio thread takes each published set once; one that is being written when it
// looks is left for its next block.

#include "plugin/latest_value.h"
#include "plugin/parameters.h"

#include <array>
#include <cstdint>

namespace kt514::vst3 {

class StateHandoff {
public:
    using Values = std::array<double, kParameterCount>;

    // User-interface thread only (one writer).
    void publishFromUiThread(const Values& values) noexcept { latest.publish(values); }

    // Audio thread only (one reader). True when a set newer than the last one taken was copied to out.
    bool takeOnAudioThread(Values& out) noexcept {
        if (latest.version() == taken)
            return false;
        std::uint64_t version = 0;
        Values values;
        if (!latest.read(values, version) || version == taken)
            return false;
        taken = version;
        out = values;
        return true;
    }

private:
    LatestValue<Values> latest;
    std::uint64_t taken = 0; // version 0 is the empty set before any load
};

} // namespace kt514::vst3
