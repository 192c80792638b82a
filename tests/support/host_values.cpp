/*
 * Implements KeepingHandler, the test host's own record of parameter values kept in one of three
 * ways. start loads every parameter from the controller; set, performEdit and beforeInput then
 * keep that record and the controller in step as a host would; agrees and textsAgree check the
 * controller against it. start must come first, since the other members use the controller it
 * stores.
 */
#include "support/host_values.h"

#include "plugin/parameter_text.h"
#include "support/shown_number.h"

#include <cmath>
#include <cwchar>

namespace kt514::vst3::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

const char* nameOf(HostValues how) {
    switch (how) {
    case HostValues::Doubles:
        return "Doubles";
    case HostValues::FloatsWrittenBack:
        return "FloatsWrittenBack";
    case HostValues::AdvertisedDefaults:
        return "AdvertisedDefaults";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

double KeepingHandler::keep(double value) const {
    // Rounds through float for a host that keeps floats; for example 0.1 becomes about
    // 0.100000001490116.
    return how == HostValues::FloatsWrittenBack ? static_cast<float>(value) : value;
}

void KeepingHandler::start(IEditController* editController, HostValues keeping) {
    controller = editController;
    how = keeping;
    values.clear();
    defaults.clear();
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo info{};
        // Parameters whose info cannot be read get neither a default nor a kept value.
        if (controller->getParameterInfo(i, info) != kResultOk)
            continue;
        defaults[info.id] = info.defaultNormalizedValue;
        values[info.id] = how == HostValues::AdvertisedDefaults ? info.defaultNormalizedValue
                                                                : keep(controller->getParamNormalized(info.id));
    }
}

void KeepingHandler::set(ParamID id, double value) {
    values[id] = keep(value);
    // Sends the kept value, not the one given, so a float-keeping host hands back the rounded
    // number.
    controller->setParamNormalized(id, values[id]);
}

void KeepingHandler::beforeInput() {
    if (how == HostValues::FloatsWrittenBack)
        for (const auto& [id, value] : values)
            controller->setParamNormalized(id, value);
}

tresult PLUGIN_API KeepingHandler::performEdit(ParamID id, ParamValue value) {
    values[id] = keep(value);
    // Keeps the rounded value but records the exact one, so sameCalls compares what the plug-in
    // sent.
    return RecordingHandler::performEdit(id, value);
}

::testing::AssertionResult KeepingHandler::agrees() const {
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    bool all = true;
    for (const auto& [id, value] : values) {
        const double reported = controller->getParamNormalized(id);
        // Every mismatch is added to the message before failing, so one failure lists all
        // differing parameters.
        if (std::fabs(reported - value) > tolerance()) {
            all = false;
            result << "parameter " << id << ": the host keeps " << value << ", the plug-in reports " << reported
                   << "; ";
        }
    }
    return all ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << result.message();
}

::testing::AssertionResult KeepingHandler::textsAgree(ParamID id) const {
    if (!parameterRow(id).readout)
        return ::testing::AssertionSuccess(); // the editor shows no text for it
    String128 text{};
    // values.at throws for an id start did not load.
    if (controller->getParamStringByValue(id, values.at(id), text) != kResultTrue)
        return ::testing::AssertionFailure() << "no text for parameter " << id;
    std::string hostText;
    for (const TChar* c = text; *c; ++c)
        hostText.push_back(static_cast<char>(*c));
    wchar_t readout[64];
    // The readout comes from the controller's value while the host text comes from the kept value,
    // so a rounded kept value is shown both ways.
    readoutText(parameterRow(id), controller->getParamNormalized(id), readout);
    return sameNumberShown(hostText, std::string(readout, readout + std::wcslen(readout)));
}

} // namespace kt514::vst3::test
