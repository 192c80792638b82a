#include "command_line.h"

#include "failure.h"

#include <charconv>

namespace norvel::render {

const char kUsage[] = R"(usage: varntesk-render IN OUT [options]   process the audio file IN into OUT
       varntesk-render OUT [options]      render a built-in test signal (drum hits and a tone) into OUT
       varntesk-render --list [--plugin BUNDLE] [--state FILE] [--set NAME=TEXT]... [--save-state FILE]

options:
  --set NAME=TEXT    set a parameter from text, read by the plug-in as it reads typed values
                     (Gain=30, LoFi=on); NAME=@0.8 sets the normalized value. Names ignore case.
  --state FILE       load a saved state before the --set values
  --save-state FILE  save the state with the --set values applied
  --block N          frames per process call, 1 to 65536 (default 512)
  --format F         output samples: float32, float64, pcm24 or pcm16 (default: as IN; pcm24 for
                     the test signal)
  --plugin BUNDLE    the .vst3 bundle folder or its .so (default: the one built next to this tool)
  --list             list the parameters with their current values, then stop
  -h, --help         show this help
  --                 the arguments after it are file names, even those that begin with -

Audio files are WAV, AIFF or FLAC, mono or stereo, with integer or float samples. OUT keeps the
format and sample rate of IN; for the test signal the extension of OUT (.wav, .aiff, .flac) picks
the container. IN is never overwritten, and OUT appears only when it is complete.
Exit status: 0 done, 2 usage error, 3 file error, 4 the plug-in refused a call.
)";

namespace {

constexpr int kMaxBlockSize = 65536;

Failure usage(const std::string& message) {
    return Failure(kExitUsage, message + " (see --help)");
}

int parseBlockSize(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || next != end || value < 1 || value > kMaxBlockSize)
        throw usage("--block takes a whole number of frames from 1 to " + std::to_string(kMaxBlockSize) + ", not \"" +
                    text + "\"");
    return value;
}

SampleFormat parseFormat(const std::string& text) {
    for (SampleFormat format : {SampleFormat::Float32, SampleFormat::Float64, SampleFormat::Pcm24, SampleFormat::Pcm16})
        if (text == sampleFormatName(format))
            return format;
    throw usage("--format takes float32, float64, pcm24 or pcm16, not \"" + text + "\"");
}

Setting parseSetting(const std::string& text) {
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw usage("--set takes NAME=TEXT or NAME=@VALUE, not \"" + text + "\"");
    return {text.substr(0, equals), text.substr(equals + 1)};
}

} // namespace

const char* sampleFormatName(SampleFormat format) {
    switch (format) {
    case SampleFormat::Float32:
        return "float32";
    case SampleFormat::Float64:
        return "float64";
    case SampleFormat::Pcm24:
        return "pcm24";
    case SampleFormat::Pcm16:
        return "pcm16";
    }
    return "";
}

Options parseCommandLine(int argc, const char* const* argv) {
    Options options;
    std::vector<std::string> positional;
    bool blockGiven = false;
    bool optionsEnded = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            return options;
        }
        if (arg == "--list") {
            options.list = true;
            continue;
        }
        const bool takesValue = arg == "--set" || arg == "--state" || arg == "--save-state" || arg == "--block" ||
                                arg == "--plugin" || arg == "--format";
        if (!takesValue)
            throw usage("unknown option \"" + arg + "\"");
        if (i + 1 == argc)
            throw usage(arg + " needs a value");
        const std::string value = argv[++i];

        auto once = [&](std::string& field) {
            if (!field.empty())
                throw usage(arg + " is given twice");
            if (value.empty())
                throw usage(arg + " needs a non-empty value");
            field = value;
        };
        if (arg == "--set") {
            options.settings.push_back(parseSetting(value));
        } else if (arg == "--state") {
            once(options.stateIn);
        } else if (arg == "--save-state") {
            once(options.stateOut);
        } else if (arg == "--plugin") {
            once(options.plugin);
        } else if (arg == "--block") {
            if (blockGiven)
                throw usage("--block is given twice");
            blockGiven = true;
            options.blockSize = parseBlockSize(value);
        } else {
            if (options.format)
                throw usage("--format is given twice");
            options.format = parseFormat(value);
        }
    }

    for (const std::string& path : positional)
        if (path.empty())
            throw usage("a file name is empty");
    if (options.list) {
        if (!positional.empty() || blockGiven || options.format)
            throw usage("--list renders nothing: it takes no files, --block or --format");
        return options;
    }
    if (positional.size() == 1) {
        options.output = positional[0];
    } else if (positional.size() == 2) {
        options.input = positional[0];
        options.output = positional[1];
    } else {
        throw usage(positional.empty() ? "name an output file" : "too many file names");
    }
    return options;
}

} // namespace norvel::render
