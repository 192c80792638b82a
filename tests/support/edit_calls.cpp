/*
 * Formats and compares the edit calls a host's component handler receives, and implements
 * RecordingHandler, which appends one entry per call to its calls list.
 */
#include "support/edit_calls.h"

#include <cmath>
#include <string>

namespace kt514::vst3::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Prints, for example, "[begin 3, perform 3 = 0.500000, end 3]"; std::to_string gives six
// decimals.
std::ostream& operator<<(std::ostream& out, const EditCalls& calls) {
    out << "[";
    for (size_t i = 0; i < calls.size(); ++i) {
        const EditCall& c = calls[i];
        out << (i ? ", " : "");
        if (c.kind == EditCall::Begin)
            out << "begin " << c.id;
        else if (c.kind == EditCall::End)
            out << "end " << c.id;
        else
            out << "perform " << c.id << " = " << std::to_string(c.value);
    }
    return out << "]";
}

::testing::AssertionResult sameCalls(const EditCalls& actual, const EditCalls& expected, double tolerance) {
    // A size mismatch fails without comparing elements; otherwise the loop stops at the first
    // differing call.
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i)
        same = actual[i].kind == expected[i].kind && actual[i].id == expected[i].id &&
               std::fabs(actual[i].value - expected[i].value) <= tolerance;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "host saw " << actual << "\n      expected " << expected;
}

tresult PLUGIN_API RecordingHandler::beginEdit(ParamID id) {
    calls.push_back(begin(id));
    return kResultOk;
}
tresult PLUGIN_API RecordingHandler::performEdit(ParamID id, ParamValue value) {
    calls.push_back(perform(id, value));
    return kResultOk;
}
tresult PLUGIN_API RecordingHandler::endEdit(ParamID id) {
    calls.push_back(end(id));
    return kResultOk;
}
tresult PLUGIN_API RecordingHandler::queryInterface(const TUID iid, void** obj) {
    // Answers only for IComponentHandler and FUnknown, handing back itself without a reference
    // count, since addRef and release do nothing.
    if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace kt514::vst3::test
