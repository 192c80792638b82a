#pragma once
// The factory's first class as a host pairs it up: the component, its audio processor and its edit
// controller, each asked for as a host asks. The instance is terminated and released at the end.

#include "host/host_context.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <memory>

namespace norvel::host {

struct Releaser {
    void operator()(Steinberg::FUnknown* object) const {
        if (object)
            object->release();
    }
};
// An interface pointer that owns one reference.
template <typename Interface> using Owned = std::unique_ptr<Interface, Releaser>;

// The object's interface with one reference for the caller, or null.
template <typename Interface> Interface* query(Steinberg::FUnknown* object) {
    void* obj = nullptr;
    if (!object || object->queryInterface(Interface::iid.toTUID(), &obj) != Steinberg::kResultOk)
        return nullptr;
    return static_cast<Interface*>(obj);
}

class PluginInstance {
public:
    // component stays null when the factory makes nothing.
    explicit PluginInstance(Steinberg::IPluginFactory& factory);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // initialize, the same bus arrangement in and out (1 or 2 channels), setupProcessing and setActive.
    bool prepare(double sampleRate, Steinberg::int32 sampleSize, Steinberg::int32 channels = 2,
                 Steinberg::int32 maxBlockSize = 512);

    HostContext context; // outlives the component, which may hold on to it until terminate
    Owned<Steinberg::Vst::IComponent> component;
    Owned<Steinberg::Vst::IAudioProcessor> processor;
    Owned<Steinberg::Vst::IEditController> controller;

private:
    bool active = false;
};

} // namespace norvel::host
