/*
 * Names a VST 3 result code for error messages: resultText looks the value up among common
 * Steinberg result constants and returns the name followed by the number.
 */
#include "failure.h"

namespace norvel::render {

std::string resultText(Steinberg::tresult result) {
    using namespace Steinberg;
    struct Named {
        tresult result;
        const char* name;
    };
    static const Named names[] = {
        {kResultOk, "kResultOk"},
        {kResultFalse, "kResultFalse"},
        {kNoInterface, "kNoInterface"},
        {kInvalidArgument, "kInvalidArgument"},
        {kNotImplemented, "kNotImplemented"},
        {kInternalError, "kInternalError"},
        {kNotInitialized, "kNotInitialized"},
        {kOutOfMemory, "kOutOfMemory"},
    };
    const std::string value = std::to_string(result);
    for (const Named& named : names)
        if (named.result == result)
            return std::string(named.name) + " (" + value + ")";
    // Any other value gives "result" followed by the number.
    return "result " + value;
}

} // namespace norvel::render
