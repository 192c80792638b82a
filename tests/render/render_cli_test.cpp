// varntesk-render as a command: the words its parameters take, where its output goes (files, links, devices,
// pipes, standard output), signals, batches, presets, where it finds the plug-in, and every way it fails.

#include "render_reference.h"

#include "parameter_notes.h"
#include "varntesk_version.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <chrono>
#include <future>
#include <optional>
#include <poll.h>
#include <regex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

namespace {

using namespace rendertest;

// Adds nothing to RenderFixture; every test here uses its run, path, workFiles and root helpers.
class RenderCliTest : public RenderFixture {};

// The value column of a parameter's line in the --list output.
std::string listedValue(const std::string& listing, const std::string& title) {
    // Matches the first line that starts with the title followed by two spaces, so "Meter" cannot
    // match "Meter Mode" and "Gain" cannot match "Input Gain".
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, title.size() + 2, title + "  ") == 0) {
            // For "Gain        36.0 dB         0.0 to 36.0 dB" the value starts at "36.0" and ends
            // before the next double space, giving "36.0 dB"; with no double space after it, find
            // gives npos and substr takes the rest of the line.
            const auto start = line.find_first_not_of(' ', title.size());
            return line.substr(start, line.find("  ", start) - start);
        }
    // A title with no line yields a readable marker, so the failing comparison shows it instead of
    // an empty string.
    return "(not listed)";
}

// The tool's captions are the editor's.
TEST(RenderCaptions, AreTheEditorsCaptions) {
    for (const auto& row : kt514::vst3::kParameters) {
        // Each UTF-16 code unit is narrowed to one char, which keeps ASCII titles as they are.
        const std::u16string title(reinterpret_cast<const char16_t*>(row.title));
        const std::string name(title.begin(), title.end());
        // A parameter with no editor caption is expected to have an empty tool caption.
        const std::wstring caption = row.caption ? row.caption : L"";
        EXPECT_EQ(norvel::render::parameterCaption(name), std::string(caption.begin(), caption.end())) << name;
    }
}

TEST_F(RenderCliTest, ParametersTakeTheWordsTheyShow) {
    struct WordCase {
        const char* setting;
        int slot;
        double value;
    };
    // IDs 3, 4 and 7 are LoFi, Module On and Meter Mode, as in the version 1 ID order.
    const int bypass = slotOf(kBypassId), loFi = slotOf(3), moduleOn = slotOf(4), meter = slotOf(7);
    // Expected values are normalized: Gain=36 is the top of 0 to 36 dB, so 1; Input Gain=0 gives
    // 0.8; Body=0 is the top of -10 to 0 dB, so 1; Meter Mode's three choices fall at 0, 0.5 and
    // 1; "@" gives a normalized value directly; DRIVE is the caption of slot 2 and INPUT that of
    // Input Gain.
    const WordCase cases[] = {
        {"Bypass=on", bypass, 1},
        {"Bypass=1", bypass, 1},
        {"bypass=TRUE", bypass, 1},
        {"Bypass=yes", bypass, 1},
        {"Bypass=Off", bypass, 0},
        {"Bypass=0", bypass, 0},
        {"Bypass=false", bypass, 0},
        {"Bypass=no", bypass, 0},
        {"LoFi=true", loFi, 1},
        {"LoFi=yes", loFi, 1},
        {"Module On=0", moduleOn, 0},
        {"Meter Mode=Out", meter, 1},
        {"meter mode=out", meter, 1},
        {"Meter Mode=GR", meter, 0.5},
        {"Meter Mode=Gain Reduction", meter, 0.5},
        {"Meter Mode=In", meter, 0},
        {"Meter Mode=@0.9", meter, 0.9},
        {"Gain=36", slotOf(0), 1},
        {"Mix=50", slotOf(5), 0.5},
        {"Input Gain=0", slotOf(6), 0.8},
        // The editor's captions, and spaces around the '='.
        {"DRIVE=50", slotOf(2), 0.5},
        {"lo-fi=on", loFi, 1},
        {"INPUT = 0", slotOf(6), 0.8},
        {"Mix = 50", slotOf(5), 0.5},
        {"BODY=0", slotOf(1), 1},
        {"gain =36", slotOf(0), 1},
    };
    // Each word is set alone and saved, so a match must leave every other slot at its runtime
    // default.
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.setting);
        const Outcome outcome =
            run({"--list", "--plugin", kBundle, "--set", c.setting, "--save-state", path("s.state")});
        ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
        // An empty stderr shows these words are taken without a warning.
        EXPECT_EQ(outcome.err, "");
        Values expected = kRuntimeDefaults;
        expected[c.slot] = c.value;
        EXPECT_EQ(decodeState(readText(path("s.state"))), expected);
    }

    // Clamped values and a fraction given to a percentage are applied, with a warning each.
    const Outcome outcome = run({"--list", "--plugin", kBundle, "--set", "Gain=50", "--set", "Mix=150", "--set",
                                 "Input Gain=0.5", "--set", "Body=-0.5"});
    // Gain=50 and Mix=150 lie outside their ranges and are clamped; Input Gain=0.5 and Body=-0.5
    // lie inside, so exactly two warning lines are expected.
    ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
    EXPECT_NE(outcome.err.find("warning: Gain=50 is outside 0.0 to 36.0 dB; 36.0 dB is used"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("warning: Mix=150 is outside 0 to 100 %; 100 % is used"), std::string::npos);
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 2) << outcome.err;
    // Mix counts in percent, so 0.5 means 0.5 %; the tool applies it and warns, naming the percent
    // form.
    const Outcome fraction = run({"--list", "--plugin", kBundle, "--set", "Mix=0.5"});
    EXPECT_NE(fraction.err.find("warning: Mix=0.5 is 0.5 %, not a fraction; --set Mix=50 gives 50 %"),
              std::string::npos)
        << fraction.err;

    // --list shows each parameter's value, range and what it does.
    const std::string listing = outcome.out;
    // The listing comes from the clamped run, so Gain shows 36.0 dB and Mix 100 %, not the values
    // given.
    EXPECT_EQ(listedValue(listing, "Gain"), "36.0 dB");
    EXPECT_EQ(listedValue(listing, "Mix"), "100 %");
    // Whole lines with their column padding are checked, so a change to column widths fails here;
    // Body shows the -0.5 dB that was set.
    for (const char* line :
         {"Gain        36.0 dB         0.0 to 36.0 dB",
          "Meter Mode  Gain Reduction  In, GR (Gain "
          "Reduction), Out",
          "Preset      off", "changes nothing audible", "Body        -0.5 dB         -10.0 to 0.0 dB"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << " in:\n" << listing;
}

// The class ID of the built module, asked as a host asks it.
Steinberg::FUID builtClassId() {
    // Class 0 of the module's factory is read as a host reads it.
    norvel::host::Owned<Steinberg::IPluginFactory> factory(bundleModule().factory());
    Steinberg::PClassInfo info{};
    // EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions that return void.
    EXPECT_TRUE(factory && factory->getClassInfo(0, &info) == Steinberg::kResultOk);
    return Steinberg::FUID::fromTUID(info.cid);
}

// Builds a .vstpreset holding the given class ID and the state as its component chunk, with no
// controller state.
void writePreset(const std::string& path, const Steinberg::FUID& cid, const std::string& state) {
    using namespace Steinberg;
    // const_cast only because MemoryStream takes a non-const pointer; this stream is only read.
    IPtr<MemoryStream> component = owned(new MemoryStream(const_cast<char*>(state.data()), state.size()));
    IPtr<MemoryStream> file = owned(new MemoryStream());
    const char meta[] = "<MetaInfo><Attr id=\"MediaType\" value=\"VstPreset\" type=\"string\"/></MetaInfo>";
    // sizeof meta - 1 leaves out the string's terminating null.
    ASSERT_TRUE(Vst::PresetFile::savePreset(file, cid, component, nullptr, meta, sizeof meta - 1));
    std::ofstream(path, std::ios::binary).write(file->getData(), static_cast<std::streamsize>(file->getSize()));
}

TEST_F(RenderCliTest, PresetFilesLoadLikeTheirState) {
    writeAudio(path("in.wav"), testInput(2, 44100, 0.2));
    // Three values away from their defaults, so a preset made from this state is told apart from a
    // fresh component.
    ASSERT_EQ(run({"--list", "--plugin", kBundle, "--set", "Gain=12", "--set", "LoFi=on", "--set", "Mix=60",
                   "--save-state", path("a.state")})
                  .exitCode(),
              0);
    const std::string state = readText(path("a.state"));
    const Steinberg::FUID ours = builtClassId();
    writePreset(path("ours.vstpreset"), ours, state);
    // A class ID that is not this plug-in's; its 32-digit hex form appears in the refusal below.
    writePreset(path("theirs.vstpreset"), Steinberg::FUID(1, 2, 3, 4), state);

    // Loading the preset and saving the state must give back the state byte for byte.
    Outcome outcome = run({path("in.wav"), path("preset.wav"), "--plugin", kBundle, "--preset", path("ours.vstpreset"),
                           "--save-state", path("p.state")});
    ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
    EXPECT_EQ(readText(path("p.state")), state);
    // Rendering from --state must give the same file as rendering from the preset.
    ASSERT_EQ(run({path("in.wav"), path("state.wav"), "--plugin", kBundle, "--state", path("a.state")}).exitCode(), 0);
    EXPECT_EQ(readText(path("preset.wav")), readText(path("state.wav")));

    outcome = run({path("in.wav"), path("x.wav"), "--plugin", kBundle, "--preset", path("theirs.vstpreset")});
    // A preset of another class is refused with exit code 3, naming both class IDs, and no output
    // is written.
    EXPECT_EQ(outcome.exitCode(), 3);
    // 32 hex digits and a terminating null.
    char mine[33] = {};
    ours.toString(mine);
    EXPECT_NE(outcome.err.find("a preset for another plug-in (class 00000001000000020000000300000004), not for "
                               "Norvel VarnTesk (class " +
                               std::string(mine) + ")"),
              std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(path("x.wav")));

    // By name, from the user's VST 3 preset folder; --list-presets lists it.
    const fs::path folder = root / "home/.vst3/presets/NORVEL/Norvel VarnTesk";
    // A bare name is looked up under HOME's .vst3/presets, then the vendor and plug-in folder.
    fs::create_directories(folder);
    fs::copy_file(path("ours.vstpreset"), folder / "Warm.vstpreset");
    Launch byName({path("in.wav"), path("named.wav"), "--plugin", kBundle, "--preset", "Warm"});
    // HOME points into the test's root, so the real user's presets are never read.
    byName.environment = {"HOME=" + (root / "home").string()};
    outcome = run(byName);
    ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
    EXPECT_EQ(readText(path("named.wav")), readText(path("state.wav")));
    Launch list({"--list-presets"});
    list.environment = byName.environment;
    outcome = run(list);
    EXPECT_EQ(outcome.exitCode(), 0) << outcome.err;
    EXPECT_NE(outcome.out.find("Warm"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find((folder / "Warm.vstpreset").string()), std::string::npos) << outcome.out;
    // Only the preset name changes; an unknown name fails with exit code 3 and names the folder
    // searched.
    byName.args.back() = "Cold";
    outcome = run(byName);
    EXPECT_EQ(outcome.exitCode(), 3);
    EXPECT_NE(outcome.err.find("no preset of that name in " + folder.string()), std::string::npos) << outcome.err;

    // Beside the bundle, as the release archive unpacks: the bundle and presets/NORVEL/Norvel VarnTesk/ in one
    // folder. The user's preset of a name comes first.
    const fs::path unpacked = root / "NorvelVarnTesk-linux-x86_64";
    const fs::path factory = unpacked / "presets/NORVEL/Norvel VarnTesk";
    fs::create_directories(factory);
    // --plugin names this link, and the factory presets are found beside that path.
    fs::create_directory_symlink(kBundle, unpacked / "NorvelVarnTesk.vst3");
    fs::copy_file(path("ours.vstpreset"), factory / "Beside.vstpreset");
    // If this Warm were chosen the run would fail with exit code 3, so success for "Warm" shows
    // the user's Warm is taken first.
    fs::copy_file(path("theirs.vstpreset"), factory / "Warm.vstpreset"); // would fail to load
    const std::string bundle = (unpacked / "NorvelVarnTesk.vst3").string();
    for (const char* name : {"Beside", "Warm"}) {
        Launch beside({path("in.wav"), path("beside.wav"), "--plugin", bundle, "--preset", name});
        beside.environment = byName.environment;
        outcome = run(beside);
        ASSERT_EQ(outcome.exitCode(), 0) << name << ": " << outcome.err;
        EXPECT_EQ(readText(path("beside.wav")), readText(path("state.wav"))) << name;
    }
    // With --plugin given, --list-presets also lists the factory presets beside the bundle.
    list.args = {"--list-presets", "--plugin", bundle};
    outcome = run(list);
    EXPECT_EQ(outcome.exitCode(), 0) << outcome.err;
    EXPECT_NE(outcome.out.find((factory / "Beside.vstpreset").string()), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find((folder / "Warm.vstpreset").string()), std::string::npos) << outcome.out;
    // The factory Warm is hidden behind the user's preset of the same name.
    EXPECT_EQ(outcome.out.find((factory / "Warm.vstpreset").string()), std::string::npos) << outcome.out;
}

// A WAV streamed to a pipe: the same format chunk and samples as the file, the sizes saying "unknown length"
// (0xFFFFFFFF), and no chunk whose content is only known at the end (PEAK).
void expectStreamedLike(const std::string& streamed, const std::string& file) {
    // Four 0xFF bytes, the size field of a stream whose length is not known.
    const std::string unknown(4, '\xff');
    // 44 bytes at least, so the header substrings below have bytes to compare.
    ASSERT_GE(streamed.size(), 44u);
    EXPECT_EQ(streamed.substr(0, 12), "RIFF" + unknown + "WAVE");
    // Bytes 12 to 35, the 24 bytes after the RIFF header, must match the regular file's.
    EXPECT_EQ(streamed.substr(12, 24), file.substr(12, 24)); // the format chunk
    const auto data = streamed.find("data");
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(streamed.substr(data + 4, 4), unknown);
    // The file's samples are everything after its data tag and size, 8 bytes past "data", to its
    // end.
    const std::string samples = file.substr(file.find("data") + 8);
    EXPECT_EQ(streamed.size() - data - 8, samples.size());
    // EXPECT_TRUE on == keeps a mismatch from printing both runs of raw sample bytes.
    EXPECT_TRUE(streamed.substr(data + 8) == samples);
    EXPECT_EQ(streamed.find("PEAK"), std::string::npos);
}

// Each target is written through as it stands: a device, pipe or link is still there afterwards,
// and what arrives through it matches a plain file render.
TEST_F(RenderCliTest, OutputsThatAreNotRegularFilesAreWrittenNotReplaced) {
    writeAudio(path("in.wav"), testInput(2, 44100, 0.2, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // A render to a regular file gives the bytes every target must receive.
    ASSERT_EQ(run({path("in.wav"), path("ref.wav"), "--plugin", kBundle}).exitCode(), 0);
    const std::string expected = readText(path("ref.wav"));
    fs::create_directory(path("sub"));

    struct TargetCase {
        const char* name;
        std::function<bool()> prepare;        // false: cannot be set up here (skipped)
        std::string out;                      // OUT argument
        std::function<std::string()> written; // what the target received
        std::function<void()> check;          // what must still hold of the target
        bool streamed;                        // a stream: the samples as they come, the length left open
    };
    // Declared before the cases so the lambdas that capture them by reference can fill and join
    // them later.
    std::string fifoBytes;
    std::thread fifoReader;
    struct stat device {};
    const TargetCase cases[] = {
        {"a character device (a null device made here)",
         [&] { return mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, path("null"),
         [&] { return expected; },
         [&] {
             ASSERT_EQ(stat(path("null").c_str(), &device), 0);
             EXPECT_TRUE(S_ISCHR(device.st_mode));
             EXPECT_EQ(device.st_rdev, makedev(1, 3));
         },
         false},
        {"a named pipe",
         [&] {
             if (mkfifo(path("fifo").c_str(), 0666) != 0)
                 return false;
             // Opening a FIFO for writing blocks until a reader opens it, so the reader starts
             // before the tool runs.
             fifoReader = std::thread([&] { fifoBytes = readText(path("fifo")); });
             return true;
         },
         path("fifo"),
         [&] {
             // Joined before reading fifoBytes, which is complete only once the reader has seen
             // end of file.
             fifoReader.join();
             return fifoBytes;
         },
         [&] { EXPECT_EQ(fs::status(path("fifo")).type(), fs::file_type::fifo); }, true},
        {"a symbolic link to a file",
         [&] {
             // The link holds a relative target, resolved against the link's folder; "old" must be
             // replaced by the render, and the link must stay a link.
             std::ofstream(path("sub/target.wav")) << "old";
             fs::create_symlink("sub/target.wav", path("link.wav"));
             return true;
         },
         path("link.wav"), [&] { return readText(path("sub/target.wav")); },
         [&] { EXPECT_TRUE(fs::is_symlink(path("link.wav"))); }, false},
        {"a symbolic link to a file yet to be made",
         [&] {
             // The link leads nowhere yet; the tool must create sub/new.wav through it.
             fs::create_symlink("sub/new.wav", path("dangling.wav"));
             return true;
         },
         path("dangling.wav"), [&] { return readText(path("sub/new.wav")); },
         [&] { EXPECT_TRUE(fs::is_symlink(path("dangling.wav"))); }, false},
        {"standard output", [] { return true; }, "-", [&] { return readText(outLog()); }, [] {}, false},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that cannot be set up is reported as a failure and the loop goes on with the
        // others.
        if (!c.prepare()) {
            ADD_FAILURE() << "cannot set up " << c.name << " (mknod needs root): " << std::strerror(errno);
            continue;
        }
        // Only the audio differs between cases; the tool is run the same way for each.
        const Outcome outcome = run({path("in.wav"), c.out, "--plugin", kBundle});
        EXPECT_EQ(outcome.exitCode(), 0) << outcome.err;
        const std::string written = c.written();
        if (c.streamed)
            expectStreamedLike(written, expected);
        else
            EXPECT_TRUE(written == expected) << written.size() << " bytes instead of " << expected.size();
        c.check();
        // The summary goes to stderr when the audio goes to standard output.
        EXPECT_NE((c.out == "-" ? outcome.err : outcome.out).find("0.20 s at 44100 Hz"), std::string::npos);
    }
    // After all cases no file starting ".varntesk-render" is left in the work folder; rfind with
    // position 0 tests for that prefix.
    EXPECT_EQ(std::count_if(fs::directory_iterator(root / "work"), fs::directory_iterator(),
                            [](const fs::directory_entry& e) {
                                return e.path().filename().string().rfind(".varntesk-render", 0) == 0;
                            }),
              0);

    // A link to standard output when that is a pipe: the link leads to the pipe, not to a file to replace.
    ASSERT_EQ(mkfifo(path("stdout").c_str(), 0666), 0);
    // /proc/self/fd/1 resolves in the tool's process to its own standard output, here the FIFO.
    fs::create_symlink("/proc/self/fd/1", path("stdout-link.wav"));
    std::string piped;
    // The reader must open the FIFO before the tool does, as opening for writing blocks until
    // then.
    std::thread reader([&] { piped = readText(path("stdout")); });
    // With -q only audio may reach the pipe: expectStreamedLike counts every byte after the data
    // header as samples.
    Launch toPipe({path("in.wav"), path("stdout-link.wav"), "--plugin", kBundle, "-q"});
    toPipe.stdoutPath = path("stdout");
    EXPECT_EQ(run(toPipe).exitCode(), 0);
    reader.join();
    expectStreamedLike(piped, expected);
    EXPECT_TRUE(fs::is_symlink(path("stdout-link.wav")));

    // "-" as IN is standard input.
    Launch launch({"-", path("piped.wav"), "--plugin", kBundle});
    // Standard input is redirected from the WAV written above.
    launch.stdinPath = path("in.wav");
    const Outcome outcome = run(launch);
    ASSERT_EQ(outcome.exitCode(), 0) << outcome.err;
    // Samples, not bytes, are compared with the file render.
    EXPECT_EQ(readAudio(path("piped.wav")).samples, readAudio(path("ref.wav")).samples);
}

// A WAV to a pipe is streamed: the header and the first samples reach the reader while the input is still
// arriving, one file read (16384 frames) after the preroll. AIFF, whose readers need its sizes, still gets
// the finished file.
TEST_F(RenderCliTest, PipesGetTheSamplesAsTheyAreRendered) {
    // Two seconds of 16-bit stereo at 48000 Hz.
    writeAudio(path("in.wav"), testInput(2, 48000, 2.0, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_EQ(run({path("in.wav"), path("ref.wav"), "--plugin", kBundle}).exitCode(), 0);
    const std::string input = readText(path("in.wav"));
    // The WAV header of 44 bytes plus 48000 frames of 4 bytes (two channels of two bytes), 192044
    // bytes.
    const std::size_t firstSecond = 44 + 48000 * 4;
    ASSERT_EQ(mkfifo(path("in-pipe").c_str(), 0666), 0);
    ASSERT_EQ(mkfifo(path("out-pipe").c_str(), 0666), 0);
    // "-" as IN reads standard input, which is the input FIFO.
    Launch launch({"-", path("out-pipe"), "--plugin", kBundle, "-q"});
    launch.stdinPath = path("in-pipe");
    // start returns at once with the tool's process ID; finish later collects its exit status.
    const pid_t pid = start(launch);

    std::promise<void> restOfInput;
    // The feeder writes the first second and flushes, then blocks on the future, so the tool sees
    // its input stall.
    std::thread feeder([&, rest = restOfInput.get_future()] {
        std::ofstream feed(path("in-pipe"), std::ios::binary);
        feed.write(input.data(), static_cast<std::streamsize>(firstSecond)).flush();
        rest.wait();
        feed.write(input.data() + firstSecond, static_cast<std::streamsize>(input.size() - firstSecond));
    });
    // Opening the FIFO for reading blocks until the tool opens it for writing.
    const int drain = open(path("out-pipe").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(drain, 0);
    std::string streamed;
    // The header plus one file read of 16384 stereo 16-bit frames, 65580 bytes, expected before
    // any more input arrives.
    const std::size_t firstRead = 44 + 16384 * 4;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls in 100 ms steps for up to 20 s; a read of 0 means the tool closed its end and nothing
    // more will come.
    while (streamed.size() < firstRead && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{drain, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[1 << 16];
        const ssize_t got = read(drain, buffer, sizeof buffer);
        if (got <= 0)
            break;
        streamed.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_GE(streamed.size(), firstRead) << "while the input stalled after its first second";
    // Releases the feeder, which writes the rest of the input.
    restOfInput.set_value();
    char buffer[1 << 16];
    // Reads until end of file, when the tool has closed the pipe.
    for (ssize_t got; (got = read(drain, buffer, sizeof buffer)) > 0;)
        streamed.append(buffer, static_cast<std::size_t>(got));
    close(drain);
    // Joined after the drain, as the feeder's writes can only complete while the tool reads.
    feeder.join();
    const Outcome outcome = finish(pid);
    EXPECT_EQ(outcome.exitCode(), 0) << outcome.err;
    expectStreamedLike(streamed, readText(path("ref.wav")));

    // AIFF through a pipe: the finished file, sizes and all.
    ASSERT_EQ(run({path("in.wav"), path("ref.aiff"), "--plugin", kBundle}).exitCode(), 0);
    ASSERT_EQ(mkfifo(path("pipe.aiff").c_str(), 0666), 0);
    std::string aiff;
    // Reader first, as opening the FIFO for writing waits for it.
    std::thread reader([&] { aiff = readText(path("pipe.aiff")); });
    EXPECT_EQ(run({path("in.wav"), path("pipe.aiff"), "--plugin", kBundle, "-q"}).exitCode(), 0);
    reader.join();
    // The AIFF through the pipe equals the regular file, sizes and all.
    EXPECT_TRUE(aiff == readText(path("ref.aiff")));
}

// FLAC from a pipe: libsndfile's FLAC decoder seeks while it reads the header, which a pipe cannot, so the
// tool keeps what has arrived for it. A stream cut short renders what decodes and counts what is missing
// against the length its header announces.
TEST_F(RenderCliTest, FlacThroughAPipeWholeOrCutShort) {
    // One second of 16-bit stereo FLAC at 44100 Hz.
    writeAudio(path("in.flac"), testInput(2, 44100, 1.0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const std::string flac = readText(path("in.flac"));
    ASSERT_EQ(run({path("in.flac"), path("file.wav"), "--plugin", kBundle}).exitCode(), 0);
    const Audio fromFile = readAudio(path("file.wav"));

    // runFed gives the string as the tool's standard input.
    const Outcome whole = runFed(Launch({"-", path("whole.wav"), "--plugin", kBundle, "-q"}), flac);
    ASSERT_EQ(whole.exitCode(), 0) << whole.err;
    // A whole stream through the pipe renders with no warning.
    EXPECT_EQ(whole.err, "");
    EXPECT_TRUE(readAudio(path("whole.wav")).samples == fromFile.samples);

    // Only the first half of the FLAC bytes arrives.
    const Outcome cut =
        runFed(Launch({"-", path("cut.wav"), "--plugin", kBundle, "--json"}), flac.substr(0, flac.size() / 2));
    ASSERT_EQ(cut.exitCode(), 0) << cut.err;
    EXPECT_NE(cut.err.find("warning: IN \"-\": premature end of data"), std::string::npos) << cut.err;
    const Audio rendered = readAudio(path("cut.wav"));
    EXPECT_GT(rendered.frames(), 0u);
    // Rendered and missing frames add up to the 44100 the header announces; if 22000 decode,
    // missingFrames must be 22100.
    EXPECT_EQ(rendered.frames() + static_cast<std::size_t>(jsonCount(cut.out, "missingFrames")), 44100u);
    // The frames that decode equal the start of the render from the whole file.
    EXPECT_TRUE(std::equal(rendered.samples.begin(), rendered.samples.end(), fromFile.samples.begin()));
}

// The same-file guard compares open files, so standard input and output redirected onto an input are caught
// like the paths that name it, appending included.
TEST_F(RenderCliTest, StandardStreamsNeverOverwriteAnInput) {
    writeAudio(path("song.wav"), testInput(2, 44100, 0.1, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // A mono file used as IN when the guarded file is given to --state.
    writeAudio(path("state-song.wav"), testInput(1, 44100, 0.1));
    const std::string original = readText(path("song.wav"));
    // Files of the work folder before the cases; each refusal must leave it unchanged.
    const std::set<std::string> before = workFiles();

    struct StreamCase {
        const char* name;
        std::vector<std::string> args; // "$name" is a file in the work folder
        const char* stdinFile;         // in the work folder; nullptr: /dev/null
        const char* stdoutFile;        // appended to, in the work folder; nullptr: the log
        std::string message;
    };
    const StreamCase cases[] = {
        {"OUT onto standard input's file",
         {"-", "$song.wav"},
         "song.wav",
         nullptr,
         "OUT \"" + path("song.wav") + "\" is the same file as IN \"-\" (standard input)"},
        {"OUT onto standard input's file through /dev/stdin",
         {"/dev/stdin", "$song.wav"},
         "song.wav",
         nullptr,
         "same file as IN"},
        {"standard output appended to IN",
         {"$song.wav", "-"},
         nullptr,
         "song.wav",
         "OUT \"-\" (standard output) is the same file as IN \"" + path("song.wav") + "\""},
        {"standard output appended to standard input's file",
         {"-", "-"},
         "song.wav",
         "song.wav",
         "OUT \"-\" (standard output) is the same file as IN \"-\" (standard input)"},
        {"/dev/stdout appended to standard input's file",
         {"-", "/dev/stdout"},
         "song.wav",
         "song.wav",
         "same file as IN \"-\""},
        {"summaries appended to IN",
         {"$song.wav", "$out.wav"},
         nullptr,
         "song.wav",
         "standard output is the same file as IN"},
        {"summaries appended to --state",
         {"$state-song.wav", "$out.wav", "--state", "$song.wav"},
         nullptr,
         "song.wav",
         "standard output is the same file as --state"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        for (const std::string& arg : c.args)
            args.push_back(arg[0] == '$' ? path(arg.substr(1)) : arg);
        Launch launch(args);
        launch.args.insert(launch.args.end(), {"--plugin", kBundle});
        if (c.stdinFile)
            launch.stdinPath = path(c.stdinFile);
        if (c.stdoutFile) {
            launch.stdoutPath = path(c.stdoutFile);
            // Standard output is opened to append, so the guard must also catch a descriptor that
            // does not truncate the input.
            launch.appendToStdout = true;
        }
        const Outcome outcome = run(launch);
        // Each overlap is refused with exit code 2, the input stays as it was and no file is made.
        EXPECT_EQ(outcome.exitCode(), 2) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_TRUE(readText(path("song.wav")) == original);
        EXPECT_EQ(workFiles(), before);
    }

    // Streams that are other files are used as before.
    Launch piped({"-", "-", "--plugin", kBundle});
    piped.stdinPath = path("song.wav");
    piped.stdoutPath = path("copy.wav");
    EXPECT_EQ(run(piped).exitCode(), 0);
    // 0.1 s at 44100 Hz is 4410 frames.
    EXPECT_EQ(readAudio(path("copy.wav")).frames(), 4410u);

    // A terminal on standard input holds no audio.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    Launch typed({"-", path("typed.wav"), "--plugin", kBundle});
    typed.stdinPath = ptsname(terminal);
    const Outcome outcome = run(typed);
    close(terminal);
    // A terminal on standard input is refused with exit code 2.
    EXPECT_EQ(outcome.exitCode(), 2);
    EXPECT_NE(outcome.err.find("IN \"-\": standard input is a terminal"), std::string::npos) << outcome.err;
}

// A replaced OUT keeps the old file's mode, and its owner and group where the user may give them; an OUT the
// user could not open for writing is refused, although the folder lets anyone replace it.
TEST_F(RenderCliTest, ReplacedOutputsKeepTheirPermissionsAndNeedThemToBeWritten) {
    // 0.05 s of mono at 44100 Hz, 2205 frames.
    writeAudio(path("in.wav"), testInput(1, 44100, 0.05));
    const bool asRoot = geteuid() == 0;
    const uid_t other = 65534; // nobody, and nogroup

    struct KeepCase {
        const char* name;
        mode_t mode;
        bool otherUsers; // owned by another user and group (needs root)
    };
    const KeepCase keepCases[] = {
        {"private", 0600, false},
        {"group-writable", 0664, false},
        {"another user's", 0640, true},
    };
    for (const KeepCase& c : keepCases) {
        SCOPED_TRACE(c.name);
        // Giving a file to another user needs root, so that case is skipped otherwise.
        if (c.otherUsers && !asRoot)
            continue;
        const std::string out = path(std::string(c.name) + ".wav");
        std::ofstream(out) << "old";
        ASSERT_EQ(chmod(out.c_str(), c.mode), 0);
        if (c.otherUsers) {
            ASSERT_EQ(chown(out.c_str(), other, other), 0);
        }
        struct stat before {};
        ASSERT_EQ(stat(out.c_str(), &before), 0);
        const Outcome outcome = run({path("in.wav"), out, "--plugin", kBundle});
        EXPECT_EQ(outcome.exitCode(), 0) << outcome.err;
        struct stat after {};
        ASSERT_EQ(stat(out.c_str(), &after), 0);
        // Mask 07777 keeps the permission bits with setuid, setgid and sticky, so all of them must
        // be kept.
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        // A different inode shows the file was replaced by a new one, not rewritten in place.
        EXPECT_NE(after.st_ino, before.st_ino);
        EXPECT_EQ(readAudio(out).frames(), 2205u);
    }

    // A read-only file of another user (or, without root, of this user) in a folder that anyone may write.
    fs::permissions(root, fs::perms::all);
    fs::permissions(root / "work", fs::perms::all);
    const std::string locked = path("locked.wav");
    std::ofstream(locked) << "old";
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    const std::set<std::string> before = workFiles();
    Launch launch({path("in.wav"), locked, "--plugin", kBundle});
    // As root the run is made as the other user, since root could write the 0444 file itself.
    launch.user = asRoot ? other : 0;
    // Another user reaches the tool and the bundle only through folders that others may enter (a checkout
    // under /root is not).
    auto othersReach = [](fs::path where) {
        // Walks from the path up to just below the root folder; any folder without others' search
        // permission stops another user.
        for (; where != where.root_path(); where = where.parent_path())
            if ((fs::status(where).permissions() & fs::perms::others_exec) == fs::perms::none)
                return false;
        return true;
    };
    if (asRoot && !(othersReach(VARNTESK_RENDER_TOOL) && othersReach(kModule)))
        GTEST_SKIP() << "the build tree is closed to other users; the refusal is tested only by a user without root";
    const Outcome outcome = run(launch);
    // The refusal is exit code 3 with the system's message, the file keeps "old" and no temporary
    // file remains.
    EXPECT_EQ(outcome.exitCode(), 3) << outcome.err;
    EXPECT_NE(outcome.err.find("OUT \"" + locked + "\": Permission denied"), std::string::npos) << outcome.err;
    EXPECT_EQ(readText(locked), "old");
    EXPECT_EQ(workFiles(), before);
}

TEST_F(RenderCliTest, SignalsEndTheRunCleanlyUnlessTheyWereIgnored) {
    // Sixty seconds of mono at 48000 Hz, long enough to be signalled while the output is written;
    // the copies make the batch.
    writeAudio(path("long.wav"), testInput(1, 48000, 60.0, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    for (const char* copy : {"long2.wav", "long3.wav"})
        fs::copy_file(path("long.wav"), path(copy));
    // Made before the file set is recorded, so the batch's out folder is not counted as a change.
    fs::create_directory(path("out"));
    const std::set<std::string> before = workFiles();
    struct SignalCase {
        int signal;
        std::vector<int> ignored; // as nohup or a background job starts the tool
        std::string jobs;         // a batch of three files, this many at once; empty: one file
    };
    const SignalCase cases[] = {
        {SIGINT, {}, ""},
        {SIGTERM, {}, ""},
        {SIGHUP, {}, ""},
        {SIGQUIT, {}, ""},
        {SIGPIPE, {}, ""},
        {SIGHUP, {SIGHUP}, ""},
        {SIGINT, {SIGINT, SIGQUIT}, ""},
        {SIGTERM, {}, "3"},
        {SIGINT, {}, "2"},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignored.empty() ? "" : ", ignored") +
                     (c.jobs.empty() ? "" : ", --jobs " + c.jobs));
        // Small blocks of 64 frames.
        Launch launch({path("long.wav"), path("out.wav"), "--plugin", kBundle, "--block", "64"});
        if (!c.jobs.empty())
            launch.args = {path("long.wav"), path("long2.wav"), path("long3.wav"), "--out-dir", path("out"), "--jobs",
                           c.jobs,           "--plugin",        kBundle,           "--block",   "64"};
        // The tool starts with these signals ignored; the SIGINT case also ignores SIGQUIT.
        launch.ignoredSignals = c.ignored;
        const pid_t pid = start(launch);
        // Signal once the output is being written.
        bool writing = false;
        // Polls every millisecond, up to 10000 times, until a new entry appears in the work
        // folder, so the signal lands while output is being written.
        for (int wait = 0; wait < 10000 && !writing; ++wait) {
            writing = workFiles() != before;
            if (!writing)
                usleep(1000);
        }
        EXPECT_TRUE(writing);
        kill(pid, c.signal);
        const Outcome outcome = finish(pid);
        if (c.ignored.empty()) {
            // An unignored signal must end the process by that same signal and leave no output or
            // temporary file behind.
            EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == c.signal) << outcome.err;
            EXPECT_EQ(workFiles(), before);
        } else {
            // An ignored signal changes nothing: the whole 60 × 48000 = 2880000 frames are
            // written.
            EXPECT_EQ(outcome.exitCode(), 0) << outcome.err;
            EXPECT_EQ(readAudio(path("out.wav")).frames(), 60u * 48000);
            // Removed so the next case's wait sees a new file and its final check finds nothing
            // left.
            fs::remove(path("out.wav"));
        }
    }
}

// The batch's folder is made with its parents; each summary names its file, and --json stays valid JSON for
// file names that are not UTF-8.
TEST_F(RenderCliTest, ManyInputsGoToOneFolderAndEachFailureIsReported) {
    // A name whose byte 0xE9 is Latin-1, not valid UTF-8.
    const std::string latin1 = "caf\xe9.wav";
    writeAudio(path(latin1), testInput(2, 44100, 0.1));
    fs::create_directory(path("more"));
    writeAudio(path("more/b.flac"), testInput(1, 48000, 0.1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    std::ofstream(path("bad.wav")) << "not audio";

    // Options given with "=", and an output folder whose parent does not exist yet.
    const Outcome outcome = run({path(latin1), path("bad.wav"), path("more/b.flac"), "--out-dir=" + path("new/out"),
                                 "--plugin=" + kBundle, "--set=Gain=20", "--json"});
    // bad.wav fails, so the run exits with code 3, yet the other two files are still written.
    EXPECT_EQ(outcome.exitCode(), 3);
    EXPECT_NE(outcome.err.find("bad.wav"), std::string::npos) << outcome.err;
    std::istringstream lines(outcome.out);
    std::vector<std::string> outputs;
    // One JSON line for each rendered file; the failing file gives none.
    for (std::string line; std::getline(lines, line);)
        outputs.push_back(parsedJson(line).value("output", "(none)"));
    // In JSON the invalid byte shows as U+FFFD, while the file on disk keeps the original name, as
    // checked below.
    EXPECT_EQ(outputs, (std::vector<std::string>{path("new/out/caf\uFFFD.wav"), path("new/out/b.flac")}))
        << outcome.out;
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(path("new/out")))
        written.insert(entry.path().filename().string());
    EXPECT_EQ(written, (std::set<std::string>{latin1, "b.flac"}));
    // Each input was rendered on its own, as if alone.
    ASSERT_EQ(run({path("more/b.flac"), path("alone.flac"), "--plugin", kBundle, "--set", "Gain=20"}).exitCode(), 0);
    EXPECT_EQ(readAudio(path("new/out/b.flac")).samples, readAudio(path("alone.flac")).samples);

    // In text mode each summary starts with the output path as bytes, followed by ": 0.10 s at".
    const Outcome text = run({path(latin1), path("more/b.flac"), "--out-dir", path("new/out"), "--plugin", kBundle});
    EXPECT_EQ(text.exitCode(), 0) << text.err;
    for (const std::string& name : {latin1, std::string("b.flac")})
        EXPECT_NE(text.out.find(path("new/out/" + name) + ": 0.10 s at"), std::string::npos) << text.out;
}

// What a run prints, with the one figure that depends on the machine's speed taken out.
std::string withoutSpeed(std::string text) {
    // Removes "; Nx real time" from text summaries and the realTimeFactor field from JSON.
    for (const std::regex& speed : {std::regex("; [0-9]+x real time"), std::regex("\"realTimeFactor\":[0-9.e+-]+")})
        text = std::regex_replace(text, speed, "");
    return text;
}

// Files rendered at once give what they give one at a time: the same bytes, the same messages and summaries
// in the batch's order (the longest file first, so it finishes last), the same exit code; a failing file in
// the middle stops none of the others.
TEST_F(RenderCliTest, FilesRenderedAtOnceGiveTheSameFilesMessagesAndExitCode) {
    fs::create_directory(path("in"));
    // Two files cut short, each warned about once it is rendered.
    writeAudio(path("in/long.wav"), testInput(2, 44100, 2.0, SF_FORMAT_WAV | SF_FORMAT_PCM_24));
    // 600 bytes cut from the end, so the header announces more audio than the file holds.
    fs::resize_file(path("in/long.wav"), fs::file_size(path("in/long.wav")) - 600);
    writeAudio(path("in/mono.flac"), testInput(1, 48000, 0.3, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    std::ofstream(path("in/bad.wav")) << "not audio";
    writeAudio(path("in/cut.wav"), testInput(2, 44100, 0.3, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    fs::resize_file(path("in/cut.wav"), fs::file_size(path("in/cut.wav")) - 400);
    // A short float AIFF at 96000 Hz among the others.
    writeAudio(path("in/short.aiff"), testInput(2, 96000, 0.2, SF_FORMAT_AIFF | SF_FORMAT_FLOAT));
    const std::vector<std::string> names{"long.wav", "mono.flac", "bad.wav", "cut.wav", "short.aiff"};

    for (const bool json : {false, true}) {
        std::optional<Outcome> serial;
        // "1" runs first and gives the serial reference the other counts are compared against.
        for (const std::string jobs : {"1", "3", ""}) { // "": as many as there are processors
            SCOPED_TRACE((json ? "--json, --jobs " : "--jobs ") + (jobs.empty() ? "(default)" : jobs));
            // Each job count writes to its own folder, whose path is replaced by "OUT" in messages
            // so runs compare.
            const std::string out = path("out" + jobs);
            std::vector<std::string> args{"--out-dir", out,       "--plugin", kBundle,
                                          "--set",     "Gain=36", "--format", "pcm16"};
            for (const std::string& name : names)
                args.push_back(path("in/" + name));
            if (!jobs.empty())
                args.insert(args.end(), {"--jobs", jobs});
            if (json)
                args.push_back("--json");
            Outcome outcome = run(args);
            // bad.wav fails in every run, so each exits with code 3.
            EXPECT_EQ(outcome.exitCode(), 3) << outcome.err;
            EXPECT_NE(outcome.err.find("bad.wav"), std::string::npos) << outcome.err;
            EXPECT_NE(outcome.err.find("cut.wav"), std::string::npos) << outcome.err;
            for (std::string* text : {&outcome.out, &outcome.err}) {
                *text = withoutSpeed(*text);
                // Every occurrence of the output folder is replaced; the search resumes at the
                // replacement.
                for (auto at = text->find(out); at != std::string::npos; at = text->find(out, at))
                    text->replace(at, out.size(), "OUT");
            }
            // The first run, --jobs 1, is kept as the reference.
            if (!serial) {
                serial = outcome;
                continue;
            }
            EXPECT_EQ(outcome.out, serial->out);
            EXPECT_EQ(outcome.err, serial->err);
            for (const std::string& name : names) {
                if (name == "bad.wav")
                    continue;
                // Each rendered file is compared byte for byte with the serial run's.
                EXPECT_EQ(readText(out + "/" + name), readText(path("out1/" + name))) << name;
            }
            EXPECT_FALSE(fs::exists(out + "/bad.wav"));
        }
        // In JSON, one line for each of the four files that render.
        EXPECT_EQ(std::count(serial->out.begin(), serial->out.end(), '\n'), json ? 4 : 5) << serial->out;
    }
}

TEST_F(RenderCliTest, FindsThePluginBesideItOrWhereVst3PluginsAreInstalled) {
    // The tool moved with or without the bundle, its place in the build tree kept.
    const fs::path build = VARNTESK_BUILD_DIR;
    const fs::path moved = root / "moved";
    // The copied tool keeps its path relative to the build folder, at first with no bundle beside
    // it.
    const fs::path tool = moved / fs::relative(VARNTESK_RENDER_TOOL, build);
    fs::create_directories(tool.parent_path());
    fs::copy_file(VARNTESK_RENDER_TOOL, tool);
    const fs::path installed = root / "installed";
    fs::create_directories(installed);
    fs::copy(kBundle, installed / "NorvelVarnTesk.vst3", fs::copy_options::recursive);
    // HOME points at an empty folder in the test's root, so the real user's plug-ins are not seen.
    const std::string home = "HOME=" + (root / "home").string();

    struct SearchCase {
        const char* name;
        std::vector<std::string> environment;
        int exitCode;
    };
    const SearchCase cases[] = {
        {"in a folder of VST3_PATH", {home, "VST3_PATH=" + (root / "nothing").string() + ":" + installed.string()}, 0},
        {"nowhere", {home, "VST3_PATH=" + (root / "nothing").string()}, 3},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The moved tool is run instead of the built one.
        Launch launch({"--list", "--set", "Gain=36"}, tool.string());
        launch.environment = c.environment;
        const Outcome outcome = run(launch);
        EXPECT_EQ(outcome.exitCode(), c.exitCode) << outcome.err;
        if (c.exitCode == 0) {
            EXPECT_EQ(listedValue(outcome.out, "Gain"), "36.0 dB");
            continue;
        }
        // The failure names each place it looked: the VST3_PATH folder with the bundle name, the
        // user's .vst3 folder and two system folders.
        for (const std::string& place : {(root / "nothing/NorvelVarnTesk.vst3").string(), std::string("/.vst3/"),
                                         std::string("/usr/local/lib/vst3/"), std::string("/usr/lib/vst3/")})
            EXPECT_NE(outcome.err.find(place), std::string::npos) << place << " in: " << outcome.err;
    }
    // With no VST3_PATH, a bundle in HOME's .vst3 folder is found.
    fs::create_directories(root / "home/.vst3");
    fs::copy(kBundle, root / "home/.vst3/NorvelVarnTesk.vst3", fs::copy_options::recursive);
    Launch launch({"--list"}, tool.string());
    launch.environment = {home};
    EXPECT_EQ(run(launch).exitCode(), 0);

    // Beside the tool, in the build tree's layout.
    const fs::path bundle = moved / fs::relative(kBundle, build);
    fs::create_directories(bundle);
    fs::copy(kBundle, bundle, fs::copy_options::recursive);
    launch.environment = {"HOME=" + (root / "nothing").string()};
    EXPECT_EQ(run(launch).exitCode(), 0);
}

TEST_F(RenderCliTest, EveryFailureGivesItsExitCodeAndSaysWhatToDo) {
    writeAudio(path("in.wav"), testInput(2, 44100, 0.1));
    writeAudio(path("in.flac"), testInput(2, 44100, 0.1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    writeAudio(path("three.wav"), testInput(3, 44100, 0.1));
    writeAudio(path("slow.wav"), testInput(1, 500, 0.1));
    // 1600001 Hz, one above the highest rate the message gives for the plug-in.
    writeAudio(path("fast.wav"), testInput(1, 1600001, 0.001));
    fs::create_directory(path("sub"));
    writeAudio(path("sub/in.wav"), testInput(1, 44100, 0.1));
    writeAudio(path("cut.wav"), testInput(1, 44100, 0.1));
    // Cut to 30 bytes, inside the format chunk.
    fs::resize_file(path("cut.wav"), 30); // inside the format chunk
    std::ofstream(path("notaudio.txt")) << "not audio";
    // 132 bytes, the size of a real state, so only its contents are refused.
    std::ofstream(path("garbage.state")) << std::string(132, 'x');
    std::ofstream(path("notpreset.vstpreset")) << "VST3 and then nothing";
    fs::create_directory(path("afolder"));
    fs::create_symlink(path("in.wav"), path("link.wav"));
    const std::string original = readText(path("in.wav"));
    // Every case must leave the work folder as it is now.
    const std::set<std::string> before = workFiles();

    struct FailureCase {
        const char* name;
        std::vector<std::string> args; // "$name" is a file in the work folder
        int exitCode;
        std::vector<std::string> message; // parts of what it says on stderr
        std::string verboseOnly;          // said only with --verbose
    };
    // The parameter names listed when an unknown one is set, in version 1 order.
    const std::string names = "Preset, Bypass, Gain, Body, Slay, LoFi, Module On, Mix, Input Gain, Meter Mode";
    const FailureCase cases[] = {
        {"nothing named", {}, 2, {"usage: varntesk-render IN OUT [options]", "Exit status"}, ""},
        {"only one file named", {"$in.wav"}, 2, {"name the output file too", "--test-signal OUT"}, ""},
        {"unknown option", {"$in.wav", "$out.wav", "--gain", "3"}, 2, {"\"--gain\""}, ""},
        {"a switch given a value", {"$in.wav", "$out.wav", "--quiet=yes"}, 2, {"--quiet takes no value"}, ""},
        {"a block of no frames", {"$in.wav", "$out.wav", "--block=0"}, 2, {"--block"}, ""},
        {"an option's value missing",
         {"$in.wav", "$out.wav", "--plugin", kBundle, "--block"},
         2,
         {"--block needs a value"},
         ""},
        {"an unknown letter", {"$in.wav", "$out.wav", "-qx"}, 2, {"unknown option \"-x\""}, ""},
        {"an abbreviation of several options",
         {"$in.wav", "$out.wav", "--s=x"},
         2,
         {"\"--s\" could be --set, --state, --save-state"},
         ""},
        {"no jobs", {"$in.wav", "$out.wav", "--jobs", "0"}, 2, {"--jobs takes", "from 1 to 256, not \"0\""}, ""},
        {"fewer than no jobs", {"$in.wav", "$out.wav", "--jobs", "-2"}, 2, {"--jobs takes", "not \"-2\""}, ""},
        {"jobs in words", {"$in.wav", "$out.wav", "--jobs=two"}, 2, {"--jobs takes", "not \"two\""}, ""},
        {"part of a job", {"$in.wav", "$out.wav", "--jobs=1.5"}, 2, {"--jobs takes", "not \"1.5\""}, ""},
        {"more jobs than it runs", {"$in.wav", "$out.wav", "--jobs=257"}, 2, {"--jobs takes", "not \"257\""}, ""},
        {"state and preset", {"$in.wav", "$out.wav", "--state", "$a", "--preset", "$b"}, 2, {"give one"}, ""},
        {"standard input for a batch", {"-", "--out-dir", "$afolder"}, 2, {"--out-dir takes files"}, ""},
        {"IN is not audio", {"$notaudio.txt", "$out.wav"}, 3, {"notaudio.txt", "not an audio file"}, ""},
        {"IN is missing", {"$missing.wav", "$out.wav"}, 3, {"missing.wav", "No such file"}, ""},
        {"IN is a folder", {"$afolder", "$out.wav"}, 3, {"afolder", "is a folder"}, ""},
        {"IN has a cut-off header", {"$cut.wav", "$out.wav"}, 3, {"cut.wav", "damaged"}, ""},
        {"IN has three channels", {"$three.wav", "$out.wav"}, 3, {"3 channels"}, ""},
        {"IN at a rate the plug-in does not take",
         {"$slow.wav", "$out.wav"},
         3,
         {"slow.wav", "does not process audio at 500 Hz"},
         "IAudioProcessor::setupProcessing(500 Hz) returned kInvalidArgument"},
        {"IN at a rate just above those the plug-in takes",
         {"$fast.wav", "$out.wav"},
         3,
         {"does not process audio at 1600001 Hz; it takes 1000 to 1600000 Hz"},
         ""},
        {"unknown parameter", {"$in.wav", "$out.wav", "--set", "Volume=3"}, 2, {"\"Volume\"", names}, ""},
        {"a number the plug-in does not read",
         {"$in.wav", "$out.wav", "--set", "Gain=abc"},
         2,
         {"Gain takes 0.0 to 36.0 dB, not \"abc\", e.g. --set Gain=27"},
         "getParamValueByString(Gain) returned kResultFalse"},
        // A decoder that took these would hand the plug-in "30" and "3" followed by a lone surrogate.
        {"an overlong form in the value", {"$in.wav", "$out.wav", "--set", "Gain=3\xC0\xB0"}, 2, {"Gain takes"}, ""},
        {"a surrogate in the value", {"$in.wav", "$out.wav", "--set", "Gain=3\xED\xA0\x80"}, 2, {"Gain takes"}, ""},
        {"a choice that is not one",
         {"$in.wav", "$out.wav", "--set", "Meter Mode=Sideways"},
         2,
         {"Meter Mode takes In, GR (Gain Reduction), Out, not \"Sideways\", e.g. --set \"Meter Mode=Out\""},
         ""},
        {"a switch word that is not one",
         {"$in.wav", "$out.wav", "--set", "LoFi=maybe"},
         2,
         {"LoFi takes on or off (or 1/0, true/false, yes/no)"},
         ""},
        {"normalized value above 1", {"$in.wav", "$out.wav", "--set", "Gain=@1.5"}, 2, {"Gain", "\"@1.5\""}, ""},
        {"state the plug-in refuses",
         {"$in.wav", "$out.wav", "--state", "$garbage.state"},
         3,
         {"garbage.state", "not a state saved by this plug-in"},
         "IComponent::setState returned kResultFalse"},
        {"state file missing", {"$in.wav", "$out.wav", "--state", "$missing.state"}, 3, {"missing.state"}, ""},
        {"not a preset", {"$in.wav", "$out.wav", "--preset", "$notpreset.vstpreset"}, 3, {"not a VST 3 preset"}, ""},
        {"output folder missing", {"$in.wav", "$nofolder/out.wav"}, 3, {"nofolder"}, ""},
        {"OUT is a folder", {"$in.wav", "$afolder"}, 3, {"afolder", "is a folder"}, ""},
        {"OUT names a missing folder", {"$in.wav", "$nowhere/"}, 3, {"nowhere/", "no such folder"}, ""},
        {"OUT's name is longer than the file system takes",
         {"$in.wav", "$" + std::string(300, 'x') + ".wav"},
         3,
         {"longer than the file system allows (255 bytes a name"},
         ""},
        {"two inputs of one name into one folder",
         {"$in.wav", "$sub/in.wav", "--out-dir", "$afolder"},
         2,
         {"would be written twice", "(from \"" + path("in.wav") + "\")", "(from \"" + path("sub/in.wav") + "\")"},
         ""},
        {"OUT is IN through a link", {"$in.wav", "$link.wav"}, 2, {"same file as IN"}, ""},
        {"--save-state onto IN", {"$in.wav", "$out.wav", "--save-state", "$in.wav"}, 2, {"same file as IN"}, ""},
        {"--save-state in a missing folder",
         {"$in.wav", "$out.wav", "--save-state", "$nofolder/s.state"},
         3,
         {"nofolder"},
         ""},
        {"FLAC cannot hold floats", {"$in.flac", "$out.flac", "--format", "float32"}, 2, {"FLAC", "float32"}, ""},
        {"an extension of another kind",
         {"$in.wav", "$out.txt"},
         2,
         {"out.txt", "end the name in the extension of a format to write"},
         ""},
        {"a container that holds no stereo", {"$in.wav", "$out.xi"}, 2, {"XI files cannot hold 2-channel audio"}, ""},
        {"no bundle there", {"$in.wav", "$out.wav", "--plugin", "$nowhere.vst3"}, 3, {"nowhere.vst3"}, ""},
        {"not a module", {"$in.wav", "$out.wav", "--plugin", "$notaudio.txt"}, 3, {"cannot load"}, ""},
        {"a module that fails its entry",
         {"$in.wav", "$out.wav", "--plugin", VARNTESK_REFUSING_MODULE},
         4,
         {"the plug-in failed: ModuleEntry returned false"},
         ""},
    };
    // Exit codes across the cases: 2 for arguments refused before any work, 3 for files, formats
    // and the environment, 4 for the plug-in failing a call.
    for (const FailureCase& c : cases)
        for (const bool verbose : {false, true}) {
            // The --verbose run is made only for cases that print more with it.
            if (verbose && c.verboseOnly.empty())
                continue;
            SCOPED_TRACE(std::string(c.name) + (verbose ? ", verbose" : ""));
            std::vector<std::string> args;
            for (const std::string& arg : c.args)
                args.push_back(arg[0] == '$' ? path(arg.substr(1)) : arg);
            // --plugin is added unless the case names its own; the case with no arguments stays
            // empty to get the usage text.
            if (std::find(args.begin(), args.end(), "--plugin") == args.end() && !args.empty())
                args.insert(args.end(), {"--plugin", kBundle});
            if (verbose)
                args.push_back("--verbose");
            const Outcome outcome = run(args);
            EXPECT_EQ(outcome.exitCode(), c.exitCode) << outcome.err;
            for (const std::string& part : c.message)
                EXPECT_NE(outcome.err.find(part), std::string::npos)
                    << "missing \"" << part << "\" in: " << outcome.err;
            if (!c.verboseOnly.empty()) {
                // The plug-in call and its result appear with --verbose and only then.
                EXPECT_EQ(outcome.err.find(c.verboseOnly) != std::string::npos, verbose) << outcome.err;
            }
            // A failure writes nothing to standard output.
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(workFiles(), before);
        }
    // No case, not even the output onto IN through a link, changed the input.
    EXPECT_EQ(readText(path("in.wav")), original);
}

TEST_F(RenderCliTest, VersionAndHelp) {
    Outcome outcome = run({"--version"});
    EXPECT_EQ(outcome.exitCode(), 0);
    // The version line is exactly the tool's name, the version string and a newline.
    EXPECT_EQ(outcome.out, std::string("varntesk-render ") + VARNTESK_VERSION_STRING + "\n");
    outcome = run({"--help"});
    EXPECT_EQ(outcome.exitCode(), 0);
    for (const char* part :
         {"--test-signal OUT", "--no-preroll", "--out-dir DIR", "Exit status: 0 done", "Slay        100.0 %",
          "what the editor's meter shows", "hard links to the old file keep the old data"})
        EXPECT_NE(outcome.out.find(part), std::string::npos) << part;

    // --list --json: the parameter table as JSON.
    outcome = run({"--list", "--json", "--plugin", kBundle, "--set", "Gain=30"});
    EXPECT_EQ(outcome.exitCode(), 0) << outcome.err;
    const nlohmann::json list = parsedJson(outcome.out);
    // Ten entries, one per parameter; index 2 is Gain, after Preset and Bypass, as in version 1
    // order.
    ASSERT_TRUE(list.is_array() && list.size() == 10) << outcome.out;
    EXPECT_EQ(list[2]["name"], "Gain");
    EXPECT_EQ(list[2]["text"], "30.0 dB");
    EXPECT_EQ(list[2]["range"], "0.0 to 36.0 dB");
    EXPECT_TRUE(list[2]["normalized"].is_number());
}

} // namespace
