#pragma once
// The command line: what to render, with which settings, through which plug-in, and how to report it.

#include <optional>
#include <string>
#include <vector>

namespace norvel::render {

// The sample encodings that --format may ask for.
enum class SampleFormat { Float32, Float64, Pcm24, Pcm16 };

// The name --format takes: "float32", "float64", "pcm24", "pcm16".
const char* sampleFormatName(SampleFormat format);

// --set NAME=TEXT, split at the first '='. A text that starts with '@' is a normalized value.
struct Setting {
    std::string name;
    std::string text;
};

// Where the audio comes from and goes to. "-" is standard input or output.
struct Job {
    std::string input; // empty: the built-in test signal
    std::string output;
};

struct Options {
    bool help = false;
    bool version = false;
    bool list = false;
    bool listPresets = false;
    bool quiet = false;
    bool verbose = false;
    bool json = false;
    bool preroll = true;
    bool dither = true;
    std::vector<Job> jobs; // one per input; none with --list
    std::vector<Setting> settings;
    std::string stateIn;
    std::string presetIn;
    std::string stateOut;
    std::string outDir; // created with its parents before the batch
    std::string plugin; // empty: searched for
    int blockSize = 512;
    int parallelJobs = 0; // --jobs: files of a batch rendered at once; 0: one per processor this process may use
    std::optional<SampleFormat> format; // none: the input's own where OUT's container takes it
};

// The most files --jobs renders at once.
constexpr int kMaxParallelJobs = 256;

extern const char kUsage[];

// Throws Failure(kExitUsage) with a message that says what is wrong.
Options parseCommandLine(int argc, const char* const* argv);

} // namespace norvel::render
