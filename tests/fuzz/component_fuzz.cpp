// Arbitrary bytes become a sequence of host calls: state loads, processing with arbitrary parameter
// queues, block sizes and bus layouts, set-ups, edits, text entry, and queries with any index, media type
// or direction. Whatever arrives, calls return defined results and audio that is not bypassed stays finite.

#include "component_fuzz.h"

#include "editor/editor.h"
#include "host/audio_block.h"
#include "host/byte_stream.h"
#include "host/parameter_changes.h"
#include "plugin/component.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivstplugview.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using kt514::vst3::Component;

class Bytes {
public:
    // Keeps the pointer and length as given; reads past the end never fail, they just come back
    // short.
    Bytes(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    // True once every byte has been consumed, which is what ends the main loop early.
    bool empty() const { return position >= size; }
    template <typename T> T take() {
        T value{};
        // Copies only the bytes that remain, so a value cut off by the end keeps zeros in the
        // bytes not copied, and a read after the end yields a zero-initialised value. Because n
        // never exceeds what remains, position never passes size.
        const std::size_t n = std::min(sizeof(T), size - std::min(position, size));
        std::memcpy(&value, data + position, n);
        position += n;
        return value;
    }
    std::vector<unsigned char> block(std::size_t n) {
        // Like take, this clamps to what remains: asking for 100 bytes with 30 left returns 30 and
        // leaves the reader empty.
        n = std::min(n, size - std::min(position, size));
        std::vector<unsigned char> out(data + position, data + position + n);
        position += n;
        return out;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

// Aborting instead of throwing makes any broken expectation a crash the fuzzer records along with
// the input that caused it.
void require(bool condition) {
    if (!condition)
        std::abort();
}

// The results a host can act on; anything else, such as kInternalError or an uninitialised value,
// fails the run.
bool knownResult(tresult r) {
    return r == kResultOk || r == kResultFalse || r == kInvalidArgument || r == kNotImplemented;
}

// The two answers that count as turning a request down, as opposed to doing it or not implementing
// it.
bool refused(tresult r) {
    return r == kResultFalse || r == kInvalidArgument;
}

// Mostly the edges of an index range, sometimes anything.
int32 pickIndex(Bytes& in) {
    // Values just around 0 and 10, plus the int32 extremes, where off-by-one and overflow checks
    // on an index are tested.
    static const int32 edges[] = {
        -1, 0, 1, 9, 10, 11, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()};
    const std::uint8_t pick = in.take<std::uint8_t>();
    // Bytes 0 to 239 choose an edge by pick % 8, so 13 gives edges[5] = 11; 240 and up spend four
    // more bytes on a raw int32.
    return pick < 240 ? edges[pick % 8] : in.take<std::int32_t>();
}

// Rates a host may try: the usual ones, the validator's odd ones, and anything 1 kHz .. 1.6 MHz.
double pickSampleRate(Bytes& in) {
    static const double rates[] = {44100, 48000, 96000, 192000, 1234.568, 1234567.8, 1000, 1600000, 8000, 768000};
    const std::uint8_t pick = in.take<std::uint8_t>();
    // A 16-bit fraction spread on a log scale: 0 gives 1000 Hz, 65535 gives 1000 * 1600 = 1.6 MHz,
    // and 32768 about 40 kHz.
    return pick < 200 ? rates[pick % 10] : 1000.0 * std::pow(1600.0, in.take<std::uint16_t>() / 65535.0);
}

ParamID pickId(Bytes& in) {
    static const ParamID ids[] = {0x70727374, 0x62706173, 0, 1, 2, 3, 4, 5, 6, 7, 8, 99};
    const std::uint8_t pick = in.take<std::uint8_t>();
    // Most picks come from the fixed list, which includes the id later treated as bypass and 99,
    // past the others; 240 and up use a raw 32-bit id.
    return pick < 240 ? ids[pick % 12] : in.take<std::uint32_t>();
}

template <typename Sample> void processBlock(Component& component, Bytes& in) {
    const int32 inChannels = in.take<std::uint8_t>() % 4;
    // Usually the output matches the input, but one byte in eight makes it differ, so 3 input
    // channels give 0 outputs and 0 give 1.
    const int32 outChannels = in.take<std::uint8_t>() % 8 == 0 ? (inChannels + 1) % 4 : inChannels;
    // Frames run from -20 to 1079, so zero and negative block sizes are sent as well as normal
    // ones.
    const int32 frames = static_cast<int32>(in.take<std::uint16_t>() % 1100) - 20;
    const std::uint8_t nulls = in.take<std::uint8_t>();

    norvel::host::ParamChanges changes;
    // Up to four parameter queues, each with up to three points at offsets 0..1023, which may lie
    // beyond the block.
    const int queues = in.take<std::uint8_t>() % 5;
    for (int q = 0; q < queues; ++q) {
        const ParamID id = pickId(in);
        std::vector<norvel::host::ParamQueue::Point> points(in.take<std::uint8_t>() % 4);
        for (auto& point : points)
            point = {in.take<std::uint16_t>() % 1024, in.take<double>()};
        changes.add(id, points);
    }

    // Buffers get at least one sample so their data pointers stay valid when frames is zero or
    // negative.
    const int32 capacity = std::max(frames, 1);
    std::vector<std::vector<Sample>> inBuffers(4, std::vector<Sample>(capacity));
    std::vector<std::vector<Sample>> outBuffers(4, std::vector<Sample>(capacity));
    // With the low bit set, the first 64 samples of each channel come from raw doubles, which can
    // be NaN, infinite or huge; the rest is a quiet sine.
    const bool rawSamples = in.take<std::uint8_t>() & 1;
    for (auto& channel : inBuffers)
        for (int32 i = 0; i < capacity; ++i)
            channel[i] =
                rawSamples && i < 64 ? static_cast<Sample>(in.take<double>()) : static_cast<Sample>(std::sin(0.01 * i));
    std::vector<Sample*> inPtr, outPtr;
    for (int c = 0; c < 4; ++c) {
        // The low four bits of nulls hand a null pointer for input channels 0 to 3, the high four
        // for outputs, so 0x21 nulls input 0 and output 1.
        inPtr.push_back(nulls & (1 << c) ? nullptr : inBuffers[c].data());
        outPtr.push_back(nulls & (16 << c) ? nullptr : outBuffers[c].data());
    }
    AudioBusBuffers inputBus, outputBus;
    inputBus.numChannels = inChannels;
    outputBus.numChannels = outChannels;
    norvel::host::Block<Sample>::setChannels(inputBus, inPtr.data());
    norvel::host::Block<Sample>::setChannels(outputBus, outPtr.data());

    ProcessData data;
    data.symbolicSampleSize = sizeof(Sample) == 8 ? kSample64 : kSample32;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = &changes;

    const tresult result = component.process(data);
    require(knownResult(result));
    // Read after process because the queues may have just switched bypass; a bypassed block is
    // exempt from the finiteness check.
    const bool bypassed = component.getParamNormalized(0x62706173) >= 0.5;
    // Only a successful call on a positive block length must leave every sample of every announced
    // output channel finite.
    if (result == kResultOk && frames > 0 && !bypassed)
        for (int32 c = 0; c < outChannels; ++c)
            for (int32 i = 0; i < frames; ++i)
                require(std::isfinite(outBuffers[c][i]));
}

// A host's component handler that offers context menus or not, and records the last menu asked for.
class MenuHost : public IComponentHandler, public IComponentHandler3 {
public:
    // Decides whether queryInterface answers for IComponentHandler3, i.e. whether the host appears
    // to offer menus at all.
    bool offersMenus = false;
    IPlugView* view = nullptr;
    ParamID id = 0;
    int requests = 0;

    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    IContextMenu* PLUGIN_API createContextMenu(IPlugView* plugView, const ParamID* paramId) override {
        view = plugView;
        // A null parameter pointer is recorded as 0xFFFFFFFF so the check after the call can tell
        // it apart from id 0.
        id = paramId ? *paramId : 0xFFFFFFFF;
        ++requests;
        // No menu is ever returned, so the component's own createContextMenu must come back null
        // too.
        return nullptr;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<IComponentHandler*>(this);
            return kResultOk;
        }
        // IComponentHandler3 is only handed out when menus are offered, so the component must ask
        // for it instead of assuming it.
        if (offersMenus && FUnknownPrivate::iidEqual(iid, IComponentHandler3::iid)) {
            *obj = static_cast<IComponentHandler3*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The handler lives on the stack of fuzzComponent, so reference counting is a no-op that
    // always reports 1.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// What hosts ask for their own controls: the dry/wet parameter, the parameter under a view position, and
// their context menu for a parameter through a handler that may offer none.
void hostControls(Component& component, MenuHost& host, Bytes& in) {
    static const char* names[] = {FunctionNameType::kDryWetMix, FunctionNameType::kCompGainReduction,
                                  FunctionNameType::kRandomize, ""};
    // Below 200 the root unit is asked; otherwise a raw unit id, which must be refused.
    const UnitID unit = in.take<std::uint8_t>() < 200 ? kRootUnitId : in.take<std::int32_t>();
    const std::uint8_t pick = in.take<std::uint8_t>();
    ParamID id = 0;
    const tresult named = component.getParameterIDFromFunctionName(unit, pick < 240 ? names[pick % 4] : nullptr, id);
    // Only the first name in the list, asked of the root unit, must resolve, and to id 5; an empty
    // name, a null one, other names or any other unit must give kResultFalse and set the id to
    // kNoParamId.
    require(unit == kRootUnitId && pick < 240 && pick % 4 == 0 ? named == kResultOk && id == 5
                                                               : named == kResultFalse && id == kNoParamId);

    // The view may be null; createContextMenu below is then called with a null view.
    IPlugView* view = component.createView(ViewType::kEditor);
    if (view) {
        void* finder = nullptr;
        if (view->queryInterface(IParameterFinder::iid, &finder) == kResultOk) {
            ParamID found = 0;
            // Any pair of coordinates, including negative and extreme ones, must either find a
            // parameter or say none is there.
            const tresult r = static_cast<IParameterFinder*>(finder)->findParameter(in.take<std::int32_t>(),
                                                                                    in.take<std::int32_t>(), found);
            require(r == kResultOk || r == kResultFalse);
            static_cast<IParameterFinder*>(finder)->release();
        }
    }
    // One bit chooses per call whether the host offers menus, so both paths are reached from the
    // same input stream.
    host.offersMenus = in.take<std::uint8_t>() & 1;
    component.setComponentHandler(&host);
    const int before = host.requests;
    const ParamID target = pickId(in);
    require(component.createContextMenu(view, target) == nullptr);
    // When menus are offered, exactly one request must reach the host with the same view and
    // parameter id; otherwise none.
    require(host.offersMenus ? host.requests == before + 1 && host.view == view && host.id == target
                             : host.requests == before);
    // Unhooks the handler so later steps run without one unless this path is taken again.
    component.setComponentHandler(nullptr);
    if (view)
        view->release();
}

// The calls beyond the original eight: each checks only that the answer is one a host can rely on.
void queryOrToggle(Component& component, MenuHost& host, Bytes& in) {
    // From 250 up, the calls added after the first corpus; below, the meaning that corpus was saved with.
    const std::uint8_t call = in.take<std::uint8_t>();
    // Values 250 to 255 go to hostControls; below that the choice is call % 10.
    if (call >= 250) {
        hostControls(component, host, in);
        return;
    }
    switch (call % 10) {
    case 0: {
        const int32 index = pickIndex(in);
        ParameterInfo info{};
        const tresult r = component.getParameterInfo(index, info);
        // In-range indices must succeed and every other one, such as -1 or INT32_MAX, must be
        // refused.
        require(index >= 0 && index < component.getParameterCount() ? r == kResultOk : refused(r));
        break;
    }
    case 1: {
        const int32 index = pickIndex(in);
        UnitInfo unit{};
        const tresult r = component.getUnitInfo(index, unit);
        require(index >= 0 && index < component.getUnitCount() ? r == kResultOk : refused(r));
        ProgramListInfo list{};
        String128 name{};
        // Program lists and program names are refused for every index the fuzzer can pick.
        require(refused(component.getProgramListInfo(index, list)));
        require(refused(component.getProgramName(index, pickIndex(in), name)));
        break;
    }
    case 2: {
        // Media type and direction come from arbitrary indices, so values outside the enums are
        // passed on purpose.
        const auto type = static_cast<MediaType>(pickIndex(in)), direction = static_cast<BusDirection>(pickIndex(in));
        const int32 index = pickIndex(in);
        const int32 count = component.getBusCount(type, direction);
        // At most one bus exists for any type and direction pair.
        require(count >= 0 && count <= 1);
        BusInfo bus{};
        const tresult r = component.getBusInfo(type, direction, index, bus);
        require(r == kResultTrue || refused(r));
        SpeakerArrangement arrangement = 0;
        const tresult a = component.getBusArrangement(direction, index, arrangement);
        require(a == kResultTrue || refused(a));
        if (r != kResultTrue) // only a bus that exists may be switched
            require(refused(component.activateBus(type, direction, index, in.take<std::uint8_t>() & 1)));
        break;
    }
    case 3: {
        // A stream of at most 159 arbitrary bytes offered as controller state.
        norvel::host::ByteStream stream(in.block(in.take<std::uint8_t>() % 160));
        require(knownResult(component.setComponentState(&stream)));
        break;
    }
    case 4:
        // Activation and deactivation in any order, and repeated, must always succeed.
        require(component.setActive(in.take<std::uint8_t>() & 1) == kResultOk);
        break;
    case 5:
        require(knownResult(component.setProcessing(in.take<std::uint8_t>() & 1)));
        break;
    case 6: {
        static const char* names[] = {ViewType::kEditor, "", "Editor", "nonsense"};
        const std::uint8_t pick = in.take<std::uint8_t>();
        IPlugView* view = component.createView(pick < 240 ? names[pick % 4] : nullptr);
        if (view)
            view->release();
        break;
    }
    case 7: {
        // Sample size 0 or 1 with any rate from pickSampleRate, including 1234.568 and 1.6 MHz,
        // must always be accepted.
        ProcessSetup setup{kRealtime, static_cast<int32>(in.take<std::uint8_t>() % 2), 4096, pickSampleRate(in)};
        require(component.setupProcessing(setup) == kResultOk);
        break;
    }
    case 8: {
        const ParamID id = pickId(in);
        // Any double, NaN included, goes through both conversions; only that they return is
        // checked.
        const double plain = component.normalizedParamToPlain(id, in.take<double>());
        component.plainParamToNormalized(id, plain);
        String128 text{};
        const tresult r = component.getParamStringByValue(id, in.take<double>(), text);
        require(r == kResultTrue || r == kResultFalse);
        break;
    }
    case 9: {
        norvel::host::ByteStream saved;
        saved.writeLimit = in.take<std::uint8_t>();
        const tresult r = component.getState(&saved);
        // The stream stops accepting writes at writeLimit bytes: a limit of 132 or more must
        // succeed and 131 or fewer must fail.
        require(saved.writeLimit >= 132 ? r == kResultOk : r == kResultFalse);
        require(component.getState(nullptr) == kInvalidArgument && component.setState(nullptr) == kInvalidArgument);
        break;
    }
    }
}

} // namespace

void fuzzComponent(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    // The created object is taken as an IAudioProcessor pointer and then downcast to Component,
    // whose members the driver calls directly.
    auto* component = static_cast<Component*>(static_cast<IAudioProcessor*>(Component::createInstance(nullptr)));
    component->setViewFactory(kt514::vst3::createEditor); // as the module composes it
    // The first byte decides whether initialize runs, so uninitialised components are exercised as
    // well.
    if (in.take<std::uint8_t>() & 1)
        component->initialize(nullptr);
    MenuHost host;

    // At most 64 steps per input, which keeps each run short whatever the input length.
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        // Operation bytes from 0xF0 up reach the later calls; below, the original eight keep their meaning,
        // so that the corpus saved before them still replays what it found.
        const std::uint8_t operation = in.take<std::uint8_t>();
        // 0xF0 and up go to queryOrToggle; the rest pick one of eight operations by operation % 8.
        if (operation >= 0xF0) {
            queryOrToggle(*component, host, in);
            continue;
        }
        switch (operation % 8) {
        case 0: {
            norvel::host::ByteStream stream(in.block(in.take<std::uint8_t>() % 160));
            // Up to 159 arbitrary bytes as processor state, which must be accepted or refused with
            // a known result.
            require(knownResult(component->setState(&stream)));
            break;
        }
        case 1:
            processBlock<float>(*component, in);
            break;
        case 2:
            processBlock<double>(*component, in);
            break;
        case 3: {
            const ParamID id = pickId(in);
            if (id != 0x62706173) // bypass reaches the processor through queues only in this driver
                require(knownResult(component->setParamNormalized(id, in.take<double>())));
            break;
        }
        case 4: {
            // Here the sample size may be 2, beyond the two defined ones, and the rate any double,
            // NaN, zero and negative included.
            ProcessSetup setup{kRealtime, static_cast<int32>(in.take<std::uint8_t>() % 3), 512, in.take<double>()};
            require(knownResult(component->setupProcessing(setup)));
            break;
        }
        case 5: {
            SpeakerArrangement arrangements[2] = {in.take<std::uint64_t>(), in.take<std::uint64_t>()};
            const int32 numIns = in.take<std::uint8_t>() % 3, numOuts = in.take<std::uint8_t>() % 3;
            // Both arrangements are raw 64-bit values and the counts range 0 to 2.
            const tresult r = component->setBusArrangements(arrangements, numIns, arrangements + 1, numOuts);
            require(r == kResultTrue || r == kResultFalse);
            break;
        }
        case 6: {
            norvel::host::ByteStream saved;
            // Saving must always succeed and always produce exactly 132 bytes, whatever state the
            // earlier steps left.
            require(component->getState(&saved) == kResultOk && saved.bytes.size() == 132);
            // Rewinds so the controller side reads back what was just written.
            saved.position = 0;
            // The processor's own saved state must always be accepted as controller state.
            require(component->setComponentState(&saved) == kResultOk);
            break;
        }
        case 7: {
            const ParamID id = pickId(in);
            TChar text[72] = {};
            // At most 69 characters go into a 72-element zeroed buffer, so the text always stays
            // terminated.
            const int length = in.take<std::uint8_t>() % 70;
            for (int i = 0; i < length; ++i)
                text[i] = static_cast<TChar>(in.take<std::uint16_t>());
            ParamValue value = 0.5;
            const tresult r = component->getParamValueByString(id, text, value);
            require(r == kResultTrue || r == kResultFalse);
            // A successful parse must give a normalized value within 0 to 1.
            require(r != kResultTrue || (value >= 0.0 && value <= 1.0));
            String128 shown{};
            component->getParamStringByValue(id, in.take<double>(), shown);
            break;
        }
        }
    }
    // Terminate and release run whether or not initialize ran, so teardown is exercised from every
    // state the steps leave.
    component->terminate();
    component->release();
}
