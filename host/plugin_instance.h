#pragma once
// The factory's first audio effect as a host pairs it up: the component, its audio processor and its edit
// controller, each asked for as a host asks. At the end the instance is stopped, deactivated and terminated
// as far as it got, then released.

#include "host/host_context.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <memory>
#include <optional>

namespace norvel::host {

struct Releaser {
    void operator()(Steinberg::FUnknown* object) const {
        if (object)
            object->release();
    }
};
// An interface pointer that owns one reference.
template <typename Interface> using Owned = std::unique_ptr<Interface, Releaser>;

// The object's interface with one reference for the caller, or null; `result` gets queryInterface's answer.
template <typename Interface> Interface* query(Steinberg::FUnknown* object, Steinberg::tresult* result = nullptr) {
    void* obj = nullptr;
    const Steinberg::tresult answer =
        object ? object->queryInterface(Interface::iid.toTUID(), &obj) : Steinberg::kInvalidArgument;
    if (result)
        *result = answer;
    return answer == Steinberg::kResultOk ? static_cast<Interface*>(obj) : nullptr;
}

class PluginInstance {
public:
    // What is missing stays null: no class when the factory offers no audio effect, no component when
    // createInstance fails, no processor or controller when the component does not answer for one.
    explicit PluginInstance(Steinberg::IPluginFactory& factory);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // The plug-in's answers; each step that succeeds is undone at the end.
    Steinberg::tresult initialize(Steinberg::FUnknown* hostContext);
    Steinberg::tresult activate();
    // kNotImplemented counts as started: many plug-ins have nothing to do here and say so.
    Steinberg::tresult startProcessing();

    // initialize, the same bus arrangement in and out (1 or 2 channels), setupProcessing and activate.
    bool prepare(double sampleRate, Steinberg::int32 sampleSize, Steinberg::int32 channels = 2,
                 Steinberg::int32 maxBlockSize = 512);

    // A call that left the instance incomplete, named as messages name it, with its answer.
    struct FailedCall {
        const char* call;
        Steinberg::tresult result;
    };

    HostContext context; // outlives the component, which may hold on to it until terminate
    std::optional<Steinberg::PClassInfo> classInfo;
    std::optional<FailedCall> failure; // the first of createInstance and the two queries that failed
    Owned<Steinberg::Vst::IComponent> component;
    Owned<Steinberg::Vst::IAudioProcessor> processor;
    Owned<Steinberg::Vst::IEditController> controller;

private:
    bool initialized = false;
    bool active = false;
    bool processing = false;
};

} // namespace norvel::host
