/*
 * Finds and opens a VST 3 module on Linux. locateModule turns the --plugin argument, either a
 * bundle folder or a module file, into a module path. Without that argument it searches the bundle
 * built beside this tool, then VST3_PATH, ~/.vst3, /usr/local/lib/vst3 and /usr/lib/vst3 for a
 * bundle of the same name. bundleOf maps a module path back to its bundle. PluginModule loads the
 * module, checks that it exports both the entry and the factory symbols, calls the entry and takes
 * the factory; its destructor releases the factory before calling the module's exit.
 */
#include "plugin_module.h"

#include "failure.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace norvel::render {
namespace {

// Where a bundle keeps its module for the processor this tool runs on.
#if defined(__aarch64__)
constexpr char kArchitectureFolder[] = "/Contents/aarch64-linux/";
#else
// Chosen at compile time, so a build for one processor looks only for that processor's modules.
constexpr char kArchitectureFolder[] = "/Contents/x86_64-linux/";
#endif

// stat follows symbolic links, so a link to a folder or to a file counts as one.
bool isFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Bundle "X.vst3" holds its module as Contents/<architecture>/X.so.
std::string moduleInBundle(std::string bundle) {
    // Trailing slashes are dropped so that the last path component is the bundle name; a lone "/"
    // is kept.
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    std::string name = bundle.substr(bundle.rfind('/') + 1);
    const std::string suffix = ".vst3";
    // Only a name longer than ".vst3" loses the suffix, e.g. "Amp.vst3/" gives
    // "Amp.vst3/Contents/x86_64-linux/Amp.so" on x86-64. A folder without the suffix keeps its
    // whole name.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return bundle + kArchitectureFolder + name + ".so";
}

// The folder that holds this executable, wherever the build tree has been moved.
std::string toolFolder() {
    char path[PATH_MAX];
    // readlink writes no terminator, so the returned length bounds the copy; an error or empty
    // result throws.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        throw Failure(kExitFile, "cannot find the folder of this tool; pass --plugin BUNDLE");
    const std::string executable(path, static_cast<std::size_t>(length));
    // Everything before the last '/', which is the executable's folder.
    return executable.substr(0, executable.rfind('/'));
}

} // namespace

std::string locateModule(const std::string& bundle) {
    // A given path is used as it is: a folder must be a bundle that holds its module, and a
    // regular file is taken as the module itself.
    if (!bundle.empty()) {
        if (isFolder(bundle)) {
            const std::string module = moduleInBundle(bundle);
            if (!isFile(module))
                throw Failure(kExitFile, "--plugin \"" + bundle + "\": the bundle has no module \"" + module + "\"");
            return module;
        }
        if (!isFile(bundle))
            throw Failure(kExitFile, "--plugin \"" + bundle + "\": no such bundle or module");
        return bundle;
    }

    // The bundle built beside this tool, then the folders where VST 3 plug-ins are installed on Linux.
    const std::string builtBundle = toolFolder() + "/" + VARNTESK_BUNDLE_FROM_TOOL;
    const std::string bundleName = builtBundle.substr(builtBundle.rfind('/') + 1);
    std::vector<std::string> places{builtBundle};
    if (const char* path = std::getenv("VST3_PATH")) {
        const std::string list = path;
        // Splits VST3_PATH at ':'. Empty entries, as in "a::b" or a trailing ':', add no place;
        // start may run to size() + 1, which ends the loop.
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            if (end > start)
                places.push_back(list.substr(start, end - start) + "/" + bundleName);
            start = end + 1;
        }
    }
    // An unset or empty HOME adds no user folder.
    if (const char* home = std::getenv("HOME"); home && *home)
        places.push_back(std::string(home) + "/.vst3/" + bundleName);
    places.push_back("/usr/local/lib/vst3/" + bundleName);
    places.push_back("/usr/lib/vst3/" + bundleName);

    // Places are tried in order and the first existing module wins; every place that failed is
    // listed in the error.
    std::string looked;
    for (const std::string& place : places) {
        const std::string module = moduleInBundle(place);
        if (isFile(module))
            return module;
        looked += "\n  " + place;
    }
    throw Failure(kExitFile, "no plug-in found; looked for " + bundleName + " in:" + looked +
                                 "\nbuild it, install it into one of those folders, or pass --plugin BUNDLE");
}

// Cuts off the architecture folder and everything after it; a path without that folder, or one
// that starts with it, gives an empty string.
std::string bundleOf(const std::string& module) {
    const auto at = module.rfind(kArchitectureFolder);
    return at == std::string::npos || at == 0 ? std::string() : module.substr(0, at);
}

PluginModule::PluginModule(const std::string& modulePath) : module_(modulePath) {
    using host::Module;
    if (!module_.loaded())
        throw Failure(kExitFile, "cannot load the plug-in module: " + module_.loadError());
    // Both symbols are looked up before the entry is called; the message names the entry when it
    // is missing, else the factory.
    const bool hasEntry = module_.symbol<void (*)()>(Module::kEntryName) != nullptr;
    if (!hasEntry || !module_.symbol<void (*)()>(Module::kFactoryName))
        throw Failure(kExitFile, "\"" + modulePath + "\" is not a VST 3 module (it exports no " +
                                     (hasEntry ? Module::kFactoryName : Module::kEntryName) + ")");
    if (!module_.enter())
        throw Failure(kExitRefused, std::string("the plug-in failed: ") + Module::kEntryName + " returned false");
    // When no factory comes back, the module is exited right here, because the destructor will not
    // run.
    factory_.reset(module_.factory());
    if (!factory_) {
        module_.exit(); // a throwing constructor runs no destructor
        throw Failure(kExitRefused,
                      std::string("the plug-in failed: ") + Module::kFactoryName + " returned no factory");
    }
}

PluginModule::~PluginModule() {
    // The factory is released before the module's exit function runs.
    factory_.reset();
    module_.exit();
}

} // namespace norvel::render
