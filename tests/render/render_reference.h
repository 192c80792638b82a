#pragma once
// What the tool must produce: deterministic test material, and the built bundle driven in this process through
// the host library, block by block, as the tool is meant to drive it.

#include "render_fixture.h"

#include "host/audio_block.h"
#include "host/byte_stream.h"
#include "host/module.h"
#include "host/parameter_changes.h"
#include "host/plugin_instance.h"
#include "plugin/parameters.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace rendertest {

using kt514::vst3::kBypassId;
using kt514::vst3::kModuleOnSlot;
using kt514::vst3::kParameterCount;
using kt514::vst3::kRuntimeDefaults;
using kt514::vst3::ParamID;
using kt514::vst3::slotOf;
using Values = std::array<double, kParameterCount>;
using Changes = std::vector<std::pair<ParamID, double>>;

const std::string kBundle = VARNTESK_BUNDLE_DIR;
const std::string kModule = kBundle + "/Contents/x86_64-linux/NorvelVarnTesk.so";
constexpr int kFloat64Wav = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;

// Deterministic material that drives the limiter: a swelling sine per channel with a noise burst every
// 100 ms, below full scale so that integer encodings hold it.
inline Audio testInput(int channels, int sampleRate, double seconds, int format = kFloat64Wav) {
    Audio audio{sampleRate, channels, format, {}};
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    std::uint32_t noise = 12345;
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / sampleRate;
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double burst = std::fmod(t, 0.1) < 0.01 ? 0.4 : 0.02;
            const double swell = 0.5 * std::min(1.0, t * 8.0);
            audio.samples.push_back(swell * std::sin(6.283185307179586 * (180.0 + 70.0 * c) * t) +
                                    burst * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0));
        }
    }
    return audio;
}

// The built module, loaded into this process once and entered.
inline norvel::host::Module& bundleModule() {
    static norvel::host::Module module(kModule);
    static const bool entered = module.enter();
    EXPECT_TRUE(entered) << kModule << ": " << module.loadError();
    return module;
}

// Interleaved frames through the prepared processor in blocks of `block` frames, the last one shorter;
// `changes` go with the first block.
inline std::vector<double> processInBlocks(Steinberg::Vst::IAudioProcessor& processor,
                                           const std::vector<double>& samples, int channels, int block,
                                           norvel::host::ParamChanges*& changes) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    std::vector<double> output(samples.size());
    norvel::host::Block<double> buffers(channels, block);
    buffers.data.processMode = Steinberg::Vst::kOffline;
    for (std::size_t start = 0; start < frames; start += static_cast<std::size_t>(block)) {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(block), frames - start);
        for (int c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < n; ++i)
                buffers.in[c][i] = samples[(start + i) * channels + c];
        buffers.data.numSamples = static_cast<Steinberg::int32>(n);
        buffers.data.inputParameterChanges = changes;
        EXPECT_EQ(processor.process(buffers.data), Steinberg::kResultOk);
        changes = nullptr;
        for (int c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < n; ++i)
                output[(start + i) * channels + c] = buffers.out[c][i];
    }
    return output;
}

// What the bundle makes of the input, driven as a host renders a file: its audio effect initialized, a saved
// state (if any) loaded, the file's buses and rate with 64-bit samples, activated and processing; then
// `prerollFrames` of silence and the audio, each in blocks of `block` frames, with the parameter changes
// in the very first block.
inline std::vector<double> reference(const Audio& input, int block, const std::string& state, const Changes& changes,
                                     std::int64_t prerollFrames = 0) {
    using namespace Steinberg;
    using namespace Steinberg::Vst;
    norvel::host::Owned<IPluginFactory> factory(bundleModule().factory());
    if (!factory) {
        ADD_FAILURE() << "the bundle has no factory";
        return {};
    }
    norvel::host::PluginInstance instance(*factory);
    if (!instance.component || instance.failure) {
        ADD_FAILURE() << "the bundle's audio effect cannot be made";
        return {};
    }
    EXPECT_EQ(instance.initialize(&instance.context), kResultOk);
    if (!state.empty()) {
        norvel::host::ByteStream stream(std::vector<unsigned char>(state.begin(), state.end()));
        EXPECT_EQ(instance.component->setState(&stream), kResultOk);
    }
    SpeakerArrangement buses = input.channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    EXPECT_EQ(instance.processor->setBusArrangements(&buses, 1, &buses, 1), kResultTrue);
    ProcessSetup setup{kOffline, kSample64, block, static_cast<double>(input.sampleRate)};
    EXPECT_EQ(instance.processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(instance.activate(), kResultOk);
    instance.startProcessing();

    norvel::host::ParamChanges first;
    for (const auto& [id, value] : changes)
        first.add(id, value);
    norvel::host::ParamChanges* pending = &first;
    const std::vector<double> silence(static_cast<std::size_t>(prerollFrames) * input.channels, 0.0);
    processInBlocks(*instance.processor, silence, input.channels, block, pending);
    return processInBlocks(*instance.processor, input.samples, input.channels, block, pending);
}

inline void expectBitEqual(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (std::memcmp(&actual[i], &expected[i], sizeof(double)) != 0) {
            ADD_FAILURE() << "first difference at sample " << i << ": " << actual[i] << " instead of " << expected[i];
            return;
        }
}

inline double largestDifference(const std::vector<double>& a, const std::vector<double>& b) {
    EXPECT_EQ(a.size(), b.size());
    double worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

// The values of a saved state by slot: "KT54", version 1, count 10, then ten (ID, value) entries.
inline Values decodeState(const std::string& bytes) {
    Values values{};
    EXPECT_EQ(bytes.size(), 132u);
    if (bytes.size() != 132u)
        return values;
    EXPECT_EQ(bytes.substr(0, 12), std::string("45TK\1\0\0\0\12\0\0\0", 12));
    for (int entry = 0; entry < kParameterCount; ++entry) {
        std::uint32_t id = 0;
        double value = 0;
        std::memcpy(&id, bytes.data() + 12 + 12 * entry, sizeof id);
        std::memcpy(&value, bytes.data() + 16 + 12 * entry, sizeof value);
        const int slot = slotOf(id);
        EXPECT_GE(slot, 0) << "ID " << id;
        if (slot >= 0)
            values[slot] = value;
    }
    return values;
}

// One line of the tool's --json output, which must be valid JSON.
inline nlohmann::json parsedJson(const std::string& line) {
    try {
        return nlohmann::json::parse(line);
    } catch (const nlohmann::json::exception& error) {
        ADD_FAILURE() << error.what() << " in: " << line;
        return nullptr;
    }
}

// A whole-number field of the tool's --json summary, at its top level or in "in" or "out".
inline std::int64_t jsonCount(const std::string& json, const std::string& field) {
    const nlohmann::json summary = parsedJson(json);
    std::vector<nlohmann::json> places{summary};
    for (const char* inner : {"in", "out"})
        if (summary.is_object() && summary.contains(inner))
            places.push_back(summary[inner]);
    for (const nlohmann::json& object : places)
        if (object.is_object() && object.contains(field))
            return object[field].get<std::int64_t>();
    ADD_FAILURE() << "no \"" << field << "\" in " << json;
    return -1;
}

} // namespace rendertest
