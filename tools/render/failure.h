#pragma once
// A failure that ends a run (or one file of a batch), carrying the exit code that tells the caller what kind
// of failure it was.

#include "pluginterfaces/base/funknown.h"

#include <stdexcept>
#include <string>

namespace norvel::render {

enum ExitCode : int {
    kExitDone = 0,
    kExitUnexpected = 1, // a fault of this tool
    kExitUsage = 2,      // the command line asks for something impossible, or a value is not one a parameter takes
    kExitFile = 3,       // a file cannot be read or written, or holds audio, a state or a preset we do not take
    kExitRefused = 4,    // the plug-in failed a call that it should not fail
};

class Failure : public std::runtime_error {
public:
    // `detail` (the interface call and its result) is shown only with --verbose.
    Failure(ExitCode code, const std::string& message, const std::string& detail = std::string())
        : std::runtime_error(message), code(code), detail(detail) {}
    const ExitCode code;
    const std::string detail;
};

// "kResultFalse (1)": the VST 3 result code by name, with its value.
std::string resultText(Steinberg::tresult result);

// "IComponent::setState returned kResultFalse (1)".
inline std::string callResult(const std::string& call, Steinberg::tresult result) {
    return call + " returned " + resultText(result);
}

// A call that the plug-in should never fail.
inline Failure refusal(const std::string& call, Steinberg::tresult result) {
    return Failure(kExitRefused, "the plug-in failed: " + callResult(call, result));
}

inline void expectOk(const std::string& call, Steinberg::tresult result) {
    if (result != Steinberg::kResultOk)
        throw refusal(call, result);
}

} // namespace norvel::render
