#pragma once
// Host objects live on the stack of the code that hands them to the plug-in, which does not keep them,
// so their reference counts are not used.

#include "pluginterfaces/base/funknown.h"

#define NORVEL_HOST_UNCOUNTED                                                                                          \
    Steinberg::uint32 PLUGIN_API addRef() override {                                                                   \
        return 1;                                                                                                      \
    }                                                                                                                  \
    Steinberg::uint32 PLUGIN_API release() override {                                                                  \
        return 1;                                                                                                      \
    }
