#pragma once
// The host's own view of the parameter values, kept the ways real hosts keep it: some keep the doubles
// the plug-in reports, some single-precision floats that they write back to the plug-in, some start
// from each parameter's advertised default. A view must work with each of them.

#include "support/edit_calls.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace kt514::vst3::test {

enum class HostValues {
    Doubles,            // keeps what the plug-in reports and writes nothing back
    FloatsWrittenBack,  // keeps floats and writes each back through setParamNormalized between input events
    AdvertisedDefaults, // starts its view from each parameter's advertised default, as a generic view does
};
const char* nameOf(HostValues how);
inline std::ostream& operator<<(std::ostream& out, HostValues how) {
    return out << nameOf(how);
}

// The host's component handler: records every edit and keeps each performed value the host's way.
class KeepingHandler : public RecordingHandler {
public:
    // Takes in the controller's parameters, as a host does when it opens the plug-in.
    void start(Steinberg::Vst::IEditController* controller, HostValues how);
    // A value the host sets (its own control, a value it restores): kept, then sent to the controller.
    void set(Steinberg::Vst::ParamID id, double value);
    // Between two input events: a host that keeps floats writes each of them back.
    void beforeInput();

    double kept(Steinberg::Vst::ParamID id) const { return values.at(id); }
    // What the host resets a parameter to.
    double advertisedDefault(Steinberg::Vst::ParamID id) const { return defaults.at(id); }
    // How far a value the host hands back may be from the one it was given.
    double tolerance() const { return how == HostValues::FloatsWrittenBack ? 1e-7 : 1e-12; }

    // The host's view holds what the controller reports, to the host's precision.
    ::testing::AssertionResult agrees() const;
    // The host's text of its value and the editor's readout of the controller's show the same number
    // (for a parameter the editor shows as text).
    ::testing::AssertionResult textsAgree(Steinberg::Vst::ParamID id) const;

    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;

private:
    double keep(double value) const;

    Steinberg::Vst::IEditController* controller = nullptr;
    HostValues how = HostValues::Doubles;
    std::map<Steinberg::Vst::ParamID, double> values, defaults;
};

} // namespace kt514::vst3::test
