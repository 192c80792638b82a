#pragma once
// A VST 3 module loaded the way a host loads it (LoadLibraryW or dlopen), with its platform entry points.

#include "pluginterfaces/base/ipluginbase.h"

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace norvel::host {

class Module {
public:
    explicit Module(const std::string& path) {
#if defined(_WIN32)
        std::wstring wide(path.begin(), path.end());
        handle = LoadLibraryW(wide.c_str());
        if (!handle)
            error = "LoadLibraryW failed with error " + std::to_string(GetLastError());
#else
        // A name without a slash would send dlopen searching the library path instead of loading that file.
        const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
        handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            error = dlerror();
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
    // Why the module did not load, as the system says it.
    const std::string& loadError() const {
        return error;
    }

    template <typename Function> Function symbol(const char* name) const {
#if defined(_WIN32)
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)));
#else
        return reinterpret_cast<Function>(dlsym(handle, name));
#endif
    }

#if defined(_WIN32)
    static constexpr char kEntryName[] = "InitDll";
    static constexpr char kExitName[] = "ExitDll";
#else
    static constexpr char kEntryName[] = "ModuleEntry";
    static constexpr char kExitName[] = "ModuleExit";
#endif
    static constexpr char kFactoryName[] = "GetPluginFactory";

    // InitDll on Windows, ModuleEntry on Linux.
    bool enter() const {
#if defined(_WIN32)
        auto init = symbol<bool (*)()>(kEntryName);
        return init && init();
#else
        auto entry = symbol<bool (*)(void*)>(kEntryName);
        return entry && entry(handle);
#endif
    }
    // ExitDll on Windows, ModuleExit on Linux.
    bool exit() const {
        auto leave = symbol<bool (*)()>(kExitName);
        return leave && leave();
    }

    // The factory with one reference for the caller, or null.
    Steinberg::IPluginFactory* factory() const {
        auto get = symbol<Steinberg::IPluginFactory*(PLUGIN_API*)()>(kFactoryName);
        return get ? get() : nullptr;
    }

private:
    void* handle = nullptr;
    std::string error;
};

} // namespace norvel::host
