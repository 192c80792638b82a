#pragma once
// The host's side of edit gestures: a component handler that records every beginEdit, performEdit and
// endEdit, and a comparison of what it saw with what a test expects.

#include "sdk/single_component_effect.h" // IComponentHandler, seen as every file of the plug-in sees it

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace kt514::vst3::test {

// One call the editor made on the host's component handler.
struct EditCall {
    enum Kind { Begin, Perform, End } kind;
    Steinberg::Vst::ParamID id;
    double value; // performEdit only
};
inline EditCall begin(Steinberg::Vst::ParamID id) {
    return {EditCall::Begin, id, 0};
}
inline EditCall perform(Steinberg::Vst::ParamID id, double value) {
    return {EditCall::Perform, id, value};
}
inline EditCall end(Steinberg::Vst::ParamID id) {
    return {EditCall::End, id, 0};
}
using EditCalls = std::vector<EditCall>;
std::ostream& operator<<(std::ostream& out, const EditCalls& calls);

// Same kinds and IDs in the same order, and values within `tolerance`.
::testing::AssertionResult sameCalls(const EditCalls& actual, const EditCalls& expected, double tolerance = 1e-12);

class RecordingHandler : public Steinberg::Vst::IComponentHandler {
public:
    EditCalls calls;

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

} // namespace kt514::vst3::test
