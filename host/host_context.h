#pragma once
// The host application as the plug-in sees it in initialize: an object that offers no interfaces.

#include "host/uncounted.h"

namespace norvel::host {

struct HostContext : Steinberg::FUnknown {
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    NORVEL_HOST_UNCOUNTED
};

} // namespace norvel::host
