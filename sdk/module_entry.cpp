// Entry points that a host calls around loading and unloading the module.

#include "sdk/module_entry.h"

#include <atomic>

void* moduleHandle = nullptr;

namespace {
std::atomic<int> loadCount{0};

// Counts a load; the first one of the process is where module-wide set-up would go (there is none).
bool enterModule() {
    loadCount.fetch_add(1);
    return true;
}

// Counts an unload; more unloads than loads are refused.
bool leaveModule() {
    return loadCount.fetch_sub(1) - 1 >= 0;
}
} // namespace

#if SMTG_OS_WINDOWS

HINSTANCE ghInst = nullptr;
wchar_t gPath[MAX_PATH] = {};

extern "C" {
SMTG_EXPORT_SYMBOL bool InitDll() {
    return enterModule();
}
SMTG_EXPORT_SYMBOL bool ExitDll() {
    return leaveModule();
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ghInst = instance;
        moduleHandle = instance;
        DWORD length = GetModuleFileNameW(instance, gPath, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            gPath[0] = 0;
        for (DWORD i = length; i > 0; --i) {
            if (gPath[i - 1] == L'\\') {
                gPath[i] = 0;
                break;
            }
        }
    }
    return TRUE;
}
}

#else

extern "C" {
SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle) {
    if (loadCount.load() == 0)
        moduleHandle = sharedLibraryHandle;
    return enterModule();
}
SMTG_EXPORT_SYMBOL bool ModuleExit() {
    bool ok = leaveModule();
    if (loadCount.load() == 0)
        moduleHandle = nullptr;
    return ok;
}
}

#endif
