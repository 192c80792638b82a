#include "command_line.h"

#include "failure.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace norvel::render {

const char kUsage[] = R"(usage: varntesk-render IN OUT [options]            process the audio file IN into OUT
       varntesk-render IN... --out-dir DIR [options]  process each IN into DIR, under the same name
       varntesk-render --test-signal OUT [options]   render a built-in test signal (drum hits and a tone)
       varntesk-render --list [options]              show the parameters, their values and ranges
IN and OUT may be "-": standard input and standard output.

options:
  --set NAME=VALUE   set a parameter as its text shows it (Gain=30, LoFi=on, "Meter Mode=Out");
                     switches take on/off, 1/0, true/false, yes/no; NAME=@0.8 sets the normalized
                     value. Names ignore case; the editor's captions (DRIVE for Slay, INPUT
                     for Input Gain, LO-FI for LoFi) name their parameters too.
  --state FILE       load a state saved with --save-state before the --set values
  --preset PRESET    load a .vstpreset file before the --set values: a file, or a preset's name
                     from the VST 3 preset folders (~/.vst3/presets/NORVEL/Norvel VarnTesk,
                     presets/NORVEL/Norvel VarnTesk beside the plug-in's bundle, as the release
                     archive unpacks, then the same under /usr/local/share/vst3/presets and
                     /usr/share/vst3/presets)
  --list-presets     list the presets found in those folders
  --save-state FILE  save the state with the --set values applied
  --no-preroll       start from the plug-in's power-on state; by default it first runs on silence
                     until every fade and glide has settled, as in a host that was already playing
  --format F         output samples: float32, float64, pcm24 or pcm16 (default: as IN where OUT's
                     container takes it, else pcm24, else its codec; pcm24 for the test signal)
  --no-dither        truncate 16-bit output instead of adding reproducible triangular dither
  --out-dir DIR      write each input's output into DIR under the input's name; DIR is created
                     with its parents if need be
  --block N          frames per process call, 1 to 65536 (default 512)
  --plugin BUNDLE    the .vst3 bundle folder or its .so (default: the first found beside this tool,
                     in $VST3_PATH, ~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3)
  --json             print the summary as JSON, one object per output
  -q, --quiet        print only warnings and errors
  -v, --verbose      add the plug-in's calls and result codes to error messages
  --version          show the version
  -h, --help         show this help
  --                 the arguments after it are file names, even those that begin with -
Options that take a value also take it as --option=VALUE.

IN may be in any format libsndfile reads (WAV, AIFF, FLAC, Ogg Vorbis and Opus, MP3, mu-law and
A-law, ...), also from a pipe. OUT's extension picks its container (the list at the end); without
one, OUT keeps IN's. Title, artist and the other tags, cue points with their labels and the
broadcast-WAV (bext) chunk are carried over where OUT's container holds them; a warning names what
was dropped. WAV outputs of 4 GiB or more are written as RF64. IN is never overwritten, and a file
OUT appears only when it is complete; devices are written directly. WAV and FLAC go to pipes and
sockets as they are rendered (a WAV header then says the length is unknown); other containers are
finished in a temporary file first. A replaced OUT is a new file: it keeps the old file's mode
(and owner and group where permitted), but hard links to the old file keep the old data. An
existing OUT that you could not write is refused.
Exit status: 0 done, 1 fault of this tool, 2 usage error or a value a parameter does not take,
3 a file that cannot be read or written (or a state, preset or sample rate the plug-in does not
take), 4 the plug-in failed a call it should not fail.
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

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Spaces around the '=' do not count: "Gain = 30" is Gain=30.
Setting parseSetting(const std::string& text) {
    const auto equals = text.find('=');
    const Setting setting{trimmed(text.substr(0, std::min(equals, text.size()))),
                          equals == std::string::npos ? std::string() : trimmed(text.substr(equals + 1))};
    if (equals == std::string::npos || setting.name.empty())
        throw usage("--set takes NAME=VALUE or NAME=@NORMALIZED, not \"" + text + "\"");
    return setting;
}

struct Switch {
    const char* name;
    bool Options::*field;
    bool value;
};

const Switch kSwitches[] = {
    {"--list", &Options::list, true},         {"--list-presets", &Options::listPresets, true},
    {"--quiet", &Options::quiet, true},       {"-q", &Options::quiet, true},
    {"--verbose", &Options::verbose, true},   {"-v", &Options::verbose, true},
    {"--json", &Options::json, true},         {"--no-preroll", &Options::preroll, false},
    {"--no-dither", &Options::dither, false}, {"--version", &Options::version, true},
    {"--help", &Options::help, true},         {"-h", &Options::help, true},
};

// What the command line says before it is checked as a whole.
struct Parsed {
    Options options;
    std::string testSignalOut;
};

// The options that take a value, each given at most once except --set.
struct Valued {
    const char* name;
    void (*apply)(Parsed&, const std::string&);
};

const Valued kValued[] = {
    {"--set", [](Parsed& p, const std::string& v) { p.options.settings.push_back(parseSetting(v)); }},
    {"--state", [](Parsed& p, const std::string& v) { p.options.stateIn = v; }},
    {"--preset", [](Parsed& p, const std::string& v) { p.options.presetIn = v; }},
    {"--save-state", [](Parsed& p, const std::string& v) { p.options.stateOut = v; }},
    {"--plugin", [](Parsed& p, const std::string& v) { p.options.plugin = v; }},
    {"--block", [](Parsed& p, const std::string& v) { p.options.blockSize = parseBlockSize(v); }},
    {"--format", [](Parsed& p, const std::string& v) { p.options.format = parseFormat(v); }},
    {"--test-signal", [](Parsed& p, const std::string& v) { p.testSignalOut = v; }},
    {"--out-dir", [](Parsed& p, const std::string& v) { p.options.outDir = v; }},
};

std::string baseName(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return trimmed.substr(trimmed.rfind('/') + 1);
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
    Parsed parsed;
    Options& options = parsed.options;
    std::string& testSignalOut = parsed.testSignalOut;
    const std::string& outDir = options.outDir;
    std::vector<std::string> positional;
    std::set<std::string> given;
    bool optionsEnded = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg); // "-" included: standard input or output
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> attached; // --option=VALUE
        const auto equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            attached = arg.substr(equals + 1);
            arg.resize(equals);
        }

        bool known = false;
        for (const Switch& s : kSwitches)
            if (arg == s.name) {
                if (attached)
                    throw usage(arg + " takes no value");
                options.*s.field = s.value;
                known = true;
            }
        for (const Valued& v : kValued)
            if (arg == v.name) {
                if (!attached && i + 1 == argc)
                    throw usage(arg + " needs a value");
                const std::string value = attached ? *attached : argv[++i];
                if (value.empty())
                    throw usage(arg + " needs a non-empty value");
                if (arg != "--set" && !given.insert(arg).second)
                    throw usage(arg + " is given twice");
                v.apply(parsed, value);
                known = true;
            }
        if (!known)
            throw usage("unknown option \"" + arg + "\"");
    }
    if (options.help || options.version || options.listPresets)
        return options;

    for (const std::string& path : positional)
        if (path.empty())
            throw usage("a file name is empty");
    if (!options.stateIn.empty() && !options.presetIn.empty())
        throw usage("--state and --preset both load a whole state: give one of them");
    if (options.list) {
        if (!positional.empty() || given.count("--block") || options.format || !testSignalOut.empty() ||
            !outDir.empty())
            throw usage("--list renders nothing: it takes no files, --test-signal, --out-dir, --block or --format");
        return options;
    }
    if (!testSignalOut.empty()) {
        if (!positional.empty() || !outDir.empty())
            throw usage("--test-signal OUT renders the built-in signal: it takes no other file names");
        options.jobs.push_back({std::string(), testSignalOut});
    } else if (!outDir.empty()) {
        if (positional.empty())
            throw usage("--out-dir DIR needs at least one input file");
        for (const std::string& input : positional) {
            if (input == "-")
                throw usage("--out-dir takes files, not standard input");
            options.jobs.push_back({input, outDir + "/" + baseName(input)});
        }
    } else if (positional.size() == 2) {
        options.jobs.push_back({positional[0], positional[1]});
    } else if (positional.size() == 1) {
        throw usage("name the output file too: varntesk-render " + positional[0] +
                    " OUT (the input is never overwritten; --test-signal OUT renders the built-in signal)");
    } else if (positional.empty()) {
        throw usage("name an input and an output file: varntesk-render IN OUT");
    } else {
        throw usage("too many file names: give IN OUT, or several inputs with --out-dir DIR");
    }
    return options;
}

} // namespace norvel::render
