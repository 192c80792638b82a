// The built module's process as a host runs it: loaded through its exports, 48 kHz, blocks of 512, with
// flush-to-zero and denormals-are-zero set as audio hosts set them. Cost per frame once glides and
// cross-fades are over, with no parameter changes and with one automated parameter in every block.
#include "host/module_loader.h"
#include "support/host_doubles.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <pmmintrin.h>
#include <random>
#include <string>
#include <xmmintrin.h>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using testhost::Block;
using testhost::ParamChanges;

// Each process call covers 512 frames, 512 / 48000 ≈ 10.67 ms of audio, which is the span the
// rt_factor counter credits to one iteration.
constexpr double kSampleRate = 48000.0;
constexpr int32 kBlock = 512;
constexpr ParamID kMixId = 5;

struct Setting {
    const char* name;
    // With kNoParamId the first block carries no change, so the plug-in runs on its own defaults.
    ParamID id; // kNoParamId for the defaults
    ParamValue value;
};

// Each entry is registered six times below: three channel and sample layouts, each without and
// with automation, giving 18 benchmarks in all.
constexpr Setting kSettings[] = {
    {"defaults", kNoParamId, 0.0},
    {"slay_0.5", 2, 0.5},
    {"lofi_on", 3, 1.0},
};

// Deleter for reference-counted interfaces: the owner's reference is given back with release()
// instead of delete, and a null pointer is skipped.
struct Releaser {
    void operator()(FUnknown* p) const {
        if (p)
            p->release();
    }
};
template <typename T> using Owned = std::unique_ptr<T, Releaser>;

// The host context handed to initialize() offers no interfaces: every query clears obj and fails.
// Its counts stay at 1 and nothing frees it, because it lives on the stack of one benchmark run.
struct HostContext : FUnknown {
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Loaded on the first call and shared by every benchmark for the rest of the program.
testhost::Module& module() {
    static testhost::Module loaded(VARNTESK_MODULE_PATH);
    return loaded;
}

template <typename Sample>
void process(benchmark::State& state, const Setting& setting, int32 channels, bool automated) {
    // These modes belong to the calling thread, so they are set in every run before the plug-in
    // processes anything.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    // enter() runs at the start of every run. A failed load or entry skips this benchmark and
    // leaves the others to run.
    if (!module().loaded() || !module().enter()) {
        state.SkipWithError("module not loaded");
        return;
    }
    // Owned pointers give back their references on every return below, the skipped paths included.
    Owned<IPluginFactory> factory(module().factory());
    PClassInfo info{};
    void* obj = nullptr;
    // The factory's first class is taken as the plug-in, and it is created through IComponent.
    if (!factory || factory->getClassInfo(0, &info) != kResultOk ||
        factory->createInstance(info.cid, IComponent::iid.toTUID(), &obj) != kResultOk) {
        state.SkipWithError("no instance");
        return;
    }
    Owned<IComponent> component(static_cast<IComponent*>(obj));
    void* processorObj = nullptr;
    component->queryInterface(IAudioProcessor::iid.toTUID(), &processorObj);
    Owned<IAudioProcessor> processor(static_cast<IAudioProcessor*>(processorObj));
    HostContext context;
    // Input and output buses get the same arrangement: stereo for 2 channels, mono otherwise.
    SpeakerArrangement arrangement = channels == 2 ? SpeakerArr::kStereo : SpeakerArr::kMono;
    // The sample size picks the format: double, with sizeof 8, gives kSample64, and float gives
    // kSample32.
    ProcessSetup setup{kRealtime, sizeof(Sample) == 8 ? kSample64 : kSample32, kBlock, kSampleRate};
    // The set-up runs in VST3 order: initialize, bus arrangement, processing set-up, then
    // activation. Any refusal skips the benchmark.
    if (component->initialize(&context) != kResultOk ||
        processor->setBusArrangements(&arrangement, 1, &arrangement, 1) != kResultTrue ||
        processor->setupProcessing(setup) != kResultOk || component->setActive(true) != kResultOk) {
        state.SkipWithError("set-up refused");
        return;
    }
    processor->setProcessing(true);

    // A bass tone under noise at -20 dB, as in the processor's own benchmark.
    Block<Sample> block(channels, kBlock);
    std::mt19937 random(514);
    std::uniform_real_distribution<double> noise(-0.1, 0.1);
    for (int32 i = 0; i < kBlock; ++i) {
        // 93.75 Hz is 48000 / 512, so the tone makes exactly one cycle per block, and the block
        // repeated without end joins with no step.
        const double tone = 0.5 * std::sin(6.283185307179586 * 93.75 * static_cast<double>(i) / kSampleRate);
        block.in[0][i] = static_cast<Sample>(tone + noise(random));
        if (channels == 2)
            block.in[1][i] = static_cast<Sample>(-0.8 * tone + noise(random));
    }

    // The chosen setting goes only with the first block. The pointer is then cleared so the
    // settling blocks carry no changes.
    ParamChanges initial;
    if (setting.id != kNoParamId)
        initial.add(setting.id, setting.value);
    block.data.inputParameterChanges = &initial;
    processor->process(block.data);
    block.data.inputParameterChanges = nullptr;
    // 188 blocks (96000 frames) let glides and cross-fades finish before any timing starts.
    for (int frames = 0; frames < 2 * static_cast<int>(kSampleRate); frames += kBlock)
        processor->process(block.data);

    // The mix moves between two close values, so the chain's work stays the same.
    ParamChanges automation[2];
    // With automation, blocks++ & 1 alternates between these two sets, so the mix goes 0.99, 1.0,
    // 0.99, … and every timed block carries one change.
    automation[0].add(kMixId, 0.99);
    automation[1].add(kMixId, 1.0);
    int64_t blocks = 0;
    for (auto _ : state) {
        if (automated)
            block.data.inputParameterChanges = &automation[blocks++ & 1];
        processor->process(block.data);
        // Marking the output as used keeps the compiler from dropping the call or its writes.
        benchmark::DoNotOptimize(block.out[0].data());
        benchmark::ClobberMemory();
    }

    // Deactivation happens after the timed loop, so it is not counted.
    component->setActive(false);
    component->terminate();
    const double frames = static_cast<double>(kBlock);
    // kIsIterationInvariantRate turns 512 frames per iteration into frames per second, and kInvert
    // turns that into seconds per frame; 512 frames in 7.4 µs show as about 14.5 ns.
    state.counters["time_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Seconds of audio per second of work: 10.67 ms of audio processed in 0.1 ms reads as about
    // 107.
    state.counters["rt_factor"] =
        benchmark::Counter(frames / kSampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

// Runs during static initialisation, before BENCHMARK_MAIN's main, and gives names such as
// module_stereo_float/slay_0.5/automated. Each benchmark keeps a reference to its constant table
// entry.
const bool registered = [] {
    for (const Setting& s : kSettings) {
        for (bool automated : {false, true}) {
            const std::string suffix = std::string(s.name) + (automated ? "/automated" : "");
            benchmark::RegisterBenchmark(("module_stereo_double/" + suffix).c_str(), process<double>, s, 2, automated);
            benchmark::RegisterBenchmark(("module_stereo_float/" + suffix).c_str(), process<float>, s, 2, automated);
            benchmark::RegisterBenchmark(("module_mono_double/" + suffix).c_str(), process<double>, s, 1, automated);
        }
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
