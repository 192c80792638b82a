#pragma once
// Saving a GDI+ bitmap as a PNG file, for the Windows tools.

#include <windows.h>

#include <gdiplus.h>

namespace norvel::tools {

// False when GDI+ has no PNG encoder or the file cannot be written.
bool savePng(Gdiplus::Bitmap& bitmap, const wchar_t* path);

} // namespace norvel::tools
