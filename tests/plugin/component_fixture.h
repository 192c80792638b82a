/*
 * Gives each test a Component made by its static factory function and initialised against a host
 * context, then terminated and released after the test. Helpers run one process block with
 * optional parameter changes, call setupProcessing with a given rate and sample size, and collect
 * every parameter's normalized value in kParameterOrder. text16 and narrow convert between byte
 * strings and the 16-bit strings the interfaces use, one code unit per character.
 */
#pragma once
// A component created through its factory function and initialised as a host would.

#include "host/audio_block.h"
#include "host/byte_stream.h"
#include "host/host_context.h"
#include "host/parameter_changes.h"
#include "plugin/component.h"

#include <gtest/gtest.h>

#include <string>

namespace kt514::vst3::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Each byte passes through unsigned char, so bytes above 127 become code units 128 to 255 rather
// than sign-extended negatives.
inline std::u16string text16(const char* s) {
    std::u16string out;
    for (; *s; ++s)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return out;
}

// Only the low byte of each code unit is kept, so this reads ASCII titles and texts; any wider
// character comes out as its low byte.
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
    template <typename Sample>
    tresult run(norvel::host::Block<Sample>& block, norvel::host::ParamChanges* changes = nullptr) {
        // The pointer is overwritten on every call, so a run without changes passes none even
        // after an earlier run passed some.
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

    norvel::host::HostContext host;
    Component* component = nullptr;
};

} // namespace kt514::vst3::test
