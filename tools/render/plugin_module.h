#pragma once
// The plug-in's module as this tool finds and opens it, saying what went wrong in the tool's terms.

#include "host/module.h"
#include "host/plugin_instance.h"

#include <string>

namespace norvel::render {

// The module file for --plugin BUNDLE: the shared object inside a bundle folder, or BUNDLE itself when it is a
// file. Without BUNDLE, the first of: the bundle built next to this tool, the folders of $VST3_PATH
// (colon-separated), ~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3. Throws Failure(kExitFile), naming every
// place it looked, when there is none.
std::string locateModule(const std::string& bundle);

// The bundle folder that holds `module` (as locateModule returns it); empty for a module outside a bundle.
std::string bundleOf(const std::string& module);

// The module entered with its factory; at the end the factory is released, then the module is left and
// unloaded.
class PluginModule {
public:
    // Throws Failure(kExitFile) when the file is not a loadable VST 3 module and Failure(kExitRefused) when
    // its entry points fail.
    explicit PluginModule(const std::string& modulePath);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    Steinberg::IPluginFactory& factory() const { return *factory_; }

private:
    host::Module module_;
    host::Owned<Steinberg::IPluginFactory> factory_;
};

} // namespace norvel::render
