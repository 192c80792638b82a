#pragma once
// The host application as the plug-in sees it in initialize.

#include "host/uncounted.h"

#include "pluginterfaces/vst/ivsthostapplication.h"

#include <algorithm>
#include <cstring>

namespace norvel::host {

// An object that offers no interfaces.
struct HostContext : Steinberg::FUnknown {
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    NORVEL_HOST_UNCOUNTED
};

// A host that tells its name and creates no messages or attribute lists.
class HostApplication final : public Steinberg::Vst::IHostApplication {
public:
    explicit HostApplication(const char* name) : name(name) {}

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 text) override {
        const std::size_t length = std::min<std::size_t>(std::strlen(name), 127);
        std::copy(name, name + length, text); // ASCII
        text[length] = 0;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** obj) override {
        *obj = nullptr;
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, IHostApplication)
        QUERY_INTERFACE(iid, obj, IHostApplication::iid, IHostApplication)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    NORVEL_HOST_UNCOUNTED

private:
    const char* name;
};

} // namespace norvel::host
