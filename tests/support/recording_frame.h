#pragma once
// A host frame for view tests: answers resizeView with `answer`; when it accepts, it may write its
// own size into the proposal and, like most hosts, passes the size on to the view's onSize. On Linux
// it also answers for the host's run loop, as a host's frame does.

#include "pluginterfaces/gui/iplugview.h"

#include <vector>

namespace kt514::vst3::test {

class RecordingFrame : public Steinberg::IPlugFrame {
public:
    Steinberg::tresult answer = Steinberg::kResultOk;
    bool callOnSize = true;
    Steinberg::ViewRect replacement{}; // written into the proposal when not empty
    std::vector<Steinberg::ViewRect> requests;
#if SMTG_OS_LINUX
    Steinberg::Linux::IRunLoop* runLoop = nullptr;
#endif

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override {
        return 1;
    }
    Steinberg::uint32 PLUGIN_API release() override {
        return 1;
    }
};

} // namespace kt514::vst3::test
