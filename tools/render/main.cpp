// varntesk-render: processes audio files through the VST 3 plug-in, loaded and driven as a host does.

#include "audio_file.h"
#include "command_line.h"
#include "failure.h"
#include "parameter_input.h"
#include "parameter_notes.h"
#include "pending_file.h"
#include "plugin.h"
#include "plugin_module.h"
#include "render.h"
#include "report.h"
#include "run_in_order.h"
#include "test_signal.h"

#include "varntesk_version.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sched.h>
#include <unistd.h>

namespace norvel::render {
namespace {

// Where a file's warnings and errors go: to standard error at once, or, while several files render at once,
// kept until the files before it have been reported, so that lines never mix and come in the batch's order.
class Messages {
public:
    explicit Messages(bool keep) : keep_(keep) {}

    void say(const std::string& line) {
        if (keep_)
            kept_ += line + "\n";
        else
            std::fprintf(stderr, "%s\n", line.c_str());
    }
    void warn(const std::string& message) { say("varntesk-render: warning: " + message); }
    void fail(const Failure& failure, bool verbose) {
        say(std::string("varntesk-render: ") + failure.what());
        if (verbose && !failure.detail.empty())
            say("  (" + failure.detail + ")");
    }
    void release() {
        std::fputs(kept_.c_str(), stderr);
        kept_.clear();
    }

private:
    const bool keep_;
    std::string kept_;
};

// Outputs must never land on an input, whatever names it (a path, a link, "-" or a redirection of a standard
// stream), nor two outputs on one file; only --save-state may update the --state file it was loaded from.
// Standard output counts as an output even when OUT is a file: the summaries are written to it.
void checkOutputsSpareInputs(const Options& options) {
    struct Named {
        std::optional<FileIdentity> identity;
        std::string role;
    };
    // `stream`: the standard stream that "-" stands for (-1: none, "-" is a file name).
    auto named = [](const std::string& path, const std::string& role, int stream) {
        if (path == "-" && stream >= 0)
            return Named{identityOfStream(stream),
                         role + " \"-\" (standard " + (stream == STDOUT_FILENO ? "output)" : "input)")};
        return Named{identityOf(path), role + " \"" + path + "\""};
    };
    std::vector<Named> inputs, outputs;
    if (!options.stateIn.empty())
        inputs.push_back(named(options.stateIn, "--state", -1));
    if (!options.presetIn.empty())
        inputs.push_back(named(options.presetIn, "--preset", -1));
    if (!options.stateOut.empty())
        outputs.push_back(named(options.stateOut, "--save-state", -1));
    for (const Job& job : options.jobs) {
        if (!job.input.empty())
            inputs.push_back(named(job.input, "IN", STDIN_FILENO));
        // In a batch, two inputs of one name would give one output: the message names both.
        Named output = named(job.output, "OUT", STDOUT_FILENO);
        if (options.jobs.size() > 1)
            output.role += " (from \"" + job.input + "\")";
        outputs.push_back(output);
    }
    const bool audioToStdout =
        std::any_of(options.jobs.begin(), options.jobs.end(), [](const Job& job) { return job.output == "-"; });
    if (!audioToStdout)
        outputs.push_back({identityOfStream(STDOUT_FILENO), "standard output"});

    for (std::size_t o = 0; o < outputs.size(); ++o) {
        const Named& output = outputs[o];
        if (!output.identity)
            continue;
        for (const Named& input : inputs) {
            const bool updatesState = output.role.rfind("--save-state", 0) == 0 && input.role.rfind("--state", 0) == 0;
            if (!updatesState && input.identity == output.identity)
                throw Failure(kExitUsage,
                              output.role + " is the same file as " + input.role + "; inputs are never overwritten");
        }
        for (std::size_t other = 0; other < o; ++other)
            if (outputs[other].identity == output.identity && output.role != "standard output")
                throw Failure(kExitUsage,
                              output.role + " would be written twice (also as " + outputs[other].role + ")");
    }
}

// Where presets are looked for: the user's VST 3 preset folder, the one beside the bundle that `module` belongs
// to (the release archive unpacks the factory presets there, next to the bundle), then the system's.
std::vector<std::string> presetFolders(const std::string& module) {
    constexpr const char* kPlace = "/presets/NORVEL/Norvel VarnTesk";
    std::vector<std::string> folders;
    if (const char* home = std::getenv("HOME"); home && *home)
        folders.push_back(std::string(home) + "/.vst3" + kPlace);
    if (const std::string bundle = bundleOf(module); !bundle.empty()) {
        const std::filesystem::path parent = std::filesystem::path(bundle).parent_path();
        const std::string beside = (parent.empty() ? std::string(".") : parent.string()) + kPlace;
        if (folders.empty() || folders.front() != beside) // not the bundle installed in ~/.vst3
            folders.push_back(beside);
    }
    folders.push_back(std::string("/usr/local/share/vst3") + kPlace);
    folders.push_back(std::string("/usr/share/vst3") + kPlace);
    return folders;
}

// Each preset's name and file, the first of a name winning.
std::vector<std::pair<std::string, std::string>> installedPresets(const std::string& module) {
    std::vector<std::pair<std::string, std::string>> presets;
    for (const std::string& folder : presetFolders(module)) {
        std::error_code error;
        std::vector<std::pair<std::string, std::string>> here;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".vstpreset")
                here.emplace_back(entry.path().stem().string(), entry.path().string());
        std::sort(here.begin(), here.end());
        for (const auto& preset : here)
            if (std::none_of(presets.begin(), presets.end(), [&](const auto& p) { return p.first == preset.first; }))
                presets.push_back(preset);
    }
    return presets;
}

// A file as given, else a preset of that name from the preset folders.
std::string presetFile(const std::string& given, const std::string& module) {
    if (given.find('/') != std::string::npos || std::filesystem::exists(given))
        return given;
    for (const auto& [name, file] : installedPresets(module))
        if (name == given)
            return file;
    std::string folders;
    for (const std::string& folder : presetFolders(module))
        folders += (folders.empty() ? "" : ", ") + folder;
    throw Failure(kExitFile, "--preset \"" + given + "\": no such file, and no preset of that name in " + folders);
}

std::vector<char> readSmallFile(const std::string& path, const std::string& role) {
    constexpr std::size_t kLimit = 1 << 20; // far above any saved state or preset; keeps a wrong file out of memory
    auto fail = [&](const std::string& what) { return Failure(kExitFile, role + " \"" + path + "\": " + what); };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw fail(std::strerror(errno));
    std::vector<char> bytes(kLimit + 1);
    std::size_t size = 0;
    int error = 0;
    while (size < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    close(fd);
    if (error)
        throw fail(error == EISDIR ? "is a folder, not a file" : std::strerror(error));
    if (size > kLimit)
        throw fail("larger than 1 MiB, so not a saved state or preset");
    bytes.resize(size);
    return bytes;
}

// A plug-in instance with the loaded state or preset and the settings applied; `warnings` collects what the
// settings gave cause for.
std::unique_ptr<Plugin> configuredPlugin(const PluginModule& module, const Options& options,
                                         const std::vector<char>& loaded, std::vector<std::string>* warnings) {
    auto plugin = std::make_unique<Plugin>(module.factory());
    if (!options.stateIn.empty())
        plugin->loadState(loaded, "--state \"" + options.stateIn + "\"");
    if (!options.presetIn.empty())
        plugin->loadPreset(loaded, "--preset \"" + options.presetIn + "\"");
    for (const Setting& setting : options.settings)
        if (std::optional<std::string> warning = applySetting(*plugin, setting); warning && warnings)
            warnings->push_back(*warning);
    return plugin;
}

void listParameters(const Plugin& plugin, FILE* to) {
    int width[3] = {4, 5, 5};
    for (const auto& parameter : plugin.parameters()) {
        width[0] = std::max(width[0], static_cast<int>(parameter.title.size()));
        width[1] = std::max(width[1], static_cast<int>(plugin.valueText(parameter).size()));
        width[2] = std::max(width[2], static_cast<int>(rangeText(plugin, parameter).size()));
    }
    std::fprintf(to, "%-*s  %-*s  %-*s  %s\n", width[0], "NAME", width[1], "VALUE", width[2], "RANGE", "WHAT IT DOES");
    for (const auto& parameter : plugin.parameters())
        std::fprintf(to, "%-*s  %-*s  %-*s  %s\n", width[0], parameter.title.c_str(), width[1],
                     plugin.valueText(parameter).c_str(), width[2], rangeText(plugin, parameter).c_str(),
                     parameterNote(parameter.title));
}

void printHelp(const Options& options) {
    std::fputs(kUsage, stdout);
    std::printf("\nOUT's extension may be: %s\n", writableExtensions().c_str());
    try {
        PluginModule module(locateModule(options.plugin));
        Plugin plugin(module.factory());
        std::printf("\nparameters of %s, with their defaults:\n", plugin.name().c_str());
        listParameters(plugin, stdout);
    } catch (const Failure& failure) {
        std::printf("\n(the parameter list needs the plug-in: %s)\n", failure.what());
    }
}

// Why the output is the untouched input, if it is ("Bypass is on"): Gain and Input Gain cannot lower it then.
std::string untouchedBecause(const Plugin& plugin) {
    for (const auto& parameter : plugin.parameters()) {
        const double value = plugin.normalized(parameter);
        if (parameter.title == "Bypass" && value >= 0.5)
            return "Bypass is on";
        if (parameter.title == "Mix" && value == 0.0)
            return "Mix is 0 %";
    }
    return std::string();
}

// Renders one file; returns its summary, to be printed after the applied settings' line when it is the first
// text summary of the run (empty with -q).
std::string renderJob(const Options& options, const Job& job, Plugin& plugin, Messages& messages, bool showProgress) {
    std::unique_ptr<AudioSource> source;
    std::optional<int> inputFormat;
    AudioReader* reader = nullptr;
    if (job.input.empty()) {
        source = std::make_unique<TestSignal>();
    } else {
        auto file = std::make_unique<AudioReader>(job.input);
        inputFormat = file->format();
        reader = file.get();
        source = std::move(file);
    }
    const OutputFormat format =
        outputFormat(inputFormat, options.format, job.output, source->channels(), source->sampleRate());
    if (!format.note.empty())
        messages.warn("OUT \"" + job.output + "\": " + format.note);
    PendingFile out(job.output, "OUT", AudioWriter::streamable(format.format));
    try {
        plugin.prepare(source->channels(), source->sampleRate(), options.blockSize);
    } catch (const Failure& failure) {
        if (failure.code != kExitFile)
            throw;
        throw Failure(failure.code, "IN \"" + job.input + "\": " + failure.what() + "; resample it first",
                      failure.detail);
    }
    AudioWriter writer(out, format.format, source->channels(), source->sampleRate(), source->frames());
    if (reader)
        if (const std::vector<std::string> lost = writer.keep(reader->metadata()); !lost.empty()) {
            std::string names;
            for (const std::string& name : lost)
                names += (names.empty() ? "" : ", ") + name;
            messages.warn("OUT \"" + job.output + "\": " + (out.streamed() ? "a stream" : "this container") +
                          " cannot carry IN's " + names + "; they were dropped");
        }

    RenderSettings settings;
    settings.blockSize = options.blockSize;
    settings.preroll = options.preroll;
    settings.dither = options.dither;
    settings.outputFormat = format.format;
    settings.showProgress = showProgress;
    const RenderReport result = render(*source, plugin, writer, settings);
    writer.close();
    out.commit();

    const std::int64_t missing = reader ? reader->missingFrames() : 0;
    if (missing > 0)
        messages.warn("IN \"" + job.input + "\": premature end of data: " + std::to_string(missing) +
                      " frames that the header announces are missing (the file is cut off)");
    else if (reader && !reader->breakOff().empty())
        messages.warn("IN \"" + job.input + "\": the data breaks off after " +
                      std::to_string(reader->deliveredFrames()) + " frames (" + reader->breakOff() +
                      "); what was there was rendered");
    if (result.nonFiniteSamples > 0)
        messages.warn("IN \"" + job.input + "\": " + std::to_string(result.nonFiniteSamples) +
                      " samples are not finite numbers (NaN or infinite); they were rendered as silence");
    if (const std::string untouched = untouchedBecause(plugin); result.clippedSamples > 0)
        messages.warn("OUT \"" + job.output + "\": " + std::to_string(result.clippedSamples) +
                      " samples clipped at full scale (out peak " + dbfsText(result.outputPeak) + "); " +
                      (untouched.empty() ? "lower Gain or Input Gain, or write float samples with --format float32"
                                         : "the input itself goes beyond full scale (" + untouched +
                                               "), so write float samples with --format float32"));
    if (options.json)
        return summaryJson(job, plugin, result, missing);
    if (options.quiet)
        return std::string();
    return (options.jobs.size() > 1 ? job.output + ": " : std::string()) + summaryLine(result);
}

// How one file of a batch went.
struct FileOutcome {
    explicit FileOutcome(bool keepMessages) : messages(keepMessages) {}
    Messages messages;
    std::string summary;
    ExitCode exitCode = kExitDone;
    std::exception_ptr unexpected; // a fault of this tool, which ends the run
};

// The processors this process may run on, as nproc counts them.
int processorsAvailable() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Renders the file or the batch's files, --jobs of them at once, each through a plug-in instance of its own
// that starts from the same state (`first`, the one already made, serves the first file). Each file's
// messages and summary are printed in the batch's order; a failing file does not stop the others. Returns
// the first failing file's exit code.
int renderBatch(const Options& options, const PluginModule& module, const std::vector<char>& loaded,
                std::unique_ptr<Plugin> first, FILE* info) {
    const std::vector<Job>& jobs = options.jobs;
    const int threads = std::min({options.parallelJobs ? options.parallelJobs : processorsAvailable(), kMaxParallelJobs,
                                  static_cast<int>(jobs.size())});
    const bool showProgress = threads == 1 && !options.quiet && isatty(STDERR_FILENO);
    const std::string settingsLine = options.json || options.quiet ? std::string() : appliedSettings(*first) + "\n";
    std::vector<FileOutcome> outcomes(jobs.size(), FileOutcome(threads > 1));

    auto work = [&](std::size_t i) {
        FileOutcome& outcome = outcomes[i];
        try {
            std::unique_ptr<Plugin> plugin =
                i == 0 ? std::move(first) : configuredPlugin(module, options, loaded, nullptr);
            outcome.summary = renderJob(options, jobs[i], *plugin, outcome.messages, showProgress);
        } catch (const Failure& failure) {
            outcome.messages.fail(failure, options.verbose);
            outcome.exitCode = failure.code;
        } catch (...) {
            outcome.unexpected = std::current_exception();
        }
    };
    int exitCode = kExitDone;
    bool settingsShown = false;
    auto report = [&](std::size_t i) {
        FileOutcome& outcome = outcomes[i];
        if (outcome.unexpected)
            std::rethrow_exception(outcome.unexpected);
        outcome.messages.release();
        if (exitCode == kExitDone)
            exitCode = outcome.exitCode;
        if (outcome.exitCode != kExitDone)
            return;
        if (!outcome.summary.empty())
            std::fprintf(info, "%s%s\n", settingsShown ? "" : settingsLine.c_str(), outcome.summary.c_str());
        settingsShown = true;
    };
    runInOrder(jobs.size(), threads, work, report);
    return exitCode;
}

int run(const Options& options) {
    if (options.version) {
        std::printf("varntesk-render %s\n", VARNTESK_VERSION_STRING);
        return kExitDone;
    }
    if (options.help) {
        printHelp(options);
        return kExitDone;
    }
    if (options.listPresets) {
        std::string module; // without a plug-in, the presets in the standard folders
        try {
            module = locateModule(options.plugin);
        } catch (const Failure&) {
        }
        for (const auto& [name, file] : installedPresets(module))
            std::printf("%-24s %s\n", name.c_str(), file.c_str());
        return kExitDone;
    }
    checkOutputsSpareInputs(options);

    std::optional<PendingFile> stateOut;
    if (!options.stateOut.empty())
        stateOut.emplace(options.stateOut, "--save-state");
    const std::string modulePath = locateModule(options.plugin);
    std::vector<char> loaded;
    if (!options.stateIn.empty())
        loaded = readSmallFile(options.stateIn, "--state");
    if (!options.presetIn.empty())
        loaded = readSmallFile(presetFile(options.presetIn, modulePath), "--preset");

    PluginModule module(modulePath);
    std::vector<std::string> warnings;
    std::unique_ptr<Plugin> plugin = configuredPlugin(module, options, loaded, &warnings);
    for (const std::string& warning : warnings)
        Messages(false).warn(warning);
    if (stateOut) {
        const std::vector<char> state = plugin->saveState();
        stateOut->write(state.data(), state.size());
    }
    const bool audioToStdout =
        std::any_of(options.jobs.begin(), options.jobs.end(), [](const Job& job) { return job.output == "-"; });
    FILE* info = audioToStdout ? stderr : stdout;

    if (options.list) {
        if (options.json)
            std::fprintf(info, "%s\n", parametersJson(*plugin).c_str());
        else
            listParameters(*plugin, info);
        if (stateOut)
            stateOut->commit();
        return kExitDone;
    }
    if (!options.outDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.outDir, error);
        if (error)
            throw Failure(kExitFile, "--out-dir \"" + options.outDir + "\": " + error.message());
    }
    const int exitCode = renderBatch(options, module, loaded, std::move(plugin), info);
    if (stateOut && exitCode == kExitDone)
        stateOut->commit();
    return exitCode;
}

} // namespace
} // namespace norvel::render

int main(int argc, char** argv) {
    using namespace norvel::render;
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    bool verbose = false;
    try {
        const Options options = parseCommandLine(argc, argv);
        verbose = options.verbose;
        return run(options);
    } catch (const Failure& failure) {
        Messages(false).fail(failure, verbose);
        return failure.code;
    } catch (const std::exception& unexpected) {
        // Caught so that the stack unwinds and no temporary file stays behind.
        std::fprintf(stderr, "varntesk-render: %s\n", unexpected.what());
        return kExitUnexpected;
    }
}
