#pragma once
// What the module entry records about the loaded module.

#include "pluginterfaces/base/fplatform.h"

#if SMTG_OS_WINDOWS
#include <windows.h>
extern HINSTANCE ghInst;        // the module's instance handle, for window classes
extern wchar_t gPath[MAX_PATH]; // the folder that holds the module file, with a trailing backslash
#endif
extern void* moduleHandle;
