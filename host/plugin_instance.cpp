/*
 * Finds the factory's first audio effect class, creates its component and asks it for the audio
 * processor and the edit controller, keeping the first call that failed. prepare then runs
 * initialize, the bus arrangements, setupProcessing and activate, in that order. The flags set by
 * initialize, activate and startProcessing tell the destructor which of those steps to undo, and
 * it undoes them in reverse order.
 */
#include "host/plugin_instance.h"

#include <cstring>

namespace norvel::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

PluginInstance::PluginInstance(IPluginFactory& factory) {
    // The loop stops at the first match, because classInfo is then set; a class whose info cannot
    // be read is skipped.
    for (int32 i = 0; i < factory.countClasses() && !classInfo; ++i) {
        PClassInfo info{};
        if (factory.getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            classInfo = info;
    }
    if (!classInfo)
        return;
    void* obj = nullptr;
    const tresult created = factory.createInstance(classInfo->cid, IComponent::iid.toTUID(), &obj);
    if (created != kResultOk || !obj) {
        failure = FailedCall{"IPluginFactory::createInstance", created};
        return;
    }
    // The component takes over the one reference that createInstance returned; each of the two
    // queries returns its own reference.
    component.reset(static_cast<IComponent*>(obj));
    tresult answer = kResultOk;
    processor.reset(query<IAudioProcessor>(component.get(), &answer));
    if (!processor)
        failure = FailedCall{"queryInterface(IAudioProcessor)", answer};
    controller.reset(query<IEditController>(component.get(), &answer));
    // A failed processor query is kept over this one, so failure names the first call that failed.
    if (!controller && !failure)
        failure = FailedCall{"queryInterface(IEditController)", answer};
}

PluginInstance::~PluginInstance() {
    if (processing)
        processor->setProcessing(false);
    if (active)
        component->setActive(false);
    if (initialized)
        component->terminate();
}

tresult PluginInstance::initialize(FUnknown* hostContext) {
    const tresult result = component->initialize(hostContext);
    initialized = result == kResultOk;
    return result;
}

tresult PluginInstance::activate() {
    const tresult result = component->setActive(true);
    active = result == kResultOk;
    return result;
}

tresult PluginInstance::startProcessing() {
    const tresult result = processor->setProcessing(true);
    processing = result == kResultOk || result == kNotImplemented;
    return result;
}

bool PluginInstance::prepare(double sampleRate, int32 sampleSize, int32 channels, int32 maxBlockSize) {
    if (!component || !processor)
        return false;
    SpeakerArrangement arrangement = channels == 2 ? SpeakerArr::kStereo : SpeakerArr::kMono;
    ProcessSetup setup{kRealtime, sampleSize, maxBlockSize, sampleRate};
    return initialize(&context) == kResultOk &&
           processor->setBusArrangements(&arrangement, 1, &arrangement, 1) == kResultTrue &&
           processor->setupProcessing(setup) == kResultOk && activate() == kResultOk;
}

} // namespace norvel::host
