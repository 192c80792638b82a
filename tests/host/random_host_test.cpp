// A seeded random host: loads the built bundle, makes the calls a host may make in any legal order, and after
// every call compares what a host can observe with a small model. A failing sequence is shrunk to the
// fewest calls that still fail and printed with its seed.
//
// Local soak runs: VARNTESK_RANDOM_HOST_SECONDS=1800 runs seeds until the time is up;
// VARNTESK_RANDOM_HOST_SEEDS=5000-9000 (or one seed) runs exactly those.

#include "host_support.h"
#include "random_host_calls.h"

#ifdef VARNTESK_COUNT_ALLOCATIONS
#include "support/allocation_counter.h"
#endif

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>

namespace {

using namespace randomhost;
using namespace Steinberg;
using namespace Steinberg::Vst;
using testhost::module;
using testhost::Owned;
using testhost::query;

// These two results count as a refusal wherever a call must be refused.
bool refused(tresult r) {
    return r == kResultFalse || r == kInvalidArgument;
}

std::string code(tresult r) {
    static const std::pair<tresult, const char*> names[] = {{kResultOk, "kResultOk"},
                                                            {kResultFalse, "kResultFalse"},
                                                            {kInvalidArgument, "kInvalidArgument"},
                                                            {kNotImplemented, "kNotImplemented"},
                                                            {kInternalError, "kInternalError"},
                                                            {kNotInitialized, "kNotInitialized"},
                                                            {kOutOfMemory, "kOutOfMemory"},
                                                            {kNoInterface, "kNoInterface"}};
    for (const auto& [value, name] : names)
        if (r == value)
            return name;
    // Falls back to the numeric code for any result missing from the table.
    return std::to_string(r);
}

std::string number(double value) {
    std::ostringstream out;
    // Uses 17 significant digits so that failure messages show exact doubles.
    out.precision(17);
    out << value;
    return out.str();
}

// Fills every channel from a Random seeded by the block, so a replay gives bit-identical input.
// Noise draws continue across channels, so the channels differ.
template <typename Sample> void fillInput(const Process& block, std::vector<std::vector<Sample>>& channels) {
    Random random(block.seed);
    const double frequency = 0.001 + 0.2 * random.unit();
    // 1000 times the smallest subnormal is still subnormal for both float and double.
    const Sample subnormal = std::numeric_limits<Sample>::denorm_min() * 1000;
    for (auto& channel : channels)
        for (std::size_t i = 0; i < channel.size(); ++i) {
            // Alternates the sign per sample for impulses and subnormals.
            const double sign = i % 2 ? -1.0 : 1.0;
            double x = 0;
            switch (block.signal) {
            case Signal::Silence:
                break;
            case Signal::Sine:
                x = std::sin(frequency * double(i));
                break;
            case Signal::Noise:
                x = 2.0 * random.unit() - 1.0;
                break;
            case Signal::Impulses:
                // Places an impulse every 97 samples.
                x = i % 97 == 0 ? sign : 0.0;
                break;
            case Signal::Subnormal:
                channel[i] = static_cast<Sample>(sign * subnormal);
                // Skips the amplitude scaling so the sample stays subnormal.
                continue;
            }
            channel[i] = static_cast<Sample>(x * block.amplitude);
        }
}

// One component created through the factory, driven through its interfaces by a host that keeps values
// its own way, and checked against the model.
class Session {
public:
    // Creates the factory's first class and queries each interface from that one component. On any
    // failure the pointers stay empty, and run reports it.
    Session(IPluginFactory* factory, Keeping keeping) : keeping(keeping) {
        PClassInfo info{};
        void* obj = nullptr;
        if (factory->getClassInfo(0, &info) != kResultOk ||
            factory->createInstance(info.cid, IComponent::iid.toTUID(), &obj) != kResultOk)
            return;
        component.reset(static_cast<IComponent*>(obj));
        processor.reset(query<IAudioProcessor>(component.get()));
        controller.reset(query<IEditController>(component.get()));
        units.reset(query<IUnitInfo>(component.get()));
    }
    ~Session() {
        // Terminates a component left initialized so each session ends cleanly.
        if (component && host_.initialized && !host_.terminated)
            component->terminate();
    }

    const HostState& host() const { return host_; }

    // Makes the call and compares what the host observes afterwards with the model; the failure in words.
    std::optional<std::string> run(const Call& call) {
        if (!component || !processor || !controller || !units)
            return "instance: the factory gave no component with all its interfaces";
        std::string failure;
        try {
            tresult result = kResultOk;
            failure = std::visit([&](const auto& c) { return perform(c, result); }, call);
            advance(host_, call, result);
            if (failure.empty() && host_.initialized && !host_.terminated && keeping == Keeping::FloatsWrittenBack)
                writeBack();
            // After terminate the component is not queried again.
            if (failure.empty() && !host_.terminated)
                failure = observe();
        } catch (const std::exception& e) {
            failure = std::string("exception: ") + e.what();
        } catch (...) {
            failure = "exception: not derived from std::exception";
        }
        if (failure.empty())
            return std::nullopt;
        return failure;
    }

private:
    // What the host sends of a value it means.
    double sent(double value) const {
        return keeping == Keeping::FloatsWrittenBack ? static_cast<float>(value) : value;
    }

    // A host that keeps floats writes each value back as it keeps it.
    void writeBack() {
        for (int slot = 0; slot < kSlots; ++slot) {
            const double kept = sent(controller->getParamNormalized(kIds[slot]));
            controller->setParamNormalized(kIds[slot], kept);
            model.edit(slot, kept);
        }
    }

    std::string perform(const Initialize&, tresult& result) {
        // The host context must outlive the component, which is why it is a member.
        result = component->initialize(&context);
        if (result != kResultOk)
            return "result: " + code(result);
        // Requires parameter information at index i to carry kIds[i], and stores each advertised
        // default for ResetParameter.
        for (int slot = 0; slot < kSlots; ++slot) {
            ParameterInfo info{};
            if (controller->getParameterInfo(slot, info) != kResultOk || info.id != kIds[slot])
                return "parameters: no information for slot " + std::to_string(slot);
            advertised[slot] = info.defaultNormalizedValue;
        }
        if (keeping == Keeping::AdvertisedDefaults)
            model.assume(advertised);
        return "";
    }

    std::string perform(const Terminate&, tresult& result) {
        result = component->terminate();
        return result == kResultOk ? "" : "result: " + code(result);
    }

    std::string perform(const SetBusArrangements& c, tresult& result) {
        // Arrays of two entries, so bus counts up to 2 read valid memory.
        SpeakerArrangement inputs[2] = {c.input, c.input}, outputs[2] = {c.output, c.output};
        result = processor->setBusArrangements(inputs, c.numIns, outputs, c.numOuts);
        const int32 channels = SpeakerArr::getChannelCount(c.input);
        // Valid means exactly one bus each way, mono or stereo, and the same count on both sides.
        // For example, k51 in and k51 out is refused because 6 channels is neither.
        const bool valid = c.numIns == 1 && c.numOuts == 1 && (channels == 1 || channels == 2) &&
                           channels == SpeakerArr::getChannelCount(c.output);
        if (result != (valid ? kResultTrue : kResultFalse))
            return "result: " + code(result) + (valid ? ", the arrangement is valid" : ", the arrangement is not");
        SpeakerArrangement now = 0;
        // An accepted arrangement must read back from the input bus.
        if (valid && (processor->getBusArrangement(kInput, 0, now) != kResultOk || now != c.input))
            return "arrangement: the input bus does not report the accepted arrangement";
        return "";
    }

    std::string perform(const SetupProcessing& c, tresult& result) {
        ProcessSetup setup{kRealtime, c.sampleSize, c.maxSamples, c.sampleRate};
        result = processor->setupProcessing(setup);
        // Rates outside 1 kHz .. 1.6 MHz that are still positive and finite are the module's choice.
        const bool validSize = c.sampleSize == kSample32 || c.sampleSize == kSample64;
        const bool invalidRate = !std::isfinite(c.sampleRate) || c.sampleRate <= 0;
        const bool servedRate = c.sampleRate >= 1000 && c.sampleRate <= 1.6e6;
        // Three cases: a valid size with a served rate must succeed; a bad size or a non-finite or
        // non-positive rate must be refused; any other rate may go either way. For example, 999.5
        // Hz at 32 bits may succeed, while 44100 Hz with size 2 must be refused. maxSamples is not
        // judged.
        const bool answered = validSize && servedRate     ? result == kResultOk
                              : !validSize || invalidRate ? refused(result)
                                                          : result == kResultOk || refused(result);
        if (!answered)
            return "result: " + code(result);
        return "";
    }

    std::string perform(const SetActive& c, tresult& result) {
        result = component->setActive(c.state);
        return result == kResultOk ? "" : "result: " + code(result);
    }

    std::string perform(const SetProcessing& c, tresult& result) {
        result = processor->setProcessing(c.state);
        // kNotImplemented is also accepted; advance still flips the processing flag.
        return result == kResultOk || result == kNotImplemented ? "" : "result: " + code(result);
    }

    std::string perform(const Process& c, tresult& result) {
        if (c.sampleSize == kSample64)
            return processTyped<double>(c, result);
        return processTyped<float>(c, result);
    }

    template <typename Sample> std::string processTyped(const Process& c, tresult& result) {
        const auto frames = static_cast<std::size_t>(c.frames);
        // out is copied while still zeroed, before fillInput writes the input.
        std::vector<std::vector<Sample>> in(c.channels, std::vector<Sample>(frames)), out = in;
        fillInput(c, in);
        // A copy of the input kept for the bypass comparison, since in-place processing overwrites
        // in.
        const auto original = in;
        std::vector<Sample*> inPtr, outPtr;
        for (int32 ch = 0; ch < c.channels; ++ch) {
            inPtr.push_back(in[ch].data());
            // In-place blocks make the output pointers alias the input buffers.
            outPtr.push_back(c.inPlace ? in[ch].data() : out[ch].data());
        }
        AudioBusBuffers inputBus{}, outputBus{};
        inputBus.numChannels = outputBus.numChannels = c.channels;
        testhost::Block<Sample>::setChannels(inputBus, inPtr.data());
        testhost::Block<Sample>::setChannels(outputBus, outPtr.data());
        testhost::ParamChanges changes;
        for (const Queue& queue : c.queues) {
            std::vector<testhost::ParamQueue::Point> points;
            for (const QueuePoint& point : queue.points)
                points.push_back({point.offset, sent(point.value)});
            changes.add(queue.id, points);
        }
        ProcessData data;
        data.symbolicSampleSize = c.sampleSize;
        data.numSamples = c.frames;
        // A block without buses passes null bus arrays with zero counts.
        data.numInputs = data.numOutputs = c.noBuses ? 0 : 1;
        data.inputs = c.noBuses ? nullptr : &inputBus;
        data.outputs = c.noBuses ? nullptr : &outputBus;
        data.inputParameterChanges = &changes;

        // A pending load reaches the processor before this block's queues, so a queue point here
        // overrides it. Only the last point of each queue with a known ID is latched, and with two
        // queues for one ID the later queue wins.
        model.takeLoad();
        for (const Queue& queue : c.queues)
            if (slotOf(queue.id) >= 0 && !queue.points.empty())
                model.latch(slotOf(queue.id), sent(queue.points.back().value));

#ifdef VARNTESK_COUNT_ALLOCATIONS
        // Counts heap allocations made inside process only, and any count other than zero fails.
        const norvel::test::AllocationScope allocations;
        result = processor->process(data);
        if (allocations.count() != 0)
            return "allocation: process allocated " + std::to_string(allocations.count()) + " times";
#else
        result = processor->process(data);
#endif
        if (result != kResultOk)
            return "result: " + code(result);
        // With no buses there is no audio to check.
        if (c.noBuses)
            return "";
        const auto& written = c.inPlace ? in : out;
        for (int32 ch = 0; ch < c.channels; ++ch)
            for (std::size_t i = 0; i < frames; ++i) {
                // Bypassed output must match the input bit for bit, so -0.0 against 0.0 or a
                // changed NaN payload fails. Otherwise only finiteness is checked.
                if (model.bypassed() && std::memcmp(&written[ch][i], &original[ch][i], sizeof(Sample)) != 0)
                    return "output: bypassed, channel " + std::to_string(ch) + " sample " + std::to_string(i) + " is " +
                           number(written[ch][i]) + ", input " + number(original[ch][i]);
                if (!model.bypassed() && !std::isfinite(written[ch][i]))
                    return "output: channel " + std::to_string(ch) + " sample " + std::to_string(i) + " is " +
                           number(written[ch][i]);
            }
        return "";
    }

    std::string perform(const LoadState& c, tresult& result) {
        std::optional<testhost::ByteStream> stream;
        // Without bytes the pointer stays null, giving a null stream.
        if (c.bytes)
            stream.emplace(*c.bytes);
        IBStream* s = stream ? &*stream : nullptr;
        result = c.throughController ? controller->setComponentState(s) : component->setState(s);
        const std::optional<Values> values = c.bytes ? decodeState(*c.bytes) : std::nullopt;
        // A null stream must give kInvalidArgument. Otherwise decodeState decides between
        // kResultOk and kResultFalse, so each corruption is judged the same way the model reads
        // it.
        const tresult expected = !c.bytes ? kInvalidArgument : values ? kResultOk : kResultFalse;
        if (result != expected)
            return "result: " + code(result) + ", expected " + code(expected);
        if (values)
            model.load(*values);
        return "";
    }

    std::string perform(const SaveState& c, tresult& result) {
        testhost::ByteStream stream;
        stream.writeLimit = c.writeLimit;
        result = component->getState(c.nullStream ? nullptr : &stream);
        // A limit below the 132-byte state must fail the write; 140 bytes must succeed.
        const tresult expected = c.nullStream ? kInvalidArgument : c.writeLimit < kStateSize ? kResultFalse : kResultOk;
        return result == expected ? "" : "result: " + code(result) + ", expected " + code(expected);
    }

    std::string perform(const EditParameter& c, tresult& result) {
        result = controller->setParamNormalized(c.id, sent(c.value));
        const int slot = slotOf(c.id);
        // Unknown IDs must be refused; known ones accepted, with the model clamping the value. For
        // example, -0.25 gives 0 and NaN gives 0.
        if (result != (slot >= 0 ? kResultOk : kResultFalse))
            return "result: " + code(result);
        if (slot >= 0)
            model.edit(slot, sent(c.value));
        return "";
    }

    // The host's reset gives what a fresh instance runs with (in the model: the runtime defaults, or the
    // advertised ones that a host starting from them assumed).
    std::string perform(const ResetParameter& c, tresult& result) {
        const int slot = slotOf(c.id);
        result = controller->setParamNormalized(c.id, sent(advertised[slot]));
        if (result != kResultOk)
            return "result: " + code(result);
        // The slot is never -1 here, because generate resets only known IDs.
        model.edit(slot, sent(keeping == Keeping::AdvertisedDefaults ? advertised[slot] : kDefaults[slot]));
        return "";
    }

    std::string perform(const EnterText& c, tresult& result) {
        std::vector<TChar> text(c.text.begin(), c.text.end());
        text.push_back(0);
        // Sentinel that shows whether a refusal wrote the value anyway.
        const ParamValue untouched = -123.0;
        ParamValue value = untouched;
        result = controller->getParamValueByString(c.id, text.data(), value);
        // IDs 0 to 6 parse text. The two named IDs, 7 and every unknown ID are above 6 and must
        // refuse any text.
        const bool takesText = c.id <= 6;
        if (takesText && c.wellFormed)
            return result == kResultTrue && value >= 0.0 && value <= 1.0
                       ? ""
                       : "result: " + code(result) + " with value " + number(value) + " for a well-formed text";
        // Garbage text, and any text for a non-parsing ID, must give kResultFalse and leave the
        // value untouched.
        return result == kResultFalse && value == untouched
                   ? ""
                   : "result: " + code(result) + " with value " + number(value) + ", expected a refusal";
    }

    std::string perform(const ShowValue& c, tresult& result) {
        String128 text;
        // Prefills with 0xFFFF so that a missing terminating NUL can be detected.
        std::fill(std::begin(text), std::end(text), TChar(0xFFFF));
        result = controller->getParamStringByValue(c.id, c.value, text);
        // IDs 0 to 7 must produce text; the two named IDs and unknown ones must be refused.
        const bool shown = c.id <= 7;
        if (result != (shown ? kResultTrue : kResultFalse))
            return "result: " + code(result);
        if (shown && (text[0] == 0 || std::find(std::begin(text), std::end(text), TChar(0)) == std::end(text)))
            return "text: empty or without its terminating NUL";
        const ParamValue plain = controller->normalizedParamToPlain(c.id, c.value);
        const ParamValue back = controller->plainParamToNormalized(c.id, plain);
        // Conversions must stay finite for known IDs with values in range; odd values only have to
        // avoid crashing.
        if (slotOf(c.id) >= 0 && c.value >= 0.0 && c.value <= 1.0 && !(std::isfinite(plain) && std::isfinite(back)))
            return "conversion: plain " + number(plain) + ", back " + number(back);
        // A detent the host keeps to its precision reads as the detent.
        if (shown && c.value >= 0.0 && c.value <= 1.0 && std::round(c.value * 10) / 10 == c.value) {
            String128 kept{};
            controller->getParamStringByValue(c.id, sent(c.value), kept);
            if (std::u16string(reinterpret_cast<const char16_t*>(kept)) !=
                std::u16string(reinterpret_cast<const char16_t*>(text)))
                return "text: the detent as the host keeps it reads otherwise";
        }
        return "";
    }

    std::string perform(const ReadParameterInfo& c, tresult& result) {
        // The count is checked on each call, not only at initialize.
        if (controller->getParameterCount() != kSlots)
            return "count: getParameterCount gives " + std::to_string(controller->getParameterCount());
        ParameterInfo info{};
        result = controller->getParameterInfo(c.index, info);
        // A valid index must give the matching ID; any other index must be refused.
        if (c.index >= 0 && c.index < kSlots)
            return result == kResultOk && info.id == kIds[c.index] ? "" : "result: " + code(result) + " or wrong ID";
        return refused(result) ? "" : "result: " + code(result) + " for a bad index";
    }

    std::string perform(const ReadUnitInfo& c, tresult& result) {
        const int32 count = units->getUnitCount();
        // There may be at most one unit, and it must be the root unit without a program list.
        if (count < 0 || count > 1)
            return "count: getUnitCount gives " + std::to_string(count);
        UnitInfo unit{};
        result = units->getUnitInfo(c.index, unit);
        if (c.index >= 0 && c.index < count) {
            if (result != kResultOk || unit.id != kRootUnitId || unit.programListId != kNoProgramListId)
                return "result: " + code(result) + " or not the root unit";
        } else if (!refused(result))
            return "result: " + code(result) + " for a bad unit index";
        if (units->getProgramListCount() != 0)
            return "count: program lists";
        ProgramListInfo list{};
        String128 name{};
        // With no program lists, both queries must be refused at every index.
        if (!refused(units->getProgramListInfo(c.index, list)) || !refused(units->getProgramName(c.index, 0, name)))
            return "result: a program-list query answered without a list";
        return "";
    }

    std::string perform(const ReadBusInfo& c, tresult& result) {
        // Audio in either direction has exactly one bus; every other media type or direction has
        // none.
        const bool audio = c.mediaType == kAudio && (c.direction == kInput || c.direction == kOutput);
        const int32 count = component->getBusCount(c.mediaType, c.direction);
        if (count != (audio ? 1 : 0))
            return "count: getBusCount gives " + std::to_string(count);
        BusInfo bus{};
        result = component->getBusInfo(c.mediaType, c.direction, c.index, bus);
        // The single audio bus reports the channel count of the last accepted arrangement.
        if (audio && c.index == 0)
            return result == kResultTrue && bus.channelCount == host_.channels
                       ? ""
                       : "result: " + code(result) + " with " + std::to_string(bus.channelCount) + " channels";
        if (!refused(result))
            return "result: " + code(result) + " for a bus that does not exist";
        // A bus that does not exist may not be activated either.
        const tresult activated = component->activateBus(c.mediaType, c.direction, c.index, true);
        return refused(activated) ? "" : "result: activateBus gives " + code(activated) + " for a missing bus";
    }

    std::string perform(const CreateView& c, tresult&) {
        // Owned releases the view at the end of the call.
        Owned<IPlugView> view(controller->createView(c.name ? c.name->c_str() : nullptr));
        // Only "editor" may give a view; a null or other name must give none.
        if (view && (!c.name || *c.name != ViewType::kEditor))
            return "view: a view for a type other than \"editor\"";
        return "";
    }

    // What every host can see at any time: the ten values and the saved state.
    std::string observe() {
        std::string failure;
        for (int slot = 0; slot < kSlots; ++slot) {
            const double value = controller->getParamNormalized(kIds[slot]);
            // Compares bits, so float rounding, -0.0 and NaN payloads all count as differences.
            if (std::memcmp(&value, &model.reported()[slot], sizeof value) != 0)
                failure += " getParamNormalized(slot " + std::to_string(slot) + ") = " + number(value) + ", expected " +
                           number(model.reported()[slot]) + ";";
        }
        testhost::ByteStream saved;
        const tresult saveResult = component->getState(&saved);
        // The saved state must equal the canonical encoding of the reported values in slot order,
        // whatever order the last load used.
        if (saveResult != kResultOk || saved.bytes != encodeState(model.reported(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}))
            failure += " getState gives " + code(saveResult) + " and other bytes than the values expected;";
        return failure.empty() ? "" : "values:" + failure;
    }

    const Keeping keeping;
    Values advertised{}; // each parameter's advertised default, read after initialize
    norvel::host::HostContext context;
    Owned<IComponent> component;
    Owned<IAudioProcessor> processor;
    Owned<IEditController> controller;
    Owned<IUnitInfo> units;
    HostState host_;
    Model model;
};

struct Failure {
    std::size_t call; // index of the failing call
    std::string message;
};

// "values: ..." -> "values": what kind of check failed, so that shrinking keeps to the same fault.
std::string kindOf(const std::string& message) {
    // Takes the prefix before the first colon, so "result: kResultFalse" gives "result". A message
    // without a colon is kept whole.
    return message.substr(0, message.find(':'));
}

struct Sequence {
    std::vector<Call> calls;
    std::optional<Failure> failure;
};

// Picks the host's keeping from the seed and generates 1 to 80 calls from that seed and the
// evolving host state. The run stops after terminate or at the first failure, which records its
// index.
Sequence runSeed(IPluginFactory* factory, std::uint64_t seed) {
    Random random(seed);
    Session session(factory, keepingFor(seed));
    Sequence run;
    const int length = random.between(1, 80);
    while (int(run.calls.size()) < length && !session.host().terminated) {
        run.calls.push_back(generate(random, session.host()));
        if (auto message = session.run(run.calls.back())) {
            run.failure = Failure{run.calls.size() - 1, *message};
            break;
        }
    }
    return run;
}

// The index of the call that fails with a failure of this kind, or none when the sequence is illegal or passes.
std::optional<std::size_t> replay(IPluginFactory* factory, Keeping keeping, const std::vector<Call>& calls,
                                  const std::string& kind) {
    // Uses a fresh session for every candidate, so no state carries over between attempts.
    Session session(factory, keeping);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (!isLegal(calls[i], session.host()))
            return std::nullopt;
        if (auto message = session.run(calls[i]))
            return kindOf(*message) == kind ? std::optional<std::size_t>(i) : std::nullopt;
    }
    return std::nullopt;
}

// Drops runs of calls (four, two, then single ones) while the rest still fails the same way; a run may hold
// calls that are only legal together, such as setProcessing(false) and setProcessing(true).
std::vector<Call> shrink(IPluginFactory* factory, Keeping keeping, std::vector<Call> calls, const std::string& kind) {
    // For each run length, scans from the end, dropping calls [end − run, end). For example, with
    // 10 calls and run 4, the first try drops indices 6 to 9. If the candidate then fails at index
    // 5, it is cut to 6 calls and end becomes 6.
    for (std::size_t run : {4, 2, 1})
        for (std::size_t end = calls.size(); end >= run && end > 0;) {
            std::vector<Call> candidate = calls;
            candidate.erase(candidate.begin() + static_cast<long>(end - run),
                            candidate.begin() + static_cast<long>(end));
            if (auto failing = replay(factory, keeping, candidate, kind)) {
                // Drops the calls after the failure as well, since they never ran.
                candidate.resize(*failing + 1);
                calls = std::move(candidate);
                end = std::min(end, calls.size());
            } else
                --end;
        }
    return calls;
}

std::string report(IPluginFactory* factory, std::uint64_t seed, const Sequence& run) {
    // Shrinks from the calls up to and including the failing one.
    const std::vector<Call> prefix(run.calls.begin(), run.calls.begin() + static_cast<long>(run.failure->call) + 1);
    const Keeping keeping = keepingFor(seed);
    const std::vector<Call> shortest = shrink(factory, keeping, prefix, kindOf(run.failure->message));
    Session session(factory, keeping);
    std::string last;
    // Reruns the shortest sequence to print its own final message, which has the same kind as the
    // first failure.
    for (const Call& call : shortest)
        if (auto message = session.run(call))
            last = *message;
    std::ostringstream out;
    // The call number is printed counting from 1.
    out << "seed " << seed << " (a host that " << nameOf(keeping) << ") fails at call " << run.failure->call + 1
        << " of " << run.calls.size() << ": " << describe(run.calls[run.failure->call]) << "\n  "
        << run.failure->message << "\nshortest failing sequence (" << shortest.size()
        << " calls; rerun with VARNTESK_RANDOM_HOST_SEEDS=" << seed << "):\n";
    for (std::size_t i = 0; i < shortest.size(); ++i)
        out << "  " << i + 1 << ". " << describe(shortest[i]) << "\n";
    out << "  -> " << last << "\n";
    return out.str();
}

TEST(RandomHost, EverySequenceKeepsTheModel) {
    ASSERT_TRUE(module().loaded());
    ASSERT_TRUE(module().enter());
    Owned<IPluginFactory> factory(module().factory());
    ASSERT_NE(factory, nullptr);

    const Plan plan = planFromEnvironment(VARNTESK_RANDOM_HOST_SEQUENCES, "VARNTESK_RANDOM_HOST_SEEDS",
                                          "VARNTESK_RANDOM_HOST_SECONDS");
    // A soak run is set by either environment variable and keeps going after failures; otherwise
    // the first failure stops the loop.
    const bool soak = plan.seconds > 0 || std::getenv("VARNTESK_RANDOM_HOST_SEEDS");
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::uint64_t sequences = 0, calls = 0, failures = 0;
    // Runs consecutive seeds until the plan's last seed or, in a timed run, until the time is up.
    for (std::uint64_t seed = plan.first; seed <= plan.last && (plan.seconds <= 0 || elapsed() < plan.seconds);
         ++seed) {
        const Sequence run = runSeed(factory.get(), seed);
        ++sequences;
        calls += run.calls.size();
        if (!run.failure)
            continue;
        ++failures;
        ADD_FAILURE() << report(factory.get(), seed, run);
        if (!soak)
            break;
    }
    std::cout << "random host: " << sequences << " sequences, " << calls << " calls, seeds " << plan.first << " to "
              << plan.first + sequences - 1 << ", " << failures << " failing, " << elapsed() << " s\n";
    // Releases the factory before the module exits.
    factory.reset();
    EXPECT_TRUE(module().exit());
}

} // namespace
