// varntesk-render: processes audio files through the VST 3 plug-in, loaded and driven as a host does.

#include "audio_file.h"
#include "command_line.h"
#include "failure.h"
#include "pending_file.h"
#include "plugin_instance.h"
#include "render.h"
#include "test_signal.h"
#include "vst3_module.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace norvel::render {
namespace {

// Outputs must never land on an input, whatever path names it; only --save-state may update the --state
// file it was loaded from.
void checkOutputsSpareInputs(const Options& options) {
    struct Named {
        const std::string* path;
        const char* role;
    };
    const Named inputs[] = {{&options.input, "IN"}, {&options.stateIn, "--state"}};
    const Named outputs[] = {{&options.output, "OUT"}, {&options.stateOut, "--save-state"}};
    for (const Named& output : outputs)
        for (const Named& input : inputs) {
            const bool updatesState = output.path == &options.stateOut && input.path == &options.stateIn;
            if (!output.path->empty() && !input.path->empty() && !updatesState && sameFile(*output.path, *input.path))
                throw Failure(kExitUsage, std::string(output.role) + " \"" + *output.path + "\" is the same file as " +
                                              input.role + "; inputs are never overwritten");
        }
    if (!options.output.empty() && !options.stateOut.empty() && sameFile(options.output, options.stateOut))
        throw Failure(kExitUsage, "OUT and --save-state name the same file");
}

std::vector<char> readStateFile(const std::string& path) {
    constexpr std::size_t kLimit = 1 << 20; // far above any saved state; keeps a wrong file out of memory
    auto fail = [&](const std::string& what) { return Failure(kExitFile, "--state \"" + path + "\": " + what); };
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
        throw fail(std::strerror(error));
    if (size > kLimit)
        throw fail("larger than 1 MiB, so not a saved state");
    bytes.resize(size);
    return bytes;
}

void listParameters(const PluginInstance& plugin) {
    int width = 4;
    for (const auto& parameter : plugin.parameters())
        width = std::max(width, static_cast<int>(parameter.title.size()));
    std::printf("%-*s  %-16s  %s\n", width, "NAME", "VALUE", "NORMALIZED");
    for (const auto& parameter : plugin.parameters()) {
        const std::string text = plugin.valueText(parameter);
        std::printf("%-*s  %-16s  @%.6g\n", width, parameter.title.c_str(), text.empty() ? "-" : text.c_str(),
                    plugin.normalized(parameter));
    }
}

int run(int argc, const char* const* argv) {
    const Options options = parseCommandLine(argc, argv);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return kExitDone;
    }
    checkOutputsSpareInputs(options);

    std::unique_ptr<AudioSource> source;
    std::optional<PendingFile> audioOut;
    std::optional<int> format;
    if (!options.list) {
        std::optional<int> inputFormat;
        if (options.input.empty()) {
            source = std::make_unique<TestSignal>();
        } else {
            auto reader = std::make_unique<AudioReader>(options.input);
            inputFormat = reader->format();
            source = std::move(reader);
        }
        format = outputFormat(inputFormat, options.format, options.output, source->channels(), source->sampleRate());
        audioOut.emplace(options.output, "OUT");
    }
    std::optional<PendingFile> stateOut;
    if (!options.stateOut.empty())
        stateOut.emplace(options.stateOut, "--save-state");
    const std::vector<char> loadedState =
        options.stateIn.empty() ? std::vector<char>() : readStateFile(options.stateIn);

    Vst3Module module(Vst3Module::locate(options.plugin));
    PluginInstance plugin(module.factory());
    if (!options.stateIn.empty())
        plugin.loadState(loadedState);
    for (const Setting& setting : options.settings)
        plugin.set(setting);
    if (stateOut) {
        const std::vector<char> state = plugin.saveState();
        stateOut->write(state.data(), state.size());
    }

    if (options.list) {
        listParameters(plugin);
        if (stateOut)
            stateOut->commit();
        return kExitDone;
    }

    AudioWriter writer(*audioOut, *format, source->channels(), source->sampleRate());
    const RenderReport report = render(*source, plugin, writer, options.blockSize);
    writer.close();
    audioOut->commit();
    if (stateOut)
        stateOut->commit();
    std::printf("%s\n", summary(report).c_str());
    return kExitDone;
}

} // namespace
} // namespace norvel::render

int main(int argc, char** argv) {
    using namespace norvel::render;
    try {
        return run(argc, argv);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "varntesk-render: %s\n", failure.what());
        return failure.code;
    } catch (const std::exception& unexpected) {
        // Caught so that the stack unwinds and no temporary file stays behind.
        std::fprintf(stderr, "varntesk-render: %s\n", unexpected.what());
        return 1;
    }
}
