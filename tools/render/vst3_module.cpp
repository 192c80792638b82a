/*
 * Finds the module file of a VST 3 bundle and opens it through dlopen, then calls ModuleEntry and
 * takes the factory from GetPluginFactory. `unload` undoes this in reverse order: it drops the
 * factory, calls ModuleExit only if entry succeeded, then closes the library. Both the destructor
 * and a constructor that throws go through `unload`, and it resets every member, so calling it
 * twice is harmless. `locate` only resolves paths and throws Failure(kExitFile) when nothing
 * loadable is there.
 */
#include "vst3_module.h"

#include "failure.h"

#include <climits>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvel::render {
namespace {

// Where a bundle keeps its module for this platform.
constexpr char kArchitectureFolder[] = "/Contents/x86_64-linux/";

bool isFolder(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, and any stat error counts as "not a folder".
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Bundle "X.vst3" holds its module as Contents/<architecture>/X.so.
std::string moduleInBundle(std::string bundle) {
    // Trailing slashes are dropped so that "X.vst3/" still yields the name X. A lone "/" is kept.
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name.
    std::string name = bundle.substr(bundle.rfind('/') + 1);
    const std::string suffix = ".vst3";
    // The suffix is cut only when something precedes it. "Foo.vst3" gives bundle +
    // "/Contents/x86_64-linux/Foo.so", and a folder named "Foo" gives the same file name.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return bundle + kArchitectureFolder + name + ".so";
}

// The folder that holds this executable, wherever the build tree has been moved.
std::string toolFolder() {
    char path[PATH_MAX];
    // readlink does not add a terminator; the string is built from `length` instead. A result of
    // zero or -1 means the path cannot be found.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        throw Failure(kExitFile, "cannot find the folder of this tool; pass --plugin BUNDLE");
    const std::string executable(path, static_cast<std::size_t>(length));
    return executable.substr(0, executable.rfind('/'));
}

} // namespace

std::string Vst3Module::locate(const std::string& bundle) {
    if (bundle.empty()) {
        // The built bundle is looked for at this tool's folder joined with
        // VARNTESK_BUNDLE_FROM_TOOL.
        const std::string builtBundle = toolFolder() + "/" + VARNTESK_BUNDLE_FROM_TOOL;
        const std::string module = moduleInBundle(builtBundle);
        if (!isFile(module))
            throw Failure(kExitFile, "no plug-in built next to this tool (looked for \"" + module +
                                         "\"); build it or pass --plugin BUNDLE");
        return module;
    }
    // A folder is treated as a bundle and resolved to its module. Anything else must be a regular
    // file, which is used as the module itself.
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

template <typename Function> Function Vst3Module::symbol(const char* name) const {
    // dlsym gives null for a missing symbol. The constructor checks for that before calling.
    return reinterpret_cast<Function>(dlsym(handle_, name));
}

Vst3Module::Vst3Module(const std::string& modulePath) {
    // A name without a slash would send dlopen searching the library path.
    const std::string path = modulePath.find('/') == std::string::npos ? "./" + modulePath : modulePath;
    // RTLD_NOW makes unresolved symbols fail here rather than during rendering. RTLD_LOCAL keeps
    // the module's symbols out of the global namespace.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw Failure(kExitFile, "cannot load the plug-in module: " + std::string(dlerror()));

    try {
        using EntryFunction = bool (*)(void*);
        using FactoryFunction = Steinberg::IPluginFactory* (*)();
        const auto entry = symbol<EntryFunction>("ModuleEntry");
        const auto getFactory = symbol<FactoryFunction>("GetPluginFactory");
        if (!entry || !getFactory)
            throw Failure(kExitFile, "\"" + modulePath + "\" is not a VST 3 module (it exports no " +
                                         (entry ? "GetPluginFactory" : "ModuleEntry") + ")");
        if (!entry(handle_))
            throw Failure(kExitRefused, "the plug-in refused: ModuleEntry returned false");
        // Set only after ModuleEntry succeeds, so that `unload` calls ModuleExit only for a module
        // that was entered.
        entered_ = true;
        factory_ = Steinberg::owned(getFactory()); // the caller owns the reference it returns
        if (!factory_)
            throw Failure(kExitRefused, "the plug-in refused: GetPluginFactory returned no factory");
    } catch (...) {
        unload(); // a throwing constructor runs no destructor
        throw;
    }
}

Vst3Module::~Vst3Module() {
    unload();
}

void Vst3Module::unload() {
    // The factory is released first, while the module's code that implements it is still loaded.
    factory_ = nullptr;
    if (entered_) {
        if (const auto exit = symbol<bool (*)()>("ModuleExit"))
            exit();
        entered_ = false;
    }
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
}

} // namespace norvel::render
