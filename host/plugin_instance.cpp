#include "host/plugin_instance.h"

namespace norvel::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

PluginInstance::PluginInstance(IPluginFactory& factory) {
    PClassInfo info{};
    void* obj = nullptr;
    if (factory.getClassInfo(0, &info) != kResultOk ||
        factory.createInstance(info.cid, IComponent::iid.toTUID(), &obj) != kResultOk || !obj)
        return;
    component.reset(static_cast<IComponent*>(obj));
    processor.reset(query<IAudioProcessor>(component.get()));
    controller.reset(query<IEditController>(component.get()));
}

PluginInstance::~PluginInstance() {
    if (!component)
        return;
    if (active)
        component->setActive(false);
    component->terminate();
}

bool PluginInstance::prepare(double sampleRate, int32 sampleSize, int32 channels, int32 maxBlockSize) {
    if (!component || !processor)
        return false;
    SpeakerArrangement arrangement = channels == 2 ? SpeakerArr::kStereo : SpeakerArr::kMono;
    ProcessSetup setup{kRealtime, sampleSize, maxBlockSize, sampleRate};
    active = component->initialize(&context) == kResultOk &&
             processor->setBusArrangements(&arrangement, 1, &arrangement, 1) == kResultTrue &&
             processor->setupProcessing(setup) == kResultOk && component->setActive(true) == kResultOk;
    return active;
}

} // namespace norvel::host
