// varntesk-render end to end: its float64 output against kt514::Processor driven the way the component
// drives it, the saved-state round trip, the formats it keeps, where it finds the plug-in, and how it fails.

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

namespace {

using namespace rendertest;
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
Audio testInput(int channels, int sampleRate, double seconds, int format = kFloat64Wav) {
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
void apply(kt514::Processor& processor, ParamID id, double value) {
    const double v = kt514::vst3::clamp01(value);
    if (id == kBypassId)
        processor.setBypass(v >= 0.5);
    else if (id != kt514::vst3::kPresetId)
        processor.setParameter(static_cast<kt514::Parameter>(id), v);
}

void applyAll(kt514::Processor& processor, const Values& values, bool includeModuleOn) {
    for (int slot = 0; slot < kParameterCount; ++slot)
        if (includeModuleOn || slot != kModuleOnSlot)
            apply(processor, kParameterOrder[slot], values[slot]);
}

// The processor driven as the component drives it: built at 44100 Hz with the runtime defaults applied
// except Module On (initialize), reset to the file's rate with the same values applied again
// (setupProcessing); before the first sample a loaded state (all ten values) and then the block's
// parameter changes; then the audio in blocks of `block` frames.
std::vector<double> reference(const Audio& input, int block, const std::optional<Values>& loaded,
                              const Changes& changes) {
    kt514::Processor processor(44100.0);
    applyAll(processor, kRuntimeDefaults, false);
    processor.reset(input.sampleRate);
    applyAll(processor, kRuntimeDefaults, false);
    if (loaded)
        applyAll(processor, *loaded, true);
    for (const auto& [id, value] : changes)
        apply(processor, id, value);

    const int channels = input.channels;
    std::vector<double> output(input.samples.size());
    std::vector<double> in[2], out[2];
    for (std::size_t start = 0; start < input.frames(); start += static_cast<std::size_t>(block)) {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(block), input.frames() - start);
        for (int c = 0; c < channels; ++c) {
            in[c].resize(n);
            out[c].resize(n);
            for (std::size_t i = 0; i < n; ++i)
                in[c][i] = input.samples[(start + i) * channels + c];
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

void expectBitEqual(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (std::memcmp(&actual[i], &expected[i], sizeof(double)) != 0) {
            ADD_FAILURE() << "first difference at sample " << i << ": " << actual[i] << " instead of " << expected[i];
            return;
        }
}

// The values of a saved state by slot: "KT54", version 1, count 10, then ten (ID, value) entries.
Values decodeState(const std::string& bytes) {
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

class RenderTest : public RenderFixture {};

// A --set argument, the parameter it names and the normalized value it must give.
struct Change {
    const char* arg;
    ParamID id;
    double value;
};

struct MatchCase {
    const char* name;
    int channels;
    int sampleRate;
    int block;
    std::vector<Change> changes;
};

TEST_F(RenderTest, Float64OutputEqualsTheProcessorBitForBit) {
    const MatchCase cases[] = {
        {"stereo at 48 kHz with the runtime defaults", 2, 48000, 512, {}},
        {"mono at 44.1 kHz in blocks of 100",
         1,
         44100,
         100,
         {{"Gain=@0.25", 0, 0.25}, {"LoFi=on", 3, 1.0}, {"Mix=50", 5, 0.5}}},
        {"stereo at 96 kHz in blocks of 64",
         2,
         96000,
         64,
         {{"module on=off", 4, 0.0}, {"INPUT GAIN=-6", 6, 0.75}, {"Body=-5", 1, 0.5}, {"Slay=@0.3", 2, 0.3}}},
        // The first Module On request restarts the module's cross-fade, even though the module is on already.
        {"Module On sent while on", 2, 44100, 333, {{"Module On=on", 4, 1.0}}},
        {"bypassed", 2, 44100, 512, {{"Bypass=@1", kBypassId, 1.0}}},
        {"a later setting replaces an earlier one",
         1,
         48000,
         512,
         {{"Gain=@0.1", 0, 0.1}, {"Mix=@0.5", 5, 0.5}, {"gain=36", 0, 1.0}}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Audio input = testInput(c.channels, c.sampleRate, 0.25);
        writeAudio(path("in.wav"), input);
        std::vector<std::string> args{path("in.wav"), path("out.wav"),         "--plugin",     kBundle,
                                      "--block",      std::to_string(c.block), "--save-state", path("out.state")};
        // What the host sends: one change per parameter, in the order first named, with the last value.
        Values expected = kRuntimeDefaults;
        Changes changes;
        for (const Change& change : c.changes) {
            args.insert(args.end(), {"--set", change.arg});
            expected[slotOf(change.id)] = change.value;
            auto same =
                std::find_if(changes.begin(), changes.end(), [&](auto& sent) { return sent.first == change.id; });
            if (same == changes.end())
                changes.emplace_back(change.id, change.value);
            else
                same->second = change.value;
        }
        const Outcome outcome = run(args);
        ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;

        // The texts were read by the plug-in, and the state holds what was set.
        EXPECT_EQ(decodeState(readText(path("out.state"))), expected);
        const Audio output = readAudio(path("out.wav"));
        EXPECT_EQ(output.format, kFloat64Wav);
        EXPECT_EQ(output.sampleRate, c.sampleRate);
        EXPECT_EQ(output.channels, c.channels);
        expectBitEqual(output.samples, reference(input, c.block, std::nullopt, changes));
    }
}

TEST_F(RenderTest, SavedStateLoadsBeforeTheSettings) {
    const Audio input = testInput(2, 48000, 0.25);
    writeAudio(path("in.wav"), input);
    const std::string in = path("in.wav");

    ASSERT_EQ(run({in, path("a.wav"), "--plugin", kBundle, "--set", "LoFi=on", "--set", "Module On=off", "--set",
                   "Gain=@0.3", "--set", "Meter Mode=@1", "--save-state", path("a.state")})
                  .exitCode(),
              0);
    const std::string saved = readText(path("a.state"));
    const Values values = decodeState(saved);

    // Loaded alone, the state saves back byte for byte, and all ten values reach the processor.
    Outcome outcome = run({in, path("b.wav"), "--plugin", kBundle, "--block", "256", "--state", path("a.state"),
                           "--save-state", path("b.state")});
    ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
    EXPECT_EQ(readText(path("b.state")), saved);
    expectBitEqual(readAudio(path("b.wav")).samples, reference(input, 256, values, {}));

    // Settings apply over the loaded values, and --save-state may update the file the state came from.
    fs::copy_file(path("a.state"), path("c.state"));
    outcome = run({in, path("c.wav"), "--plugin", kBundle, "--state", path("c.state"), "--set", "module on=on", "--set",
                   "Gain=@0.9", "--save-state", path("c.state")});
    ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
    Values updated = values;
    updated[kModuleOnSlot] = 1.0;
    updated[slotOf(0)] = 0.9;
    EXPECT_EQ(decodeState(readText(path("c.state"))), updated);
    expectBitEqual(readAudio(path("c.wav")).samples, reference(input, 512, values, {{4, 1.0}, {0, 0.9}}));
}

TEST_F(RenderTest, OutputKeepsTheInputFormatUnlessToldOtherwise) {
    struct FormatCase {
        const char* in;
        int inFormat;
        const char* out;
        const char* format; // --format, or null
        int outFormat;
        double tolerance; // against the reference, from the output's quantization
    };
    const double pcm16 = 2.0 / 32768, pcm24 = 2.0 / 8388608, float32 = 1.0 / 8388608;
    const FormatCase cases[] = {
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16, pcm16},
        {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "out.aif", nullptr, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, pcm24},
        {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, pcm16},
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out", nullptr, SF_FORMAT_WAV | SF_FORMAT_FLOAT, float32},
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", "float64", kFloat64Wav, 0.0},
        {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "out.aiff", "pcm24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, pcm24},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.in) + " to " + c.out + (c.format ? std::string(" as ") + c.format : ""));
        writeAudio(path(c.in), testInput(2, 44100, 0.2, c.inFormat));
        std::vector<std::string> args{path(c.in), path(c.out), "--plugin", kModule};
        if (c.format)
            args.insert(args.end(), {"--format", c.format});
        const Outcome outcome = run(args);
        ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;

        const Audio input = readAudio(path(c.in)); // as quantized in the file, which is what the tool reads
        const Audio output = readAudio(path(c.out));
        EXPECT_EQ(output.format, c.outFormat);
        EXPECT_EQ(output.sampleRate, 44100);
        EXPECT_EQ(output.channels, 2);
        const std::vector<double> expected = reference(input, 512, std::nullopt, {});
        ASSERT_EQ(output.samples.size(), expected.size());
        double worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, std::fabs(output.samples[i] - expected[i]));
        EXPECT_LE(worst, c.tolerance);
        fs::remove(path(c.in));
        fs::remove(path(c.out));
    }
}

TEST_F(RenderTest, RendersTheTestSignalThroughTheBundleBuiltNextToIt) {
    const Outcome outcome = run({path("signal.flac")});
    ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
    const Audio signal = readAudio(path("signal.flac"));
    EXPECT_EQ(signal.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    EXPECT_EQ(signal.sampleRate, 48000);
    EXPECT_EQ(signal.channels, 2);
    EXPECT_EQ(signal.frames(), 4u * 48000);
    double peak = 0;
    for (double x : signal.samples)
        peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.5);
    EXPECT_LE(peak, 1.0);
    EXPECT_NE(outcome.out.find("4.00 s at 48000 Hz stereo: in peak "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("x real time"), std::string::npos) << outcome.out;
}

// The value column of a parameter's line in the --list output.
std::string listedValue(const std::string& listing, const std::string& title) {
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, title.size() + 2, title + "  ") == 0) {
            const auto start = line.find_first_not_of(' ', title.size());
            return line.substr(start, line.find("  ", start) - start);
        }
    return "(not listed)";
}

TEST_F(RenderTest, FindsTheBundleFromAMovedBuildTree) {
    // The tool and the bundle, moved together with their places in the build tree kept.
    const fs::path build = VARNTESK_BUILD_DIR;
    const fs::path moved = root / "moved";
    const fs::path tool = moved / fs::relative(VARNTESK_RENDER_TOOL, build);
    fs::create_directories(tool.parent_path());
    fs::copy_file(VARNTESK_RENDER_TOOL, tool);
    const fs::path bundle = moved / fs::relative(kBundle, build);
    fs::create_directories(bundle);
    fs::copy(kBundle, bundle, fs::copy_options::recursive);

    const Outcome outcome = finish(start({"--list", "--set", "Gain=36", "--set", "lofi=on"}, tool.string()));
    ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
    EXPECT_EQ(listedValue(outcome.out, "Gain"), "36.0 dB");
    EXPECT_EQ(listedValue(outcome.out, "LoFi"), "on");
    EXPECT_EQ(listedValue(outcome.out, "Module On"), "on");
    EXPECT_EQ(listedValue(outcome.out, "Input Gain"), "0.0 dB");
    EXPECT_EQ(listedValue(outcome.out, "Meter Mode"), "Gain Reduction");
}

TEST_F(RenderTest, FailuresGiveTheirExitCodeAndLeaveNothingBehind) {
    writeAudio(path("in.wav"), testInput(2, 44100, 0.1));
    writeAudio(path("in.flac"), testInput(2, 44100, 0.1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    writeAudio(path("three.wav"), testInput(3, 44100, 0.1));
    std::ofstream(path("notaudio.txt")) << "not audio";
    std::ofstream(path("garbage.state")) << std::string(132, 'x');
    fs::create_directory(path("afolder"));
    fs::create_symlink(path("in.wav"), path("link.wav"));
    const std::string original = readText(path("in.wav"));
    const std::set<std::string> before = workFiles();

    struct FailureCase {
        const char* name;
        std::vector<std::string> args; // "$name" is a file in the work folder
        int exitCode;
        std::vector<std::string> message; // parts of what it says on stderr
    };
    const std::string names = "Preset, Bypass, Gain, Body, Slay, LoFi, Module On, Mix, Input Gain, Meter Mode";
    const FailureCase cases[] = {
        {"no output named", {}, 2, {"name an output file"}},
        {"unknown option", {"$in.wav", "$out.wav", "--gain", "3"}, 2, {"\"--gain\""}},
        {"a block of no frames", {"$in.wav", "$out.wav", "--block", "0"}, 2, {"--block"}},
        {"IN is not audio", {"$notaudio.txt", "$out.wav"}, 3, {"notaudio.txt"}},
        {"IN is missing", {"$missing.wav", "$out.wav"}, 3, {"missing.wav", "No such file"}},
        {"IN has three channels", {"$three.wav", "$out.wav"}, 3, {"3 channels"}},
        {"unknown parameter", {"$in.wav", "$out.wav", "--set", "Volume=3"}, 2, {"\"Volume\"", names}},
        {"text the plug-in refuses",
         {"$in.wav", "$out.wav", "--set", "Meter Mode=Out"},
         4,
         {"\"Out\" for Meter Mode", "getParamValueByString returned kResultFalse", names}},
        {"normalized value above 1", {"$in.wav", "$out.wav", "--set", "Gain=@1.5"}, 2, {"Gain", "\"@1.5\""}},
        {"state the plug-in refuses",
         {"$in.wav", "$out.wav", "--state", "$garbage.state"},
         4,
         {"IComponent::setState returned kResultFalse"}},
        {"state file missing", {"$in.wav", "$out.wav", "--state", "$missing.state"}, 3, {"missing.state"}},
        {"output folder missing", {"$in.wav", "$nofolder/out.wav"}, 3, {"nofolder"}},
        {"OUT is a folder", {"$in.wav", "$afolder"}, 3, {"afolder", "is a folder"}},
        {"OUT is IN through a link", {"$in.wav", "$link.wav"}, 2, {"same file as IN"}},
        {"--save-state onto IN", {"$in.wav", "$out.wav", "--save-state", "$in.wav"}, 2, {"same file as IN"}},
        {"--save-state in a missing folder",
         {"$in.wav", "$out.wav", "--save-state", "$nofolder/s.state"},
         3,
         {"nofolder"}},
        {"FLAC cannot hold floats", {"$in.flac", "$out.flac", "--format", "float32"}, 2, {"FLAC", "float32"}},
        {"extension names another container", {"$in.wav", "$out.flac"}, 2, {"FLAC", "WAV"}},
        {"no bundle there", {"$in.wav", "$out.wav", "--plugin", "$nowhere.vst3"}, 3, {"nowhere.vst3"}},
        {"not a module", {"$in.wav", "$out.wav", "--plugin", "$notaudio.txt"}, 3, {"cannot load"}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        for (const std::string& arg : c.args)
            args.push_back(arg[0] == '$' ? path(arg.substr(1)) : arg);
        if (std::find(args.begin(), args.end(), "--plugin") == args.end() && !args.empty())
            args.insert(args.end(), {"--plugin", kBundle});
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.exitCode(), c.exitCode) << outcome.err;
        for (const std::string& part : c.message)
            EXPECT_NE(outcome.err.find(part), std::string::npos) << "missing \"" << part << "\" in: " << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(workFiles(), before);
    }
    EXPECT_EQ(readText(path("in.wav")), original);
}

TEST_F(RenderTest, AnInterruptedRunLeavesNothingBehind) {
    writeAudio(path("long.wav"), testInput(1, 48000, 60.0, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const std::set<std::string> before = workFiles();
    const pid_t pid = start({path("long.wav"), path("out.wav"), "--plugin", kBundle, "--block", "64"});
    // Interrupt once the output is being written.
    bool writing = false;
    for (int wait = 0; wait < 10000 && !writing; ++wait) {
        writing = workFiles() != before;
        if (!writing)
            usleep(1000);
    }
    EXPECT_TRUE(writing);
    kill(pid, SIGINT);
    const Outcome outcome = finish(pid);
    EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGINT) << outcome.err;
    EXPECT_EQ(workFiles(), before);
}

} // namespace
