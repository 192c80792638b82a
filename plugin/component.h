#pragma once
// The plug-in instance: audio processor and edit controller in one object around a kt514::Processor.

#include "dsp/processor.h"
#include "plugin/editor_connection.h"
#include "plugin/latest_value.h"
#include "plugin/parameters.h"
#include "plugin/state_handoff.h"
#include "sdk/single_component_effect.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstparameterfunctionname.h"

#include <atomic>
#include <cstdint>

namespace kt514::vst3 {

extern const Steinberg::FUID kComponentUID;

// The audio thread never takes a lock, not even one hidden inside an atomic.
static_assert(std::atomic<double>::is_always_lock_free);

class Component : public Steinberg::Vst::SingleComponentEffect,
                  public Steinberg::Vst::IParameterFunctionName,
                  public EditorConnection {
public:
    using tresult = Steinberg::tresult;
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;
    using TChar = Steinberg::Vst::TChar;
    using IBStream = Steinberg::IBStream;

    // Registered with the factory: a new component as its IAudioProcessor, with one reference for the caller.
    static Steinberg::FUnknown* createInstance(void* context);

    Component();

    // The editor that createView makes; none until the module gives one.
    void setViewFactory(ViewFactory factory) { viewFactory = factory; }

    OBJ_METHODS(Component, SingleComponentEffect)
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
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
    tresult beginEdit(ParamID id) override { return SingleComponentEffect::beginEdit(id); }
    tresult performEdit(ParamID id, ParamValue value) override { return SingleComponentEffect::performEdit(id, value); }
    tresult endEdit(ParamID id) override { return SingleComponentEffect::endEdit(id); }

    // IParameterFunctionName: Mix is the host's dry/wet control.
    tresult PLUGIN_API getParameterIDFromFunctionName(Steinberg::Vst::UnitID unit, Steinberg::FIDString name,
                                                      ParamID& id) override;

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

    Steinberg::Vst::IContextMenu* createContextMenu(Steinberg::IPlugView* view, ParamID id) override;
    bool readMeterSnapshot(MeterSnapshot& out) const override;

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

    // Audio thread writes after each block, the editor reads. The reading thread turns the follower into
    // decibels, so that the audio thread takes no logarithm.
    struct MeterFollower {
        double value = 1;        // mode 1: the processor's reduction depth (1 while it reads nothing); else the level
        std::int32_t mode = -1;  // as MeterSnapshot's
        std::int64_t timeMs = 0; // as MeterSnapshot's
    };
    LatestValue<MeterFollower> meter;

    // A state load waiting for the audio thread to apply it to the processor.
    StateHandoff loadedState;

    ViewFactory viewFactory = nullptr;
};

} // namespace kt514::vst3
