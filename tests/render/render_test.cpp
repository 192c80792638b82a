// varntesk-render's audio end to end: its float64 output against the built bundle driven in this process
// with the same parameters and blocks (cold, and after the preroll), the settled start, the saved-state round trip, the
// formats it writes, dither, and what it reports about the levels.

#include "render_reference.h"

#include "container_size.h"

#include <cstring>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace rendertest;

class RenderTest : public RenderFixture {
protected:
    // A stereo 44.1-kHz file of `format`, open for the test to write samples and metadata into.
    SNDFILE* createStereo(const std::string& name, int format) {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = format;
        return sf_open(path(name).c_str(), SFM_WRITE, &info);
    }
    // IN rendered into a FIFO that a reader drains: a stream, whose header goes out before the first sample, so
    // the render warns that IN's `dropped` could not be carried.
    void expectStreamDrops(const std::string& in, const std::string& dropped) {
        EXPECT_EQ(mkfifo(path("pipe").c_str(), 0666), 0);
        std::thread reader([&] { readText(path("pipe")); });
        const Outcome streamed = run({path(in), path("pipe"), "--plugin", kBundle});
        reader.join();
        EXPECT_EQ(streamed.exitCode(), 0) << streamed.err;
        EXPECT_NE(streamed.err.find("a stream cannot carry IN's " + dropped + "; they were dropped"), std::string::npos)
            << streamed.err;
    }
};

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

TEST_F(RenderTest, Float64OutputEqualsTheBundleDrivenInProcess) {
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
        {"bypassed", 2, 44100, 512, {{"Bypass=yes", kBypassId, 1.0}}},
        {"a later setting replaces an earlier one",
         1,
         48000,
         512,
         {{"Gain=@0.1", 0, 0.1}, {"Mix=@0.5", 5, 0.5}, {"gain=36", 0, 1.0}}},
        {"blocks larger than a file call", 2, 48000, 20000, {{"Meter Mode=Out", 7, 1.0}}},
    };
    for (const MatchCase& c : cases)
        for (const bool preroll : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (preroll ? ", settled first" : ", cold start"));
            const Audio input = testInput(c.channels, c.sampleRate, 0.25);
            writeAudio(path("in.wav"), input);
            std::vector<std::string> args{
                path("in.wav"), path("out.wav"),         "--plugin",     kBundle,          "--json",
                "--block",      std::to_string(c.block), "--save-state", path("out.state")};
            if (!preroll)
                args.push_back("--no-preroll");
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
            const std::int64_t preroll_frames = jsonCount(outcome.out, "prerollFrames");
            EXPECT_EQ(preroll_frames, preroll ? 3 * c.sampleRate : 0);
            const Audio output = readAudio(path("out.wav"));
            EXPECT_EQ(output.format, kFloat64Wav);
            EXPECT_EQ(output.sampleRate, c.sampleRate);
            EXPECT_EQ(output.channels, c.channels);
            expectBitEqual(output.samples, reference(input, c.block, "", changes, preroll_frames));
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

    // Loaded alone, the state saves back byte for byte, and the audio is the bundle's with that state loaded.
    Outcome outcome = run({in, path("b.wav"), "--plugin", kBundle, "--no-preroll", "--block", "256", "--state",
                           path("a.state"), "--save-state", path("b.state")});
    ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
    EXPECT_EQ(readText(path("b.state")), saved);
    expectBitEqual(readAudio(path("b.wav")).samples, reference(input, 256, saved, {}));

    // Settings apply over the loaded values, and --save-state may update the file the state came from.
    fs::copy_file(path("a.state"), path("c.state"));
    outcome = run({in, path("c.wav"), "--plugin", kBundle, "--no-preroll", "--state", path("c.state"), "--set",
                   "module on=on", "--set", "Gain=@0.9", "--save-state", path("c.state")});
    ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
    Values updated = values;
    updated[kModuleOnSlot] = 1.0;
    updated[slotOf(0)] = 0.9;
    EXPECT_EQ(decodeState(readText(path("c.state"))), updated);
    expectBitEqual(readAudio(path("c.wav")).samples, reference(input, 512, saved, {{4, 1.0}, {0, 0.9}}));
}

// Peak and RMS of interleaved samples from frame `from` on.
std::pair<double, double> levelsFrom(const Audio& audio, std::size_t from) {
    double peak = 0, sum = 0;
    const std::size_t first = from * static_cast<std::size_t>(audio.channels);
    for (std::size_t i = first; i < audio.samples.size(); ++i) {
        peak = std::max(peak, std::fabs(audio.samples[i]));
        sum += audio.samples[i] * audio.samples[i];
    }
    return {peak, std::sqrt(sum / static_cast<double>(audio.samples.size() - first))};
}

TEST_F(RenderTest, TheSettledPluginSoundsRightFromTheFirstSample) {
    const std::vector<std::string> settings{"--set", "Gain=10", "--set", "LoFi=on",
                                            "--set", "Mix=70",  "--set", "Input Gain=-3"};
    auto render = [&](const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> args{"--test-signal", path(out), "--format", "float64", "--plugin", kBundle};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.exitCode(), 0) << outcome.err;
        return readAudio(path(out));
    };
    std::vector<std::string> withState = settings;
    withState.insert(withState.end(), {"--list", "--save-state", path("s.state")});
    ASSERT_EQ(run(withState).exitCode(), 0);

    // The same values given as a state or as settings give the same file once the plug-in has settled;
    // started cold, the glides differ.
    for (const bool preroll : {true, false}) {
        SCOPED_TRACE(preroll ? "settled" : "cold");
        std::vector<std::string> set = settings, state{"--state", path("s.state")};
        if (!preroll) {
            set.push_back("--no-preroll");
            state.push_back("--no-preroll");
        }
        const Audio bySettings = render("set.wav", set);
        const Audio byState = render("state.wav", state);
        if (preroll)
            expectBitEqual(byState.samples, bySettings.samples);
        else
            EXPECT_GT(largestDifference(byState.samples, bySettings.samples), 1e-3);
    }

    // With the module off and no lo-fi colour the input comes back from the first sample; cold, the
    // module's fade-out leaks processed sound.
    const Audio dry = render("dry.wav", {"--set", "Bypass=on", "--no-preroll"});
    const Audio off = render("off.wav", {"--set", "Module On=off", "--set", "LoFi=off"});
    const Audio coldOff = render("coldoff.wav", {"--set", "Module On=off", "--set", "LoFi=off", "--no-preroll"});
    EXPECT_LE(largestDifference(off.samples, dry.samples), 1e-12);
    EXPECT_GT(largestDifference(coldOff.samples, dry.samples), 0.01);

    // After the first two seconds, settled and cold renders agree: the preroll changes the start only.
    const Audio settled = render("settled.wav", settings);
    std::vector<std::string> cold = settings;
    cold.push_back("--no-preroll");
    const Audio coldStart = render("cold.wav", cold);
    const auto [settledPeak, settledRms] = levelsFrom(settled, 2 * 48000);
    const auto [coldPeak, coldRms] = levelsFrom(coldStart, 2 * 48000);
    EXPECT_NEAR(20 * std::log10(settledPeak / coldPeak), 0.0, 1e-6);
    EXPECT_NEAR(20 * std::log10(settledRms / coldRms), 0.0, 1e-6);
}

TEST_F(RenderTest, OutputContainerFollowsTheExtensionAndKeepsTheEncodingWhereItCan) {
    struct FormatCase {
        const char* in;
        int inFormat;
        const char* out;
        const char* format; // --format, or null
        int outFormat;
        double tolerance; // against the reference, from the output's quantization (and dither)
    };
    const double pcm16 = 3.0 / 32768, pcm24 = 2.0 / 8388608, float32 = 1.0 / 8388608;
    const FormatCase cases[] = {
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16, pcm16},
        {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "out.aif", nullptr, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, pcm24},
        {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, pcm16},
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out", nullptr, SF_FORMAT_WAV | SF_FORMAT_FLOAT, float32},
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", "float64", kFloat64Wav, 0.0},
        {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "out.aiff", "pcm24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, pcm24},
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.aiff", nullptr, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, pcm16},
        {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "out.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_24, pcm24},
        // FLAC holds no float samples: 24-bit, with a note.
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, pcm24},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.in) + " to " + c.out + (c.format ? std::string(" as ") + c.format : ""));
        writeAudio(path(c.in), testInput(2, 44100, 0.2, c.inFormat));
        std::vector<std::string> args{path(c.in), path(c.out), "--plugin", kModule, "--no-preroll"};
        if (c.format)
            args.insert(args.end(), {"--format", c.format});
        const Outcome outcome = run(args);
        ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
        const bool converted = (c.inFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT && !c.format &&
                               (c.outFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24;
        EXPECT_EQ(outcome.err.find("writing pcm24") != std::string::npos, converted) << outcome.err;

        const Audio input = readAudio(path(c.in)); // as quantized in the file, which is what the tool reads
        const Audio output = readAudio(path(c.out));
        EXPECT_EQ(output.format, c.outFormat);
        EXPECT_EQ(output.sampleRate, 44100);
        EXPECT_EQ(output.channels, 2);
        EXPECT_LE(largestDifference(output.samples, reference(input, 512, "", {})), c.tolerance);
        fs::remove(path(c.in));
        fs::remove(path(c.out));
    }
}

TEST_F(RenderTest, WavTurnsIntoRf64OnlyWhereItsSizesWouldWrap) {
    using norvel::render::containerForSize;
    const std::uint64_t limit = 0xFFFFFFFFu - norvel::render::kHeaderAllowance;
    // A 47-minute 96 kHz stereo float64 render holds about 4.3 GB of samples.
    const std::uint64_t longRender = 47ull * 60 * 96000 * 2 * 8;
    struct SizeCase {
        int container;
        std::optional<std::uint64_t> bytes;
        std::optional<int> expected;
    };
    const SizeCase cases[] = {
        {SF_FORMAT_WAV, 1000, SF_FORMAT_WAV},
        {SF_FORMAT_WAV, limit, SF_FORMAT_WAV},
        {SF_FORMAT_WAV, limit + 1, SF_FORMAT_RF64},
        {SF_FORMAT_WAV, longRender, SF_FORMAT_RF64},
        {SF_FORMAT_WAVEX, longRender, SF_FORMAT_RF64},
        {SF_FORMAT_WAV, std::nullopt, SF_FORMAT_WAV}, // length unknown: the container asked for, up to its limit
        {SF_FORMAT_WAVEX, std::nullopt, SF_FORMAT_WAVEX},
        {SF_FORMAT_AIFF, limit, SF_FORMAT_AIFF},
        {SF_FORMAT_AIFF, limit + 1, std::nullopt},
        {SF_FORMAT_AIFF, std::nullopt, SF_FORMAT_AIFF},
        {SF_FORMAT_FLAC, 1ull << 40, SF_FORMAT_FLAC},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(containerForSize(c.container, c.bytes), c.expected)
            << std::hex << c.container << " with " << std::dec << (c.bytes ? *c.bytes : 0) << " bytes";

    // A WAV keeps its plain or extensible header whether its length is known in advance or not (a pipe, or a
    // file of no frames): no JUNK chunk reserved for RF64, and a fact chunk only where the format has one.
    struct HeaderCase {
        const char* name;
        int format;
        double seconds;
        bool piped;
        std::vector<std::string> chunks;
        int formatTag;
    };
    const HeaderCase headers[] = {
        {"24-bit from a file", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.2, false, {"fmt ", "data"}, 1},
        {"24-bit from a pipe", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.2, true, {"fmt ", "data"}, 1},
        {"16-bit, no frames", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, false, {"fmt ", "data"}, 1},
        {"float from a pipe", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.2, true, {"fmt ", "fact", "PAD ", "data"}, 3},
        {"extensible from a pipe", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 0.2, true, {"fmt ", "fact", "data"}, 0xFFFE},
    };
    for (const HeaderCase& c : headers) {
        SCOPED_TRACE(c.name);
        writeAudio(path("in.wav"), testInput(2, 48000, c.seconds, c.format));
        Launch launch({"-", path("out.wav"), "--plugin", kBundle});
        launch.stdinPath = path("in.wav");
        std::thread feeder;
        if (c.piped) {
            ASSERT_EQ(mkfifo(path("pipe").c_str(), 0666), 0);
            launch.stdinPath = path("pipe");
            feeder = std::thread([&] { std::ofstream(path("pipe"), std::ios::binary) << readText(path("in.wav")); });
        }
        const Outcome outcome = run(launch);
        if (feeder.joinable())
            feeder.join();
        fs::remove(path("pipe"));
        ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
        const std::string bytes = readText(path("out.wav"));
        std::vector<std::string> chunks;
        int formatTag = -1;
        for (std::size_t at = 12; at + 8 <= bytes.size();) {
            const std::uint32_t size = static_cast<unsigned char>(bytes[at + 4]) |
                                       static_cast<unsigned char>(bytes[at + 5]) << 8 |
                                       static_cast<unsigned char>(bytes[at + 6]) << 16 |
                                       static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 7])) << 24;
            chunks.push_back(bytes.substr(at, 4));
            if (chunks.back() == "fmt ")
                formatTag = static_cast<unsigned char>(bytes[at + 8]) | static_cast<unsigned char>(bytes[at + 9]) << 8;
            if (chunks.back() == "data")
                break;
            at += 8 + size + (size & 1);
        }
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(chunks, c.chunks);
        EXPECT_EQ(formatTag, c.formatTag);
        EXPECT_EQ(readAudio(path("out.wav")).frames(), static_cast<std::size_t>(c.seconds * 48000));
    }
}

// Integer outputs are rounded to the nearest step, with dither of zero mean: over a million bypassed samples
// off the 16-bit grid the mean error stays within 0.01 step, and its spread is that of rounding (1/sqrt(12)
// step) or of rounding plus triangular dither (1/2 step).
TEST_F(RenderTest, SixteenBitOutputIsRoundedWithoutBias) {
    Audio offGrid{48000, 1, kFloat64Wav, {}};
    std::mt19937_64 random(26);
    std::uniform_real_distribution<double> level(-0.5, 0.5);
    for (int i = 0; i < 1000000; ++i)
        offGrid.samples.push_back(level(random));
    writeAudio(path("offgrid.wav"), offGrid);

    struct DitherCase {
        const char* name;
        std::vector<std::string> extra;
        double spread;   // standard deviation of the error, in steps
        double maxError; // in steps
        const char* dithered;
    };
    const DitherCase cases[] = {
        {"dither", {}, 0.5, 1.5, "\"dithered\":true"},
        {"no-dither", {"--no-dither"}, std::sqrt(1.0 / 12), 0.5, "\"dithered\":false"},
    };
    for (const DitherCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{path("offgrid.wav"),
                                      path(std::string(c.name) + ".wav"),
                                      "--plugin",
                                      kBundle,
                                      "--set",
                                      "Bypass=on",
                                      "--format",
                                      "pcm16",
                                      "--json"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome outcome = run(args);
        ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
        EXPECT_NE(outcome.out.find(c.dithered), std::string::npos) << outcome.out;
        const Audio out = readAudio(path(std::string(c.name) + ".wav"));
        ASSERT_EQ(out.samples.size(), offGrid.samples.size());
        double sum = 0, sumOfSquares = 0, largest = 0;
        for (std::size_t i = 0; i < out.samples.size(); ++i) {
            const double error = (out.samples[i] - offGrid.samples[i]) * 32768;
            sum += error;
            sumOfSquares += error * error;
            largest = std::max(largest, std::fabs(error));
        }
        const double mean = sum / static_cast<double>(out.samples.size());
        const double spread = std::sqrt(sumOfSquares / static_cast<double>(out.samples.size()) - mean * mean);
        EXPECT_NEAR(mean, 0.0, 0.01);
        EXPECT_NEAR(spread, c.spread, 0.01);
        EXPECT_LE(largest, c.maxError);
        RecordProperty(std::string(c.name) + "MeanErrorSteps", std::to_string(mean));
        RecordProperty(std::string(c.name) + "SpreadSteps", std::to_string(spread));
    }
    // Reproducible: the dither comes from a fixed seed.
    ASSERT_EQ(
        run({path("offgrid.wav"), path("again.wav"), "--plugin", kBundle, "--set", "Bypass=on", "--format", "pcm16"})
            .exitCode(),
        0);
    EXPECT_TRUE(readText(path("again.wav")) == readText(path("dither.wav")));
}

// A render that leaves the audio alone gives back a file of every integer width bit for bit, dither or not,
// and exact silence stays exactly silent through the processing.
TEST_F(RenderTest, SamplesOnTheOutputGridAndSilenceComeOutUnchanged) {
    struct Width {
        int encoding;
        int bits;
    };
    const Width widths[] = {
        {SF_FORMAT_PCM_U8, 8}, {SF_FORMAT_PCM_16, 16}, {SF_FORMAT_PCM_24, 24}, {SF_FORMAT_PCM_32, 32}};
    struct LeaveAlone {
        const char* setting; // nullptr: the defaults, on silence
    };
    const char* const settings[] = {"Bypass=on", "Mix=0", "Module On=off", nullptr};
    std::mt19937_64 random(26);
    for (const Width& width : widths)
        for (const char* setting : settings) {
            SCOPED_TRACE(std::to_string(width.bits) + " bits, " + (setting ? setting : "silence"));
            Audio in{44100, 2, SF_FORMAT_WAV | width.encoding, {}};
            const double scale = std::ldexp(1.0, width.bits - 1);
            std::uniform_int_distribution<std::int64_t> step(static_cast<std::int64_t>(-scale),
                                                             static_cast<std::int64_t>(scale) - 1);
            for (int i = 0; i < 8820; ++i)
                in.samples.push_back(setting && i % 1000 >= 100 ? static_cast<double>(step(random)) / scale : 0.0);
            writeAudio(path("in.wav"), in);
            std::vector<std::string> args{path("in.wav"), path("out.wav"), "--plugin", kBundle};
            if (setting)
                args.insert(args.end(), {"--set", setting});
            const Outcome outcome = run(args);
            ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
            const Audio out = readAudio(path("out.wav"));
            EXPECT_EQ(out.format, in.format);
            EXPECT_TRUE(out.samples == readAudio(path("in.wav")).samples); // libsndfile writes them rescaled
        }
}

TEST_F(RenderTest, ReportsClippingDamagedInputAndNonFiniteSamples) {
    // Full-scale overs through a bypassed plug-in into 16 bits: each one clips.
    Audio loud = testInput(1, 44100, 0.1, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    std::size_t overs = 0;
    for (std::size_t i = 0; i < loud.samples.size(); i += 100, ++overs)
        loud.samples[i] = i % 200 ? 1.5 : -2.0;
    writeAudio(path("loud.wav"), loud);
    // A float file with NaN and infinities among its samples.
    Audio odd = testInput(2, 44100, 0.1, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    odd.samples[10] = std::nan("");
    odd.samples[20] = INFINITY;
    odd.samples[31] = -INFINITY;
    writeAudio(path("odd.wav"), odd);
    // A file whose data ends 1000 frames before its header says.
    writeAudio(path("cut.wav"), testInput(2, 44100, 0.1, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    fs::resize_file(path("cut.wav"), fs::file_size(path("cut.wav")) - 1000 * 4);
    // And one that ends in the middle of a frame, which is missing too.
    fs::copy_file(path("cut.wav"), path("cut-mid-frame.wav"));
    fs::resize_file(path("cut-mid-frame.wav"), fs::file_size(path("cut.wav")) - 1);

    struct WarningCase {
        std::vector<std::string> args;
        std::string warning; // empty: none
        std::string field;   // --json count behind the warning
        std::int64_t count;
    };
    const WarningCase cases[] = {
        {{path("loud.wav"), path("o.wav"), "--format", "pcm16", "--set", "Bypass=on"},
         std::to_string(overs) +
             " samples clipped at full scale (out peak 6.0 dBFS); the input itself goes beyond full scale (Bypass is "
             "on), so write float samples with --format float32",
         "clippedSamples",
         static_cast<std::int64_t>(overs)},
        {{path("loud.wav"), path("o.wav"), "--format", "float32", "--set", "Bypass=on"}, "", "clippedSamples", 0},
        {{path("odd.wav"), path("o.wav")}, "3 samples are not finite numbers", "nonFiniteSamples", 3},
        {{path("cut.wav"), path("o.wav")}, "premature end of data: 1000 frames", "missingFrames", 1000},
        {{path("cut-mid-frame.wav"), path("o.wav")}, "premature end of data: 1001 frames", "missingFrames", 1001},
        {{path("loud.wav"), path("o.wav")}, "", "missingFrames", 0},
        {{path("loud.wav"), path("o.flac"), "-q"}, "FLAC files cannot hold the input's samples", "missingFrames", 0},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.field);
        for (const bool json : {false, true}) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--plugin", kBundle});
            if (json)
                args.push_back("--json");
            const Outcome outcome = run(args);
            ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
            if (c.warning.empty()) {
                EXPECT_EQ(outcome.err, "");
            } else {
                EXPECT_NE(outcome.err.find("warning: "), std::string::npos) << outcome.err;
                EXPECT_NE(outcome.err.find(c.warning), std::string::npos) << outcome.err;
            }
            if (json)
                EXPECT_EQ(jsonCount(outcome.out, c.field), c.count) << outcome.out;
            else // the figures stay finite
                EXPECT_EQ(outcome.out.find("nan"), std::string::npos) << outcome.out;
        }
    }
    EXPECT_EQ(run({path("odd.wav"), path("o.wav"), "--plugin", kBundle}).out.find("in peak inf"), std::string::npos);

    // A FLAC file cut short: what decodes is rendered, and the rest is counted as missing.
    writeAudio(path("whole.flac"), testInput(2, 44100, 0.5, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const std::string flac = readText(path("whole.flac"));
    std::ofstream(path("cut.flac"), std::ios::binary) << flac.substr(0, flac.size() / 2);
    const Outcome cut = run({path("cut.flac"), path("o.wav"), "--plugin", kBundle, "--json"});
    ASSERT_EQ(cut.exitCode(), 0) << cut.err;
    EXPECT_NE(cut.err.find("premature end of data"), std::string::npos) << cut.err;
    const std::size_t rendered = readAudio(path("o.wav")).frames();
    EXPECT_GT(rendered, 0u);
    EXPECT_EQ(rendered + static_cast<std::size_t>(jsonCount(cut.out, "missingFrames")), 22050u);
}

// The strings a file carries (title, artist, ...) reach the output where its container holds them; a stream's
// header has gone out before they could, and the warning names what was dropped.
TEST_F(RenderTest, TagsAreCarriedOver) {
    const std::vector<std::pair<int, std::string>> tags = {
        {SF_STR_TITLE, "Night Drive"}, {SF_STR_ARTIST, "Somebody"}, {SF_STR_COMMENT, "take 3"}, {SF_STR_DATE, "2026"}};
    auto writeTagged = [&](const std::string& name, int format) {
        const Audio audio = testInput(2, 44100, 0.1, format);
        SNDFILE* file = createStereo(name, format);
        ASSERT_NE(file, nullptr);
        for (const auto& [id, text] : tags)
            sf_set_string(file, id, text.c_str());
        sf_writef_double(file, audio.samples.data(), static_cast<sf_count_t>(audio.frames()));
        sf_close(file);
    };
    auto tagsOf = [&](const std::string& name) {
        std::vector<std::pair<int, std::string>> found;
        SF_INFO info{};
        SNDFILE* file = sf_open(path(name).c_str(), SFM_READ, &info);
        if (!file)
            return found;
        for (const auto& tag : tags)
            if (const char* text = sf_get_string(file, tag.first))
                found.emplace_back(tag.first, text);
        sf_close(file);
        return found;
    };
    writeTagged("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeTagged("in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    ASSERT_EQ(tagsOf("in.wav"), tags);
    for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"in.wav", "out.wav"}, {"in.flac", "out.flac"}, {"in.wav", "to.flac"}, {"in.flac", "to.wav"}}) {
        SCOPED_TRACE(in + " to " + out);
        const Outcome outcome = run({path(in), path(out), "--plugin", kBundle});
        ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(tagsOf(out), tags);
        EXPECT_EQ(readAudio(path(out)).frames(), 4410u);
    }
    expectStreamDrops("in.wav", "title, artist, comment, date");
}

// Cue points with their labels and the broadcast-WAV bext chunk reach the output where its container holds
// them; the bext chunk's coding history gains a line for this render, and its loudness figures, which
// described the input, are cleared. libsndfile writes labelled markers into AIFF but WAV cue points without
// labels, so the labelled input is an AIFF file and a WAV with cue points and a bext chunk.
TEST_F(RenderTest, CuePointsAndTheBroadcastChunkAreCarriedOver) {
    struct Marker {
        int id;
        std::uint32_t frame;
        std::string label;
    };
    const std::vector<Marker> markers = {{1, 441, "verse"}, {2, 2205, "chorus"}, {7, 4000, ""}};
    auto write = [&](const std::string& name, int format, bool broadcast) {
        const Audio audio = testInput(2, 44100, 0.1, format);
        SNDFILE* file = createStereo(name, format);
        ASSERT_NE(file, nullptr);
        SF_CUES cues{};
        cues.cue_count = static_cast<std::uint32_t>(markers.size());
        for (std::size_t k = 0; k < markers.size(); ++k) {
            SF_CUE_POINT& cue = cues.cue_points[k];
            cue.indx = markers[k].id;
            cue.position = cue.sample_offset = markers[k].frame;
            std::memcpy(&cue.fcc_chunk, "data", 4);
            std::snprintf(cue.name, sizeof cue.name, "%s", markers[k].label.c_str());
        }
        ASSERT_TRUE(sf_command(file, SFC_SET_CUE, &cues, sizeof cues));
        if (broadcast) {
            SF_BROADCAST_INFO bext{};
            std::snprintf(bext.description, sizeof bext.description, "take 3");
            std::snprintf(bext.originator, sizeof bext.originator, "field recorder");
            bext.time_reference_low = 158760000; // an hour into the day at 44.1 kHz
            bext.version = 2;
            bext.loudness_value = -2300;
            std::snprintf(bext.coding_history, sizeof bext.coding_history,
                          "A=PCM,F=44100,W=16,M=stereo,T=recorder\r\n");
            bext.coding_history_size = static_cast<std::uint32_t>(std::strlen(bext.coding_history));
            ASSERT_TRUE(sf_command(file, SFC_SET_BROADCAST_INFO, &bext, sizeof bext));
        }
        sf_writef_double(file, audio.samples.data(), static_cast<sf_count_t>(audio.frames()));
        sf_close(file);
    };
    struct Found {
        std::vector<Marker> markers;
        std::optional<SF_BROADCAST_INFO> bext;
    };
    auto read = [&](const std::string& name) {
        Found found;
        SF_INFO info{};
        SNDFILE* file = sf_open(path(name).c_str(), SFM_READ, &info);
        if (!file)
            return found;
        SF_CUES cues{};
        if (sf_command(file, SFC_GET_CUE, &cues, sizeof cues))
            for (std::uint32_t k = 0; k < cues.cue_count; ++k)
                found.markers.push_back(
                    {cues.cue_points[k].indx, cues.cue_points[k].sample_offset, cues.cue_points[k].name});
        SF_BROADCAST_INFO bext{};
        if (sf_command(file, SFC_GET_BROADCAST_INFO, &bext, sizeof bext))
            found.bext = bext;
        sf_close(file);
        return found;
    };
    auto sameMarkers = [](const std::vector<Marker>& a, const std::vector<Marker>& b, bool labels) {
        if (a.size() != b.size())
            return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (a[k].id != b[k].id || a[k].frame != b[k].frame || (labels && a[k].label != b[k].label))
                return false;
        return true;
    };
    write("labelled.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, false);
    write("broadcast.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true);
    ASSERT_TRUE(sameMarkers(read("labelled.aiff").markers, markers, true));
    ASSERT_TRUE(sameMarkers(read("broadcast.wav").markers, markers, false));
    ASSERT_TRUE(read("broadcast.wav").bext);

    struct MetadataCase {
        std::string in;
        std::string out;
        bool markers;     // cue points kept
        bool labels;      // and their labels
        bool bext;        // the bext chunk kept
        std::string lost; // what the warning names; empty: no warning
    };
    const MetadataCase cases[] = {
        {"labelled.aiff", "labelled.wav", true, true, false, ""},
        {"labelled.wav", "again.wav", true, true, false, ""}, // labels read back from WAV and written again
        {"labelled.aiff", "labelled.flac", false, false, false, "cue points"},
        {"broadcast.wav", "broadcast-out.wav", true, false, true, ""},
        {"broadcast.wav", "broadcast.aiff", true, false, false, "broadcast (bext) chunk"},
        {"broadcast.wav", "broadcast.flac", false, false, false, "cue points, broadcast (bext) chunk"},
    };
    for (const MetadataCase& c : cases) {
        SCOPED_TRACE(c.in + " to " + c.out);
        const Outcome outcome = run({path(c.in), path(c.out), "--plugin", kBundle, "-q"});
        ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
        if (c.lost.empty())
            EXPECT_EQ(outcome.err, "");
        else
            EXPECT_NE(outcome.err.find("this container cannot carry IN's " + c.lost + "; they were dropped"),
                      std::string::npos)
                << outcome.err;
        const Found found = read(c.out);
        if (c.markers)
            EXPECT_TRUE(sameMarkers(found.markers, markers, c.labels));
        else
            EXPECT_TRUE(found.markers.empty());
        ASSERT_EQ(found.bext.has_value(), c.bext);
        if (c.bext) {
            EXPECT_STREQ(found.bext->description, "take 3");
            EXPECT_STREQ(found.bext->originator, "field recorder");
            EXPECT_EQ(found.bext->time_reference_low, 158760000u);
            EXPECT_EQ(found.bext->loudness_value, 0);
            const std::string history(found.bext->coding_history, found.bext->coding_history_size);
            EXPECT_EQ(history.rfind("A=PCM,F=44100,W=16,M=stereo,T=recorder\r\n", 0), 0u) << history;
            EXPECT_NE(history.find("A=PCM,F=44100,W=16,M=stereo,T=libsndfile"), std::string::npos) << history;
        }
    }

    expectStreamDrops("broadcast.wav", "cue points, broadcast (bext) chunk");
}

// Every format libsndfile both reads and writes goes through the tool by OUT's extension, read from a file
// and through a pipe, made here by libsndfile: with Bypass on, a lossless one comes back sample for sample; a
// lossy one (re-encoded) at the same level and length give or take its codec's delay.
TEST_F(RenderTest, EveryFormatGoesInFromFilesAndPipesAndOutByItsExtension) {
    struct FormatCase {
        const char* extension;
        int format;
        double tolerance; // largest sample difference; negative: lossy, compare levels and lengths
    };
    const FormatCase cases[] = {
        {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.0},
        {"wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 0.0},
        {"wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 0.0},
        {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 0.0},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 0.0},
        {"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 0.0},
        {"w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 0.0},
        {"au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 0.0},
        {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, -1.0},
        {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, -1.0},
        {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, -1.0},
    };
    auto rms = [](const Audio& audio) {
        double sum = 0;
        for (double x : audio.samples)
            sum += x * x;
        return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(audio.samples.size(), 1)));
    };
    for (const FormatCase& c : cases) {
        const std::string in = std::string("in.") + c.extension, out = std::string("out.") + c.extension;
        SCOPED_TRACE(in);
        writeAudio(path(in), testInput(2, 48000, 0.5, c.format));
        const Outcome outcome =
            run({path(in), path(out), "--plugin", kBundle, "--no-preroll", "--set", "Bypass=on", "-q"});
        ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        const Audio input = readAudio(path(in)), output = readAudio(path(out));
        EXPECT_EQ(output.format, c.format);
        if (c.tolerance >= 0) {
            ASSERT_EQ(output.frames(), input.frames());
            EXPECT_LE(largestDifference(output.samples, input.samples), c.tolerance);
        } else {
            EXPECT_NEAR(static_cast<double>(output.frames()), static_cast<double>(input.frames()), 0.05 * 48000);
            EXPECT_NEAR(20 * std::log10(rms(output) / rms(input)), 0.0, 0.5);
        }

        // Through a pipe, decoded as from the file.
        ASSERT_EQ(run({path(in), path("file.wav"), "--plugin", kBundle, "--no-preroll", "-q"}).exitCode(), 0);
        const Outcome piped =
            runFed(Launch({"-", path("piped.wav"), "--plugin", kBundle, "--no-preroll", "-q"}), readText(path(in)));
        ASSERT_EQ(piped.exitCode(), 0) << piped.err;
        EXPECT_EQ(piped.err, "");
        EXPECT_TRUE(readAudio(path("piped.wav")).samples == readAudio(path("file.wav")).samples);
        for (const std::string& name : {in, out, std::string("file.wav"), std::string("piped.wav")})
            fs::remove(path(name));
    }
}

TEST_F(RenderTest, RendersTheTestSignalThroughTheBundleBuiltNextToIt) {
    const Outcome outcome = run({"--test-signal", path("signal.flac"), "--set", "Gain=30"});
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
    EXPECT_NE(outcome.out.find("Gain 30.0 dB \u00b7 Body -1.7 dB \u00b7 Slay 100.0 % \u00b7 LoFi off"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("4.00 s at 48000 Hz stereo: in peak "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("x real time"), std::string::npos) << outcome.out;

    // Quiet: nothing on standard output, the same audio.
    const Outcome quiet = run({"--test-signal", path("quiet.flac"), "--set", "Gain=30", "-q"});
    ASSERT_EQ(quiet.exitCode(), 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(readAudio(path("quiet.flac")).samples, signal.samples);
}

} // namespace
