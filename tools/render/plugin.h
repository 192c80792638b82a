#pragma once
// One instance of a module's audio effect, driven only through IComponent, IAudioProcessor and
// IEditController, in the order hosts use them: parameters by title, saved state, set-up, then blocks.
// Everything it knows about a parameter (title, units, range, texts) it asks the plug-in at run time.

#include "host/audio_block.h"
#include "host/host_context.h"
#include "host/parameter_changes.h"
#include "host/plugin_instance.h"

#include <optional>
#include <string>
#include <vector>

namespace norvel::render {

class Plugin {
public:
    struct Parameter {
        Steinberg::Vst::ParamID id;
        std::string title;
        std::string units;
        Steinberg::int32 stepCount;
        Steinberg::int32 flags;

        bool isSwitch() const { return stepCount == 1; }
        bool isProgramChange() const { return flags & Steinberg::Vst::ParameterInfo::kIsProgramChange; }
    };

    // Creates and initialises the factory's first audio effect; throws Failure(kExitRefused).
    explicit Plugin(Steinberg::IPluginFactory& factory);
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const std::string& name() const { return name_; }
    const std::vector<Parameter>& parameters() const { return parameters_; }
    double normalized(const Parameter& parameter) const;
    // A value as the plug-in shows it, with its units ("27.0 dB"); switches the plug-in shows no text for
    // read "on" or "off".
    std::string valueText(const Parameter& parameter, double normalized) const;
    std::string valueText(const Parameter& parameter) const { return valueText(parameter, normalized(parameter)); }
    double plainValue(const Parameter& parameter, double normalized) const;
    // The normalized value for a text, read by the plug-in as it reads typed values; kInvalidArgument
    // without asking it when the text is not valid UTF-8.
    Steinberg::tresult valueFromText(const Parameter& parameter, const std::string& text, double& value) const;

    // Hands the bytes to IComponent::setState and then to IEditController::setComponentState. `origin`
    // ("--state \"a.state\"") names the bytes in messages. Throws Failure(kExitFile) for a state the
    // plug-in refuses.
    void loadState(const std::vector<char>& bytes, const std::string& origin);
    // Loads the component state of a .vstpreset file's bytes; throws Failure(kExitFile) for a file that is
    // not a preset or is one for another plug-in.
    void loadPreset(const std::vector<char>& bytes, const std::string& origin);
    std::vector<char> saveState();

    // Sets a parameter on the controller and queues the value for the first block, which is how the
    // processor receives it. A later setting of the same parameter replaces an earlier one.
    void set(const Parameter& parameter, double normalized);

    // Mono or stereo buses, 64-bit samples when the plug-in offers them, set-up at the rate, activation.
    // Throws Failure(kExitFile) for a sample rate the plug-in does not take.
    void prepare(int channels, double sampleRate, int maxBlockSize);
    bool uses64BitSamples() const { return sampleSize_ == Steinberg::Vst::kSample64; }

    // The block's input in, its output out, for its first `frames` frames; Sample is double with 64-bit
    // samples, float otherwise.
    template <typename Sample> void process(host::Block<Sample>& block, Steinberg::int32 frames);

private:
    // "; it takes 1000 to 1600000 Hz": the rates setupProcessing accepts, asked of the plug-in; empty when it
    // refuses a common rate too.
    std::string acceptedRates();

    host::HostApplication host_{"varntesk-render"}; // outlives the instance, which may hold on to it until terminate
    host::PluginInstance instance_;
    host::ParamChanges changes_;
    std::string name_;
    std::vector<Parameter> parameters_;
    Steinberg::int32 sampleSize_ = Steinberg::Vst::kSample32;
};

} // namespace norvel::render
