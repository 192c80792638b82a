#pragma once
// A component created through its factory function and initialised as a host would.

#include "plugin/component.h"
#include "support/host_doubles.h"

#include <gtest/gtest.h>

#include <string>

namespace kt514::vst3::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Stands in for the host application passed to initialize.
struct HostContext : FUnknown {
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

inline std::u16string text16(const char* s) {
    std::u16string out;
    for (; *s; ++s)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return out;
}

inline std::string narrow(const TChar* s) {
    std::string out;
    for (; *s; ++s)
        out.push_back(static_cast<char>(*s));
    return out;
}

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* processor = static_cast<IAudioProcessor*>(Component::createInstance(nullptr));
        component = static_cast<Component*>(processor);
        ASSERT_EQ(component->initialize(&host), kResultOk);
    }
    void TearDown() override {
        component->terminate();
        component->release();
    }

    // Runs one block with optional parameter changes; returns the process result.
    template <typename Sample> tresult run(testhost::Block<Sample>& block, testhost::ParamChanges* changes = nullptr) {
        block.data.inputParameterChanges = changes;
        return component->process(block.data);
    }

    tresult setup(double sampleRate, int32 sampleSize = kSample64) {
        ProcessSetup setup{kRealtime, sampleSize, 1024, sampleRate};
        return component->setupProcessing(setup);
    }

    std::vector<double> allValues() {
        std::vector<double> values;
        for (ParamID id : kParameterOrder)
            values.push_back(component->getParamNormalized(id));
        return values;
    }

    HostContext host;
    Component* component = nullptr;
};

} // namespace kt514::vst3::test
