#pragma once
// A failure that ends a run, carrying the exit code that tells the caller what kind of failure it was.

#include "pluginterfaces/base/funknown.h"

#include <stdexcept>
#include <string>

namespace norvel::render {

enum ExitCode : int {
    kExitDone = 0,
    kExitUsage = 2,   // the command line asks for something impossible
    kExitFile = 3,    // a file cannot be read or written, or holds audio we do not take
    kExitRefused = 4, // the plug-in refused a call
};

class Failure : public std::runtime_error {
public:
    Failure(ExitCode code, const std::string& message) : std::runtime_error(message), code(code) {}
    const ExitCode code;
};

// "kResultFalse (1)": the VST 3 result code by name, with its value.
std::string resultText(Steinberg::tresult result);

// A refusal names the call and what it returned.
inline Failure refusal(const std::string& call, Steinberg::tresult result) {
    return Failure(kExitRefused, "the plug-in refused: " + call + " returned " + resultText(result));
}

inline void expectOk(const std::string& call, Steinberg::tresult result) {
    if (result != Steinberg::kResultOk)
        throw refusal(call, result);
}

} // namespace norvel::render
