#include "plugin/component.h"

#include "plugin/host_parameters.h"
#include "varntesk_class_info.h"

#if SMTG_OS_WINDOWS
#include "editor/editor.h"
#endif

#include <cstring>

namespace kt514::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

const FUID kComponentUID(classinfo::kClassIdWords[0], classinfo::kClassIdWords[1], classinfo::kClassIdWords[2],
                         classinfo::kClassIdWords[3]);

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
#if SMTG_OS_WINDOWS
    if (name && std::strcmp(name, ViewType::kEditor) == 0)
        return createEditor(this);
#else
    (void)name; // no editor outside Windows yet
#endif
    return nullptr;
}

} // namespace kt514::vst3
