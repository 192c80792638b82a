/*
 * Holds one dynamically loaded library handle, unloads it once when the Module is destroyed, and
 * looks up the VST 3 platform entry points by name. A host checks loaded, calls enter, takes the
 * factory, and calls exit before the Module goes away.
 */
#pragma once
// Loads a VST 3 module the way a host does and calls its platform entry points.

#include "pluginterfaces/base/ipluginbase.h"

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace testhost {

class Module {
public:
    explicit Module(const std::string& path) {
#if defined(_WIN32)
        std::wstring wide(path.begin(), path.end());
        handle = LoadLibraryW(wide.c_str());
#else
        // RTLD_NOW resolves every symbol at load time, so a missing symbol makes loading fail
        // here; RTLD_LOCAL keeps the module's symbols out of the global scope.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    }
    ~Module() {
        if (!handle)
            return;
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle));
#else
        dlclose(handle);
#endif
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool loaded() const {
        return handle != nullptr;
    }

    // Yields null when the name is not exported, which the callers below check before calling.
    template <typename Function> Function symbol(const char* name) const {
#if defined(_WIN32)
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)));
#else
        return reinterpret_cast<Function>(dlsym(handle, name));
#endif
    }

    // InitDll on Windows, ModuleEntry on Linux.
    bool enter() const {
#if defined(_WIN32)
        auto init = symbol<bool (*)()>("InitDll");
        return init && init();
#else
        auto entry = symbol<bool (*)(void*)>("ModuleEntry");
        // ModuleEntry receives the library's own handle.
        return entry && entry(handle);
#endif
    }
    // ExitDll on Windows, ModuleExit on Linux.
    bool exit() const {
        auto leave = symbol<bool (*)()>(
#if defined(_WIN32)
            "ExitDll"
#else
            "ModuleExit"
#endif
        );
        return leave && leave();
    }

    Steinberg::IPluginFactory* factory() const {
        auto get = symbol<Steinberg::IPluginFactory*(PLUGIN_API*)()>("GetPluginFactory");
        return get ? get() : nullptr;
    }

private:
    void* handle = nullptr;
};

} // namespace testhost
