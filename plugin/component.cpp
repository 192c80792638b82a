/*
 * A single-component effect that keeps its parameter values twice: as the edit controller's
 * values, and as a table of atomics read by getParamNormalized. reportValues writes both for every
 * slot, and setParamNormalized keeps the atomics in step whenever the base accepts a value.
 * initialize adds the stereo buses, the host parameters and the root unit, then resets both value
 * sets and processorValues to the runtime defaults. The remaining methods answer host queries:
 * function names, text conversion for some parameters, context menus and the editor view.
 */
#include "plugin/component.h"

#include "plugin/host_parameters.h"
#include "varntesk_class_info.h"

#include "pluginterfaces/vst/ivstcontextmenu.h"

#include <cstring>
#include <new>

namespace kt514::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

const FUID kComponentUID(classinfo::kClassIdWords[0], classinfo::kClassIdWords[1], classinfo::kClassIdWords[2],
                         classinfo::kClassIdWords[3]);

FUnknown* Component::createInstance(void*) {
    // The cast picks the IAudioProcessor base as the FUnknown handed out, and the factory casts
    // back through the same base.
    return static_cast<IAudioProcessor*>(new Component());
}

Component::Component() : processor(44100.0), processorValues(kRuntimeDefaults) {
    reportValues(kRuntimeDefaults);
}

void Component::reportValues(const Values& values) {
    for (int slot = 0; slot < kParameterCount; ++slot) {
        controllerValues[slot].store(values[slot], std::memory_order_relaxed);
        // The base class's setter is named directly, bypassing this class's override.
        EditController::setParamNormalized(kParameterOrder[slot], values[slot]);
    }
}

tresult PLUGIN_API Component::initialize(FUnknown* context) {
    const tresult result = SingleComponentEffect::initialize(context);
    if (result != kResultOk)
        return result;

    try {
        addAudioInput(STR16("Main Input"), SpeakerArr::kStereo);
        addAudioOutput(STR16("Output"), SpeakerArr::kStereo);
        addHostParameters(parameters);
        // Hosts look parameters up by unit (function names among them): every parameter is in the root unit.
        addUnit(new Unit(STR16("Root"), kRootUnitId, kNoParentUnitId));
    } catch (const std::bad_alloc&) {
        // Back to the state before initialize, from which the host may try again.
        SingleComponentEffect::terminate();
        return kOutOfMemory;
    }

    // A host that initializes again after terminate starts from the defaults, not from earlier
    // values.
    reportValues(kRuntimeDefaults);
    processorValues = kRuntimeDefaults;
    applyAllParameters(false);
    return kResultOk;
}

tresult PLUGIN_API Component::queryInterface(const TUID iid, void** obj) {
    if (!iid || !obj)
        return kInvalidArgument;
    // When iid matches, the macro returns from the method with the interface; other ids go to the
    // base.
    QUERY_INTERFACE(iid, obj, IParameterFunctionName::iid, IParameterFunctionName)
    return SingleComponentEffect::queryInterface(iid, obj);
}

tresult PLUGIN_API Component::getParameterIDFromFunctionName(UnitID unit, FIDString name, ParamID& id) {
    id = kNoParamId;
    // Only the dry/wet mix in the root unit has a function name; any other pair leaves kNoParamId
    // and yields kResultFalse.
    if (unit == kRootUnitId && name && FIDStringsEqual(name, FunctionNameType::kDryWetMix))
        id = kMixId;
    return id == kNoParamId ? kResultFalse : kResultOk;
}

tresult PLUGIN_API Component::getParamStringByValue(ParamID id, ParamValue value, String128 text) {
    if (!text)
        return kInvalidArgument;
    if (id == kPresetId || id == kBypassId) {
        // Preset and bypass are refused with empty text.
        text[0] = 0;
        return kResultFalse;
    }
    return SingleComponentEffect::getParamStringByValue(id, value, text);
}

tresult PLUGIN_API Component::getParamValueByString(ParamID id, TChar* text, ParamValue& value) {
    if (!text)
        return kInvalidArgument;
    if (id == kMeterModeId || id == kPresetId || id == kBypassId)
        return kResultFalse;
    return SingleComponentEffect::getParamValueByString(id, text, value);
}

ParamValue PLUGIN_API Component::getParamNormalized(ParamID id) {
    const int slot = slotOf(id);
    // A negative slot means the parameter has no atomic copy.
    if (slot < 0)
        return SingleComponentEffect::getParamNormalized(id);
    return controllerValues[slot].load(std::memory_order_relaxed);
}

tresult PLUGIN_API Component::setParamNormalized(ParamID id, ParamValue value) {
    const tresult result = SingleComponentEffect::setParamNormalized(id, value);
    const int slot = slotOf(id);
    // The stored value is clamped to 0..1, so 1.4 is kept as 1.0.
    if (result == kResultOk && slot >= 0)
        controllerValues[slot].store(clamp01(value), std::memory_order_relaxed);
    return result;
}

IContextMenu* Component::createContextMenu(IPlugView* view, ParamID id) {
    if (!componentHandler)
        return nullptr;
    void* handler = nullptr;
    if (componentHandler->queryInterface(IComponentHandler3::iid, &handler) != kResultOk || !handler)
        return nullptr;
    IContextMenu* menu = static_cast<IComponentHandler3*>(handler)->createContextMenu(view, &id);
    // The query's reference is released at once, and the menu belongs to the caller.
    static_cast<IComponentHandler3*>(handler)->release();
    return menu;
}

IPlugView* PLUGIN_API Component::createView(FIDString name) {
    // Only the editor type is served, and only after a view factory has been set.
    if (viewFactory && name && std::strcmp(name, ViewType::kEditor) == 0)
        return viewFactory(this);
    return nullptr;
}

} // namespace kt514::vst3
