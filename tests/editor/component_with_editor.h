#pragma once
// A component that makes editor views, as the module composes it, and the host's component handler,
// which records every edit.

#include "editor/editor.h"
#include "plugin/component_fixture.h"
#include "support/edit_calls.h"

namespace kt514::vst3::test {

class ComponentWithEditorTest : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        component->setViewFactory(createEditor);
    }

    double value(ParamID id) { return component->getParamNormalized(id); }
    void setValue(ParamID id, double v) { component->setParamNormalized(id, v); }
    EditCalls& calls() { return handler.calls; }

    RecordingHandler handler;
};

} // namespace kt514::vst3::test
