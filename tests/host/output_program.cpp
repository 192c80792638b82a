// Writes the built module's output for a fixed program to a file, for a byte-for-byte comparison of the Windows
// DLL (under Wine) with the Linux module: 2 s of tones and noise bursts at 44.1, 48 and 96 kHz, in 32 and 64 bits,
// stereo, through ten setting changes, one of them a value typed as text. The input is made by arithmetic alone
// (no C library function), so both platforms feed the module the same bits.
// usage: module_output_program OUT

#include "host/audio_block.h"
#include "host/module.h"
#include "host/parameter_changes.h"
#include "host/plugin_instance.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using norvel::host::Block;
using norvel::host::Owned;
using norvel::host::ParamChanges;
using norvel::host::PluginInstance;

constexpr int32 kBlock = 500;

struct Change {
    double second;
    ParamID id;
    ParamValue value;
    const char* text; // typed into the controller instead of value when set
};

// IDs 0 Gain, 1 Body, 2 Slay, 3 LoFi, 4 Module On, 5 Mix, 6 Input Gain.
constexpr Change kProgram[] = {
    {0.0, 0, 0.0, "30"},    {0.2, 2, 0.35, nullptr}, {0.4, 3, 1.0, nullptr}, {0.6, 1, 0.3, nullptr},
    {0.8, 6, 0.9, nullptr}, {1.0, 5, 0.65, nullptr}, {1.2, 4, 0.0, nullptr}, {1.4, 4, 1.0, nullptr},
    {1.6, 3, 0.0, nullptr}, {1.8, 2, 0.9, nullptr},
};

// A sine-like tone from a parabola on the phase, with 50 ms bursts of noise from a linear congruential generator
// every 250 ms.
struct Signal {
    double rate;
    double phase = 0.0;
    std::uint64_t noise = 514;
    std::int64_t frame = 0;

    double next(double hz, double level) {
        phase += hz / rate;
        if (phase >= 1.0)
            phase -= 1.0;
        const double p = 2.0 * phase - 1.0;
        double x = level * 4.0 * p * (1.0 - (p < 0.0 ? -p : p));
        if (frame++ % static_cast<std::int64_t>(rate / 4.0) < static_cast<std::int64_t>(rate / 20.0)) {
            noise = noise * 6364136223846793005ull + 1442695040888963407ull;
            x += static_cast<double>(static_cast<std::int64_t>(noise >> 11) - (std::int64_t(1) << 52)) * 0x1p-52 * 0.6;
        }
        return x;
    }
};

template <typename Sample> bool render(norvel::host::Module& module, double rate, std::FILE* out) {
    Owned<IPluginFactory> factory(module.factory());
    if (!factory)
        return false;
    PluginInstance instance(*factory);
    if (!instance.prepare(rate, sizeof(Sample) == 8 ? kSample64 : kSample32, 2, kBlock))
        return false;
    instance.processor->setProcessing(true);
    Block<Sample> block(2, kBlock);
    Signal left{rate}, right{rate};
    const std::int64_t frames = static_cast<std::int64_t>(2.0 * rate);
    std::size_t nextChange = 0;
    for (std::int64_t done = 0; done < frames; done += kBlock) {
        ParamChanges changes;
        while (nextChange < std::size(kProgram) && kProgram[nextChange].second * rate < done + kBlock) {
            const Change& c = kProgram[nextChange++];
            ParamValue value = c.value;
            if (c.text) {
                String128 text{};
                for (int i = 0; c.text[i] != 0; ++i)
                    text[i] = static_cast<TChar>(c.text[i]);
                if (instance.controller->getParamValueByString(c.id, text, value) != kResultOk)
                    return false;
            }
            changes.add(c.id, value);
        }
        block.data.inputParameterChanges = &changes;
        for (int32 i = 0; i < kBlock; ++i) {
            block.in[0][i] = static_cast<Sample>(left.next(110.0, 0.5));
            block.in[1][i] = static_cast<Sample>(right.next(1234.5, 0.3));
        }
        if (instance.processor->process(block.data) != kResultOk)
            return false;
        for (const auto& channel : block.out)
            std::fwrite(channel.data(), sizeof(Sample), channel.size(), out);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: module_output_program OUT\n");
        return 2;
    }
    norvel::host::Module module(VARNTESK_MODULE_PATH);
    if (!module.loaded() || !module.enter()) {
        std::fprintf(stderr, "cannot load %s\n", VARNTESK_MODULE_PATH);
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out)
        return 1;
    bool ok = true;
    for (double rate : {44100.0, 48000.0, 96000.0})
        ok = ok && render<float>(module, rate, out) && render<double>(module, rate, out);
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "the module refused a step of the program\n");
        return 1;
    }
    std::printf("wrote %s\n", argv[1]);
    return 0;
}
