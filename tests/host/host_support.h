#pragma once
// What the host tests share: the module under test, found in the build tree unless the environment names
// another (VARNTESK_MODULE_PATH, VARNTESK_PRESET_DIR), so the same tests can run on an unpacked release
// archive; the rest comes from the host library.

#include "host/audio_block.h"
#include "host/byte_stream.h"
#include "host/module.h"
#include "host/parameter_changes.h"
#include "host/plugin_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testhost {

using namespace Steinberg;
using namespace Steinberg::Vst;
using norvel::host::Block;
using norvel::host::ByteStream;
using norvel::host::Module;
using norvel::host::Owned;
using norvel::host::ParamChanges;
using norvel::host::ParamQueue;
using norvel::host::PluginInstance;
using norvel::host::query;

inline std::string fromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

inline std::string modulePath() {
    return fromEnvironment("VARNTESK_MODULE_PATH", VARNTESK_MODULE_PATH);
}

inline std::string presetDir() {
    return fromEnvironment("VARNTESK_PRESET_DIR", VARNTESK_PRESET_DIR);
}

inline Module& module() {
    static Module loaded(modulePath());
    return loaded;
}

inline std::string narrow(const char16* s) {
    std::string out;
    for (; *s; ++s)
        out.push_back(static_cast<char>(*s));
    return out;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(factory, nullptr); }
    Owned<IPluginFactory> factory{module().factory()};
};

} // namespace testhost
