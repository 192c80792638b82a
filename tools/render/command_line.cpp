/*
 * Turns argv into Options through getopt_long, driven by one table of rules whose lambdas write
 * each option's value into a Parsed record. Every option, long or lettered, comes back from
 * getopt_long as the number valueOf gives its rule, so ruleOf finds the rule again and applies it.
 * Once the options are read, the file names are checked against the options as a whole and turned
 * into jobs: one for --test-signal, one per input with --out-dir, else one IN OUT pair. Every
 * complaint is a Failure(kExitUsage) built by usage(), which appends the hint to see --help.
 */
#include "command_line.h"

#include "failure.h"

#include <algorithm>
#include <charconv>
#include <getopt.h>
#include <set>

namespace norvel::render {

// The exit statuses listed at its end are the values of ExitCode in failure.h, 0 to 4.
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
  --no-dither        round 8- and 16-bit output to the nearest step without the reproducible
                     triangular dither they get by default
  --out-dir DIR      write each input's output into DIR under the input's name; DIR is created
                     with its parents if need be
  --block N          frames per process call, 1 to 65536 (default 512)
  --jobs N           render N files of a batch at once, each through its own plug-in instance, 1 to
                     256 (default: one per processor core); the outputs, messages and exit status
                     are the same as one at a time
  --plugin BUNDLE    the .vst3 bundle folder or its .so (default: the first found beside this tool,
                     in $VST3_PATH, ~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3)
  --json             print the summary as JSON, one object per output
  -q, --quiet        print only warnings and errors
  -v, --verbose      add the plug-in's calls and result codes to error messages
  --version          show the version
  -h, --help         show this help
  --                 the arguments after it are file names, even those that begin with -
Options that take a value also take it as --option=VALUE; a long option may be shortened to any
beginning that names no other (--verb).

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

// The largest --block value countFrom accepts; the help text states the same range, 1 to 65536.
constexpr int kMaxBlockSize = 65536;

Failure usage(const std::string& message) {
    // Every usage error ends in the same hint, so callers pass only what is wrong.
    return Failure(kExitUsage, message + " (see --help)");
}

// `text` as a whole number from 1 to `highest`; `what` ("--block takes a whole number of frames") says what
// the option wants when it is not one.
int countFrom(const std::string& text, int highest, const std::string& what) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    // A leading '+' or space fails to parse, trailing text ("512x") leaves next short of end, "0",
    // "-5" or a value above `highest` fails the range, and a number too large for int comes back
    // as an error code.
    if (error != std::errc() || next != end || value < 1 || value > highest)
        throw usage(what + " from 1 to " + std::to_string(highest) + ", not \"" + text + "\"");
    return value;
}

SampleFormat parseFormat(const std::string& text) {
    // Names are matched through sampleFormatName, so the four spellings live in one place; the
    // match is exact and case-sensitive, so "PCM24" is refused.
    for (SampleFormat format : {SampleFormat::Float32, SampleFormat::Float64, SampleFormat::Pcm24, SampleFormat::Pcm16})
        if (text == sampleFormatName(format))
            return format;
    throw usage("--format takes float32, float64, pcm24 or pcm16, not \"" + text + "\"");
}

std::string trimmed(const std::string& text) {
    // Only spaces are trimmed, not tabs. For "  Gain " first is 2 and the last non-space is 5, so
    // the substring is 5 - 2 + 1 = 4 characters, "Gain"; an all-space text has no first and gives
    // an empty string.
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Spaces around the '=' do not count: "Gain = 30" is Gain=30.
Setting parseSetting(const std::string& text) {
    // Splits at the first '=', so the value may hold another: "A=b=c" is name A, text "b=c". The
    // min covers npos, where the whole text would be the name before the missing '=' is refused.
    const auto equals = text.find('=');
    const Setting setting{trimmed(text.substr(0, std::min(equals, text.size()))),
                          equals == std::string::npos ? std::string() : trimmed(text.substr(equals + 1))};
    // An empty name (" = 30") is refused, but an empty text after the '=' ("Gain=") is returned as
    // it is.
    if (equals == std::string::npos || setting.name.empty())
        throw usage("--set takes NAME=VALUE or NAME=@NORMALIZED, not \"" + text + "\"");
    return setting;
}

// What the command line says before it is checked as a whole.
struct Parsed {
    Options options;
    // Kept apart from Options: it becomes a job only after the checks on the whole command line.
    std::string testSignalOut;
};

// Every option: its long name, whether it takes a value, what it does, and its one-letter form if it has one.
struct Rule {
    const char* name;
    bool takesValue;
    // A plain function pointer, which each capture-less lambda in kRules converts to.
    void (*apply)(Parsed&, const std::string&);
    // 0 for an option with only a long form; getopt_long then returns valueOf's number for it.
    char letter = 0;
};

// The table order fixes each letterless rule's number, 256 plus its index; those numbers are
// handed to getopt_long and compared only through valueOf and ruleOf.
const Rule kRules[] = {
    {"set", true, [](Parsed& p, const std::string& v) { p.options.settings.push_back(parseSetting(v)); }},
    {"state", true, [](Parsed& p, const std::string& v) { p.options.stateIn = v; }},
    {"preset", true, [](Parsed& p, const std::string& v) { p.options.presetIn = v; }},
    {"save-state", true, [](Parsed& p, const std::string& v) { p.options.stateOut = v; }},
    {"plugin", true, [](Parsed& p, const std::string& v) { p.options.plugin = v; }},
    {"block", true,
     [](Parsed& p, const std::string& v) {
         p.options.blockSize = countFrom(v, kMaxBlockSize, "--block takes a whole number of frames");
     }},
    {"jobs", true,
     [](Parsed& p, const std::string& v) {
         p.options.parallelJobs = countFrom(v, kMaxParallelJobs, "--jobs takes how many files to render at once");
     }},
    {"format", true, [](Parsed& p, const std::string& v) { p.options.format = parseFormat(v); }},
    {"test-signal", true, [](Parsed& p, const std::string& v) { p.testSignalOut = v; }},
    {"out-dir", true, [](Parsed& p, const std::string& v) { p.options.outDir = v; }},
    {"list", false, [](Parsed& p, const std::string&) { p.options.list = true; }},
    {"list-presets", false, [](Parsed& p, const std::string&) { p.options.listPresets = true; }},
    {"json", false, [](Parsed& p, const std::string&) { p.options.json = true; }},
    {"no-preroll", false, [](Parsed& p, const std::string&) { p.options.preroll = false; }},
    {"no-dither", false, [](Parsed& p, const std::string&) { p.options.dither = false; }},
    {"version", false, [](Parsed& p, const std::string&) { p.options.version = true; }},
    {"quiet", false, [](Parsed& p, const std::string&) { p.options.quiet = true; }, 'q'},
    {"verbose", false, [](Parsed& p, const std::string&) { p.options.verbose = true; }, 'v'},
    {"help", false, [](Parsed& p, const std::string&) { p.options.help = true; }, 'h'},
};
constexpr int kRuleCount = sizeof kRules / sizeof kRules[0];

// What getopt_long returns for a rule: its letter, else a number above every letter.
int valueOf(int rule) {
    // Letters are below 256, so 256 plus the index never meets a letter, nor 1, ':' or '?', which
    // getopt_long returns for file names and errors. For "set", index 0, it is 256.
    return kRules[rule].letter ? kRules[rule].letter : 256 + rule;
}

// The rule of a value getopt_long returned; -1 for an unknown letter.
int ruleOf(int value) {
    // A linear search; optopt 0, from an unknown long option, matches no rule, as every number is
    // a letter or 256 and above, so it gives -1.
    for (int rule = 0; rule < kRuleCount; ++rule)
        if (valueOf(rule) == value)
            return rule;
    return -1;
}

// getopt_long takes any unambiguous beginning of a long option; this names what an ambiguous one could be.
std::string unknownOption(const std::string& given) {
    // `given` is the argument as typed, such as "--ver=2"; only the part before '=' is compared.
    // "--ver" begins both version and verbose, giving "\"--ver\" could be --version, --verbose";
    // with one candidate or none it is reported as unknown.
    const std::string typed = given.substr(0, given.find('='));
    std::string candidates;
    for (const Rule& rule : kRules)
        if (typed.size() > 2 && std::string("--") + rule.name != typed &&
            std::string(rule.name).compare(0, typed.size() - 2, typed, 2) == 0)
            candidates += (candidates.empty() ? "" : ", ") + std::string("--") + rule.name;
    if (candidates.find(',') != std::string::npos)
        return "\"" + typed + "\" could be " + candidates;
    return "unknown option \"" + typed + "\"";
}

std::string baseName(const std::string& path) {
    // Trailing slashes go first, so "in/take/" names "take"; a lone "/" is kept. Without any '/',
    // rfind gives npos, and npos + 1 wraps to 0, so the whole name is returned.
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
    // Reached only for a value outside the four enumerators.
    return "";
}

Options parseCommandLine(int argc, const char* const* argv) {
    Parsed parsed;
    Options& options = parsed.options;
    // References into parsed, so the checks after the loop read what the rules wrote.
    const std::string& testSignalOut = parsed.testSignalOut;
    const std::string& outDir = options.outDir;
    std::vector<std::string> positional;
    // Long names of the options given with a value; it refuses a repeated one and lets --list tell
    // a typed --block from the default 512.
    std::set<std::string> given;

    // '-': file names come back in place, as value 1, whatever POSIXLY_CORRECT says; ':': a missing value
    // comes back as ':'. getopt_long prints nothing of its own.
    std::string letters = "-:";
    std::vector<option> longOptions;
    for (int rule = 0; rule < kRuleCount; ++rule) {
        // Long and lettered forms share valueOf's number, so both lead to the same rule. The
        // lettered rules all take no value, so their letters go into the optstring without a ':'.
        longOptions.push_back(
            {kRules[rule].name, kRules[rule].takesValue ? required_argument : no_argument, nullptr, valueOf(rule)});
        if (kRules[rule].letter)
            letters += kRules[rule].letter;
    }
    // The all-zero entry ends the array for getopt_long.
    longOptions.push_back({});
    opterr = 0;
    // In its '-' mode getopt_long reorders nothing, so the array stays as it was handed in.
    char* const* args = const_cast<char* const*>(argv);
    for (int value; (value = getopt_long(argc, args, letters.c_str(), longOptions.data(), nullptr)) != -1;) {
        if (value == 1) {
            positional.push_back(optarg); // "-" included: standard input or output
            continue;
        }
        // optopt: the option given without its value or with one it does not take, an unknown letter, or 0
        // for a long option that is unknown or ambiguous.
        const int rule = ruleOf(value == ':' || value == '?' ? optopt : value);
        const std::string name = rule >= 0 ? std::string("--") + kRules[rule].name : std::string();
        // The order matters: ':' is a missing value, a '?' with a known rule is a value given to a
        // flag ("--json=1"), and any other '?' is an unknown or ambiguous option.
        if (value == ':')
            throw usage(name + " needs a value");
        if (value == '?' && rule >= 0)
            throw usage(name + " takes no value");
        if (value == '?')
            throw usage(optopt ? "unknown option \"-" + std::string(1, static_cast<char>(optopt)) + "\""
                               : unknownOption(argv[optind - 1]));
        // optarg is set only for options that take a value, so flags get an empty text; "--state="
        // or an empty next argument gives an empty value, which is refused.
        const std::string text = optarg ? optarg : "";
        if (optarg && text.empty())
            throw usage(name + " needs a non-empty value");
        // --set may repeat, its settings kept in the order given; flags never enter `given`, so
        // repeating one passes.
        if (optarg && name != "--set" && !given.insert(name).second)
            throw usage(name + " is given twice");
        // Past the checks above, value is one of the rule numbers getopt_long was given, so rule
        // is a real index.
        kRules[rule].apply(parsed, text);
    }
    // In '-' mode file names came back as value 1, so only the arguments after "--" are left from
    // optind on.
    for (int i = optind; i < argc; ++i) // after "--"
        positional.push_back(argv[i]);
    // These return before the file names are checked, so --help with no files succeeds; option
    // errors found above still throw.
    if (options.help || options.version || options.listPresets)
        return options;

    for (const std::string& path : positional)
        if (path.empty())
            throw usage("a file name is empty");
    if (!options.stateIn.empty() && !options.presetIn.empty())
        throw usage("--state and --preset both load a whole state: give one of them");
    if (options.list) {
        // blockSize always holds a number, 512 by default, so `given` tells whether --block was
        // typed; format is optional and is tested directly.
        if (!positional.empty() || given.count("--block") || options.format || !testSignalOut.empty() ||
            !outDir.empty())
            throw usage("--list renders nothing: it takes no files, --test-signal, --out-dir, --block or --format");
        return options;
    }
    if (!testSignalOut.empty()) {
        if (!positional.empty() || !outDir.empty())
            throw usage("--test-signal OUT renders the built-in signal: it takes no other file names");
        // The empty input marks the built-in signal.
        options.jobs.push_back({std::string(), testSignalOut});
    } else if (!outDir.empty()) {
        if (positional.empty())
            throw usage("--out-dir DIR needs at least one input file");
        for (const std::string& input : positional) {
            if (input == "-")
                throw usage("--out-dir takes files, not standard input");
            // Each output keeps the input's last component: --out-dir out with in/a.wav gives
            // out/a.wav.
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
