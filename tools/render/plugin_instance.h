#pragma once
// One instance of a module's audio effect, driven only through IComponent, IAudioProcessor and
// IEditController, in the order hosts use them: parameters by title, saved state, set-up, then blocks.

#include "command_line.h"
#include "host_objects.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <string>
#include <vector>

namespace norvel::render {

class PluginInstance {
public:
    struct Parameter {
        Steinberg::Vst::ParamID id;
        std::string title;
        std::string units;
    };

    // Creates and initialises the factory's first audio effect; throws Failure(kExitRefused).
    explicit PluginInstance(Steinberg::IPluginFactory& factory);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    const std::vector<Parameter>& parameters() const { return parameters_; }
    double normalized(const Parameter& parameter) const;
    // The current value as the plug-in shows it, with its units ("27.0 dB"); empty when it shows none.
    std::string valueText(const Parameter& parameter) const;

    // Hands the bytes to IComponent::setState and then to IEditController::setComponentState.
    void loadState(const std::vector<char>& bytes);
    std::vector<char> saveState();

    // Sets a parameter on the controller and queues the value for the first block, which is how the
    // processor receives it. A later setting of the same parameter replaces an earlier one. Throws
    // Failure(kExitUsage) for an unknown name or a bad normalized value, and Failure(kExitRefused) when
    // the plug-in does not accept the text.
    void set(const Setting& setting);

    // Mono or stereo buses, 64-bit samples when the plug-in offers them, set-up at the rate, activation.
    void prepare(int channels, double sampleRate, int maxBlockSize);
    bool uses64BitSamples() const { return sampleSize_ == Steinberg::Vst::kSample64; }

    // One block of `frames` frames; Sample is double with 64-bit samples, float otherwise.
    template <typename Sample> void process(Sample** inputs, Sample** outputs, int channels, Steinberg::int32 frames);

private:
    void shutDown();
    const Parameter* find(const std::string& name) const;
    std::string parameterNames() const;

    HostApplication host_; // outlives the component, which may hold on to it until terminate
    ParameterChanges changes_;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component_;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor_;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller_;
    std::vector<Parameter> parameters_;
    Steinberg::int32 sampleSize_ = Steinberg::Vst::kSample32;
    bool initialized_ = false;
    bool active_ = false;
    bool processing_ = false;
};

} // namespace norvel::render
