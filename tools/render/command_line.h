#pragma once
// The command line: what to render, with which settings, through which plug-in.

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

struct Options {
    bool help = false;
    bool list = false;
    std::string input; // empty: the built-in test signal
    std::string output;
    std::vector<Setting> settings;
    std::string stateIn;
    std::string stateOut;
    std::string plugin; // empty: the bundle next to the tool
    int blockSize = 512;
    std::optional<SampleFormat> format; // none: the input's own
};

extern const char kUsage[];

// Throws Failure(kExitUsage) with a message that says what is wrong.
Options parseCommandLine(int argc, const char* const* argv);

} // namespace norvel::render
