#pragma once
// A component that makes editor views, as the module composes it, and the host's component handler,
// which records every edit and keeps the values in the host's own way.

#include "editor/editor.h"
#include "plugin/component_fixture.h"
#include "support/host_values.h"

namespace kt514::vst3::test {

class ComponentWithEditorTest : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        component->setViewFactory(createEditor);
        handler.start(component, hostValues);
        EXPECT_TRUE(handler.agrees()) << "a fresh instance and the host's view of it";
    }

    double value(ParamID id) { return component->getParamNormalized(id); }
    // As the host sets a value: through its own view of the parameters.
    void setValue(ParamID id, double v) { handler.set(id, v); }
    EditCalls& calls() { return handler.calls; }

    HostValues hostValues = HostValues::Doubles; // a fixture's constructor may choose another host
    KeepingHandler handler;
};

} // namespace kt514::vst3::test
