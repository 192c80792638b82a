#pragma once
// The plug-in instance: audio processor and edit controller in one object around a kt514::Processor.

#include "dsp/processor.h"
#include "plugin/parameters.h"
#include "plugin/state_handoff.h"
#include "sdk/single_component_effect.h"

#include "pluginterfaces/base/funknown.h"

#include <atomic>
#include <cstdint>

namespace kt514::vst3 {

extern const Steinberg::FUID kComponentUID;

class Component : public Steinberg::Vst::SingleComponentEffect {
public:
    using tresult = Steinberg::tresult;
    using ParamValue = Steinberg::Vst::ParamValue;
    using TChar = Steinberg::Vst::TChar;
    using IBStream = Steinberg::IBStream;

    // Registered with the factory: a new component as its IAudioProcessor, with one reference for the caller.
    static Steinberg::FUnknown* createInstance(void* context);

    Component();

    OBJ_METHODS(Component, SingleComponentEffect)
    REFCOUNT_METHODS(SingleComponentEffect)

    // IPluginBase
    tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;

    // IEditController
    tresult PLUGIN_API setComponentState(IBStream* stream) override;
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue value, Steinberg::Vst::String128 text) override;
    tresult PLUGIN_API getParamValueByString(ParamID id, TChar* text, ParamValue& value) override;
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

    // IComponent
    tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    tresult PLUGIN_API setState(IBStream* stream) override;
    tresult PLUGIN_API getState(IBStream* stream) override;

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                          Steinberg::Vst::SpeakerArrangement* outputs,
                                          Steinberg::int32 numOuts) override;
    tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // The meter reading of the last processed block, as the audio thread published it.
    struct MeterSnapshot {
        double decibels = 0;
        std::int32_t mode = -1;  // 0 input, 1 gain reduction, 2 output, -1 none
        std::int64_t timeMs = 0; // steady clock; 0 = never written
    };
    // Any thread: a consistent snapshot, or false when three tries met the audio thread mid-write.
    bool readMeterSnapshot(MeterSnapshot& out) const;

private:
    using Values = std::array<double, kParameterCount>;

    // What the host and the editor see: the parameter objects and controllerValues.
    void reportValues(const Values& values);
    // The processor side only (audio thread, or set-up while processing is stopped): what the host reads
    // back is left alone, so neither a set-up nor a load arriving late can undo a newer edit or load.
    void applyParameter(int slot, double value);
    void applyAllParameters(bool includeModuleOn);
    void latchFinalParameterPoints(Steinberg::Vst::IParameterChanges* changes);
    void applyLoadedState();
    template <typename Sample> tresult processTyped(Steinberg::Vst::ProcessData& data);
    void publishMeter();

    tresult readState(IBStream* stream);
    tresult writeState(IBStream* stream) const;

    Processor processor;
    // Audio thread (and set-up while processing is stopped): the values last given to the processor.
    Values processorValues;
    // Both threads: what the host, the editor and saved state see.
    std::array<std::atomic<double>, kParameterCount> controllerValues;

    std::atomic<double> meterDecibels{0.0};
    std::atomic<std::int32_t> meterSnapshotMode{-1};
    std::atomic<std::int64_t> meterTimeMs{0};
    std::atomic<std::uint64_t> meterSequence{0};

    // A state load waiting for the audio thread to apply it to the processor.
    StateHandoff loadedState;
};

} // namespace kt514::vst3
