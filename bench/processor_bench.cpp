// Processing cost per frame (stereo and mono) at 48 kHz in blocks of 512, once glides and cross-fades are over, with
// flush-to-zero and denormals-are-zero set as audio hosts set them, and once without, as a program's thread starts.
#include "dsp/processor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <pmmintrin.h>
#include <random>
#include <string>
#include <vector>

namespace {

using kt514::Parameter;
using kt514::Processor;

constexpr double kSampleRate = 48000.0;
constexpr std::uint64_t kBlock = 512;

struct Case {
    const char* name;
    void (*apply)(Processor&);
    bool hostModes = true;
};

constexpr Case kCases[] = {
    {"defaults", [](Processor&) {}},
    {"slay_0.5", [](Processor& p) { p.setParameter(Parameter::Slay, 0.5); }},
    {"lofi_on", [](Processor& p) { p.setParameter(Parameter::LoFi, 1.0); }},
    {"module_off", [](Processor& p) { p.setParameter(Parameter::ModuleOn, 0.0); }},
    {"bypass", [](Processor& p) { p.setBypass(true); }},
    {"defaults/without_flush_to_zero", [](Processor&) {}, false},
};

template <typename Sample> void process(benchmark::State& state, const Case& setting, int channels) {
    _MM_SET_FLUSH_ZERO_MODE(setting.hostModes ? _MM_FLUSH_ZERO_ON : _MM_FLUSH_ZERO_OFF);
    _MM_SET_DENORMALS_ZERO_MODE(setting.hostModes ? _MM_DENORMALS_ZERO_ON : _MM_DENORMALS_ZERO_OFF);
    Processor processor(kSampleRate);
    setting.apply(processor);

    // A bass tone under noise at -20 dB: limited, and busy enough to exercise attack, hold and release.
    std::mt19937 random(514);
    std::uniform_real_distribution<double> noise(-0.1, 0.1);
    std::vector<Sample> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
    for (std::uint64_t i = 0; i < kBlock; ++i) {
        const double tone = 0.5 * std::sin(6.283185307179586 * 93.75 * static_cast<double>(i) / kSampleRate);
        left[i] = static_cast<Sample>(tone + noise(random));
        right[i] = static_cast<Sample>(-0.8 * tone + noise(random));
    }

    // Two seconds first: the smoothers reach their targets within one, the cross-fades within 3000 frames.
    const auto processBlock = [&] {
        if (channels == 2)
            processor.processStereo(left.data(), right.data(), outLeft.data(), outRight.data(), kBlock);
        else
            processor.processMono(left.data(), outLeft.data(), kBlock);
    };
    for (std::uint64_t frames = 0; frames < 2 * static_cast<std::uint64_t>(kSampleRate); frames += kBlock)
        processBlock();

    for (auto _ : state) {
        processBlock();
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::DoNotOptimize(outRight.data());
        benchmark::ClobberMemory();
    }

    // Shown as time per frame (e.g. "14.5ns") and as seconds of 48 kHz audio processed per second.
    const double frames = static_cast<double>(kBlock);
    state.counters["time_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rt_factor"] =
        benchmark::Counter(frames / kSampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

const bool registered = [] {
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark((std::string("stereo_double/") + c.name).c_str(), process<double>, c, 2);
        benchmark::RegisterBenchmark((std::string("stereo_float/") + c.name).c_str(), process<float>, c, 2);
        benchmark::RegisterBenchmark((std::string("mono_double/") + c.name).c_str(), process<double>, c, 1);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
