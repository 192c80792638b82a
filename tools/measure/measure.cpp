// Measures the built plug-in for the manual's figures: loads the module as a host does, speaks to it only
// through VST 3 interfaces, and writes one whitespace-separated table per figure for gnuplot.
//
//   varntesk-measure MODULE OUT_DIR
//
// All runs are at 48 kHz, stereo with the same signal in both channels, 64-bit samples; each starts from
// settled settings (three seconds of silence after the values are set, as in a host that was playing).

#include "host/audio_block.h"
#include "host/module.h"
#include "host/parameter_changes.h"
#include "host/plugin_instance.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using norvel::host::Block;
using norvel::host::Module;
using norvel::host::Owned;
using norvel::host::ParamChanges;
using norvel::host::PluginInstance;

namespace {

constexpr double kSampleRate = 48000;
constexpr int kBlock = 256;
constexpr double kPi = 3.14159265358979323846;

using Signal = std::vector<double>;

double toDb(double linear) {
    return 20 * std::log10(std::max(linear, 1e-12));
}

double fromDb(double db) {
    return std::pow(10, db / 20);
}

int frames(double seconds) {
    return static_cast<int>(std::lround(seconds * kSampleRate));
}

// One plug-in instance, its parameters addressed by the titles hosts show.
class Rig {
public:
    explicit Rig(IPluginFactory& factory) : instance(factory) {
        const bool prepared = instance.prepare(kSampleRate, kSample64, 2, kBlock);
        const tresult started = prepared ? instance.startProcessing() : kResultFalse;
        if (started != kResultOk && started != kNotImplemented)
            throw std::runtime_error("the plug-in did not prepare for processing");
        for (int32 i = 0; i < instance.controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            instance.controller->getParameterInfo(i, info);
            std::string title;
            for (const char16* c = info.title; *c; ++c)
                title.push_back(static_cast<char>(*c));
            ids[title] = info.id;
        }
    }

    // A value as the parameter shows it (dB, %, 0/1 for switches), from the next block on.
    void set(const std::string& title, double plain) {
        const auto found = ids.find(title);
        if (found == ids.end())
            throw std::runtime_error("the plug-in has no parameter \"" + title + "\"");
        const ParamValue normalized = instance.controller->plainParamToNormalized(found->second, plain);
        instance.controller->setParamNormalized(found->second, normalized);
        changes.set(found->second, normalized);
    }

    void settle() { process(Signal(frames(3.0), 0.0)); }

    Signal process(const Signal& in) {
        Signal out(in.size());
        Block<double> block(2, kBlock);
        block.data.inputParameterChanges = &changes;
        for (std::size_t start = 0; start < in.size(); start += kBlock) {
            const int32 n = static_cast<int32>(std::min<std::size_t>(kBlock, in.size() - start));
            block.data.numSamples = n;
            for (int c = 0; c < 2; ++c)
                std::copy(in.begin() + start, in.begin() + start + n, block.in[c].begin());
            if (instance.processor->process(block.data) != kResultOk)
                throw std::runtime_error("process failed");
            changes.clear();
            std::copy(block.out[0].begin(), block.out[0].begin() + n, out.begin() + start);
        }
        return out;
    }

private:
    PluginInstance instance;
    ParamChanges changes;
    std::map<std::string, ParamID> ids;
};

struct Setting {
    const char* title;
    double value;
};

// The settings the figures start from: drive and limiting as a user would meet them, a flat body, no lo-fi.
const std::vector<Setting> kBase = {{"Gain", 24}, {"Slay", 100},     {"Body", 0},      {"LoFi", 0},
                                    {"Mix", 100}, {"Input Gain", 0}, {"Module On", 1}, {"Bypass", 0}};

class Measure {
public:
    explicit Measure(IPluginFactory& factory) : factory(factory) {}

    // A fresh, settled instance with the base settings and then `changes`.
    std::unique_ptr<Rig> rig(const std::vector<Setting>& changes) {
        auto made = std::make_unique<Rig>(factory);
        for (const Setting& s : kBase)
            made->set(s.title, s.value);
        for (const Setting& s : changes)
            made->set(s.title, s.value);
        made->settle();
        return made;
    }

private:
    IPluginFactory& factory;
};

Signal sine(double frequency, double peakDb, double seconds) {
    Signal s(frames(seconds));
    const double amplitude = fromDb(peakDb);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * std::sin(2 * kPi * frequency * static_cast<double>(i) / kSampleRate);
    return s;
}

double peakOfTail(const Signal& s, double seconds) {
    double peak = 0;
    for (std::size_t i = s.size() - frames(seconds); i < s.size(); ++i)
        peak = std::max(peak, std::abs(s[i]));
    return peak;
}

FILE* openTable(const std::string& dir, const char* name, const char* header) {
    const std::string path = dir + "/" + name;
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    std::fprintf(file, "# %s\n", header);
    return file;
}

// Output peak level against a 1 kHz sine's peak level, after half a second at each level.
void staticCurves(Measure& measure, const std::string& dir) {
    const std::vector<std::vector<Setting>> curves = {{{"Gain", 0}},  {{"Gain", 12}}, {{"Gain", 24}},
                                                      {{"Gain", 36}}, {{"Slay", 0}},  {{"Slay", 50}}};
    std::vector<std::vector<double>> columns;
    for (const auto& curve : curves) {
        auto rig = measure.rig(curve);
        std::vector<double> column;
        for (int level = -60; level <= 6; ++level)
            column.push_back(toDb(peakOfTail(rig->process(sine(1000, level, 0.5)), 0.1)));
        columns.push_back(column);
    }
    FILE* file = openTable(dir, "static.dat",
                           "input_dBFS gain0 gain12 gain24 gain36 (Slay 100) slay0 slay50 (Gain 24): output peak dBFS");
    for (int level = -60, row = 0; level <= 6; ++level, ++row) {
        std::fprintf(file, "%d", level);
        for (const auto& column : columns)
            std::fprintf(file, " %.3f", column[row]);
        std::fprintf(file, "\n");
    }
    std::fclose(file);
}

// A kick drum: a sine gliding from 150 to 50 Hz under a 60-ms decay, with a 3-ms click, peaking near -3 dBFS.
Signal drumHit(double seconds, double at) {
    Signal s(frames(seconds), 0.0);
    std::mt19937 random(514);
    std::uniform_real_distribution<double> noise(-1, 1);
    double phase = 0;
    for (std::size_t i = frames(at); i < s.size(); ++i) {
        const double t = static_cast<double>(i - frames(at)) / kSampleRate;
        phase += 2 * kPi * (50 + 100 * std::exp(-t / 0.03)) / kSampleRate;
        const double click = t < 0.003 ? 0.3 * noise(random) * (1 - t / 0.003) : 0;
        s[i] = 0.7 * std::exp(-t / 0.06) * std::sin(phase) + click;
    }
    return s;
}

// Gain reduction as the least-squares gain from input to output over 1-ms windows: with Gain and Body at
// 0 dB and the output far below the clipper, the module's output is the limiter's gain times its input.
void drumHitCurves(Measure& measure, const std::string& dir) {
    const Signal in = drumHit(0.6, 0.05);
    const double slays[] = {100, 30};
    std::vector<Signal> reductions, outputs;
    for (double slay : slays) {
        reductions.push_back(measure.rig({{"Slay", slay}, {"Gain", 0}})->process(in));
        outputs.push_back(measure.rig({{"Slay", slay}, {"Gain", 24}})->process(in));
    }
    FILE* file = openTable(dir, "drum.dat",
                           "time_ms input gr_slay100_dB gr_slay30_dB out_slay100 out_slay30 (Gain 24); GR per 1 ms");
    const int window = frames(0.001);
    for (std::size_t i = 0; i < in.size(); ++i) {
        std::fprintf(file, "%.4f %.5f", 1000.0 * static_cast<double>(i) / kSampleRate, in[i]);
        for (const Signal& reduced : reductions) {
            const std::size_t start = i - i % window;
            double xy = 0, xx = 0;
            for (std::size_t k = start; k < std::min(in.size(), start + window); ++k) {
                xy += in[k] * reduced[k];
                xx += in[k] * in[k];
            }
            if (xx > 1e-8 * window)
                std::fprintf(file, " %.3f", toDb(std::abs(xy / xx)));
            else
                std::fprintf(file, " NaN");
        }
        for (const Signal& out : outputs)
            std::fprintf(file, " %.5f", out[i]);
        std::fprintf(file, "\n");
    }
    std::fclose(file);
}

// 48 frequencies an octave from 20 Hz to 20 kHz.
std::vector<double> frequencies() {
    std::vector<double> f;
    for (double x = 20; x <= 20000; x *= std::pow(2.0, 1.0 / 48))
        f.push_back(x);
    return f;
}

// In-place radix-2 FFT; the size is a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * kPi / static_cast<double>(length));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> turn = 1;
            for (std::size_t k = 0; k < length / 2; ++k, turn *= step) {
                const std::complex<double> even = a[start + k], odd = a[start + k + length / 2] * turn;
                a[start + k] = even + odd;
                a[start + k + length / 2] = even - odd;
            }
        }
    }
}

// Power per FFT bin of a signal, averaged over Hann-windowed segments that overlap by half.
std::vector<double> averagePower(const Signal& x, std::size_t skip) {
    constexpr std::size_t kSegment = 8192;
    std::vector<double> sum(kSegment / 2 + 1);
    std::vector<std::complex<double>> bins(kSegment);
    for (std::size_t start = skip; start + kSegment <= x.size(); start += kSegment / 2) {
        for (std::size_t i = 0; i < kSegment; ++i)
            bins[i] = x[start + i] * (0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / kSegment));
        fft(bins);
        for (std::size_t k = 0; k < sum.size(); ++k)
            sum[k] += std::norm(bins[k]);
    }
    return sum;
}

// Magnitude response from white noise at -50 dBFS RMS (below where the limiter acts, Slay 0, Gain 0 dB):
// the output's averaged power over the input's, each summed over a sixth of an octave around each frequency.
std::vector<double> noiseResponse(Measure& measure, const std::vector<Setting>& settings) {
    std::mt19937 random(2718);
    std::normal_distribution<double> gauss(0, fromDb(-50));
    Signal in(frames(8.0));
    for (double& x : in)
        x = gauss(random);
    const Signal out = measure.rig(settings)->process(in);
    const std::vector<double> inPower = averagePower(in, frames(0.1)), outPower = averagePower(out, frames(0.1));
    const double binWidth = kSampleRate / (2.0 * static_cast<double>(inPower.size() - 1));
    std::vector<double> response;
    for (double f : frequencies()) {
        const double halfBand = std::pow(2.0, 1.0 / 12);
        const std::size_t low = static_cast<std::size_t>(std::floor(f / halfBand / binWidth));
        const std::size_t high = std::max(low, static_cast<std::size_t>(std::ceil(f * halfBand / binWidth)));
        double num = 0, den = 0;
        for (std::size_t k = low; k <= std::min(high, inPower.size() - 1); ++k) {
            num += outPower[k];
            den += inPower[k];
        }
        response.push_back(10 * std::log10(num / den));
    }
    return response;
}

void frequencyResponses(Measure& measure, const std::string& dir) {
    const std::vector<Setting> quiet = {{"Slay", 0}, {"Gain", 0}};
    auto with = [&](std::vector<Setting> more) {
        more.insert(more.begin(), quiet.begin(), quiet.end());
        return noiseResponse(measure, more);
    };
    const std::vector<double> f = frequencies();
    const std::vector<std::vector<double>> body = {with({{"Body", -10}}), with({{"Body", -5}}), with({{"Body", 0}})};
    FILE* file = openTable(dir, "body.dat", "frequency_Hz body-10 body-5 body0: gain dB (Gain 0 dB, Slay 0)");
    for (std::size_t k = 0; k < f.size(); ++k)
        std::fprintf(file, "%.2f %.3f %.3f %.3f\n", f[k], body[0][k], body[1][k], body[2][k]);
    std::fclose(file);

    const std::vector<double> off = with({}), on = with({{"LoFi", 1}});
    std::vector<double> relative(f.size());
    for (std::size_t k = 0; k < f.size(); ++k)
        relative[k] = on[k] - off[k];
    file = openTable(dir, "lofi.dat", "frequency_Hz lofi_off lofi_on: gain dB (Body 0, Gain 0 dB, Slay 0)");
    for (std::size_t k = 0; k < f.size(); ++k)
        std::fprintf(file, "%.2f %.3f %.3f\n", f[k], off[k], on[k]);
    std::fclose(file);

    // The band as the measurement shows it: its peak over the chain without lo-fi, and where it falls 3 dB
    // below the peak.
    const std::size_t peak = std::max_element(relative.begin(), relative.end()) - relative.begin();
    std::size_t low = peak, high = peak;
    while (low > 0 && relative[low] > relative[peak] - 3)
        --low;
    while (high + 1 < f.size() && relative[high] > relative[peak] - 3)
        ++high;
    std::printf("lo-fi band: peak at %.0f Hz (%+.1f dB against lo-fi off), -3 dB at %.0f Hz and %.0f Hz\n", f[peak],
                relative[peak], f[low], f[high]);
}

// Output level against Input Gain and against Mix, for a 1 kHz sine at -18 dBFS peak.
void levelCurves(Measure& measure, const std::string& dir) {
    const Signal tone = sine(1000, -18, 0.6);
    FILE* file = openTable(dir, "input-gain.dat", "input_gain_dB module_on module_off: output peak dBFS");
    auto on = measure.rig({}), off = measure.rig({{"Module On", 0}});
    for (int gain = -96; gain <= 24; gain += 2) {
        on->set("Input Gain", gain);
        off->set("Input Gain", gain);
        std::fprintf(file, "%d %.3f %.3f\n", gain, toDb(peakOfTail(on->process(tone), 0.1)),
                     toDb(peakOfTail(off->process(tone), 0.1)));
    }
    std::fclose(file);

    file = openTable(dir, "mix.dat", "mix_percent gain0 gain24: output peak dBFS");
    auto soft = measure.rig({{"Gain", 0}}), hard = measure.rig({});
    for (int mix = 0; mix <= 100; mix += 5) {
        soft->set("Mix", mix);
        hard->set("Mix", mix);
        std::fprintf(file, "%d %.3f %.3f\n", mix, toDb(peakOfTail(soft->process(tone), 0.1)),
                     toDb(peakOfTail(hard->process(tone), 0.1)));
    }
    std::fclose(file);
}

// Switches turned on 100 ms into a steady tone: Module On and Bypass with a 1 kHz sine at -18 dBFS; LO-FI
// with a 200 Hz sine (below its band, so the fade shows as a drop) at -40 dBFS and Slay 0 %, where the
// limiter does not make up for the drop.
void crossFades(Measure& measure, const std::string& dir) {
    struct Switch {
        const char* title;
        double frequency, levelDb;
        std::vector<Setting> settings;
    };
    const Switch switches[] = {
        {"Module On", 1000, -18, {}}, {"LoFi", 200, -40, {{"Slay", 0}}}, {"Bypass", 1000, -18, {}}};
    std::vector<Signal> outputs;
    for (const Switch& s : switches) {
        std::vector<Setting> settings = s.settings;
        settings.push_back({s.title, 0});
        auto rig = measure.rig(settings);
        const Signal tone = sine(s.frequency, s.levelDb, 0.4);
        Signal before(tone.begin(), tone.begin() + frames(0.1)), after(tone.begin() + frames(0.1), tone.end());
        Signal out = rig->process(before);
        rig->set(s.title, 1);
        const Signal rest = rig->process(after);
        out.insert(out.end(), rest.begin(), rest.end());
        outputs.push_back(out);
    }
    FILE* file = openTable(dir, "crossfade.dat", "time_ms module_on lofi bypass (each off to on at 100 ms): output");
    for (std::size_t i = 0; i < outputs[0].size(); ++i)
        std::fprintf(file, "%.4f %.6f %.6f %.6f\n", 1000.0 * static_cast<double>(i) / kSampleRate, outputs[0][i],
                     outputs[1][i], outputs[2][i]);
    std::fclose(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: varntesk-measure MODULE OUT_DIR\n");
        return 2;
    }
    Module module(argv[1]);
    if (!module.loaded() || !module.enter()) {
        std::fprintf(stderr, "varntesk-measure: cannot load %s: %s\n", argv[1], module.loadError().c_str());
        return 3;
    }
    int status = 0;
    {
        Owned<IPluginFactory> factory(module.factory());
        try {
            if (!factory)
                throw std::runtime_error("the module has no factory");
            Measure measure(*factory);
            staticCurves(measure, argv[2]);
            drumHitCurves(measure, argv[2]);
            frequencyResponses(measure, argv[2]);
            levelCurves(measure, argv[2]);
            crossFades(measure, argv[2]);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "varntesk-measure: %s\n", failure.what());
            status = 1;
        }
    }
    module.exit();
    return status;
}
