#pragma once
// What the tool must produce: deterministic test material, and kt514::Processor driven directly the way the
// component drives it.

#include "render_fixture.h"

#include "dsp/processor.h"
#include "plugin/parameters.h"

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
using kt514::vst3::kParameterOrder;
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

// The component's applyParameter as seen by the processor.
inline void apply(kt514::Processor& processor, ParamID id, double value) {
    const double v = kt514::vst3::clamp01(value);
    if (id == kBypassId)
        processor.setBypass(v >= 0.5);
    else if (id != kt514::vst3::kPresetId)
        processor.setParameter(static_cast<kt514::Parameter>(id), v);
}

inline void applyAll(kt514::Processor& processor, const Values& values, bool includeModuleOn) {
    for (int slot = 0; slot < kParameterCount; ++slot)
        if (includeModuleOn || slot != kModuleOnSlot)
            apply(processor, kParameterOrder[slot], values[slot]);
}

// Interleaved frames through the processor in blocks of `block` frames, the last one shorter.
inline std::vector<double> processInBlocks(kt514::Processor& processor, const std::vector<double>& samples,
                                           int channels, int block) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    std::vector<double> output(samples.size());
    std::vector<double> in[2], out[2];
    for (std::size_t start = 0; start < frames; start += static_cast<std::size_t>(block)) {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(block), frames - start);
        for (int c = 0; c < channels; ++c) {
            in[c].resize(n);
            out[c].resize(n);
            for (std::size_t i = 0; i < n; ++i)
                in[c][i] = samples[(start + i) * channels + c];
        }
        if (channels == 2)
            processor.processStereo(in[0].data(), in[1].data(), out[0].data(), out[1].data(), n);
        else
            processor.processMono(in[0].data(), out[0].data(), n);
        for (int c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < n; ++i)
                output[(start + i) * channels + c] = out[c][i];
    }
    return output;
}

// The processor driven as the component drives it: built at 44100 Hz with the runtime defaults applied
// except Module On (initialize), reset to the file's rate with the same values applied again
// (setupProcessing); before the first sample a loaded state (all ten values) and then the block's
// parameter changes; then `prerollFrames` of silence and the audio, each in blocks of `block` frames.
inline std::vector<double> reference(const Audio& input, int block, const std::optional<Values>& loaded,
                                     const Changes& changes, std::int64_t prerollFrames = 0) {
    kt514::Processor processor(44100.0);
    applyAll(processor, kRuntimeDefaults, false);
    processor.reset(input.sampleRate);
    applyAll(processor, kRuntimeDefaults, false);
    if (loaded)
        applyAll(processor, *loaded, true);
    for (const auto& [id, value] : changes)
        apply(processor, id, value);
    processInBlocks(processor, std::vector<double>(static_cast<std::size_t>(prerollFrames) * input.channels, 0.0),
                    input.channels, block);
    return processInBlocks(processor, input.samples, input.channels, block);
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

// A whole-number field of the tool's --json summary.
inline std::int64_t jsonCount(const std::string& json, const std::string& field) {
    const auto at = json.find("\"" + field + "\":");
    if (at == std::string::npos) {
        ADD_FAILURE() << "no \"" << field << "\" in " << json;
        return -1;
    }
    return std::stoll(json.substr(at + field.size() + 3));
}

} // namespace rendertest
