#include "plugin/component.h"

#include "plugin/host_parameters.h"

#include <cstring>

namespace kt514::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

// "KT514CLEANROOM" followed by 00 01 when the four words are read as big-endian bytes.
const FUID kComponentUID(0x4B543531, 0x34434C45, 0x414E524F, 0x4F4D0001);

FUnknown* Component::createInstance(void*) {
    return static_cast<IAudioProcessor*>(new Component());
}

Component::Component() : processor(44100.0), processorValues(kRuntimeDefaults) {
    for (int slot = 0; slot < kParameterCount; ++slot)
        controllerValues[slot].store(kRuntimeDefaults[slot], std::memory_order_relaxed);
}

tresult PLUGIN_API Component::initialize(FUnknown* context) {
    const tresult result = SingleComponentEffect::initialize(context);
    if (result != kResultOk)
        return result;

    addAudioInput(STR16("Main Input"), SpeakerArr::kStereo);
    addAudioOutput(STR16("Output"), SpeakerArr::kStereo);
    addHostParameters(parameters);
    for (int slot = 0; slot < kParameterCount; ++slot)
        if (Steinberg::Vst::Parameter* parameter = parameters.getParameter(kParameterOrder[slot]))
            parameter->setNormalized(kRuntimeDefaults[slot]);

    processorValues = kRuntimeDefaults;
    applyAllParameters(false);
    return kResultOk;
}

tresult PLUGIN_API Component::getParamStringByValue(ParamID id, ParamValue value, String128 text) {
    if (id == kPresetId || id == kBypassId) {
        if (text)
            text[0] = 0;
        return kResultFalse;
    }
    return SingleComponentEffect::getParamStringByValue(id, value, text);
}

tresult PLUGIN_API Component::getParamValueByString(ParamID id, TChar* text, ParamValue& value) {
    if (id == 7 || id == kPresetId || id == kBypassId || !text)
        return kResultFalse;
    return SingleComponentEffect::getParamValueByString(id, text, value);
}

ParamValue PLUGIN_API Component::getParamNormalized(ParamID id) {
    const int slot = slotOf(id);
    if (slot < 0)
        return SingleComponentEffect::getParamNormalized(id);
    return controllerValues[slot].load(std::memory_order_relaxed);
}

tresult PLUGIN_API Component::setParamNormalized(ParamID id, ParamValue value) {
    const tresult result = SingleComponentEffect::setParamNormalized(id, value);
    const int slot = slotOf(id);
    if (result == kResultOk && slot >= 0)
        controllerValues[slot].store(clamp01(value), std::memory_order_relaxed);
    return result;
}

IPlugView* PLUGIN_API Component::createView(FIDString name) {
    if (viewFactory && name && std::strcmp(name, ViewType::kEditor) == 0)
        return viewFactory(this);
    return nullptr;
}

} // namespace kt514::vst3
