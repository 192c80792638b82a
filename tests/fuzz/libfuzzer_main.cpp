/*
 * Hands each libFuzzer input straight to fuzzComponent and always returns 0; broken promises abort
 * inside it.
 */
#include "component_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzComponent(data, size);
    return 0;
}
