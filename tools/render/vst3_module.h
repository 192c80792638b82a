#pragma once
// A VST 3 module loaded as hosts load it on Linux: dlopen, ModuleEntry, GetPluginFactory; at the end the
// factory is released, then ModuleExit and dlclose.

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"

#include <string>

namespace norvel::render {

class Vst3Module {
public:
    // The module file for --plugin BUNDLE: the shared object inside a bundle folder, or BUNDLE itself when it
    // is a file. Without BUNDLE, the first of: the bundle built next to this tool, the folders of $VST3_PATH
    // (colon-separated), ~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3. Throws Failure(kExitFile), naming
    // every place it looked, when there is none.
    static std::string locate(const std::string& bundle);

    // Throws Failure(kExitFile) when the file is not a loadable VST 3 module and Failure(kExitRefused) when
    // its entry points fail.
    explicit Vst3Module(const std::string& modulePath);
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    Steinberg::IPluginFactory& factory() const { return *factory_; }

private:
    void unload();
    template <typename Function> Function symbol(const char* name) const;

    void* handle_ = nullptr;
    bool entered_ = false;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory_;
};

} // namespace norvel::render
