// The audio side of Component: bus and sample-size negotiation, set-up, and the per-block process call.

#include "plugin/component.h"

#include "dsp/portable_math.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cmath>

namespace kt514::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {
// Inclusive bounds that setupProcessing checks the host's sample rate against.
constexpr double kLowestSampleRate = 1000;
constexpr double kHighestSampleRate = 1600000;
} // namespace

// Records the value as the one last given to the processor, then routes it by ID: bypass becomes a
// switch at the 0.5 threshold, the preset slot never reaches the processor, and every other ID is
// cast to a kt514::Parameter. controllerValues is not touched, so what the host reads back stays
// as it was.
void Component::applyParameter(int slot, double value) {
    processorValues[slot] = value;
    const ParamID id = kParameterOrder[slot];
    if (id == kBypassId)
        processor.setBypass(value >= 0.5);
    else if (id != kPresetId)
        processor.setParameter(static_cast<kt514::Parameter>(id), value);
}

// Resends processorValues to the processor; with false, the slot kModuleOnSlot is skipped and only
// the other slots are sent.
void Component::applyAllParameters(bool includeModuleOn) {
    for (int slot = 0; slot < kParameterCount; ++slot)
        if (includeModuleOn || slot != kModuleOnSlot)
            applyParameter(slot, processorValues[slot]);
}

// Only the last point of each queue is used, and the whole block is processed with it, so a ramp
// inside one block arrives as its final value. Queues with an unknown ID, no points or an
// unreadable last point are skipped. The clamped value goes both to controllerValues and to the
// processor.
void Component::latchFinalParameterPoints(IParameterChanges* changes) {
    if (!changes)
        return;
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (!queue)
            continue;
        const int slot = slotOf(queue->getParameterId());
        const int32 points = queue->getPointCount();
        if (slot < 0 || points <= 0)
            continue;
        int32 offset = 0;
        ParamValue value = 0;
        if (queue->getPoint(points - 1, offset, value) != kResultOk)
            continue;
        const double v = clamp01(value);
        controllerValues[slot].store(v, std::memory_order_relaxed); // automation shows in the editor
        applyParameter(slot, v);
    }
}

// A state loaded on the user-interface thread reaches the processor here, before the block that follows it.
// The load itself already reported its values.
void Component::applyLoadedState() {
    StateHandoff::Values values;
    // Nothing changes when no load is waiting.
    if (!loadedState.takeOnAudioThread(values))
        return;
    // The loaded set replaces every slot, module-on included, so no value from before the load
    // survives.
    processorValues = values;
    applyAllParameters(true);
}

tresult PLUGIN_API Component::setActive(TBool) {
    return kResultOk;
}

tresult PLUGIN_API Component::setProcessing(TBool) {
    return kNotImplemented;
}

uint32 PLUGIN_API Component::getLatencySamples() {
    return 0;
}

uint32 PLUGIN_API Component::getTailSamples() {
    return 0;
}

// Both float sizes are accepted; process picks the matching processTyped instantiation.
tresult PLUGIN_API Component::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

// One bus each way; the channel count is the number of speaker bits set, so mono to mono and
// stereo to stereo pass, while mono to stereo or any arrangement of three or more speakers is
// refused before the base class stores anything.
tresult PLUGIN_API Component::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                 int32 numOuts) {
    if (numIns != 1 || numOuts != 1 || !inputs || !outputs)
        return kResultFalse;
    const auto inputChannels = std::bitset<64>(inputs[0]).count();
    const auto outputChannels = std::bitset<64>(outputs[0]).count();
    if (inputChannels < 1 || inputChannels > 2 || inputChannels != outputChannels)
        return kResultFalse;
    return SingleComponentEffect::setBusArrangements(inputs, 1, outputs, 1);
}

// The negated test also refuses a NaN rate, which fails both comparisons. The processor is reset
// to the new rate only after the base class accepts the setup, and the stored values are then
// resent to the reset processor.
tresult PLUGIN_API Component::setupProcessing(ProcessSetup& setup) {
    // The processor moves filters that do not fit below the Nyquist frequency down; rates outside this
    // range are not audio rates a host could mean.
    if (!(setup.sampleRate >= kLowestSampleRate && setup.sampleRate <= kHighestSampleRate))
        return kInvalidArgument;
    const tresult result = SingleComponentEffect::setupProcessing(setup);
    if (result != kResultOk)
        return result;
    processor.reset(setup.sampleRate);
    applyAllParameters(false);
    return kResultOk;
}

tresult PLUGIN_API Component::process(ProcessData& data) {
    // A waiting load is applied before this block's automation, so the block's own changes win
    // over it; both run before the sample-count checks, so a zero-sample call still takes its
    // parameter changes.
    applyLoadedState();
    latchFinalParameterPoints(data.inputParameterChanges);
    if (data.numSamples < 0)
        return kInvalidArgument;
    if (data.numSamples == 0)
        return kResultOk;
    if (!data.inputs || !data.outputs || data.numInputs != 1 || data.numOutputs != 1)
        return kResultFalse;
    if (data.symbolicSampleSize == kSample64)
        return processTyped<double>(data);
    if (data.symbolicSampleSize == kSample32)
        return processTyped<float>(data);
    return kResultFalse;
}

namespace {
// The primary template is never defined, so any sample type but float and double fails at link
// time.
template <typename Sample> Sample** channelsOf(AudioBusBuffers& bus);
template <> float** channelsOf<float>(AudioBusBuffers& bus) {
    return bus.channelBuffers32;
}
template <> double** channelsOf<double>(AudioBusBuffers& bus) {
    return bus.channelBuffers64;
}

// Silent means each sample compares equal to zero, so -0.0 counts and a NaN sample does not.
template <typename Sample> bool isSilent(const Sample* channel, int32 count) {
    for (int32 i = 0; i < count; ++i)
        if (!(channel[i] == 0)) // NaN is not silence
            return false;
    return true;
}
} // namespace

template <typename Sample> tresult Component::processTyped(ProcessData& data) {
    AudioBusBuffers& input = data.inputs[0];
    AudioBusBuffers& output = data.outputs[0];
    const int32 channels = input.numChannels;
    if (channels < 1 || channels > 2 || channels != output.numChannels)
        return kResultFalse;
    Sample** in = channelsOf<Sample>(input);
    Sample** out = channelsOf<Sample>(output);
    if (!in || !out || !in[0] || !out[0])
        return kInvalidArgument;
    if (channels == 2 && (!in[1] || !out[1]))
        return kInvalidArgument;

    // The host may hand the same buffers for input and output; the processor reads each frame before writing it.
    const auto count = static_cast<Steinberg::uint64>(data.numSamples);
    if (channels == 2)
        processor.processStereo(in[0], in[1], out[0], out[1], count);
    else
        processor.processMono(in[0], out[0], count);

    // Published after processing, so the meter reflects this block.
    publishMeter();

    // Bypassed, the input's silence flags pass through; otherwise bit c is set when output channel
    // c is all zeros, e.g. a stereo block whose right channel alone is silent gets flags 0b10.
    if (processorValues[kBypassSlot] >= 0.5) {
        output.silenceFlags = input.silenceFlags;
        return kResultOk;
    }
    output.silenceFlags = 0;
    for (int32 c = 0; c < channels; ++c)
        if (isSilent(out[c], data.numSamples))
            output.silenceFlags |= Steinberg::uint64(1) << c;
    return kResultOk;
}

template tresult Component::processTyped<float>(ProcessData&);
template tresult Component::processTyped<double>(ProcessData&);

// In mode 1 the depth is sent, or 1 (reading 0 dB) while bypassed or with the module off; other
// modes send the level. Bypass turns the snapshot mode to -1 only for the level modes; mode 1
// keeps its mode and shows 0 dB.
void Component::publishMeter() {
    const int mode = processor.meterMode();
    const bool bypassed = processorValues[kBypassSlot] >= 0.5;
    const bool moduleOn = processorValues[kModuleOnSlot] >= 0.5;

    double value = 0;
    if (mode == 1)
        value = !bypassed && moduleOn ? processor.reductionDepth() : 1.0; // a depth of 1 reads 0 dB
    else
        value = processor.state().levelMeter;
    const std::int32_t snapshotMode = bypassed && mode != 1 ? -1 : mode;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();

    meter.publish({value, snapshotMode, nowMs});
}

// Up to three reads, each refused when it met a write. Mode 1 turns depth d into 20 * max(-log10
// d, 0) dB, so d = 0.5 reads about 6.02 dB, d above 1 reads 0, and d of 0 or NaN, giving no finite
// needle, reads 0. Level modes floor the level at 0.000001 first, so zero, negative and NaN levels
// all read -120 dB.
bool Component::readMeterSnapshot(MeterSnapshot& out) const {
    MeterFollower follower;
    std::uint64_t version = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!meter.read(follower, version))
            continue;
        double decibels = 0;
        if (follower.mode == 1) {
            const double needle = -kt514::portable::log10(follower.value);
            decibels = std::isfinite(needle) ? 20.0 * std::max(needle, 0.0) : 0.0;
        } else {
            const double level = follower.value;
            decibels = 20.0 * kt514::portable::log10(level > 0.000001 ? level : 0.000001); // NaN reads as the floor
        }
        out = {decibels, follower.mode, follower.timeMs};
        return true;
    }
    return false;
}

} // namespace kt514::vst3
